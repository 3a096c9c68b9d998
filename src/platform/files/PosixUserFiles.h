#pragma once
// User files on the local file system, for engine::UserFiles.
//
// The path is looked at before it is opened, so a device or FIFO is never opened at all; the file
// is then opened without blocking and looked at again, so a swap in between is caught too. The
// read stops one byte past the size cap, whatever size the file claims (files under /proc claim 0).

#include "engine/UserFiles.h"

namespace platform::files {

class PosixUserFiles final : public engine::UserFiles {
public:
    bool Read(std::string_view path, std::string_view what, std::string& text, std::string& error,
              std::size_t maxBytes = engine::kMaxUserFileSize) override;
};

}  // namespace platform::files
