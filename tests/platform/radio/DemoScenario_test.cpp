#include "platform/radio/DemoScenario.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/radio/Scenario.h"

namespace platform::radio {
namespace {

// The keys the demo's SYNC packets write, and the values it writes to the sound key.
struct Written {
    std::set<int> keys;
    std::set<int> sounds;
};

Written WrittenKeys(const Scenario& s) {
    Written w;
    for (const auto& step : s.steps) {
        const auto& b = step.bytes;
        if (b.size() < 5 || b[4] != 0xFC) continue;
        for (std::size_t i = 5; i + 1 < b.size() && b[i] < 0x80; i += 2) {
            w.keys.insert(b[i]);
            if (b[i] == 90) w.sounds.insert(b[i + 1]);
        }
    }
    return w;
}

TEST(DemoScenario, ShowsEveryEmotionFocusGoalColourAndBlinkAndRepeats) {
    const auto parsed = ParseScenario(DemoScenarioText());
    ASSERT_TRUE(parsed.value) << "line " << parsed.error.line << ": " << parsed.error.message;
    const auto& s = *parsed.value;
    const Written w = WrittenKeys(s);
    // Every pose but the default one (which the others' absence brings back), every animation.
    for (int key : {47, 48, 49, 50, 51, 52, 53, 108, 109, 110, 111, 112, 113}) EXPECT_TRUE(w.keys.count(key)) << key;
    for (int key : {56, 57, 114, 115, 107, 116, 91}) EXPECT_TRUE(w.keys.count(key)) << key;
    for (int key = 74; key <= 89; ++key) EXPECT_TRUE(w.keys.count(key)) << key;  // all four colours
    EXPECT_GE(w.sounds.size(), 3u);
    for (int id : w.sounds) EXPECT_TRUE(id >= 1 && id <= 18) << id;
    EXPECT_TRUE(s.repeatAt);
    EXPECT_GE(s.steps.size(), 30u);
}

}  // namespace
}  // namespace platform::radio
