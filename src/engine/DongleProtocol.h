#pragma once
// What the face and its radios agree on about a robot dongle, in one place below both: the
// dongle's service and characteristics, the packet codes, and the words a radio reports its state
// in. The link (ble/), the chooser (gui/) and every radio (platform/) read them from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::dongle {

// Every UUID of the dongle sits on one base; a four-character short form names the part that differs.
inline constexpr std::string_view kBaseUUIDPrefix = "0000";
inline constexpr std::string_view kBaseUUIDSuffix = "-0000-1000-8000-00805f9b34fb";
inline constexpr std::string_view kShortServiceUUID = "fa00";
inline constexpr std::string_view kShortReadCharacteristicUUID = "fa01";
inline constexpr std::string_view kShortWriteCharacteristicUUID = "fa02";

inline constexpr std::string_view kServiceUUID = "0000fa00-0000-1000-8000-00805f9b34fb";
// The dongle notifies on this one ...
inline constexpr std::string_view kReadCharacteristicUUID = "0000fa01-0000-1000-8000-00805f9b34fb";
// ... and the face writes to this one.
inline constexpr std::string_view kWriteCharacteristicUUID = "0000fa02-0000-1000-8000-00805f9b34fb";

namespace detail {
constexpr bool OnTheBase(std::string_view full, std::string_view shortForm) {
    return full.size() == kBaseUUIDPrefix.size() + shortForm.size() + kBaseUUIDSuffix.size() &&
           full.substr(0, kBaseUUIDPrefix.size()) == kBaseUUIDPrefix &&
           full.substr(kBaseUUIDPrefix.size(), shortForm.size()) == shortForm &&
           full.substr(kBaseUUIDPrefix.size() + shortForm.size()) == kBaseUUIDSuffix;
}
}  // namespace detail
// Spelled out so they can be constants; they must be what the short forms stand for.
static_assert(detail::OnTheBase(kServiceUUID, kShortServiceUUID));
static_assert(detail::OnTheBase(kReadCharacteristicUUID, kShortReadCharacteristicUUID));
static_assert(detail::OnTheBase(kWriteCharacteristicUUID, kShortWriteCharacteristicUUID));

// The longest address a radio names a dongle by: a Bluetooth address takes 17 characters, a
// browser's device id 24. Screens that show an address leave room for this many.
inline constexpr std::size_t kLongestAddress = 24;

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

}  // namespace engine::dongle

namespace engine::radio_status {

// What a search reports to its status handler. A first search that cannot start says ScanFailed;
// a search with the first-search flag cleared restarts Bluetooth first, through kRestartSteps in
// their order.
inline constexpr std::string_view kScanFailed = "ScanFailed";
inline constexpr std::string_view kStoppingScan = "StoppingScan";
inline constexpr std::string_view kDisablingBluetooth = "DisablingBluetooth";
inline constexpr std::string_view kEnablingBluetooth = "EnablingBluetooth";
inline constexpr std::string_view kStartingDiscovery = "StartingDiscovery";
inline constexpr std::string_view kStartingSearch = "StartingSearch";
inline constexpr std::array<std::string_view, 5> kRestartSteps{kStoppingScan, kDisablingBluetooth, kEnablingBluetooth,
                                                               kStartingDiscovery, kStartingSearch};

// The error Initialize reports while Bluetooth is off; the chooser looks for these words in it.
inline constexpr std::string_view kBluetoothNotEnabled = "Bluetooth LE Not Enabled";
// What a subscription's state handler is told once notifications run.
inline constexpr std::string_view kNotificationsOn = "Notifications on";

}  // namespace engine::radio_status
