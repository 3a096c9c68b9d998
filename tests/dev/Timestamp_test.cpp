// The date and time before a log entry.

#include "dev/Timestamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <locale>

namespace {

using Orbenix::Dev::TimestampFormat;

TEST(TimestampFormat, TheCLocaleGetsTheFixedUtcForm) {
    const TimestampFormat format{std::locale::classic()};
    EXPECT_TRUE(format.usesFixedForm());
    using namespace std::chrono;
    // Builds the instant as midnight UTC of the date plus the time of day, so the expected texts
    // hold whatever time zone the machine is set to.
    const auto at = [](int y, unsigned m, unsigned d, int h, int min, int s, int ms) {
        return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s} + milliseconds{ms};
    };
    EXPECT_EQ(format.Format(at(2024, 1, 31, 15, 4, 5, 999)), "01/31/2024 15:04:05");  // seconds are cut, not rounded
    // Midnight on a leap day: month and day keep their leading zeros, and the hour is 00.
    EXPECT_EQ(format.Format(at(2024, 2, 29, 0, 0, 0, 0)), "02/29/2024 00:00:00");
    EXPECT_EQ(format.Format(at(1999, 12, 31, 23, 59, 59, 0)), "12/31/1999 23:59:59");
}

}  // namespace
