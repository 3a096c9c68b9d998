/*
 * Turns a line of text into the kind of byte payload a dongle's packet carries and applies it to
 * the face. The update step takes waiting lines from the control channel and answers each with the
 * result of running it. Running a line splits it into words, builds the payload in a buffer reused
 * between lines, then passes that buffer to the link along with a second one for the values read.
 * Parsing helpers throw on bad input, and the throw is caught before the link is reached, so a
 * refused line writes nothing.
 */
#include "ble/LocalControl.h"

#include <algorithm>
#include <cmath>

#include "ble/CentralZeltoScript.h"
#include "engine/ControlChannel.h"
#include "engine/Scene.h"
#include "engine/StateNames.h"
#include "engine/TextLines.h"

namespace Orbenix::BleCommunication {
namespace {

namespace dongle = engine::dongle;

// How far in focus-goal codes each eye turns in for the nearest look.
constexpr float kNearestInset = 35;

// Thrown while a command is parsed and caught in Execute, which makes the text its error answer.
struct Refused {
    std::string why;
};

float Real(std::string_view token, double low, double high, const char* what) {
    if (auto v = engine::ParseReal(token, low, high)) return static_cast<float>(*v);
    throw Refused{std::string(what) + " " + engine::Quoted(token) + " is not a number from " +
                  std::to_string(static_cast<int>(low)) + " to " + std::to_string(static_cast<int>(high))};
}

// Clamps before the cast because a look can leave the byte range: x -1 at distance 0 gives 100 -
// 100 - 35 = -35 for the right eye, written as 0.
std::uint8_t Code(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f))); }

void Pair(std::vector<std::uint8_t>& payload, std::uint8_t key, std::uint8_t value) {
    payload.push_back(key);
    payload.push_back(value);
}

// The kind must match as well as the name, so a known name of another kind, such as iris given to
// mood, is refused.
const dongle::StateName& Named(std::string_view token, dongle::StateKind kind, const char* what) {
    const dongle::StateName* name = dongle::FindStateName(token);
    if (!name || name->kind != kind) throw Refused{"unknown " + std::string(what) + " " + engine::Quoted(token)};
    return *name;
}

void Arguments(std::size_t given, std::size_t least, std::size_t most, std::string_view command, const char* usage) {
    if (given < least || given > most) throw Refused{std::string(command) + " takes " + usage};
}

// The command as the payload of a SYNC packet: its writes, then its reads.
void Build(const std::vector<std::string_view>& words, std::vector<std::uint8_t>& payload) {
    const std::string_view command = words[0];
    const std::size_t n = words.size() - 1;
    std::string error;
    if (command == "mood") {
        Arguments(n, 1, 2, command, "a mood and a weight from 0 to 1, like: mood happy 0.8");
        const dongle::StateName& mood = Named(words[1], dongle::StateKind::Mood, "mood");
        const float weight = n == 2 ? Real(words[2], 0, 1, "weight") : 1.0f;
        // A weight of 0.8 is written as 0.8 * 255 = 204.
        Pair(payload, mood.key, Code(weight * 255));
    } else if (command == "look") {
        Arguments(n, 2, 3, command, "x and y from -1 to 1 and a distance from 0 to 1, like: look 0.2 -0.1 1");
        const float x = Real(words[1], -1, 1, "x"), y = Real(words[2], -1, 1, "y");
        // Distance 1 gives no inset and distance 0 the full 35. The left eye adds it and the right
        // eye subtracts it, so x 0 at distance 0 writes the x codes 135 and 65.
        const float inset = (1 - (n == 3 ? Real(words[3], 0, 1, "distance") : 1.0f)) * kNearestInset;
        Pair(payload, dongle::FindStateName("focus-left-x")->key, Code(100 + x * 100 + inset));
        Pair(payload, dongle::FindStateName("focus-left-y")->key, Code(100 + y * 100));
        Pair(payload, dongle::FindStateName("focus-right-x")->key, Code(100 + x * 100 - inset));
        Pair(payload, dongle::FindStateName("focus-right-y")->key, Code(100 + y * 100));
    } else if (command == "colour" || command == "color") {
        Arguments(n, 2, 2, command, "a part (iris, eyelid, eyeball, pupil) and a colour, like: colour iris #ff8000");
        // Called for its refusal alone: WritePairs also takes names that are not colours.
        Named(words[1], dongle::StateKind::Colour, "part");
        if (!dongle::WritePairs(std::string(words[1]) + "=" + std::string(words[2]), payload, error)) throw Refused{error};
    } else if (command == "blink") {
        Arguments(n, 0, 2, command, "left, right or nothing (both), and a slowness from 0 to 1, like: blink left 0.5");
        std::size_t next = 1;
        bool left = true, right = true;
        if (n >= 1 && (words[1] == "left" || words[1] == "right" || words[1] == "both")) {
            left = words[1] != "right";
            right = words[1] != "left";
            next = 2;
        }
        // Catches a word after the slowness when no side was named: "blink 0.5 left" has n = 2 and
        // next = 1.
        if (n >= next + 1) throw Refused{"blink takes left, right or nothing (both), and a slowness from 0 to 1"};
        const float slowness = n >= next ? Real(words[next], 0, 1, "slowness") : 0.0f;
        // Slowness 0, 0.5 and 1 give 1, 128 and 255, so even the quickest blink writes a value
        // above zero.
        const std::uint8_t value = Code(1 + slowness * 254);
        if (left) Pair(payload, dongle::FindStateName("blink-left")->key, value);
        if (right) Pair(payload, dongle::FindStateName("blink-right")->key, value);
    } else if (command == "sound") {
        Arguments(n, 1, 1, command, "a sound's name or id, like: sound boing");
        if (!dongle::WritePairs("sound=" + std::string(words[1]), payload, error)) throw Refused{error};
    } else if (command == "vibrate") {
        Arguments(n, 0, 0, command, "nothing");
        Pair(payload, dongle::FindStateName("vibrate")->key, 1);
    } else if (command == "write") {
        Arguments(n, 1, 127, command, "key=value pairs, like: write happy=255 iris=#ff8000");
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (!dongle::WritePairs(words[i], payload, error)) throw Refused{error};
        }
    } else if (command == "get") {
        Arguments(n, 1, 127, command, "the keys or names to read, like: get battery iris");
        std::vector<std::uint8_t> keys;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (!dongle::ReadKeys(words[i], keys, error)) throw Refused{error};
        }
        // The top bit marks the key as a read: key 74 goes out as 202.
        for (std::uint8_t k : keys) payload.push_back(static_cast<std::uint8_t>(k | 0x80));
    } else {
        throw Refused{"unknown command " + engine::Quoted(command) +
                      " (expected mood, look, colour, blink, sound, vibrate, write or get)"};
    }
    // The word limits above do not bound the payload, since one word such as a colour can add
    // several pairs.
    if (payload.size() > 254)
        throw Refused{"too much for one packet: " + std::to_string(payload.size()) + " bytes, at most 254"};
}

}  // namespace

void LocalControl::Start() {
    // A link set beforehand is kept. If none is found the pointer stays null, and Execute answers
    // with an error.
    if (!link) link = scene().FindObjectOfType<CentralZeltoScript>(true);
}

void LocalControl::Update() {
    if (channel) channel->TakeLines([this](std::string_view line) { return Execute(line); });
}

std::string LocalControl::Execute(std::string_view line) {
    const std::vector<std::string_view> words = engine::Tokens(line);
    if (words.empty() || words[0].front() == '#') return "ok";  // a blank line or a comment asks nothing
    payload_.clear();
    try {
        Build(words, payload_);
    } catch (const Refused& r) {
        return "error: " + engine::OneLine(r.why);
    }
    // Tested after Build, so a mistyped command is reported as such even when there is no link.
    if (!link) return "error: the face has no link to write to";
    if (!link->ApplyLocalInstructions(payload_, answers_)) return "error: the face could not apply it (its log says why)";
    std::string answer = "ok";
    for (std::uint8_t b : answers_) answer += " " + std::to_string(b);
    return answer;
}

}  // namespace Orbenix::BleCommunication
