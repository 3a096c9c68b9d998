#pragma once
// A log message put together in a fixed buffer, so the messages of every build cost no heap on
// the packet path. Text past the buffer is cut.

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace Orbenix::BleCommunication {

class LogLine {
public:
    template <typename... Parts>
    explicit LogLine(const Parts&... parts) {
        (Append(parts), ...);
    }

    std::string_view view() const { return {text_.data(), length_}; }
    operator std::string_view() const { return view(); }

private:
    void Append(std::string_view part) {
        const std::size_t n = part.size() < text_.size() - length_ ? part.size() : text_.size() - length_;
        part.copy(text_.data() + length_, n);
        length_ += n;
    }
    void Append(const char* part) { Append(std::string_view(part)); }
    template <typename Int, typename = std::enable_if_t<std::is_integral_v<Int>>>
    void Append(Int number) {
        // Bytes are numbers here, never characters.
        char digits[24];
        auto result = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(number));
        Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
    }

    std::array<char, 192> text_;  // only the part in use is written
    std::size_t length_ = 0;
};

}  // namespace Orbenix::BleCommunication
