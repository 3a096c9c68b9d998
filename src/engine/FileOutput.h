#pragma once
// Plain files the app writes for itself (the development log): make a folder, open a file to
// write, and write UTF-8 text lines to it that reach the system at once.
//
// Files are opened write-only and shared: other readers and writers (a developer's viewer, a
// second run) may have the same file open meanwhile. Paths are the platform's, joined with '/'.

#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class FileMode {
    CreateOrTruncate,  // a missing file is made, an existing one emptied
    Append,            // a missing file is made, an existing one kept and written at its end
};

// The line end of text files on every platform the app runs on.
inline constexpr std::string_view kLineEnd = "\n";

// An open file. Failures are answered, never thrown: the caller decides whether to go on.
class FileStream {
public:
    virtual ~FileStream() = default;
    // Writes all of bytes; false with the reason when that was not possible.
    virtual bool Write(std::string_view bytes, std::string& error) = 0;
    // Hands everything written so far to the system, so it outlives an abrupt end of the app.
    virtual bool Flush(std::string& error) = 0;
    // Releases the file; writes after it fail. Closing twice is harmless.
    virtual void Close() = 0;
};

class FileOutput {
public:
    virtual ~FileOutput() = default;
    // Makes the folder and any missing folders above it; true when it exists afterwards.
    virtual bool CreateDirectory(std::string_view path, std::string& error) = 0;
    // Opens the file for writing; nullptr with the reason when that is not possible.
    virtual std::unique_ptr<FileStream> Open(std::string_view path, FileMode mode, std::string& error) = 0;
};

// Text lines over a stream: UTF-8 without a byte-order mark, each line ended by kLineEnd and
// written in one piece, so a line is never split between two writers of a shared file. Bytes
// that are not UTF-8 are written as U+FFFD, so whatever a message holds the file stays UTF-8.
// The stream belongs to the caller; the writer only uses it.
class StreamWriter {
public:
    explicit StreamWriter(FileStream& stream) : stream_(&stream) {}
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    bool WriteLine(std::string_view text);  // false: see error()
    bool Flush();                           // false: see error()
    void Close();                           // flushes and lets go of the stream; later writes fail
    const std::string& error() const { return error_; }

private:
    FileStream* stream_;
    std::string line_;   // kept between lines so a steady log does not allocate
    std::string error_;
};

// Appends text to out with every byte sequence that is not UTF-8 replaced by U+FFFD, one
// replacement per maximal ill-formed part (overlong forms and surrogates count as ill-formed).
void AppendUtf8(std::string& out, std::string_view text);

namespace Platform {
FileOutput& fileOutput();                  // the installed backend; by default one that refuses
}  // namespace Platform

}  // namespace engine
