#pragma once
// Messages with numbered placeholders: "{0} of {1}" with the values 3 and 4 gives "3 of 4".
// A placeholder is "{index}" or "{index,width}" (right-aligned in width characters; a negative
// width aligns left); "{{" and "}}" stand for one brace. A format part ("{0:x}") is not offered.

#include <concepts>
#include <span>
#include <string>
#include <string_view>

namespace Orbenix::Dev {

// One value for a placeholder, kept as its text: integers in decimal, floating-point numbers in
// their shortest exact form, truth values as "true" / "false".
class LogParameter {
public:
    LogParameter(std::string_view text) : text_(text) {}
    LogParameter(const char* text) : text_(text ? text : "") {}
    LogParameter(const std::string& text) : text_(text) {}
    LogParameter(bool value) : text_(value ? "true" : "false") {}
    template <std::integral Int>
        requires(!std::same_as<Int, bool> && !std::same_as<Int, char>)
    LogParameter(Int value) : text_(std::to_string(value)) {}
    LogParameter(float value);
    LogParameter(double value);

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Writes format with its placeholders filled into out. False, with out incomplete and fault
// saying what is wrong, when a placeholder names a missing value or the braces do not pair up.
bool FormatComposite(std::string_view format, std::span<const LogParameter> parameters, std::string& out,
                     std::string& fault);

}  // namespace Orbenix::Dev
