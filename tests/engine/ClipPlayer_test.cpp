/*
 * Checks how a clip player turns its weighted clip states into node rotations as the scene steps.
 * Each step advances the enabled states, samples their clips, blends them per node within a layer,
 * lays higher layers over lower ones, and gives the weight left over to the node's rest rotation.
 * The tests build a rig, add clips, change the states through the references they got back, step,
 * and compare the node's rotation. Sampling comes before LateUpdate, so weights written there show
 * one frame later.
 */
#include "engine/ClipPlayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "support/LogCapture.h"

namespace {

using engine::AnimationClip;
using engine::AnimationClipRef;
using engine::ClipPlayer;
using engine::GameObject;
using engine::Quat;
using engine::Vec3;
using engine::WrapMode;

Quat Rx(float deg) { return engine::AngleAxis(deg, Vec3::right()); }
Quat Ry(float deg) { return engine::AngleAxis(deg, Vec3::up()); }

// A clip with one track on `node`: (time, rotation) keys.
AnimationClipRef Clip(std::string name, std::vector<std::pair<float, Quat>> keys, std::string node = "node") {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    engine::NodeTrack track;
    track.node = std::move(node);
    for (auto& [t, q] : keys) track.keys.push_back({t, q});
    // The last key sets the clip's length, so keys must not be empty and must be given in rising
    // time. A single key at time 0 makes a clip of length 0, a fixed pose.
    clip->length = track.keys.back().time;
    clip->tracks.push_back(std::move(track));
    return clip;
}

// Same rotation, either sign.
::testing::AssertionResult SameRotation(Quat actual, Quat expected, float toleranceDeg = 0.01f) {
    // Blending may return q or -q, which are the same rotation, so the angle between them is
    // compared and not the components.
    const float angle = engine::Angle(actual, expected);
    if (angle <= toleranceDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                         << ") is " << angle << " degrees from (" << expected.x << ", " << expected.y
                                         << ", " << expected.z << ", " << expected.w << ")";
}

// A player on "anim_root" with one animated child "node" at a chosen rest rotation.
struct Rig {
    // The members below are initialised before this body runs, so the player is already attached
    // when the rest rotation is set; the player must take it up after that, as the blend cases
    // with a rest of Ry(30) show.
    explicit Rig(Quat rest = Quat::identity()) {
        node.SetLocalRotation(rest);
    }
    // Must stay first: members are initialised in the order they are declared, and the references
    // below are to objects made through this scene.
    engine::Scene scene;
    GameObject& root = scene.CreateObject("anim_root");
    GameObject& node = root.CreateChild("node");
    ClipPlayer& player = root.AddComponent<ClipPlayer>();

    // Returns the player's own state, so tests can go on changing it between steps. The reference
    // must survive later additions: the layer test writes to its first state after adding a
    // second.
    engine::AnimationState& Add(AnimationClipRef clip, float weight, bool enabled = true) {
        auto& s = player.AddClip(std::move(clip));
        s.weight = weight;
        s.enabled = enabled;
        return s;
    }
};

struct BlendCase {
    const char* label;
    float weightA, weightB;
    bool enabledB;
    std::function<Quat(Quat rest, Quat a, Quat b)> expected;
};

TEST(ClipPlayerBlend, WeightedNormalisedBlendPerNode) {
    // The rest rotation turns about another axis than the clips do, so any share of it that slips
    // into a result shows.
    const Quat rest = Ry(30), a = Rx(40), b = Rx(-20);
    // Weights that sum to 1 or more leave nothing to the rest rotation: 0.5 of 40 degrees and 0.5
    // of -20 give 10, and 2 and 2 are scaled to 0.5 each and give 10 too. Below 1 the remainder
    // goes to the rest, so 0.3 alone leaves it 0.7. In the negative case, adding -1 as it stands
    // would bring the sum to 0 and lose the first clip.
    const std::vector<BlendCase> cases = {
        {"two at 0.5 blend halfway", 0.5f, 0.5f, true, [](Quat, Quat, Quat) { return Rx(10); }},
        {"a lone 0.3 leaves 0.7 to the rest rotation", 0.3f, 0, true,
         [](Quat r, Quat a_, Quat) { return engine::Nlerp(r, a_, 0.3f); }},
        {"sum above 1 is normalised", 2.0f, 2.0f, true, [](Quat, Quat, Quat) { return Rx(10); }},
        {"a lone weight above 1 shows the clip", 3.0f, 0, true, [](Quat, Quat a_, Quat) { return a_; }},
        {"a disabled clip weighs nothing", 0.5f, 0.5f, false,
         [](Quat r, Quat a_, Quat) { return engine::Nlerp(r, a_, 0.5f); }},
        {"weight 0 on every clip shows the rest rotation", 0, 0, true, [](Quat r, Quat, Quat) { return r; }},
        {"a negative weight counts as 0", 1.0f, -1.0f, true, [](Quat, Quat a_, Quat) { return a_; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig(rest);
        rig.Add(Clip("a", {{0, a}}), c.weightA);
        rig.Add(Clip("b", {{0, b}}), c.weightB, c.enabledB);
        rig.scene.Step(0.1f);
        EXPECT_TRUE(SameRotation(rig.node.localRotation(), c.expected(rest, a, b)));
    }
}

TEST(ClipPlayerBlend, OppositeSignedKeysOfOneRotationDoNotCancel) {
    Rig rig;
    const Quat q = Rx(60);
    rig.Add(Clip("a", {{0, q}}), 0.5f);
    // All four components negated give the same rotation, but a plain sum of the two at 0.5 each
    // would be zero, with no direction left to normalise.
    rig.Add(Clip("b", {{0, Quat{-q.x, -q.y, -q.z, -q.w}}}), 0.5f);
    rig.scene.Step(0.1f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), q));
}

TEST(ClipPlayerBlend, HigherLayerAppliesOverLowerByItsWeight) {
    Rig rig;
    auto& low = rig.Add(Clip("low", {{0, Rx(40)}}), 1);
    auto& high = rig.Add(Clip("high", {{0, Rx(-40)}}), 1);
    low.layer = 0;
    high.layer = 1;
    rig.scene.Step(0.1f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(-40)));
    // Half of the upper layer over the lower one lies midway between 40 and -40 degrees, at 0. In
    // one shared layer the weights 1 and 0.5 would be normalised and give about 13 instead.
    high.weight = 0.5f;
    rig.scene.Step(0.1f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(0)));
}

TEST(ClipPlayerTime, ClampForeverHoldsTheLastFrameAndLoopWraps) {
    Rig rig;
    auto& clamp = rig.Add(Clip("clamp", {{0, Rx(0)}, {1, Rx(90)}}), 1);
    clamp.wrapMode = WrapMode::ClampForever;
    rig.scene.Step(0.5f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(45))) << "slerps between the keys";
    rig.scene.Step(1.0f);
    // The clock is now far past the clip's length of 1 s; the last key holds and the state stays
    // enabled.
    rig.scene.Step(5.0f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(90)));
    EXPECT_TRUE(clamp.enabled);

    // Takes the clamped clip out of the blend, so the loop alone decides the rotation.
    clamp.enabled = false;
    auto& loop = rig.Add(Clip("loop", {{0, Rx(0)}, {1, Rx(90)}}), 1);
    loop.wrapMode = WrapMode::Loop;
    rig.scene.Step(1.25f);
    // The state's own time is wrapped: 1.25 becomes 0.25, a quarter of 90 degrees. Another 3.0 s
    // is three whole turns and ends at 0.25 again.
    EXPECT_NEAR(loop.time, 0.25f, 1e-5f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(22.5f)));
    rig.scene.Step(3.0f);
    EXPECT_NEAR(loop.time, 0.25f, 1e-4f);
}

TEST(ClipPlayerTime, SpeedScalesTimeAndRewindRestarts) {
    Rig rig;
    auto& s = rig.Add(Clip("c", {{0, Rx(0)}, {2, Rx(80)}}), 1);
    s.wrapMode = WrapMode::ClampForever;
    s.speed = 0;  // a held pose
    rig.scene.Step(1.0f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(0)));
    s.speed = 2;
    // Half a second at speed 2 is 1 s of clip time, the middle of the 2 s clip: 40 of 80 degrees.
    // The time spent at speed 0 added nothing.
    rig.scene.Step(0.5f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(40)));
    rig.player.Rewind();
    EXPECT_EQ(s.time, 0);
    EXPECT_EQ(rig.player.GetState("c"), &s);
    EXPECT_EQ(rig.player.GetState("missing"), nullptr);
}

// Writes a weight in LateUpdate, after this frame's sampling, as the face animator does.
class LateWeightWriter : public engine::Component {
public:
    // Not owned; must be set before the first step, since LateUpdate dereferences it unchecked.
    engine::AnimationState* state = nullptr;
    float weight = 1;

protected:
    void LateUpdate() override { state->weight = weight; }
};

TEST(ClipPlayerFrame, WeightWrittenInLateUpdateShowsNextFrame) {
    Rig rig;
    // Starts at weight 0, so only the writer's 1 can bring the clip into view.
    auto& s = rig.Add(Clip("c", {{0, Rx(60)}}), 0);
    auto& writer = rig.scene.CreateObject("writer").AddComponent<LateWeightWriter>();
    writer.state = &s;

    rig.scene.Step(0.1f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Quat::identity())) << "sampled before the write";
    rig.scene.Step(0.1f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(60)));
}

TEST(ClipPlayerFrame, NodesNoEnabledClipAnimatesAreLeftAlone) {
    Rig rig;
    auto& s = rig.Add(Clip("c", {{0, Rx(60)}}), 1, false);
    rig.node.SetLocalRotation(Ry(10));
    rig.scene.Step(0.1f);
    // Compared exactly: a disabled clip leaves the node untouched, unlike an enabled one at weight
    // 0, which puts the node back to its rest rotation.
    EXPECT_EQ(rig.node.localRotation(), Ry(10));
    s.enabled = true;
    rig.scene.Step(0.1f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(60)));
}

TEST(ClipPlayerFrame, DisabledOrDestroyedPlayerStopsSampling) {
    Rig rig;
    rig.Add(Clip("c", {{0, Rx(60)}}), 1);
    rig.player.SetEnabled(false);
    rig.scene.Step(0.1f);
    EXPECT_EQ(rig.node.localRotation(), Quat::identity());
    rig.player.SetEnabled(true);
    rig.scene.Step(0.1f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(60)));
    // From here on only the scene may be used; the rig's other references point to what was
    // destroyed.
    rig.scene.Destroy(rig.root);
    rig.scene.Step(0.1f);  // the pass must be gone with the player
    rig.scene.Step(0.1f);
}

TEST(ClipPlayerBinding, MissingNodeIsWarnedAndIgnored) {
    // Made before the rig so that it is listening when the clip is added; the warning is expected
    // right then, before any step.
    testsupport::LogCapture log;
    Rig rig;
    auto clip = std::make_shared<AnimationClip>(*Clip("c", {{0, Rx(60)}}));
    // This track has no matching node under the root; the clip's other track must still play.
    clip->tracks.push_back({"nowhere/else", {{0, Rx(10)}}});
    rig.Add(clip, 1);
    EXPECT_TRUE(log.Contains("no node 'nowhere/else'"));
    rig.scene.Step(0.1f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(60)));
}

TEST(ClipPlayerBinding, AddingASameNamedClipReplacesIt) {
    Rig rig;
    auto& first = rig.Add(Clip("c", {{0, Rx(60)}}), 1);
    auto& second = rig.player.AddClip(Clip("c", {{0, Rx(-30)}}));
    // The state is reused and not replaced, so a reference held from the first call stays good and
    // now plays the new clip.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(rig.player.stateCount(), 1u);
    rig.scene.Step(0.1f);
    EXPECT_TRUE(SameRotation(rig.node.localRotation(), Rx(-30)));
}

TEST(ClipPlayerBinding, CloneAnimatesItsOwnNodes) {
    Rig rig;
    auto& s = rig.Add(Clip("c", {{0, Rx(0)}, {1, Rx(90)}}), 1);
    s.wrapMode = WrapMode::ClampForever;
    rig.scene.Step(0.5f);

    GameObject& copy = rig.scene.Instantiate(rig.root);
    auto* copied = copy.GetComponent<ClipPlayer>();
    ASSERT_NE(copied, nullptr);
    auto* copiedState = copied->GetState("c");
    ASSERT_NE(copiedState, nullptr);
    EXPECT_FLOAT_EQ(copiedState->time, 0.5f);
    EXPECT_EQ(copiedState->weight, 1);

    // Freezes the copy at 0.5 s, halfway to 90 degrees, while the original is disabled and its
    // node moved by hand. A copy still bound to the original's node would overwrite that Ry(5).
    copiedState->speed = 0;
    s.enabled = false;
    rig.node.SetLocalRotation(Ry(5));
    rig.scene.Step(0.25f);
    EXPECT_TRUE(SameRotation(copy.FindChild("node")->localRotation(), Rx(45)));
    EXPECT_EQ(rig.node.localRotation(), Ry(5)) << "the copy must not drive the original's node";
}

}  // namespace
