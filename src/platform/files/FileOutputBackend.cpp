#include "platform/files/FileOutputBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform::files {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int error) { return std::generic_category().message(error); }

class PosixFileStream final : public engine::FileStream {
public:
    explicit PosixFileStream(int fd) : fd_(fd) {}
    ~PosixFileStream() override { Close(); }
    PosixFileStream(const PosixFileStream&) = delete;
    PosixFileStream& operator=(const PosixFileStream&) = delete;

    bool Write(std::string_view bytes, std::string& error) override {
        if (fd_ < 0) {
            error = "the file is closed";
            return false;
        }
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                error = ErrnoText(errno);
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Every write already went to the system; there is nothing held back to hand over.
    bool Flush(std::string& error) override {
        if (fd_ < 0) {
            error = "the file is closed";
            return false;
        }
        return true;
    }

    void Close() override {
        if (fd_ < 0) return;
        ::close(fd_);  // nothing is buffered here, so a failing close loses nothing we could save
        fd_ = -1;
    }

private:
    int fd_;
};

}  // namespace

bool FileOutputBackend::CreateDirectory(std::string_view path, std::string& error) {
    const fs::path folder{std::string(path)};
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (!fs::is_directory(folder, ec)) {
        error = "a file of that name is in the way";
        return false;
    }
    return true;
}

std::unique_ptr<engine::FileStream> FileOutputBackend::Open(std::string_view path, engine::FileMode mode,
                                                            std::string& error) {
    const std::string name(path);
    // Only a regular file is written to: a FIFO would block the open (and every write after it)
    // until something reads it. Non-blocking for the open, then checked, then blocking again.
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return nullptr;
    }
    const int how =
        O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (mode == engine::FileMode::Append ? O_APPEND : O_TRUNC);
    int fd;
    do {
        fd = ::open(name.c_str(), how, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno == ENXIO ? "not a regular file" : ErrnoText(errno);
        return nullptr;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = ErrnoText(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFileStream>(fd);
}

}  // namespace platform::files
