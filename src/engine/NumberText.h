#pragma once
// Floating-point numbers as text, the same in every locale and with every standard library:
// what the readers of settings, scenarios, input scripts, clips and sensor files accept, and what
// the labels and messages that show a float print.
//
// Reading takes an optional '-', digits with an optional '.', and an optional exponent ("e-3"),
// or "inf", "infinity", "nan" and "nan(...)" in any case; never a '+', a blank or a hex number.
// The value is the nearest one to the decimal, however many digits it has; a number too large,
// or too small to tell from zero, is out of range. Writing gives the fewest digits that read
// back as the same value, without an exponent when that is no longer than with one.
//
// Nothing here allocates but the std::string helpers, and nothing throws.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The longest number at the start of [first, last): its end and std::errc{}; the start and
// invalid_argument when there is none; its end and result_out_of_range when it does not fit
// (value is then left as it was).
std::from_chars_result ReadNumber(const char* first, const char* last, double& value);
std::from_chars_result ReadNumber(const char* first, const char* last, float& value);

// The whole text as one number, infinities and NaN included; nullopt when it is not one, has
// anything after it or is out of range.
template <class Real = double>
std::optional<Real> ParseNumber(std::string_view text);

// The shortest text that reads back as value ("0.1", "1e+21", "-0", "inf", "nan"); at most
// 24 characters for a double, 15 for a float. value_too_large when [first, last) is shorter.
std::to_chars_result WriteNumber(char* first, char* last, double value);
std::to_chars_result WriteNumber(char* first, char* last, float value);

// value with exactly `decimals` digits after the point (0 to 40), rounded to the nearest.
std::to_chars_result WriteFixed(char* first, char* last, double value, int decimals);

std::string NumberText(double value);
std::string NumberText(float value);

}  // namespace engine
