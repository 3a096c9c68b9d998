// The texts of a log entry: the filled-in message and the date and time before it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dev/CompositeFormat.h"
#include "dev/Timestamp.h"

namespace {

using Orbenix::Dev::FormatComposite;
using Orbenix::Dev::LogParameter;
using Orbenix::Dev::TimestampFormat;

TEST(FormatComposite, FillsPlaceholders) {
    // Mixed types in one list, picked by index: {4} is the long -7, and {1} can be used twice in a
    // row.
    const std::vector<LogParameter> values{3, "four", 2.5, true, -7L};
    struct Case {
        const char* format;
        const char* out;
    };
    // In [{0,4}] the 3 is set right in four columns, in [{0,-4}] left. Four is longer than its
    // width of 2 and is kept whole.
    const Case cases[] = {
        {"{0} of {1}", "3 of four"},
        {"{1}{1}{0}", "fourfour3"},
        {"{2} {3} {4}", "2.5 true -7"},
        {"[{0,4}] [{0,-4}] [{1,2}]", "[   3] [3   ] [four]"},
        {"{{literal}} {0}", "{literal} 3"},
        {"no placeholders", "no placeholders"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out, fault;
        EXPECT_TRUE(FormatComposite(c.format, values, out, fault)) << c.format << ": " << fault;
        EXPECT_EQ(out, c.out) << c.format;
    }
}

TEST(FormatComposite, RefusesPlaceholdersThatDoNotFit) {
    const std::vector<LogParameter> values{"a", "b"};
    for (const char* format : {"{2}", "{0} {", "{0", "}", "a } b", "{x}", "{}", "{0,}", "{0:x}", "{-1}", "{9999999}"}) {
        std::string out, fault;
        EXPECT_FALSE(FormatComposite(format, values, out, fault)) << format;
        // A refusal must also say why, as the caller reports the fault text.
        EXPECT_FALSE(fault.empty()) << format;
    }
}

TEST(TimestampFormat, TheCLocaleGetsTheFixedUtcForm) {
    // The classic locale selects the fixed month/day/year form with a 24-hour clock, which makes
    // the texts below independent of the machine.
    const TimestampFormat format{std::locale::classic()};
    EXPECT_TRUE(format.usesFixedForm());
    using namespace std::chrono;
    // Builds a UTC time point from its parts, without any time zone conversion.
    const auto at = [](int y, unsigned m, unsigned d, int h, int min, int s, int ms) {
        return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s} + milliseconds{ms};
    };
    EXPECT_EQ(format.Format(at(2024, 1, 31, 15, 4, 5, 999)), "01/31/2024 15:04:05");  // seconds are cut, not rounded
    // A leap day at midnight: the hour is 00, not 12 or 24.
    EXPECT_EQ(format.Format(at(2024, 2, 29, 0, 0, 0, 0)), "02/29/2024 00:00:00");
    // One second before a new year, where a shift by any time zone would change the date or the
    // hour.
    EXPECT_EQ(format.Format(at(1999, 12, 31, 23, 59, 59, 0)), "12/31/1999 23:59:59");
}

}  // namespace
