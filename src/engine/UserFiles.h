#pragma once
// Reading the files a user names on the command line (settings, scenarios, input scripts): small
// texts (a scenario may be a longer recording), read whole before the run starts.
//
// A reader refuses at once, with a one-line reason, anything that is not a regular file (a
// folder, a device, a FIFO) and anything larger than its cap, so a mistyped path can
// neither hang the start nor fill the memory. Failures are answered, never thrown.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Scripts and settings are small texts; anything larger is a wrong path.
inline constexpr std::size_t kMaxUserFileSize = 4u * 1024u * 1024u;
// A scenario may be a recorded session, which grows to record.maxMiB: this is that setting's
// ceiling, so every recording the app can make replays.
inline constexpr std::size_t kMaxScenarioFileSize = 64u * 1024u * 1024u;

class UserFiles {
public:
    virtual ~UserFiles() = default;
    // The whole file into text, refused past maxBytes; false with error set to one line that
    // names what and the path, "cannot read settings file 'PATH': not a regular file".
    virtual bool Read(std::string_view path, std::string_view what, std::string& text, std::string& error,
                      std::size_t maxBytes = kMaxUserFileSize) = 0;
};

// The line a reader gives for a refused file; the path is quoted so that no byte of it can
// split the line.
std::string UserFileError(std::string_view what, std::string_view path, std::string_view reason);

}  // namespace engine
