#include "engine/StateNames.h"

#include <algorithm>
#include <string>

#include "engine/TextLines.h"

namespace engine::dongle {
namespace {

constexpr StateName kNames[] = {
    {"default", 46, 1, StateKind::Mood},
    {"angry", 47, 1, StateKind::Mood},
    {"happy", 48, 1, StateKind::Mood},
    {"sad", 49, 1, StateKind::Mood},
    {"tired", 50, 1, StateKind::Mood},
    {"surprise", 51, 1, StateKind::Mood},
    {"fear", 52, 1, StateKind::Mood},
    {"disgust", 53, 1, StateKind::Mood},
    {"laugh", 108, 1, StateKind::Mood},
    {"talk", 109, 1, StateKind::Mood},
    {"happy-surprise", 110, 1, StateKind::Mood},
    {"shock-cry", 111, 1, StateKind::Mood},
    {"rage", 112, 1, StateKind::Mood},
    {"sleep", 113, 1, StateKind::Mood},
    {"focus-left-x", 56, 1, StateKind::Focus},
    {"focus-left-y", 57, 1, StateKind::Focus},
    {"focus-right-x", 114, 1, StateKind::Focus},
    {"focus-right-y", 115, 1, StateKind::Focus},
    {"iris", 74, 4, StateKind::Colour},
    {"eyelid", 78, 4, StateKind::Colour},
    {"eyeball", 82, 4, StateKind::Colour},
    {"pupil", 86, 4, StateKind::Colour},
    {"sound", 90, 1, StateKind::Sound},
    {"vibrate", 91, 1, StateKind::Action},
    {"blink-left", 107, 1, StateKind::Action},
    {"blink-right", 116, 1, StateKind::Action},
    {"serial", 0, 4, StateKind::Reading},
    {"type", 4, 1, StateKind::Reading},
    {"battery", 41, 1, StateKind::Reading},
    {"battery-status", 42, 1, StateKind::Reading},
    {"orientation", 58, 1, StateKind::Reading},
    {"compass", 59, 2, StateKind::Reading},
    {"acceleration", 61, 6, StateKind::Reading},
    {"user-acceleration", 67, 6, StateKind::Reading},
    {"touches", 92, 1, StateKind::Reading},
    {"tap-pressure", 93, 1, StateKind::Reading},
    {"tap-x", 94, 1, StateKind::Reading},
    {"tap-y", 95, 1, StateKind::Reading},
    {"longitude", 97, 4, StateKind::Reading},
    {"latitude", 101, 4, StateKind::Reading},
    {"altitude", 105, 2, StateKind::Reading},
};

constexpr std::string_view kSounds[] = {"alarm",   "angry",   "boing",   "buzz",    "chimp",  "drum",
                                        "elephant", "escape",  "laught",  "offsound", "onsound", "pling",
                                        "running", "theEnd",  "twirly",  "woof",    "fart1",  "fart2"};

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::span<const StateName> StateNames() { return kNames; }

const StateName* FindStateName(std::string_view name) {
    for (const StateName& n : kNames) {
        if (SameName(n.name, name)) return &n;
    }
    return nullptr;
}

std::span<const std::string_view> SoundNames() { return kSounds; }

std::optional<std::uint8_t> SoundId(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kSounds); ++i) {
        if (SameName(kSounds[i], name)) return static_cast<std::uint8_t>(i + 1);
    }
    return std::nullopt;
}

std::optional<std::array<std::uint8_t, 4>> ParseColour(std::string_view text) {
    std::array<std::uint8_t, 4> out{0, 0, 0, 255};
    if (!text.empty() && text.front() == '#') {
        const std::string_view hex = text.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        return out;
    }
    std::size_t n = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const auto v = ParseInteger(Trim(text.substr(0, comma)), 0, 255);
        if (!v || n == 4) return std::nullopt;
        out[n++] = static_cast<std::uint8_t>(*v);
        if (comma == std::string_view::npos) break;
        text = text.substr(comma + 1);
    }
    if (n < 3) return std::nullopt;
    return out;
}

}  // namespace engine::dongle
