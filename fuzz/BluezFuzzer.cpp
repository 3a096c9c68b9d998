// libFuzzer target over the BlueZ radio's reading of what bluetoothd says: the decoded contents
// of InterfacesAdded, InterfacesRemoved and PropertiesChanged (objects, property dictionaries of
// every type, right or wrong), handed to the radio without a bus, between the plug-in calls a
// face makes. Whatever comes, the radio hands the face only what a dongle can send.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sdbus-c++/Types.h>

#include "FuzzBytes.h"
#include "engine/DongleProtocol.h"
#include "platform/radio/bluez/BluezRadio.h"

namespace {

// Adapters, devices, services and characteristics nest here as BlueZ nests them, so separate picks
// can fit together into one object tree. Pick turns bytes 0 to 71 into these nine paths (byte 10
// gives index 1, hci1) and reads free text for the rest.
const std::vector<std::string_view> kPaths = {
    "/org/bluez/hci0", "/org/bluez/hci1", "/org/bluez/hci0/dev_AA_00_00_00_00_01", "/org/bluez/hci0/dev_AA_00_00_00_00_01/service0010",
    "/org/bluez/hci0/dev_AA_00_00_00_00_01/service0010/char0011", "/org/bluez/hci0/dev_AA_00_00_00_00_01/service0010/char0013",
    "/org/bluez/hci0/dev_BB_00_00_00_00_02", "/org/bluez/hci0/dev_BB_00_00_00_00_02/service0010", "/org/bluez"};
const std::vector<std::string_view> kInterfaces = {"org.bluez.Adapter1", "org.bluez.Device1", "org.bluez.GattService1",
                                                   "org.bluez.GattCharacteristic1", "org.freedesktop.DBus.Properties"};
// The keys of different interfaces share one list, so a device can arrive with a characteristic's
// Value or an adapter's Powered.
const std::vector<std::string_view> kKeys = {"Powered", "Discovering", "Address", "Name", "Alias", "RSSI",
                                             "ManufacturerData", "ServiceData", "Connected", "ServicesResolved", "UUID",
                                             "Device", "Service", "Value", "Adapter", "Notifying"};
// Holds one address in both letter cases, a name with a control character in it, and paths
// repeated from kPaths, so that a Device, Service or Adapter property can point at an object the
// input also adds.
const std::vector<std::string_view> kWords = {
    "AA:00:00:00:00:01", "aa:00:00:00:00:01", "BB:00:00:00:00:02", "ZeltoDongleA01", "Zelto\x1B[2J", "",
    engine::dongle::kServiceUUID, engine::dongle::kReadCharacteristicUUID, engine::dongle::kWriteCharacteristicUUID,
    "/org/bluez/hci0", "/org/bluez/hci0/dev_AA_00_00_00_00_01", "/org/bluez/hci0/dev_AA_00_00_00_00_01/service0010"};

}  // namespace

// Each turn takes one byte modulo 10 as the operation and draws its arguments from the same
// stream. No order of calls is enforced: a write or a subscription may come before any connection.
// The radio is new for each input, and 64 operations bound the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    double now = 0;
    platform::radio::bluez::BluezOptions options;
    // Time moves only in the last case of the switch, so an input replays with the same timing.
    options.clock = [&now] { return now; };
    platform::radio::bluez::BluezRadio radio(options);
    const auto bad = [] { __builtin_trap(); };
    const std::string a = "AA:00:00:00:00:01";
    for (int op = 0; op < 64 && !in.empty(); ++op) {
        switch (in.Byte() % 10) {
            case 0:
            case 1: {
                std::map<std::string, platform::radio::bluez::BluezRadio::Properties> interfaces;
                // The right side is evaluated first, so the properties' bytes come before the byte
                // that picks the interface. An interface drawn twice keeps the later properties.
                for (int n = in.Byte() % 3 + 1; n > 0; --n) interfaces[in.Pick(kInterfaces)] = fuzz::MakeProperties(in, kKeys, kWords);
                radio.AddInterfaces(in.Pick(kPaths), interfaces);
                break;
            }
            case 2:
                radio.RemoveInterfaces(in.Pick(kPaths), {in.Pick(kInterfaces), in.Pick(kInterfaces)});
                break;
            case 3:
            case 4:
                radio.ChangeProperties(in.Pick(kPaths), in.Pick(kInterfaces), fuzz::MakeProperties(in, kKeys, kWords),
                                       {in.Pick(kKeys)});
                break;
            case 5:
                radio.ScanForPeripheralsWithServices(
                    {}, [&](std::string_view address, std::string_view name) {
                        if (address.empty() || name.empty()) bad();
                    },
                    [&](std::string_view, std::string_view, int, std::span<const std::uint8_t> ad) {
                        // The limit is 1024 bytes: a report of that size passes, one byte more
                        // traps.
                        if (ad.size() > 4 * 256) bad();
                    },
                    [](std::string_view) {}, in.Byte() % 2 == 1, 0, in.Byte() % 2 == 1);
                break;
            case 6:
                // Three bytes in four connect to the fixed address that the subscription and the
                // write also use; a multiple of 4 picks a word instead, such as the lower-case
                // address or an empty text.
                radio.ConnectToPeripheral(
                    in.Byte() % 4 ? a : in.Pick(kWords), [](std::string_view) {}, [](std::string_view, std::string_view) {},
                    [](std::string_view, std::string_view, std::string_view) {}, [](std::string_view) {}, [] {});
                break;
            case 7:
                radio.SubscribeCharacteristicWithDeviceAddress(
                    a, engine::dongle::kServiceUUID, engine::dongle::kReadCharacteristicUUID,
                    [](std::string_view, std::string_view) {},
                    [&](std::string_view, std::string_view, std::span<const std::uint8_t> value) {
                        // MakeOneVariant builds byte arrays of up to 600 bytes, so the length of a
                        // Value is the input's choice.
                        if (value.size() > platform::radio::bluez::kMaxValue) bad();
                    });
                break;
            case 8: {
                const auto bytes = in.Blob(300);
                radio.WriteCharacteristicWithoutResponse(a, engine::dongle::kServiceUUID, engine::dongle::kWriteCharacteristicUUID, bytes);
                break;
            }
            default:
                // Steps of 1/16 s, from none to 255 / 16 = 15.9375 s.
                now += static_cast<double>(in.Byte()) / 16.0;
                radio.DeliverMessages();
                break;
        }
    }
    // Runs even when the input ended without a delivery, so whatever still waits for one meets the
    // checks above.
    radio.DeliverMessages();
    return 0;
}
