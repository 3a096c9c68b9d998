/*
 * Checks that an event calls its handlers in subscription order, that a raise works on the
 * handlers present when it began, and that a handler can be dropped by id or through a handle
 * object. Handlers write to locals captured by reference, which the test then compares.
 */
#include "engine/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Event, RaiseCallsHandlersInSubscriptionOrder) {
    engine::Event<int> e;
    std::vector<std::string> calls;
    e.Raise(1);  // no handlers: nothing happens
    e.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
    e.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
    e.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b2"}));
}

TEST(Event, RaiseSeesExactlyTheHandlersSubscribedWhenItBegan) {
    engine::Event<> e;
    std::vector<std::string> calls;
    // Declared ahead of the first handler, which captures it by reference, because the real id
    // exists only after the second Subscribe.
    engine::SubscriptionId second = 0;
    e.Subscribe([&] {
        calls.push_back("first");
        e.Unsubscribe(second);  // removed during the raise: still called this time
        e.Subscribe([&] { calls.push_back("late"); });  // added during the raise: not called this time
    });
    second = e.Subscribe([&] { calls.push_back("second"); });
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    // "late" from the first raise now runs; the further "late" added during this raise waits in
    // its turn.
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}

TEST(Event, SubscriptionHandleUnsubscribesAndMayOutliveTheEvent) {
    std::vector<int> calls;
    engine::Subscription outlives;
    {
        engine::Event<int> e;
        {
            engine::Subscription s = e.Connect([&](int v) { calls.push_back(v); });
            e.Raise(1);
            EXPECT_TRUE(s.active());
        }
        // The handle's destructor has already unsubscribed the handler, so 2 must not reach the
        // list.
        e.Raise(2);
        EXPECT_FALSE(e.HasSubscribers());
        outlives = e.Connect([&](int v) { calls.push_back(v); });
    }
    outlives.Reset();  // the event is gone: nothing to do, nothing to crash
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST(Event, UnsubscribingAnUnknownIdIsHarmless) {
    engine::Event<> e;
    int calls = 0;
    auto id = e.Subscribe([&] { ++calls; });
    e.Unsubscribe(id + 100);
    e.Unsubscribe(id);
    e.Unsubscribe(id);
    e.Raise();
    EXPECT_EQ(calls, 0);
}

}  // namespace
