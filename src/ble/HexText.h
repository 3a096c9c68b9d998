#pragma once
// Bytes as two upper-case hexadecimal digits each, joined by "-" (05-0A-FF).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Orbenix::BleCommunication {

namespace detail {
// Each byte's two digits and the "-" that follows them, so one byte is one small copy.
struct HexTriples {
    std::array<std::array<char, 3>, 256> triples{};
    constexpr HexTriples() {
        constexpr char digits[] = "0123456789ABCDEF";
        for (std::size_t b = 0; b < 256; ++b) triples[b] = {digits[b >> 4], digits[b & 0x0F], '-'};
    }
};
inline constexpr HexTriples kHexTriples{};

// Writes the text of bytes into out, which holds 3 * bytes.size() characters at least; returns its length.
inline std::size_t WriteHex(std::span<const std::uint8_t> bytes, char* out) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto& triple = kHexTriples.triples[bytes[i]];
        out[3 * i] = triple[0];
        out[3 * i + 1] = triple[1];
        out[3 * i + 2] = triple[2];
    }
    return bytes.empty() ? 0 : 3 * bytes.size() - 1;  // no "-" after the last byte
}
}  // namespace detail

// The text of a packet kept without the heap: room for MaxBytes bytes. Assigning only copies the
// bytes; the text is made when someone reads it, so packets nobody looks at cost no formatting.
template <std::size_t MaxBytes>
class HexText {
public:
    // More than MaxBytes bytes keep the text of the first MaxBytes.
    void Assign(std::span<const std::uint8_t> bytes) {
        count_ = bytes.size() < MaxBytes ? bytes.size() : MaxBytes;
        std::copy_n(bytes.data(), count_, bytes_.data());
        formatted_ = false;
    }
    std::string_view view() const {
        if (!formatted_) {
            length_ = detail::WriteHex(std::span<const std::uint8_t>(bytes_.data(), count_), text_.data());
            formatted_ = true;
        }
        return {text_.data(), length_};
    }

private:
    std::array<std::uint8_t, MaxBytes> bytes_{};
    std::size_t count_ = 0;
    mutable std::array<char, MaxBytes * 3> text_{};
    mutable std::size_t length_ = 0;
    mutable bool formatted_ = true;
};

// The same as a string, for development log lines.
inline std::string ToHexText(std::span<const std::uint8_t> bytes) {
    std::string text(bytes.size() * 3, '\0');
    text.resize(detail::WriteHex(bytes, text.data()));
    return text;
}

}  // namespace Orbenix::BleCommunication
