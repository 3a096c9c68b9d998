#include "engine/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace engine {

namespace {

// The C library converts correctly rounded both ways but reads and writes the locale's decimal
// point. So it only ever sees, and only ever hands back, digits and an exponent: "15e-1", never
// "1.5".

// No halfway point between two doubles has more significant digits than this (767), so digits
// past it only matter as "some were not zero".
constexpr std::size_t kMaxDigits = 780;
// Far beyond any finite float or double either way; the C library then gives 0 or infinity.
constexpr std::int64_t kExponentLimit = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWith(const char* p, const char* last, std::string_view word) {
    if (static_cast<std::size_t>(last - p) < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Lower(p[i]) != word[i]) return false;
    }
    return true;
}

bool IsNanChar(char c) { return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z') || c == '_'; }

// "DDDe-X" into out (a NUL-terminated text the C library reads the same in every locale).
void Compose(char* out, const char* digits, std::size_t count, std::int64_t exponent) {
    std::memcpy(out, digits, count);
    char* p = out + count;
    *p++ = 'e';
    if (exponent < 0) {
        *p++ = '-';
        exponent = -exponent;
    }
    char reversed[24];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + exponent % 10);
        exponent /= 10;
    } while (exponent != 0);
    while (n > 0) *p++ = reversed[--n];
    *p = '\0';
}

// digits (count of them, the first not 0) times ten to the exponent, correctly rounded.
template <class Real>
Real FromDigits(const char* digits, std::size_t count, std::int64_t exponent) {
    char text[kMaxDigits + 32];
    Compose(text, digits, count, exponent);
    if constexpr (std::is_same_v<Real, float>) {
        return std::strtof(text, nullptr);
    } else {
        return std::strtod(text, nullptr);
    }
}

template <class Real>
std::from_chars_result Read(const char* first, const char* last, Real& value) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;

    if (p != last && (Lower(*p) == 'i' || Lower(*p) == 'n')) {
        if (StartsWith(p, last, "inf")) {
            p += StartsWith(p, last, "infinity") ? 8 : 3;
            value = negative ? -std::numeric_limits<Real>::infinity() : std::numeric_limits<Real>::infinity();
            return {p, std::errc{}};
        }
        if (StartsWith(p, last, "nan")) {
            p += 3;
            if (p != last && *p == '(') {
                const char* q = p + 1;
                while (q != last && IsNanChar(*q)) ++q;
                if (q != last && *q == ')') p = q + 1;
            }
            value = negative ? -std::numeric_limits<Real>::quiet_NaN() : std::numeric_limits<Real>::quiet_NaN();
            return {p, std::errc{}};
        }
        return {first, std::errc::invalid_argument};
    }

    // The value is digits[0, count) times ten to the exponent, leading zeros dropped.
    char digits[kMaxDigits + 1];
    std::size_t count = 0;
    std::int64_t exponent = 0;
    bool dropped = false;  // a digit past kMaxDigits was not 0
    bool any = false;
    for (; p != last && IsDigit(*p); ++p) {
        any = true;
        if (count == 0 && *p == '0') continue;
        if (count < kMaxDigits) {
            digits[count++] = *p;
        } else {
            dropped |= *p != '0';
            ++exponent;
        }
    }
    if (p != last && *p == '.') {
        for (++p; p != last && IsDigit(*p); ++p) {
            any = true;
            if (count == 0 && *p == '0') {
                --exponent;
            } else if (count < kMaxDigits) {
                digits[count++] = *p;
                --exponent;
            } else {
                dropped |= *p != '0';
            }
        }
    }
    if (!any) return {first, std::errc::invalid_argument};

    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool down = q != last && *q == '-';
        if (q != last && (*q == '-' || *q == '+')) ++q;
        if (q != last && IsDigit(*q)) {
            std::int64_t e = 0;
            for (; q != last && IsDigit(*q); ++q) {
                if (e < kExponentLimit) e = e * 10 + (*q - '0');
            }
            exponent += down ? -e : e;
            p = q;
        }
    }

    if (count == 0) {
        value = negative ? -Real(0) : Real(0);
        return {p, std::errc{}};
    }
    if (dropped) {
        // Any digit between the kept ones and the next one up rounds the same way.
        digits[count++] = '1';
        --exponent;
    }
    if (exponent > kExponentLimit) exponent = kExponentLimit;
    if (exponent < -kExponentLimit) exponent = -kExponentLimit;
    const Real magnitude = FromDigits<Real>(digits, count, exponent);
    if (magnitude == 0 || std::isinf(magnitude)) return {p, std::errc::result_out_of_range};
    value = negative ? -magnitude : magnitude;
    return {p, std::errc{}};
}

// A decimal in scientific form: digits[0].digits[1...] times ten to the exponent.
struct Decimal {
    char digits[20];
    int count = 0;
    int exponent = 0;
};

// value (finite, above 0) to `precision` significant digits, the nearest such decimal.
Decimal Nearest(double value, int precision) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    Decimal d;
    const char* p = text;
    // Digits up to the 'e', whatever the locale put between the first and the rest.
    for (; *p != 'e' && *p != '\0'; ++p) {
        if (IsDigit(*p)) d.digits[d.count++] = *p;
    }
    if (*p == 'e') d.exponent = std::atoi(p + 1);
    return d;
}

template <class Real>
Real Value(const Decimal& d) {
    return FromDigits<Real>(d.digits, static_cast<std::size_t>(d.count), d.exponent - (d.count - 1));
}

// The decimal of the same length one unit in the last digit up or down.
void Step(Decimal& d, bool up) {
    int i = d.count - 1;
    if (up) {
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) {
            d.digits[0] = '1';
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    } else {
        while (d.digits[i] == '0') d.digits[i--] = '9';
        --d.digits[i];
        if (d.digits[0] == '0') {
            // 1000 down is 999 one place lower, not 0999.
            std::memmove(d.digits, d.digits + 1, static_cast<std::size_t>(d.count - 1));
            d.digits[d.count - 1] = '9';
            --d.exponent;
        }
    }
}

// The fewest digits that read back as value (finite, above 0); of two such, the nearer.
template <class Real>
Decimal Shortest(Real value) {
    constexpr int kMostDigits = std::numeric_limits<Real>::max_digits10;
    Decimal d;
    for (int precision = 1; precision <= kMostDigits; ++precision) {
        d = Nearest(static_cast<double>(value), precision);
        const Real back = Value<Real>(d);
        if (back == value) break;
        // Where the value's neighbours are not equally far (at a power of two) the nearest
        // decimal can miss while the one on its other side still reads back.
        Decimal other = d;
        Step(other, back < value);
        if (Value<Real>(other) == value) {
            d = other;
            break;
        }
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

std::to_chars_result Put(char* first, char* last, std::string_view text) {
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

template <class Real>
std::to_chars_result Write(char* first, char* last, Real value) {
    const bool negative = std::signbit(value);
    if (std::isnan(value)) return Put(first, last, negative ? "-nan" : "nan");
    if (std::isinf(value)) return Put(first, last, negative ? "-inf" : "inf");
    if (value == 0) return Put(first, last, negative ? "-0" : "0");

    const Decimal d = Shortest(std::fabs(value));
    const int n = d.count;
    const int e = d.exponent;
    const int magnitude = e < 0 ? -e : e;
    const int scientific = n + (n > 1 ? 1 : 0) + 2 + (magnitude < 100 ? 2 : 3);
    const int fixed = e >= 0 ? (e + 1 >= n ? e + 1 : n + 1) : n + 1 - e;

    char text[400];
    int length = 0;
    if (negative) text[length++] = '-';
    if (fixed <= scientific) {
        if (e + 1 > n) {
            // A whole number wider than its shortest digits: its own digits, not zeros, fill it.
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
            for (const char* p = whole; *p != '\0'; ++p) text[length++] = *p;
        } else if (e >= 0) {
            for (int i = 0; i < n; ++i) {
                if (i == e + 1) text[length++] = '.';
                text[length++] = d.digits[i];
            }
        } else {
            text[length++] = '0';
            text[length++] = '.';
            for (int i = -1; i > e; --i) text[length++] = '0';
            for (int i = 0; i < n; ++i) text[length++] = d.digits[i];
        }
    } else {
        text[length++] = d.digits[0];
        if (n > 1) {
            text[length++] = '.';
            for (int i = 1; i < n; ++i) text[length++] = d.digits[i];
        }
        text[length++] = 'e';
        text[length++] = e < 0 ? '-' : '+';
        if (magnitude >= 100) text[length++] = static_cast<char>('0' + magnitude / 100);
        text[length++] = static_cast<char>('0' + magnitude / 10 % 10);
        text[length++] = static_cast<char>('0' + magnitude % 10);
    }
    return Put(first, last, std::string_view(text, static_cast<std::size_t>(length)));
}

template <class Real>
std::string Text(Real value) {
    char text[32];
    return std::string(text, Write(text, text + sizeof text, value).ptr);
}

}  // namespace

std::from_chars_result ReadNumber(const char* first, const char* last, double& value) {
    return Read(first, last, value);
}

std::from_chars_result ReadNumber(const char* first, const char* last, float& value) {
    return Read(first, last, value);
}

template <class Real>
std::optional<Real> ParseNumber(std::string_view text) {
    Real value = 0;
    const auto [end, ec] = Read(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

template std::optional<double> ParseNumber<double>(std::string_view);
template std::optional<float> ParseNumber<float>(std::string_view);

std::to_chars_result WriteNumber(char* first, char* last, double value) { return Write(first, last, value); }

std::to_chars_result WriteNumber(char* first, char* last, float value) { return Write(first, last, value); }

std::to_chars_result WriteFixed(char* first, char* last, double value, int decimals) {
    if (decimals < 0 || decimals > 40) return {last, std::errc::invalid_argument};
    const bool negative = std::signbit(value);
    if (std::isnan(value)) return Put(first, last, negative ? "-nan" : "nan");
    if (std::isinf(value)) return Put(first, last, negative ? "-inf" : "inf");
    // 309 integer digits at most, the locale's point, the decimals.
    char printed[400];
    std::snprintf(printed, sizeof printed, "%.*f", decimals, value);
    char text[400];
    std::size_t length = 0;
    for (const char* p = printed; *p != '\0'; ++p) {
        if (*p == '-' || IsDigit(*p)) text[length++] = *p;
    }
    if (decimals > 0) {
        // The last `decimals` digits go after the point.
        std::memmove(text + length - static_cast<std::size_t>(decimals) + 1,
                     text + length - static_cast<std::size_t>(decimals), static_cast<std::size_t>(decimals));
        text[length - static_cast<std::size_t>(decimals)] = '.';
        ++length;
    }
    return Put(first, last, std::string_view(text, length));
}

std::string NumberText(double value) { return Text(value); }

std::string NumberText(float value) { return Text(value); }

}  // namespace engine
