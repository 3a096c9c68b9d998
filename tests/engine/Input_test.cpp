/*
 * Checks key, mouse button and touch state, which is reached through static functions and so is
 * shared by the tests. Each test therefore builds a Scene first, and stepping that scene is what
 * ends a frame.
 */
#include "engine/Input.h"

#include <gtest/gtest.h>

#include "engine/Scene.h"

namespace {

TEST(Input, WentDownLastsOneFrameHeldLastsUntilReleased) {
    engine::Scene scene;  // resets the input state
    engine::Input::SetKey(engine::KeyCode::P, true);
    engine::Input::SetMouseButton(0, true);
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::P));
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
    // Ends the frame: the went-down marks are cleared while the held state stays.
    scene.Step(0.1f);
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::P));
    EXPECT_TRUE(engine::Input::GetKey(engine::KeyCode::P));
    EXPECT_FALSE(engine::Input::GetMouseButtonDown(0));
    engine::Input::SetKey(engine::KeyCode::P, true);  // still held: not a new press
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::P));
    engine::Input::SetKey(engine::KeyCode::P, false);
    EXPECT_FALSE(engine::Input::GetKey(engine::KeyCode::P));
    EXPECT_FALSE(engine::Input::GetMouseButton(7)) << "unknown buttons are never held";
}

TEST(Input, TouchesBeyondTheCountOrCapacity) {
    engine::Scene scene;
    // Three more than fit, so the surplus has to be dropped instead of stored.
    engine::Touch many[engine::Input::kMaxTouches + 3];
    for (int i = 0; i < static_cast<int>(std::size(many)); ++i) many[i].fingerId = i;
    engine::Input::SetTouches(many, std::size(many));
    EXPECT_EQ(engine::Input::touchCount(), static_cast<int>(engine::Input::kMaxTouches));
    // The touches that fit keep their order, so index 2 still holds finger 2.
    EXPECT_EQ(engine::Input::GetTouch(2).fingerId, 2);
    EXPECT_EQ(engine::Input::GetTouch(-1).fingerId, 0) << "out of range gives the resting touch";
    EXPECT_EQ(engine::Input::GetTouch(99).phase, engine::TouchPhase::Began);
    engine::Input::ClearTouches();
    EXPECT_EQ(engine::Input::touchCount(), 0);
}

}  // namespace
