#include "platform/files/FilePreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/Log.h"
#include "engine/TextLines.h"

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

// Far above any set of preferences the app keeps; a larger file is not ours to load into memory.
constexpr std::size_t kMaxPreferencesBytes = 1024 * 1024;

struct Parsed {
    std::map<std::string, int, std::less<>> values;
    int badLines = 0;
    std::string firstFault;   // the first bad line, for the log
    bool foreignLayout = false;  // written by a newer build: none of its lines can be trusted
};

// Keeps every line that parses and counts the rest: one bad line must not cost every other
// value. Any line end, a byte-order mark and a missing final line end are accepted, as an editor
// may leave them.
Parsed Parse(std::string_view content) {
    Parsed out;
    auto bad = [&](int lineNumber, std::string what) {
        if (out.badLines++ == 0) out.firstFault = "line " + std::to_string(lineNumber) + " " + std::move(what);
    };
    engine::TextLines lines(content);
    for (engine::TextLine each; lines.Next(each);) {
        const int lineNumber = each.number;
        const std::string_view line = each.text;

        if (lineNumber == 1) {
            if (line == kHeader) continue;
            if (line.starts_with("zelto-preferences ")) {
                out.foreignLayout = true;
                out.firstFault = "it is of another layout ('" + Printable(line) + "')";
                out.badLines = 1;
                out.values.clear();
                return out;
            }
            bad(lineNumber, "is not the header line");
            if (line.find('=') == std::string_view::npos) continue;  // a stray first line; values may follow
        }
        if (line.empty()) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            if (lineNumber != 1) bad(lineNumber, "has no '='");
            continue;
        }
        std::string_view key = line.substr(0, eq);
        std::string_view text = line.substr(eq + 1);
        int value = 0;
        auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range) {
            bad(lineNumber, "has a value out of integer range");
            continue;
        }
        if (error != std::errc{} || next != text.data() + text.size()) {
            bad(lineNumber, "has a value that is not an integer");
            continue;
        }
        // We never write a key twice, so a repeat was added by hand: the later line is the intent.
        auto [it, inserted] = out.values.emplace(std::string(key), value);
        if (!inserted) {
            it->second = value;
            bad(lineNumber, "repeats the key '" + Printable(key) + "'");
        }
    }
    return out;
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

enum class ReadResult { Ok, Failed, TooLarge };

// Reads at most kMaxPreferencesBytes. Non-blocking open: a FIFO put in the file's place must
// not freeze the app before the regular-file check can refuse it.
ReadResult ReadWhole(const fs::path& path, std::string& content, std::string& fault) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fault = ErrnoText(errno);
        return ReadResult::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fault = "not a regular file";
        ::close(fd);
        return ReadResult::Failed;
    }
    if (st.st_size > static_cast<off_t>(kMaxPreferencesBytes)) {
        fault = "too large (" + std::to_string(st.st_size) + " bytes, at most " + std::to_string(kMaxPreferencesBytes) +
                ")";
        ::close(fd);
        return ReadResult::TooLarge;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // The size may grow after fstat; the cap holds whatever the file does.
            if (content.size() + static_cast<std::size_t>(n) > kMaxPreferencesBytes) {
                fault = "too large (more than " + std::to_string(kMaxPreferencesBytes) + " bytes)";
                ::close(fd);
                return ReadResult::TooLarge;
            }
            content.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            fault = ErrnoText(errno);
            ::close(fd);
            return ReadResult::Failed;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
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

    // A name of this process's own, created fresh: whatever already sits there (a FIFO that would
    // block the open, a link that would redirect the write, a leftover of a crashed run with our
    // pid) is removed, never opened. Two running apps never share a name.
    fs::path temporary = path;
    temporary += ".tmp." + std::to_string(::getpid());
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        do {
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno == EEXIST && attempt == 0) ::unlink(temporary.c_str());
    }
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
    switch (ReadWhole(path_, content, fault)) {
        case ReadResult::Ok: break;
        case ReadResult::TooLarge:
            keepOriginal_ = true;
            engine::Debug::LogError("Preferences file " + Quoted(path_) + " is " + fault + "; using defaults; " +
                                    "it is kept as " + Quoted(BadPath()) + " when the preferences are next saved");
            return;
        case ReadResult::Failed:
            engine::Debug::LogError("Preferences file " + Quoted(path_) + " cannot be read (" + fault +
                                    "); using defaults");
            return;
    }
    if (content.empty()) {
        engine::Debug::LogWarning("Preferences file " + Quoted(path_) + " is empty; using defaults");
        return;
    }
    Parsed parsed = Parse(content);
    values_ = std::move(parsed.values);
    if (parsed.badLines == 0) {
        inSync_ = true;
        return;
    }
    // The next write would replace what could not be read; keep it for the user to recover.
    keepOriginal_ = true;
    original_ = std::move(content);
    const std::string kept = "; it is kept as " + Quoted(BadPath()) + " when the preferences are next saved";
    if (parsed.foreignLayout) {
        engine::Debug::LogWarning("Preferences file " + Quoted(path_) + " cannot be read: " + parsed.firstFault +
                                  "; using defaults" + kept);
    } else {
        engine::Debug::LogWarning("Preferences file " + Quoted(path_) + ": " + std::to_string(parsed.badLines) +
                                  " bad line(s) skipped (" + parsed.firstFault + "), " +
                                  std::to_string(values_.size()) + " value(s) kept" + kept);
    }
}

fs::path FilePreferences::BadPath() const {
    fs::path bad = path_;
    bad += ".bad";
    return bad;
}

// A second name for the original file: cheap whatever its size, and it is the very bytes the user
// had. Where the file system has no hard links, the copy read at start is written instead.
void FilePreferences::KeepOriginal() {
    keepOriginal_ = false;
    const fs::path bad = BadPath();
    ::unlink(bad.c_str());
    if (::link(path_.c_str(), bad.c_str()) == 0) return;
    const int linkError = errno;
    std::string fault;
    if (!original_.empty() && WriteReplacing(bad, original_, fault)) {
        original_.clear();
        return;
    }
    engine::Debug::LogWarning("Preferences file " + Quoted(path_) + " could not be kept as " + Quoted(bad) + " (" +
                              (fault.empty() ? ErrnoText(linkError) : fault) + "); it is replaced");
}

void FilePreferences::Save() {
    if (keepOriginal_) KeepOriginal();
    std::string fault;
    inSync_ = WriteReplacing(path_, Serialise(values_), fault);
    if (!inSync_) {
        engine::Debug::LogError("Preferences file " + Quoted(path_) + " not saved (" + fault +
                                "); the change lasts only until the app quits");
    }
}

}  // namespace platform::files
