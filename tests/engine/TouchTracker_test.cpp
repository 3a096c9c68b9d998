/*
 * Plays scripted pointer events into a TouchTracker and checks, frame by frame, what it hands to
 * the engine's Input. In the table test, Feed turns each event into a tracker call, Publish passes
 * the frame on, and Published flattens Input's touches into one string for comparison. Input is
 * reached through static calls, so the fixture resets it around each test, while each table case
 * starts with a new tracker.
 */
#include "engine/TouchTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Input.h"

namespace {

using engine::TouchTracker;
using engine::Vec2;

// One raw event: d(own), m(ove), u(p), c(ancel), a (cancel all).
struct Event {
    Event(char k, int p = 0, Vec2 a = {}) : kind(k), pointer(p), at(a) {}
    char kind;
    int pointer;
    Vec2 at;
};

// FAIL returns from the enclosing function without a value, so this helper must stay void. It ends
// only this call; the caller's loop goes on with the next event.
void Feed(TouchTracker& tracker, const Event& e) {
    switch (e.kind) {
        case 'd': tracker.Press(e.pointer, e.at); break;
        case 'm': tracker.Move(e.pointer, e.at); break;
        case 'u': tracker.Release(e.pointer, e.at); break;
        case 'c': tracker.Cancel(e.pointer); break;
        case 'a': tracker.CancelAll(); break;
        default: FAIL() << "unknown event " << e.kind;
    }
}

// The published touches in order: finger id, phase letter, and the position when not (0, 0).
std::string Published() {
    std::string out;
    for (int i = 0; i < engine::Input::touchCount(); ++i) {
        const engine::Touch& t = engine::Input::GetTouch(i);
        if (!out.empty()) out += ' ';
        // The phase's number picks its letter, so the enum has to run began, moved, stationary,
        // ended, canceled from 0: finger 0 with phase 1 gives "0M".
        out += std::to_string(t.fingerId) + "BMSEC"[static_cast<int>(t.phase)];
        // A position is left out only when both coordinates are 0, so (0, 5) still prints as
        // "@0,5". Fractions are cut off by the casts.
        if (t.position.x != 0 || t.position.y != 0) {
            out += '@' + std::to_string(static_cast<int>(t.position.x)) + ',' + std::to_string(static_cast<int>(t.position.y));
        }
    }
    return out;
}

class Tracker : public ::testing::Test {
protected:
    void SetUp() override { engine::Input::Reset(); }
    void TearDown() override { engine::Input::Reset(); }
};

TEST_F(Tracker, EventsBetweenFramesBecomeTheFramesTouches) {
    struct Case {
        const char* what;
        std::vector<std::vector<Event>> frames;  // the events before each frame
        std::vector<std::string> expected;       // what each frame sees
    };
    // An ended touch is published once and its finger id is free a frame later. In the finger id
    // case pointer 8 ends as finger 1 and pointer 5 then gets 1, but pointer 6, pressed in the
    // frame that ends finger 0, gets 3.
    const Case cases[] = {
        {"a tap between two frames is seen begun, then ended",
         {{{'d', 1, {10, 10}}, {'u', 1, {10, 10}}}, {}, {}},
         {"0B@10,10", "0E@10,10", ""}},
        {"held, moved, released",
         {{{'d', 1, {10, 10}}}, {}, {{'m', 1, {20, 10}}}, {{'m', 1, {30, 10}}, {'m', 1, {40, 10}}}, {}, {{'u', 1, {45, 10}}}, {}},
         {"0B@10,10", "0S@10,10", "0M@20,10", "0M@40,10", "0S@40,10", "0E@45,10", ""}},
        {"a move in the frame it began keeps it begun",
         {{{'d', 1, {0, 0}}, {'m', 1, {5, 5}}}, {}},
         {"0B@5,5", "0S@5,5"}},
        {"the lowest free finger id; one that ended this frame is still held",
         {{{'d', 7}, {'d', 8}, {'d', 9}}, {{'u', 8}}, {{'d', 5}}, {{'u', 7}, {'d', 6}}, {{'d', 4}}},
         {"0B 1B 2B", "0S 1E 2S", "0S 1B 2S", "0E 1S 2S 3B", "0B 1S 2S 3S"}},
        {"canceled one by one, all at once, and in the frame it began",
         {{{'d', 1}, {'d', 2}}, {{'c', 1}}, {{'d', 3}, {'a'}}, {}, {}},
         {"0B 1B", "0C 1S", "0B 1C", "0C", ""}},
        {"a pointer that is not down moves nothing",
         {{{'m', 1}, {'u', 1}, {'c', 1}}, {{'d', 1, {1, 1}}}, {{'u', 1, {5, 5}}, {'m', 1, {9, 9}}}, {{'u', 1}, {'m', 1}}},
         {"", "0B@1,1", "0E@5,5", ""}},
        {"pressed again before it came up: the old touch is canceled",
         {{{'d', 1}}, {{'d', 1, {5, 5}}}, {}},
         {"0B", "0C 1B@5,5", "1S@5,5"}},
        {"two quick taps of one pointer between two frames are both seen",
         {{{'d', 1}, {'u', 1}, {'d', 1, {3, 3}}, {'u', 1, {3, 3}}}, {}, {}},
         {"0B 1B@3,3", "0E 1E@3,3", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TouchTracker tracker;
        // Guards the indexing of `expected` below; a mismatch ends the whole test, not just this
        // case.
        ASSERT_EQ(c.frames.size(), c.expected.size());
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            for (const Event& e : c.frames[f]) Feed(tracker, e);
            tracker.Publish();
            EXPECT_EQ(Published(), c.expected[f]) << "frame " << f;
        }
    }
}

TEST_F(Tracker, PressureAndTapsAreKeptAndInputHoldsAtMostItsTouches) {
    TouchTracker tracker;
    tracker.Press(1, {1, 1}, 0.4f, 2);
    tracker.Press(2, {2, 2}, 1, 0);
    tracker.Publish();
    EXPECT_EQ(engine::Input::GetTouch(0).tapCount, 2);
    EXPECT_EQ(engine::Input::GetTouch(1).tapCount, 1) << "a press is at least one tap";
    tracker.Move(1, {3, 3});
    tracker.Publish();
    EXPECT_FLOAT_EQ(engine::Input::GetTouch(0).pressure, 0.4f) << "a move that says no pressure keeps it";
    tracker.Move(1, {4, 4}, 0.7f);
    tracker.Publish();
    EXPECT_FLOAT_EQ(engine::Input::GetTouch(0).pressure, 0.7f);

    // With two fingers still down, these twenty presses ask for 22 touches, so the check can hold
    // only while kMaxTouches is 22 or less.
    for (int p = 10; p < 30; ++p) tracker.Press(p, {});
    tracker.Publish();
    EXPECT_EQ(engine::Input::touchCount(), static_cast<int>(engine::Input::kMaxTouches));
    // Unlike CancelAll, Reset leaves no canceled touches to publish: the next frame is empty.
    tracker.Reset();
    tracker.Publish();
    EXPECT_EQ(engine::Input::touchCount(), 0);
}

}  // namespace
