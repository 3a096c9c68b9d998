#pragma once
// The face's state keys by name, for people who write to the face by hand (scenarios, the
// control channel): a mood, a focus goal, a colour, a sound, a reading, in place of its number.
// The numbers are the link's (ble/FaceState.h names them for the link; a test holds the two to
// each other).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::dongle {

enum class StateKind {
    Mood,     // an emotion's weight, 0..255
    Focus,    // one coordinate of an eye's focus goal, 0..200 (100 straight ahead)
    Colour,   // four keys: red, green, blue, alpha
    Sound,    // a sound's id, 1..18 (or its name)
    Action,   // vibrate, the manual blinks
    Reading,  // the device's readings and the face's identity, read only
};

struct StateName {
    std::string_view name;
    std::uint8_t key;        // the first key
    std::uint8_t count = 1;  // keys from the first on that the name stands for
    StateKind kind;
};

std::span<const StateName> StateNames();
const StateName* FindStateName(std::string_view name);  // case does not matter; nullptr for none

// The sounds by id: SoundNames()[id - 1].
std::span<const std::string_view> SoundNames();
std::optional<std::uint8_t> SoundId(std::string_view name);  // case does not matter

// One "key=value" of a write as the key/value pairs it stands for, appended to pairs: the key a
// number 0..127 (decimal or 0x hex) or a name; a colour's name takes a colour for its four keys,
// "sound" a sound's name as well as its id; readings cannot be written. False, with why.
bool WritePairs(std::string_view keyValue, std::vector<std::uint8_t>& pairs, std::string& error);
// A key to read, by number or name, as the keys it stands for (without the read bit). False, with why.
bool ReadKeys(std::string_view token, std::vector<std::uint8_t>& keys, std::string& error);

// A colour as text: "#RRGGBB" or "#RRGGBBAA", or "R,G,B" or "R,G,B,A" with numbers 0..255;
// without an alpha it is opaque.
std::optional<std::array<std::uint8_t, 4>> ParseColour(std::string_view text);

}  // namespace engine::dongle
