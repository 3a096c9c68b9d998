/*
 * Tests a control that hides another object from the first frame on and flips its visibility with
 * each Toggle.
 */
#include "gui/PhantomButtonController.h"

#include <gtest/gtest.h>

#include "engine/Scene.h"

namespace {

TEST(PhantomButtonController, HiddenFromTheFirstFrameAndToggledByItsControl) {
    engine::Scene scene;
    auto& extra = scene.CreateObject("ExitButton");
    auto& controller = scene.CreateObject("MoreButton").AddComponent<Orbenix::GUI::PhantomButtonController>();
    // Set after the component is added but before the first step, by whose end the object must be
    // hidden.
    controller.phantomButton = &extra;
    scene.Step(0.1f);
    EXPECT_FALSE(extra.activeSelf());
    controller.Toggle();
    EXPECT_TRUE(extra.activeSelf());
    controller.Toggle();
    EXPECT_FALSE(extra.activeSelf());
}

}  // namespace
