#pragma once
// Files kept in memory. Like a real file system, a file can only be opened in a folder that was
// made; each failure can be switched on to see how a caller copes.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileOutput.h"

namespace testsupport::fakes {

class FakeFileOutput : public engine::FileOutput {
public:
    struct File {
        std::string content;       // everything written
        std::size_t flushed = 0;   // how much of it was flushed
    };
    struct OpenCall {
        std::string path;
        engine::FileMode mode;
    };

    bool CreateDirectory(std::string_view path, std::string& error) override {
        createDirectoryCalls.emplace_back(path);
        if (failCreateDirectory) {
            error = "Permission denied";
            return false;
        }
        directories.emplace(path);
        return true;
    }

    std::unique_ptr<engine::FileStream> Open(std::string_view path, engine::FileMode mode, std::string& error) override {
        opens.push_back({std::string(path), mode});
        const std::size_t slash = path.find_last_of('/');
        const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
        if (failOpen || !directories.contains(folder)) {
            error = failOpen ? "Permission denied" : "No such file or directory";
            return nullptr;
        }
        File& file = files[std::string(path)];
        if (mode == engine::FileMode::CreateOrTruncate) file = File{};
        ++openStreams;
        return std::make_unique<Stream>(*this, std::string(path));
    }

    // The lines of a file, without their line ends; a last line without one is kept too.
    std::vector<std::string> Lines(const std::string& path) const {
        std::vector<std::string> lines;
        const auto it = files.find(path);
        if (it == files.end()) return lines;
        std::string_view rest = it->second.content;
        while (!rest.empty()) {
            const std::size_t end = rest.find(engine::kLineEnd);
            lines.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + engine::kLineEnd.size());
        }
        return lines;
    }

    std::map<std::string, File, std::less<>> files;
    std::set<std::string, std::less<>> directories;
    std::vector<std::string> createDirectoryCalls;
    std::vector<OpenCall> opens;
    int openStreams = 0;               // opened and not yet closed
    bool failCreateDirectory = false;
    bool failOpen = false;
    bool failWrite = false;            // every write fails, as on a full disk

private:
    class Stream final : public engine::FileStream {
    public:
        Stream(FakeFileOutput& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
        ~Stream() override { Close(); }
        bool Write(std::string_view bytes, std::string& error) override {
            if (!open_) {
                error = "Bad file descriptor";
                return false;
            }
            if (owner_.failWrite) {
                error = "No space left on device";
                return false;
            }
            owner_.files[path_].content.append(bytes);
            return true;
        }
        bool Flush(std::string& error) override {
            if (!open_) {
                error = "Bad file descriptor";
                return false;
            }
            File& file = owner_.files[path_];
            file.flushed = file.content.size();
            return true;
        }
        void Close() override {
            if (!open_) return;
            open_ = false;
            --owner_.openStreams;
        }

    private:
        FakeFileOutput& owner_;
        std::string path_;
        bool open_ = true;
    };
};

}  // namespace testsupport::fakes
