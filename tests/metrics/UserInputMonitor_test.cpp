/*
 * Checks how touches are packed into small codes: a count, a pressure in percent and a position
 * from 0 to 200 along each axis. Touches and screen size are static engine state, so the fixture
 * resets both around each test.
 */
#include "metrics/UserInputMonitor.h"

#include <gtest/gtest.h>

#include "engine/Input.h"

namespace {

using Orbenix::Metrics::UserInputMonitor;

class UserInputMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Input::Reset();
        // Round sizes keep the expected positions easy to work out: 5 pixels across or 10 up make
        // one unit.
        engine::Screen::SetSize(1000, 2000);
    }
    void TearDown() override {
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 2340);
    }
    // Describes only the first touch; further ones keep their default values. The count must not
    // exceed the three elements of the array.
    static void Touch(float x, float y, float pressure = 1, float largest = 1, std::size_t count = 1) {
        engine::Touch touches[3];
        touches[0].position = {x, y};
        touches[0].pressure = pressure;
        touches[0].maximumPossiblePressure = largest;
        engine::Input::SetTouches(touches, count);
    }
};

TEST_F(UserInputMonitorTest, NoTouchGivesTheRestingCodes) {
    EXPECT_EQ(UserInputMonitor::CurrentTouchCount(), 0);
    EXPECT_EQ(UserInputMonitor::TouchPressure(0), 255);
    EXPECT_EQ(UserInputMonitor::TouchPosition(0, true), 0);
    EXPECT_EQ(UserInputMonitor::TouchPosition(0, false), 0);

    Touch(500, 500, 1, 1, 2);
    EXPECT_EQ(UserInputMonitor::CurrentTouchCount(), 2);
    // With two touches the valid indexes are 0 and 1. A bad index gives the same codes as no
    // touch, and position 0 is also what a touch in the bottom-left corner gives.
    EXPECT_EQ(UserInputMonitor::TouchPressure(2), 255);
    EXPECT_EQ(UserInputMonitor::TouchPressure(-1), 255);
    EXPECT_EQ(UserInputMonitor::TouchPosition(5, true), 0);
}

TEST_F(UserInputMonitorTest, PositionsSpanZeroToTwoHundredTowardZero) {
    struct Case {
        float x, y;
        int expectedX, expectedY;
    };
    // The position is the coordinate divided by the screen size, times 200, with the fraction
    // dropped: 999 / 1000 * 200 = 199.8 gives 199. Only the far edge itself reaches 200.
    const Case cases[] = {
        {0, 0, 0, 0},            // bottom-left corner
        {1000, 2000, 200, 200},  // right and top edges
        {500, 1000, 100, 100},
        {4.99f, 9.99f, 0, 0},    // 0.998 and 0.999 truncate to 0
        {999, 1999, 199, 199},
    };
    for (const Case& c : cases) {
        Touch(c.x, c.y);
        EXPECT_EQ(UserInputMonitor::TouchPosition(0, true), c.expectedX) << c.x;
        EXPECT_EQ(UserInputMonitor::TouchPosition(0, false), c.expectedY) << c.y;
    }
}

TEST_F(UserInputMonitorTest, PressureIsAPercentOfTheLargestTowardZero) {
    Touch(1, 1, 0.5f, 2.0f);
    EXPECT_EQ(UserInputMonitor::TouchPressure(0), 25);
    Touch(1, 1, 0.999f, 1.0f);
    EXPECT_EQ(UserInputMonitor::TouchPressure(0), 99);
    Touch(1, 1, 1.0f, 1.0f);
    EXPECT_EQ(UserInputMonitor::TouchPressure(0), 100);
    // The pressure is not clamped: 6 / 2 makes 300 percent, and 300 - 256 = 44.
    Touch(1, 1, 6.0f, 2.0f);  // 300: low 8 bits
    EXPECT_EQ(UserInputMonitor::TouchPressure(0), 44);
}

TEST_F(UserInputMonitorTest, FiguresThatGiveNoNumberGiveNoByte) {
    // Dividing by a largest pressure of 0, or below by a screen width of 0, gives infinity, which
    // has no byte; the result is empty and differs from the no-touch codes.
    Touch(1, 1, 1.0f, 0.0f);
    EXPECT_FALSE(UserInputMonitor::TouchPressure(0).has_value());
    Touch(1, 1);
    engine::Screen::SetSize(0, 0);
    EXPECT_FALSE(UserInputMonitor::TouchPosition(0, true).has_value());
}

}  // namespace
