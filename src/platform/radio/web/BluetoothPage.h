#pragma once
// What the page's script does for the Web Bluetooth radio (browser/library_web_bluetooth.js): the
// browser's calls, each returning at once, and the queue of what the browser answered. The radio
// knows the browser only through this; tests give it a fake.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::radio::web {

class BluetoothPage {
public:
    struct Event {
        enum Kind : int {
            None = 0, Discovered = 1, Connected = 2, Service = 3, Characteristic = 4, NotifyState = 5,
            Notify = 6, Disconnected = 7, Failed = 8, Availability = 9, Note = 11,
        };
        int kind = None;
        // Discovered: name; Service: its UUID; Characteristic: service, characteristic;
        // NotifyState and Notify: the characteristic (and the state); Disconnected, Failed, Note:
        // the reason; Availability: "on" or "off".
        std::string_view address, first, second;
        int rssi = 0;                          // Discovered: the signal, 0 when not known
        std::span<const std::uint8_t> value;   // Notify
        bool tooLong = false;                  // Notify: the value did not fit and was dropped
    };
    static constexpr std::size_t kMaxValue = 512;  // the largest value a characteristic carries

    virtual ~BluetoothPage() = default;
    virtual bool Available() = 0;  // the browser has Web Bluetooth
    virtual void Scan(bool on) = 0;
    // Where a tap opens the browser's chooser: x, y, width, height per area, device pixels from
    // the canvas's top-left.
    virtual void ChooserAreas(std::span<const int> rects) = 0;
    virtual void Connect(const std::string& address) = 0;
    virtual void Subscribe(const std::string& address, std::string_view characteristicUUID) = 0;
    virtual bool Write(const std::string& address, std::string_view characteristicUUID,
                       std::span<const std::uint8_t> data) = 0;  // false: its queue is full
    virtual void Disconnect(const std::string& address) = 0;
    // The next answer, valid until the next call; false when none waits.
    virtual bool Next(Event& event) = 0;
    virtual int TakeDroppedCount() = 0;  // notifications the page dropped since the last call
};

}  // namespace platform::radio::web
