#pragma once
// What a robot dongle looks like from the radio: its service and characteristics, and the
// header of the packets it sends. Radios that stand in for a dongle (scripted, virtual) present
// exactly this.

#include <cstdint>
#include <string_view>

namespace platform::radio {

inline constexpr std::string_view kDongleServiceUUID = "0000fa00-0000-1000-8000-00805f9b34fb";
// The dongle notifies on this one ...
inline constexpr std::string_view kDongleReadCharacteristicUUID = "0000fa01-0000-1000-8000-00805f9b34fb";
// ... and the face writes to this one.
inline constexpr std::string_view kDongleWriteCharacteristicUUID = "0000fa02-0000-1000-8000-00805f9b34fb";

inline constexpr std::uint8_t kFaceModuleType = 5;

// Packet codes, the byte after the four-byte header.
inline constexpr std::uint8_t kPingCode = 0xFF;
inline constexpr std::uint8_t kDelayedPingCode = 0xEE;
inline constexpr std::uint8_t kSyncCode = 0xFC;
inline constexpr std::uint8_t kResetCode = 0xF6;
inline constexpr std::uint8_t kResetCompatCode = 0xFD;

// True when the two UUIDs name the same thing: case does not matter, and a four-character
// short form stands for the full UUID on the dongle's base.
bool SameUUID(std::string_view a, std::string_view b);

}  // namespace platform::radio
