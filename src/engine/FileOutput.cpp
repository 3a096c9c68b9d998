#include "engine/FileOutput.h"

#include "engine/Backends.h"

#include <cstdint>

namespace engine {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The allowed range of the second byte of a sequence, which depends on its lead byte
// (Unicode's table of well-formed sequences); the later bytes are always 80..BF.
struct Lead {
    int length;                 // bytes in the whole sequence; 0: not a lead byte
    std::uint8_t low, high;     // range of the second byte
};

Lead LeadOf(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

}  // namespace

void AppendUtf8(std::string& out, std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x80) {
            // Runs of ASCII, the common case, go over in one piece.
            std::size_t j = i + 1;
            while (j < n && static_cast<std::uint8_t>(text[j]) < 0x80) ++j;
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        const Lead lead = LeadOf(b);
        if (lead.length == 0) {
            out.append(kReplacement);
            ++i;
            continue;
        }
        std::size_t k = 1;  // bytes of the sequence that are fine so far
        while (k < static_cast<std::size_t>(lead.length) && i + k < n) {
            const auto c = static_cast<std::uint8_t>(text[i + k]);
            const std::uint8_t low = k == 1 ? lead.low : 0x80;
            const std::uint8_t high = k == 1 ? lead.high : 0xBF;
            if (c < low || c > high) break;
            ++k;
        }
        if (k == static_cast<std::size_t>(lead.length)) {
            out.append(text.substr(i, k));
        } else {
            out.append(kReplacement);  // the byte that broke the sequence starts afresh
        }
        i += k;
    }
}

bool StreamWriter::WriteLine(std::string_view text) {
    if (!stream_) {
        error_ = "the writer is closed";
        return false;
    }
    line_.clear();
    AppendUtf8(line_, text);
    line_.append(kLineEnd);
    return stream_->Write(line_, error_);
}

bool StreamWriter::Flush() {
    if (!stream_) {
        error_ = "the writer is closed";
        return false;
    }
    return stream_->Flush(error_);
}

void StreamWriter::Close() {
    if (!stream_) return;
    stream_->Flush(error_);
    stream_ = nullptr;
}

namespace Platform {
FileOutput& fileOutput() { return *Installed().fileOutput; }
}  // namespace Platform

}  // namespace engine
