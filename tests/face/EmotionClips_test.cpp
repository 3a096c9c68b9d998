/*
 * Checks that the repository's emotion clips load into a face rig and look the way their labels
 * promise, and that a broken clip file is refused with an exact message. EmotionClips::LoadAll
 * fills the rig's player, PoseAt samples a clip's node rotations, and Measure turns them into lid
 * angles to compare with the default pose. The error cases edit an in-memory copy of the same
 * files and expect an empty player afterwards.
 */
#include "face/EmotionClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "support/fakes/FakeAssets.h"
#include "face/FaceRig.h"
#include "platform/files/FileAssets.h"

namespace {

using engine::Quat;
using engine::Vec3;
using Orbenix::Face::EmotionClips;
using Orbenix::Face::FaceRig;

constexpr float kPi = 3.14159265f;

// Members are initialised in declaration order, so the scene must stand before the holder, and the
// holder before the rig built under it.
struct Face {
    engine::Scene scene;
    engine::GameObject& holder = scene.CreateObject("FaceScene");
    FaceRig rig = FaceRig::Build(holder);
};

platform::files::FileAssets RepoAssets() { return platform::files::FileAssets(ZELTO_SOURCE_ASSETS_DIR); }

// The six rotations a clip shows at time t, in FaceRig::kAnimatedNodePaths order.
std::vector<Quat> PoseAt(const engine::AnimationClip& clip, float t) {
    std::vector<Quat> pose;
    // Looping over the paths first gives the rig's order whatever order the file lists its tracks
    // in. A path without a track adds nothing and shifts the entries behind it, so indexing by
    // Node needs all six tracks.
    for (const std::string_view path : FaceRig::kAnimatedNodePaths) {
        for (const auto& track : clip.tracks) {
            if (track.node == path) pose.push_back(engine::SampleTrack(track, t));
        }
    }
    return pose;
}

// Lid measures in the rig's terms: how high an edge stands in front of the eye (degrees above
// the front), and how much higher a lid's nose end is than its outer end.
float EdgeElevation(Quat lid, Vec3 edge) {
    // The front is -z, hence atan2(y, -z): a rotated edge at (0, 0, -1) gives 0 degrees, one at
    // (0, 1, 0) gives 90, and one below the front gives a negative angle.
    const Vec3 d = lid * edge;
    return std::atan2(d.y, -d.z) * 180 / kPi;
}
// Returns a difference of heights in the edge vector's units, not degrees, so its limits are near
// 0.1. The sign is turned for the left eye, so that positive means nose end up on both sides. A
// lid turned purely about x gives 0, because both points keep the same height.
float NoseEndRise(Quat upperLid, bool rightEye) {
    // Points of the edge 50° to either side along the lid's rim; the right eye's nose is at +x.
    const float c = std::cos(50 * kPi / 180), s = std::sin(50 * kPi / 180);
    const Vec3 e = FaceRig::kUpperLidEdge;
    // With sin 50° = 0.766 and cos 50° = 0.643 the points are (±0.766, 0.643 y, 0.643 z), mirror
    // images in x.
    const Vec3 toPlusX{s, c * e.y, c * e.z}, toMinusX{-s, c * e.y, c * e.z};
    const float plusX = (upperLid * toPlusX).y, minusX = (upperLid * toMinusX).y;
    return rightEye ? plusX - minusX : minusX - plusX;
}

// Indexes into a PoseAt result, so the order has to match FaceRig::kAnimatedNodePaths.
enum Node { kREye, kRUpper, kRLower, kLEye, kLUpper, kLLower };

struct Measures {
    float upper[2], lower[2], noseRise[2];  // [0] right eye, [1] left eye
};
Measures Measure(const std::vector<Quat>& p) {
    return {{EdgeElevation(p[kRUpper], FaceRig::kUpperLidEdge), EdgeElevation(p[kLUpper], FaceRig::kUpperLidEdge)},
            {EdgeElevation(p[kRLower], FaceRig::kLowerLidEdge), EdgeElevation(p[kLLower], FaceRig::kLowerLidEdge)},
            {NoseEndRise(p[kRUpper], true), NoseEndRise(p[kLUpper], false)}};
}

TEST(EmotionClips, RepoFilesLoadIntoTheRig) {
    Face face;
    auto assets = RepoAssets();
    const auto result = EmotionClips::LoadAll(assets, face.rig.anim);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.error.empty());
    ASSERT_EQ(face.rig.anim.stateCount(), EmotionClips::Labels.size());
    for (const auto label : EmotionClips::Labels) EXPECT_NE(face.rig.anim.GetState(label), nullptr) << label;

    // An enabled clip drives the rig's nodes.
    auto* happy = face.rig.anim.GetState("pose_happy");
    happy->enabled = true;
    happy->weight = 1;
    face.scene.Step(0.1f);
    EXPECT_GT(EdgeElevation(face.rig.r_lowerLid.localRotation(), FaceRig::kLowerLidEdge), -40);
}

// GoogleTest builds a new fixture for each test, so the clips are loaded afresh. A failed ASSERT
// in SetUp skips the test body, so Clip, which dereferences GetState unchecked, is not reached
// after a failed load.
class RepoClips : public ::testing::Test {
protected:
    void SetUp() override {
        auto assets = RepoAssets();
        const auto result = EmotionClips::LoadAll(assets, face_.rig.anim);
        ASSERT_TRUE(result.ok) << result.error;
    }
    const engine::AnimationClip& Clip(std::string_view label) { return face_.rig.anim.GetState(label)->clip(); }
    Face face_;
};

TEST_F(RepoClips, DefaultIsTheOpenRestPose) {
    const auto pose = PoseAt(Clip("default"), 0);
    EXPECT_LT(engine::Angle(pose[kREye], Quat::identity()), 0.01f);
    EXPECT_LT(engine::Angle(pose[kLEye], Quat::identity()), 0.01f);
    EXPECT_LT(engine::Angle(pose[kRUpper], FaceRig::kRightUpperLidOpen), 0.01f);
    EXPECT_LT(engine::Angle(pose[kLUpper], FaceRig::kLeftUpperLidOpen), 0.01f);
    EXPECT_LT(engine::Angle(pose[kRLower], FaceRig::kLowerLidOpen), 0.01f);
    EXPECT_LT(engine::Angle(pose[kLLower], FaceRig::kLowerLidOpen), 0.01f);
    EXPECT_EQ(Clip("default").length, 0);
}

struct PoseLook {
    const char* label;
    std::function<void(const Measures& pose, const Measures& rest)> check;
};

TEST_F(RepoClips, PosesAreHeldAndLookLikeTheirNames) {
    const Measures rest = Measure(PoseAt(Clip("default"), 0));
    const std::vector<PoseLook> looks = {
        {"pose_angry",
         [](const Measures& p, const Measures&) {
             for (int e = 0; e < 2; ++e) EXPECT_LT(p.noseRise[e], -0.1f) << "eye " << e << ": nose end down";
         }},
        {"pose_sad",
         [](const Measures& p, const Measures&) {
             for (int e = 0; e < 2; ++e) EXPECT_GT(p.noseRise[e], 0.1f) << "eye " << e << ": nose end up";
         }},
        {"pose_happy",
         [](const Measures& p, const Measures& r) {
             for (int e = 0; e < 2; ++e) EXPECT_GT(p.lower[e], r.lower[e] + 15) << "eye " << e << ": lower lid raised";
         }},
        {"pose_tired",
         [](const Measures& p, const Measures& r) {
             for (int e = 0; e < 2; ++e) EXPECT_LT(p.upper[e], r.upper[e] - 20) << "eye " << e << ": upper lid low";
         }},
        {"pose_surprise",
         [](const Measures& p, const Measures& r) {
             for (int e = 0; e < 2; ++e) EXPECT_GT(p.upper[e], r.upper[e] + 15) << "eye " << e << ": wide open";
         }},
        {"pose_fear",
         [](const Measures& p, const Measures& r) {
             for (int e = 0; e < 2; ++e) {
                 EXPECT_GT(p.upper[e], r.upper[e] + 10) << "eye " << e << ": upper lid wide";
                 EXPECT_GT(p.lower[e], r.lower[e] + 3) << "eye " << e << ": lower lid slightly raised";
             }
         }},
        {"pose_disgust",
         [](const Measures& p, const Measures& r) {
             for (int e = 0; e < 2; ++e) {
                 EXPECT_LT(p.upper[e], r.upper[e]) << "eye " << e << ": upper lid low";
                 EXPECT_GT(p.lower[e], r.lower[e] + 5) << "eye " << e << ": lower lid raised";
             }
             // Compares the two sides with each other: fabs accepts either eye as the narrower
             // one, as long as the upper edges lie more than 5 degrees apart.
             EXPECT_GT(std::fabs(p.upper[0] - p.upper[1]), 5) << "the two eyes differ";
         }},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.label);
        const auto& clip = Clip(look.label);
        EXPECT_EQ(clip.length, 0) << "a held pose";
        look.check(Measure(PoseAt(clip, 0)), rest);
    }
}

TEST_F(RepoClips, EveryPoseDiffersFromTheDefault) {
    const auto rest = PoseAt(Clip("default"), 0);
    for (const auto label : EmotionClips::Labels) {
        if (!label.starts_with("pose_")) continue;
        const auto pose = PoseAt(Clip(label), 0);
        float largest = 0;
        // One node turned by more than 5 degrees is enough, so a pose may leave the others at
        // rest.
        for (std::size_t n = 0; n < pose.size(); ++n) largest = std::max(largest, engine::Angle(pose[n], rest[n]));
        EXPECT_GT(largest, 5) << label;
    }
}

TEST_F(RepoClips, AnimationsAreMovementsOfAtMostTheAnimatorsTime) {
    for (const auto label : EmotionClips::Labels) {
        if (!label.starts_with("anim_")) continue;
        SCOPED_TRACE(std::string(label));
        const auto& clip = Clip(label);
        EXPECT_GT(clip.length, 1.0f);
        EXPECT_LE(clip.length, 4.5f);
        for (const auto& track : clip.tracks) {
            EXPECT_GE(track.keys.size(), 3u) << track.node;
            // Compared exactly, so the last key must carry the very same number as the clip's
            // length.
            EXPECT_EQ(track.keys.back().time, clip.length) << track.node << " runs to the end";
        }
        // It moves: the lids at some time differ from the start.
        const auto start = PoseAt(clip, 0);
        float largest = 0;
        // Samples are compared with the start rather than with each other, so a slow drift counts
        // as much as a quick blink. A 3.5 s clip gives about 70 samples.
        for (float t = 0; t <= clip.length; t += 0.05f) {
            const auto now = PoseAt(clip, t);
            for (std::size_t n = 0; n < now.size(); ++n) largest = std::max(largest, engine::Angle(now[n], start[n]));
        }
        EXPECT_GT(largest, 5);
    }
    // Sleep ends with the eyes shut, the upper edges come down to the lower ones.
    const auto& sleep = Clip("anim_sleep");
    const Measures asleep = Measure(PoseAt(sleep, sleep.length));
    for (int e = 0; e < 2; ++e) EXPECT_LE(asleep.upper[e], asleep.lower[e]) << "eye " << e;
}

// The repo's clips in memory, so that one file at a time can be broken.
testsupport::fakes::FakeAssets RepoCopy() {
    auto files = RepoAssets();
    testsupport::fakes::FakeAssets assets;
    // Texts are keyed by PathOf(label), and each call reads the files again, so a fault made in
    // one copy stays out of the next.
    for (const auto label : EmotionClips::Labels) {
        const auto path = EmotionClips::PathOf(label);
        assets.texts[path] = files.LoadText(path).value_or("");
    }
    return assets;
}

// Replaces the first match only. If the clip file no longer holds the text, the EXPECT fails here
// and names it, so a reformatted file is not mistaken for a loader fault.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Broken {
    const char* label;
    std::function<void(testsupport::fakes::FakeAssets&)> breakIt;
    std::string error;
};

TEST(EmotionClipsErrors, FirstFaultNamesTheFileAndNothingIsAdded) {
    const std::vector<Broken> cases = {
        {"missing file", [](auto& a) { a.texts.erase("Clips/pose_sad.json"); }, "Clips/pose_sad.json: missing"},
        {"bad JSON",
         [](auto& a) {
             // The second comma lands in column 17: two spaces of indent, "length": in 3 to 11, a
             // space, 3.5 in 13 to 15, the valid comma in 16. Reindenting the clip file would
             // change the expected position.
             auto& t = a.texts["Clips/anim_rage.json"];
             t = Replace(t, "\"length\": 3.5,", "\"length\": 3.5,,");
         },
         "Clips/anim_rage.json: line 3, column 17: expected a member name in double quotes, found ','"},
        {"misnamed clip",
         [](auto& a) {
             auto& t = a.texts["Clips/pose_fear.json"];
             t = Replace(t, "\"pose_fear\"", "\"pose_feat\"");
         },
         "Clips/pose_fear.json: the clip is named 'pose_feat', the file says 'pose_fear'"},
        {"a node left out",
         [](auto& a) {
             // Renaming keeps the number of tracks the same, so a loader that merely counted them
             // would not notice.
             auto& t = a.texts["Clips/default.json"];
             t = Replace(t, "\"LeftEye/LowerLid\"", "\"LeftEye/Highlight\"");
         },
         "Clips/default.json: no track for 'LeftEye/LowerLid'; every emotion clip animates the six eye and lid nodes"},
        {"a node the rig lacks",
         [](auto& a) {
             auto& t = a.texts["Clips/anim_talk.json"];
             t = Replace(t, "\"tracks\": [", "\"tracks\": [{\"node\": \"Nose\", \"keys\": [[0, 0, 0, 0, 1]]},");
         },
         "Clips/anim_talk.json: track 'Nose' names no node under 'anim_root'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Face face;
        auto assets = RepoCopy();
        c.breakIt(assets);
        const auto result = EmotionClips::LoadAll(assets, face.rig.anim);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        // Loading is all or nothing: clips from intact files must not remain in the player when
        // another file fails.
        EXPECT_EQ(face.rig.anim.stateCount(), 0u);
    }
}

}  // namespace
