#include "platform/files/FilePreferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/Log.h"

namespace platform::files {

namespace fs = std::filesystem;

namespace {

// The first line of every file we write; a different number means a layout this build cannot read.
constexpr std::string_view kHeader = "zelto-preferences 1";

std::string ErrnoText(int error) { return std::generic_category().message(error); }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Keys end up in log lines; a raw line break would split one message over several lines.
std::string Printable(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

bool IsStorableKey(std::string_view key) { return key.find_first_of("=\n\r") == std::string_view::npos; }

// Runs body, turning anything it throws into a log line: no failure may reach the caller.
template <typename Body>
void Guarded(std::string_view what, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        engine::Debug::LogException(std::string(what) + ": " + e.what());
    } catch (...) {
        engine::Debug::LogException(std::string(what) + ": unknown exception");
    }
}

// Every line, the last included, must end in '\n': a missing one means the file was cut short,
// and a cut-short number would otherwise read as a different, valid number.
std::optional<std::map<std::string, int, std::less<>>> Parse(std::string_view content, std::string& fault) {
    std::map<std::string, int, std::less<>> values;
    std::size_t pos = 0;
    int lineNumber = 0;
    while (pos < content.size()) {
        ++lineNumber;
        std::size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) {
            fault = "line " + std::to_string(lineNumber) + " is not terminated (file cut short?)";
            return std::nullopt;
        }
        std::string_view line = content.substr(pos, end - pos);
        pos = end + 1;

        if (lineNumber == 1) {
            if (line != kHeader) {
                fault = "unrecognised header line";
                return std::nullopt;
            }
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            fault = "line " + std::to_string(lineNumber) + " has no '='";
            return std::nullopt;
        }
        std::string_view key = line.substr(0, eq);
        std::string_view text = line.substr(eq + 1);
        int value = 0;
        auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range) {
            fault = "line " + std::to_string(lineNumber) + " has a value out of integer range";
            return std::nullopt;
        }
        if (error != std::errc{} || next != text.data() + text.size()) {
            fault = "line " + std::to_string(lineNumber) + " has a value that is not an integer";
            return std::nullopt;
        }
        // We never write a key twice, so a repeat means someone else wrote this file.
        if (!values.emplace(std::string(key), value).second) {
            fault = "line " + std::to_string(lineNumber) + " repeats the key '" + Printable(key) + "'";
            return std::nullopt;
        }
    }
    if (lineNumber == 0) {
        fault = "the file is empty";
        return std::nullopt;
    }
    return values;
}

std::string Serialise(const std::map<std::string, int, std::less<>>& values) {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [key, value] : values) {
        char digits[16];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        (void)error;  // 16 chars hold any int
        out += key;
        out += '=';
        out.append(digits, end);
        out += '\n';
    }
    return out;
}

bool ReadWhole(const fs::path& path, std::string& content, std::string& fault) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fault = ErrnoText(errno);
        return false;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            content.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            fault = ErrnoText(errno);
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes beside the target and renames over it: rename is atomic, so a crash at any moment
// leaves either the old file or the complete new one. The fsyncs make sure the data reaches
// the disk before the rename does; otherwise a power cut could leave an empty file in place.
bool WriteReplacing(const fs::path& path, std::string_view content, std::string& fault) {
    std::error_code ec;
    fs::path parent = path.parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) {
            fault = "cannot create directory " + Quoted(parent) + ": " + ec.message();
            return false;
        }
    }

    fs::path temporary = path;
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        fault = "cannot create " + Quoted(temporary) + ": " + ErrnoText(errno);
        return false;
    }
    bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    int writeError = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        fault = "cannot write " + Quoted(temporary) + ": " + ErrnoText(writeError);
        fs::remove(temporary, ec);
        return false;
    }

    fs::rename(temporary, path, ec);
    if (ec) {
        fault = "cannot move " + Quoted(temporary) + " into place: " + ec.message();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }

    // Makes the rename itself durable; the data is safe either way, so failure here is not one.
    int dir = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

FilePreferences::FilePreferences(fs::path path) : path_(std::move(path)) {
    Guarded("Loading preferences", [&] { Load(); });
}

int FilePreferences::GetInt(std::string_view key, int defaultValue) {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void FilePreferences::SetInt(std::string_view key, int value) {
    Guarded("Storing a preference", [&] {
        if (!IsStorableKey(key)) {
            engine::Debug::LogError("Preference key \"" + Printable(key) +
                                    "\" refused: keys may not contain '=' or line breaks");
            return;
        }
        auto it = values_.find(key);
        if (it != values_.end() && it->second == value && inSync_) return;
        if (it == values_.end()) {
            values_.emplace(std::string(key), value);
        } else {
            it->second = value;
        }
        Save();
    });
}

void FilePreferences::DeleteAll() {
    Guarded("Deleting preferences", [&] {
        if (values_.empty() && inSync_) return;
        values_.clear();
        Save();
    });
}

void FilePreferences::Load() {
    std::error_code ec;
    fs::file_status status = fs::status(path_, ec);
    if (status.type() == fs::file_type::not_found) {
        inSync_ = true;  // no file says the same as no values
        return;
    }
    if (ec) {
        engine::Debug::LogError("Preferences file " + Quoted(path_) + " cannot be examined (" + ec.message() +
                                "); using defaults");
        return;
    }
    if (!fs::is_regular_file(status)) {
        engine::Debug::LogError("Preferences file " + Quoted(path_) + " is not a regular file; using defaults");
        return;
    }
    std::string content;
    std::string fault;
    if (!ReadWhole(path_, content, fault)) {
        engine::Debug::LogError("Preferences file " + Quoted(path_) + " cannot be read (" + fault +
                                "); using defaults");
        return;
    }
    auto parsed = Parse(content, fault);
    if (!parsed) {
        // Left in place: the user may want it back, and the next write replaces it anyway.
        engine::Debug::LogWarning("Preferences file " + Quoted(path_) + " is corrupt (" + fault +
                                  "); using defaults");
        return;
    }
    values_ = std::move(*parsed);
    inSync_ = true;
}

void FilePreferences::Save() {
    std::string fault;
    inSync_ = WriteReplacing(path_, Serialise(values_), fault);
    if (!inSync_) {
        engine::Debug::LogError("Preferences file " + Quoted(path_) + " not saved (" + fault +
                                "); the change lasts only until the app quits");
    }
}

}  // namespace platform::files
