#pragma once
// Files on the local file system, for engine::FileOutput.
//
// A file is opened write-only without any lock, so other processes may read and write it at
// the same time. Each write goes straight to the system (there is no buffer of our own), so a
// flushed line is safe from the app ending abruptly; it is not forced onto the disk itself,
// which would cost a disk round trip per line.

#include "engine/FileOutput.h"

namespace platform::files {

class FileOutputBackend final : public engine::FileOutput {
public:
    bool CreateDirectory(std::string_view path, std::string& error) override;
    std::unique_ptr<engine::FileStream> Open(std::string_view path, engine::FileMode mode, std::string& error) override;
};

}  // namespace platform::files
