/*
 * Builds the refusal line, escaping a path that holds control bytes and putting any other in
 * single quotes.
 */
#include "engine/UserFiles.h"

#include "engine/TextLines.h"

namespace engine {

std::string UserFileError(std::string_view what, std::string_view path, std::string_view reason) {
    const std::string shown = HasControl(path) ? PrintablePath(path) : Quoted(path);
    return "cannot read " + std::string(what) + " " + shown + ": " + std::string(reason);
}

}  // namespace engine
