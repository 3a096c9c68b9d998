// clip-gen: writes the face rig's fourteen emotion clips as JSON files.
//   zelto-clip-gen DIR           writes DIR/<label>.json for every clip (DIR is made if needed)
//   zelto-clip-gen --check DIR   exits 1, naming them, if DIR's files differ from what it would write
//
// The committed assets/Clips are this program's output; change an expression here, run it on
// assets/Clips and commit both. Expressions are written as lid and eye angles in the rig's
// terms (face/FaceRig.h): upper lids open as their angle about x rises and close as it falls
// (open rest ≈ 15.5°, closed -50°); lower lids close as theirs rises (rest 0°, closed ≈ 32°);
// a positive slant lowers a lid's nose end.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ToolArguments.h"
#include "engine/ClipFormat.h"
#include "engine/Math.h"
#include "face/EmotionClips.h"
#include "face/FaceRig.h"

namespace {

using engine::Quat;
using engine::Vec3;
using Orbenix::Face::FaceRig;

Quat Rx(float deg) { return engine::AngleAxis(deg, Vec3::right()); }
Quat Ry(float deg) { return engine::AngleAxis(deg, Vec3::up()); }
Quat Rz(float deg) { return engine::AngleAxis(deg, Vec3::forward()); }

constexpr float kUpperOpen = 15.5f;

struct Side {
    float upper = kUpperOpen, upperSlant = 0, lower = 0, lowerSlant = 0;
};

// One expression of the face: both eyes' gaze (degrees to the viewer's right and up) and lids.
struct Expr {
    float gazeRight = 0, gazeUp = 0;
    Side r, l;
};

Expr Sym(float upper, float slant, float lower, float gazeRight = 0, float gazeUp = 0) {
    const Side s{upper, slant, lower, 0};
    return {gazeRight, gazeUp, s, s};
}

// The nose is at +x from the right eye and at -x from the left one, so the same slant turns
// the two eyes' lids opposite ways about z.
Quat Lid(float xDeg, float slantDeg, bool right) { return Rz(right ? -slantDeg : slantDeg) * Rx(xDeg); }

Quat Gaze(float rightDeg, float upDeg) { return Ry(-rightDeg) * Rx(upDeg); }

// Rotations of the six animated nodes, in FaceRig::kAnimatedNodePaths order.
using Pose = std::array<Quat, 6>;

Pose Make(const Expr& e) {
    const Quat eye = Gaze(e.gazeRight, e.gazeUp);
    return {eye, Lid(e.r.upper, e.r.upperSlant, true), Lid(e.r.lower, e.r.lowerSlant, true),
            eye, Lid(e.l.upper, e.l.upperSlant, false), Lid(e.l.lower, e.l.lowerSlant, false)};
}

// The open rest pose, in the face animator's own open rotations.
Pose Default() {
    return {Quat::identity(), FaceRig::kRightUpperLidOpen, FaceRig::kLowerLidOpen,
            Quat::identity(), FaceRig::kLeftUpperLidOpen,  FaceRig::kLowerLidOpen};
}

Pose Asleep() {
    const Quat eye = Gaze(0, -10);
    // The face animator's closed rotations, without the rounding dust in the lower one.
    const Quat lower{FaceRig::kLowerLidClosed.x, 0, 0, FaceRig::kLowerLidClosed.w};
    return {eye, FaceRig::kUpperLidClosed, lower, eye, FaceRig::kUpperLidClosed, lower};
}

struct Key {
    float time;
    Pose pose;
};

struct Clip {
    std::string name;
    std::vector<Key> keys;
};

Clip Held(std::string name, Pose pose) { return {std::move(name), {{0, pose}}}; }

// ---- the fourteen ---------------------------------------------------------------------------

std::vector<Clip> Book() {
    std::vector<Clip> clips;
    clips.push_back(Held("default", Default()));
    clips.push_back(Held("pose_angry", Make(Sym(4, 22, 10, 0, -3))));
    clips.push_back(Held("pose_happy", Make(Sym(18, 0, 24, 0, 3))));
    clips.push_back(Held("pose_sad", Make(Sym(8, -22, 4, 0, -8))));
    clips.push_back(Held("pose_tired", Make(Sym(-14, -5, 6, 0, -4))));
    clips.push_back(Held("pose_surprise", Make(Sym(38, 0, -10, 0, 2))));
    clips.push_back(Held("pose_fear", Make(Sym(32, -8, 8, -4, 0))));
    clips.push_back(Held("pose_disgust", Make(Expr{6, -2, Side{-6, 10, 20, 0}, Side{6, 4, 12, 0}})));

    const Expr open = Sym(kUpperOpen, 0, 0);
    const Expr happy = Sym(18, 0, 24, 0, 3);

    {  // laughing: a squint that bounces with the laugh, then happy
        Clip c{"anim_laugh", {{0, Make(open)}, {0.2f, Make(Sym(6, 0, 26, 0, 4))}}};
        float t = 0.4f;
        for (int i = 0; t < 2.5f; ++i, t += 0.2f) {
            c.keys.push_back({t, Make(i % 2 == 0 ? Sym(10, 0, 20, 0, 1) : Sym(4, 0, 28, 0, 6))});
        }
        c.keys.push_back({2.8f, Make(happy)});
        clips.push_back(std::move(c));
    }
    clips.push_back({"anim_talk",
                     {{0, Make(open)},
                      {0.4f, Make(Sym(20, 0, 2, 6, 2))},
                      {0.9f, Make(Sym(14, 0, 4, 6, 0))},
                      {1.3f, Make(Sym(16, 0, 0, -5, 1))},
                      {1.8f, Make(Sym(24, 0, -2, -5, 3))},
                      {2.3f, Make(Sym(12, 0, 6, 0, -2))},
                      {2.8f, Make(Sym(18, 0, 2, 4, 1))},
                      {3.2f, Make(Sym(16, 0, 0, 0, 0))},
                      {3.6f, Make(open)}}});
    clips.push_back({"anim_happySurprise",
                     {{0, Make(open)},
                      {0.15f, Make(Sym(40, 0, -10, 0, 3))},
                      {0.9f, Make(Sym(38, 0, -8, 0, 3))},
                      {1.3f, Make(Sym(14, 0, 26, 0, 4))},
                      {1.6f, Make(Sym(20, 0, 20, 0, 2))},
                      {1.9f, Make(Sym(12, 0, 27, 0, 4))},
                      {2.3f, Make(Sym(18, 0, 22, 0, 3))},
                      {3.0f, Make(happy)}}});
    {  // shocked wide, then crying: sad lids, lower lids up, the eyes trembling
        Clip c{"anim_chockCry",
               {{0, Make(open)}, {0.12f, Make(Sym(40, 0, -12))}, {0.7f, Make(Sym(40, 0, -12))},
                {1.1f, Make(Sym(10, -20, 6, 0, -6))}}};
        float t = 1.35f;
        for (int i = 0; t < 3.9f; ++i, t += 0.25f) {
            c.keys.push_back({t, Make(i % 2 == 0 ? Sym(6, -24, 12, 1.5f, -9) : Sym(9, -20, 8, -1.5f, -7))});
        }
        c.keys.push_back({4.2f, Make(Sym(8, -22, 10, 0, -8))});
        clips.push_back(std::move(c));
    }
    {  // rage: the angry slant deepens, then the eyes shake
        Clip c{"anim_rage", {{0, Make(open)}, {0.3f, Make(Sym(2, 24, 10, 0, -3))}, {0.6f, Make(Sym(-6, 30, 16, 0, -4))}}};
        float t = 0.7f;
        for (int i = 0; t < 3.35f; ++i, t += 0.1f) {
            c.keys.push_back({t, Make(i % 2 == 0 ? Sym(-8, 32, 17, 2.5f, -4) : Sym(-4, 30, 15, -2.5f, -4))});
        }
        c.keys.push_back({3.5f, Make(Sym(-6, 30, 16, 0, -4))});
        clips.push_back(std::move(c));
    }
    clips.push_back({"anim_sleep",
                     {{0, Make(open)},
                      {0.8f, Make(Sym(-10, 0, 6, 0, -3))},
                      {1.4f, Make(Sym(-24, 0, 12, 0, -6))},
                      {1.8f, Make(Sym(-8, 0, 6, 0, -4))},  // nods off, catches itself
                      {2.6f, Make(Sym(-30, 0, 16, 0, -8))},
                      {3.4f, Make(Sym(-44, 0, 26, 0, -10))},
                      {3.8f, Asleep()},
                      {4.5f, Asleep()}}});
    return clips;
}

// ---- writing ------------------------------------------------------------------------------

// Shortest text that reads back as the same float; "-0" and exponents would only confuse a
// reader of the files, and seven decimals are below a float's resolution here anyway.
std::string Num(float v) {
    if (std::fabs(v) < 5e-8f) return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7f", static_cast<double>(v));
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Key times are meant in milliseconds; summing float steps leaves dust like 2.5999999.
std::string Time(float t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", std::round(static_cast<double>(t) * 1000.0) / 1000.0);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string ToJson(const Clip& clip) {
    const float length = clip.keys.back().time;
    std::string out = "{\n  \"name\": \"" + clip.name + "\",\n  \"length\": " + Time(length) + ",\n  \"tracks\": [\n";
    for (std::size_t n = 0; n < FaceRig::kAnimatedNodePaths.size(); ++n) {
        out += "    {\"node\": \"" + std::string(FaceRig::kAnimatedNodePaths[n]) + "\", \"keys\": [\n";
        for (std::size_t k = 0; k < clip.keys.size(); ++k) {
            const Quat& q = clip.keys[k].pose[n];
            out += "      [" + Time(clip.keys[k].time) + ", " + Num(q.x) + ", " + Num(q.y) + ", " + Num(q.z) + ", " +
                   Num(q.w) + "]" + (k + 1 < clip.keys.size() ? ",\n" : "\n");
        }
        out += std::string("    ]}") + (n + 1 < FaceRig::kAnimatedNodePaths.size() ? ",\n" : "\n");
    }
    out += "  ]\n}\n";
    return out;
}

bool ReadFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    constexpr toolcli::Option kOptions[] = {{"--check", 0}, {"--help", 0}};
    const std::vector<std::string_view> args = toolcli::ArgumentList(argc, argv);
    const toolcli::Arguments read = toolcli::Read(kOptions, args, 1);
    auto given = [&](std::string_view name) {
        return std::any_of(read.given.begin(), read.given.end(), [&](const toolcli::Given& g) { return g.name == name; });
    };
    if (!read || read.positionals.size() != 1 || given("--help")) {
        std::fprintf(stderr, "usage: zelto-clip-gen DIR | --check DIR\n");
        return 2;
    }
    const bool check = given("--check");
    const std::filesystem::path dir = read.positionals[0];
    const auto clips = Book();

    // What we write must be what the app accepts; a mistake here should never reach the files.
    if (clips.size() != Orbenix::Face::EmotionClips::Labels.size()) {
        std::fprintf(stderr, "zelto-clip-gen: %zu clips for %zu labels\n", clips.size(),
                     Orbenix::Face::EmotionClips::Labels.size());
        return 1;
    }
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const auto parsed = engine::ParseClip(ToJson(clips[i]), clips[i].name);
        if (!parsed.clip || clips[i].name != Orbenix::Face::EmotionClips::Labels[i]) {
            std::fprintf(stderr, "zelto-clip-gen: clip %zu (%s) is wrong: %s\n", i, clips[i].name.c_str(),
                         parsed.error.c_str());
            return 1;
        }
    }

    if (!check) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "zelto-clip-gen: cannot make folder %s: %s\n", dir.c_str(), ec.message().c_str());
            return 1;
        }
    }
    int differing = 0;
    for (const auto& clip : clips) {
        const auto path = dir / (clip.name + ".json");
        const std::string json = ToJson(clip);
        if (check) {
            std::string existing;
            if (!ReadFile(path, existing) || existing != json) {
                std::fprintf(stderr, "zelto-clip-gen: %s differs from what the generator writes\n", path.c_str());
                ++differing;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << json;
        if (!out.good()) {
            std::fprintf(stderr, "zelto-clip-gen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return differing == 0 ? 0 : 1;
}
