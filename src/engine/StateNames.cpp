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

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::optional<int> Number(std::string_view token, int high, const char* what, std::string& error) {
    if (auto v = ParseInteger(token, 0, high, true)) return static_cast<int>(*v);
    error = std::string(what) + " " + Quoted(token) + " is not a number from 0 to " + std::to_string(high);
    return std::nullopt;
}

// A key by number, or its name.
bool Key(std::string_view token, int& key, const StateName*& name, std::string& error) {
    name = nullptr;
    if (token.empty() || !IsLetter(token.front())) {
        const auto k = Number(token, 127, "key", error);
        if (!k) return false;
        key = *k;
        return true;
    }
    name = FindStateName(token);
    if (!name) {
        error = "unknown key " + Quoted(token) + " (a number from 0 to 127, or a name such as happy, iris or sound)";
        return false;
    }
    key = name->key;
    return true;
}

}  // namespace

bool WritePairs(std::string_view keyValue, std::vector<std::uint8_t>& pairs, std::string& error) {
    const auto eq = keyValue.find('=');
    if (eq == std::string_view::npos) {
        error = Quoted(keyValue) + " is not a key=value pair";
        return false;
    }
    const std::string_view keyText = keyValue.substr(0, eq), valueText = keyValue.substr(eq + 1);
    int key = 0;
    const StateName* name = nullptr;
    if (!Key(keyText, key, name, error)) return false;
    if (name && name->kind == StateKind::Reading) {
        error = Quoted(keyText) + " is a reading: it is read, not written";
        return false;
    }
    if (name && name->kind == StateKind::Colour) {
        const auto colour = ParseColour(valueText);
        if (!colour) {
            error = "colour " + Quoted(valueText) + " is not #RRGGBB, #RRGGBBAA or R,G,B[,A] with 0..255 each";
            return false;
        }
        for (std::size_t i = 0; i < colour->size(); ++i) {
            pairs.push_back(static_cast<std::uint8_t>(key + static_cast<int>(i)));
            pairs.push_back((*colour)[i]);
        }
        return true;
    }
    int value = 0;
    if (name && name->kind == StateKind::Sound && !valueText.empty() && IsLetter(valueText.front())) {
        const auto id = SoundId(valueText);
        if (!id) {
            error = "unknown sound " + Quoted(valueText);
            return false;
        }
        value = *id;
    } else {
        const auto v = Number(valueText, 255, "value", error);
        if (!v) return false;
        value = *v;
    }
    pairs.push_back(static_cast<std::uint8_t>(key));
    pairs.push_back(static_cast<std::uint8_t>(value));
    return true;
}

bool ReadKeys(std::string_view token, std::vector<std::uint8_t>& keys, std::string& error) {
    int key = 0;
    const StateName* name = nullptr;
    if (!Key(token, key, name, error)) return false;
    for (int k = 0; k < (name ? name->count : 1); ++k) keys.push_back(static_cast<std::uint8_t>(key + k));
    return true;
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
