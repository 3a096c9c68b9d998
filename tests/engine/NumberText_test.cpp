#include "engine/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberText, ReadsTheNumberAtTheStartAndSaysWhereItEnds) {
    struct Case {
        std::string_view text;
        std::errc ec;
        std::size_t used;
        double value;
    };
    const std::errc ok{}, bad = std::errc::invalid_argument, range = std::errc::result_out_of_range;
    const Case cases[] = {
        {"0.5", ok, 3, 0.5},
        {"-12.25e1", ok, 8, -122.5},
        {"1E-2", ok, 4, 0.01},
        {".5", ok, 2, 0.5},
        {"5.", ok, 2, 5},
        {"-0", ok, 2, -0.0},
        {"00012.5000", ok, 10, 12.5},
        {"1e", ok, 1, 1},          // an exponent without digits is not part of the number
        {"1e+", ok, 1, 1},
        {"1.5.3", ok, 3, 1.5},
        {"0x10", ok, 1, 0},        // never hex
        {"2 3", ok, 1, 2},
        {"1,5", ok, 1, 1},         // the point is always '.'
        {"inf", ok, 3, kInf},
        {"-Infinity", ok, 9, -kInf},
        {"infinit", ok, 3, kInf},
        {"nan(x_1)", ok, 8, 0},
        {"nan(x y)", ok, 3, 0},
        {"", bad, 0, 0},
        {"-", bad, 0, 0},
        {"+1", bad, 0, 0},
        {" 1", bad, 0, 0},
        {".", bad, 0, 0},
        {"e5", bad, 0, 0},
        {"in", bad, 0, 0},
        {"1e400", range, 5, 0},
        {"-1e400", range, 6, 0},
        {"1e-400", range, 6, 0},   // too small to tell from zero
        {"0e999999999999", ok, 14, 0},
        {"4e-324", ok, 6, 4.9406564584124654e-324},
        {"1.7976931348623158e308", ok, 22, 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        double value = 7;
        const auto [end, ec] = ReadNumber(c.text.data(), c.text.data() + c.text.size(), value);
        EXPECT_EQ(ec, c.ec);
        EXPECT_EQ(static_cast<std::size_t>(end - c.text.data()), c.used);
        if (ec != std::errc{}) {
            EXPECT_EQ(value, 7);  // left as it was
        } else if (c.text.starts_with("nan")) {
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(std::signbit(value), std::signbit(c.value));
        }
    }
}

TEST(NumberText, RoundsToTheNearestHoweverManyDigits) {
    // 2^53 + 1 lies halfway between two doubles: exactly there it goes to the even one, any
    // digit above it, however far out, takes it up.
    const std::string halfway = "9007199254740993";
    EXPECT_EQ(ParseNumber(halfway), 9007199254740992.0);
    EXPECT_EQ(ParseNumber(halfway + "." + std::string(1000, '0') + "1"), 9007199254740994.0);
    EXPECT_EQ(ParseNumber("1" + std::string(900, '0') + "e-900"), 1.0);
    // A float is rounded once, from the decimal: through a double this would end at 1.
    EXPECT_EQ(ParseNumber<float>("1.00000005960464477539062500001"), 1.00000012f);
    EXPECT_EQ(ParseNumber<float>("3.4028235e38"), std::numeric_limits<float>::max());
    EXPECT_FALSE(ParseNumber<float>("3.5e38"));
    EXPECT_FALSE(ParseNumber("1.5 "));
}

TEST(NumberText, WritesTheShortestTextThatReadsBack) {
    struct Case {
        double value;
        std::string_view text;
    };
    const Case doubles[] = {
        {0.1, "0.1"},
        {-0.0, "-0"},
        {100, "100"},
        {123456, "123456"},
        {1e21, "1e+21"},
        {0.001, "0.001"},      // as long as "1e-03": fixed wins
        {0.0001, "1e-04"},
        {1e-5, "1e-05"},
        {1.5e-300, "1.5e-300"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::ldexp(1.0, -24), "5.960464477539063e-08"},  // the nearest 16 digits miss, the next ones up do not
        {std::ldexp(1.0, 60), "1152921504606846976"},      // a whole number prints its own digits
        {4.9406564584124654e-324, "5e-324"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : doubles) EXPECT_EQ(NumberText(c.value), c.text) << c.text;

    struct FloatCase {
        float value;
        std::string_view text;
    };
    const FloatCase floats[] = {
        {0.1f, "0.1"},
        {1.0f / 3, "0.33333334"},
        {16777216.0f, "16777216"},
        {std::ldexp(1.0f, 90), "1.2379401e+27"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-std::numeric_limits<float>::max(), "-3.4028235e+38"},
    };
    for (const auto& c : floats) EXPECT_EQ(NumberText(c.value), c.text) << c.text;

    char small[4];
    EXPECT_EQ(WriteNumber(small, small + sizeof small, 0.125).ec, std::errc::value_too_large);
}

TEST(NumberText, WritesFixedDecimalsRoundedToTheNearest) {
    struct Case {
        double value;
        int decimals;
        std::string_view text;
    };
    const Case cases[] = {
        {0, 2, "0.00"},
        {0.125, 2, "0.12"},   // exactly halfway: to the even digit
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"},   // the double is a little below 2.675
        {-0.001, 2, "-0.00"},
        {1234.5, 0, "1234"},
        {1e20, 1, "100000000000000000000.0"},
        {-kInf, 2, "-inf"},
    };
    for (const auto& c : cases) {
        char text[64];
        const auto r = WriteFixed(text, text + sizeof text, c.value, c.decimals);
        ASSERT_EQ(r.ec, std::errc{});
        EXPECT_EQ(std::string_view(text, static_cast<std::size_t>(r.ptr - text)), c.text);
    }
}

#if defined(__cpp_lib_to_chars)
// Where the standard library reads and writes floats itself, ours gives the same, text for text.
template <class Real, class Bits>
void MatchesTheStandardLibrary(std::mt19937_64& random) {
    for (int i = 0; i < 20000; ++i) {
        const auto bits = static_cast<Bits>(random());
        Real value;
        std::memcpy(&value, &bits, sizeof value);
        char expected[64], ours[64];
        const std::string_view text(expected, static_cast<std::size_t>(
                                                  std::to_chars(expected, expected + sizeof expected, value).ptr - expected));
        ASSERT_EQ(std::string_view(ours, static_cast<std::size_t>(WriteNumber(ours, ours + sizeof ours, value).ptr - ours)), text);

        // A text near it, so that not only numbers that read back exactly are read.
        std::string near(text);
        near[near.size() / 2] = '5';
        Real a = 0, b = 0;
        const auto ra = std::from_chars(near.data(), near.data() + near.size(), a);
        const auto rb = ReadNumber(near.data(), near.data() + near.size(), b);
        ASSERT_EQ(ra.ec, rb.ec) << near;
        ASSERT_EQ(ra.ptr, rb.ptr) << near;
        if (ra.ec == std::errc{} && !std::isnan(a)) {
            ASSERT_EQ(a, b) << near;
        }
    }
}

TEST(NumberText, MatchesTheStandardLibrary) {
    std::mt19937_64 random(5);
    MatchesTheStandardLibrary<double, std::uint64_t>(random);
    MatchesTheStandardLibrary<float, std::uint32_t>(random);
}
#endif

}  // namespace
}  // namespace engine
