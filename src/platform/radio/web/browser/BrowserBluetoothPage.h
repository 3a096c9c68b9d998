#pragma once
// The Web Bluetooth radio's page: library_web_bluetooth.js, in the browser.

#include <array>
#include <vector>

#include "platform/radio/web/BluetoothPage.h"

namespace platform::radio::web {

class BrowserBluetoothPage final : public BluetoothPage {
public:
    BrowserBluetoothPage();
    bool Available() override;
    void Scan(bool on) override;
    void ChooserAreas(std::span<const int> rects) override;
    void Connect(const std::string& address) override;
    void Subscribe(const std::string& address, std::string_view characteristicUUID) override;
    bool Write(const std::string& address, std::string_view characteristicUUID, std::span<const std::uint8_t> data) override;
    void Disconnect(const std::string& address) override;
    bool Next(Event& event) override;
    int TakeDroppedCount() override;

private:
    static constexpr int kText = 256;  // a device name's longest (248) with room to spare
    std::array<char, kText> a_{}, b_{}, c_{};
    std::vector<std::uint8_t> value_;  // kept, so a notification allocates nothing
};

}  // namespace platform::radio::web
