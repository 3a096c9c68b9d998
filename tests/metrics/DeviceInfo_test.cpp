/*
 * Checks how an Android API level is parsed out of the operating system's description, first on
 * plain strings and then through the system setting, where the level is also logged. Text without
 * a usable number gives 0.
 */
#include "metrics/DeviceInfo.h"

#include <gtest/gtest.h>

#include "engine/SystemInfo.h"
#include "support/LogCapture.h"

namespace {

using Orbenix::Metrics::DeviceInfo;

TEST(DeviceInfo, TheAPILevelIsTheNumberInTheThreeCharactersAfterTheFirstDash) {
    struct Case {
        const char* os;
        int level;
    };
    // Only the first dash counts, and up to three characters after it are read: "100x" gives
    // "100", and " 7 " still gives 7 despite its spaces.
    const Case cases[] = {
        {"Android OS 8.0.0 / API-26 (OPR6.170623.013/4283548)", 26},
        {"Android OS 5.0 / API-21 (LRX21O)", 21},
        {"Android OS 14 / API-34", 34},
        {"Android OS / API-1", 1},
        {"API- 7 more", 7},
        {"Android OS 13 / API-100x", 100},
        {"Linux 6.1.0-18-amd64", 0},   // "18-": not a number
        {"Darwin 23.4.0", 0},          // no dash
        {"ends with a dash-", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DeviceInfo::AndroidAPILevelOf(c.os), c.level) << c.os;
}

TEST(DeviceInfo, ReadsTheSystemsDescriptionAndLogsTheLevel) {
    engine::SystemInfo::SetOperatingSystem("Android OS 5.0 / API-21 (LRX21O)");
    testsupport::LogCapture log;
    EXPECT_EQ(DeviceInfo::GetAndroidAPILevel(), 21);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"API Level: 21"});
    engine::SystemInfo::SetOperatingSystem({});
}

}  // namespace
