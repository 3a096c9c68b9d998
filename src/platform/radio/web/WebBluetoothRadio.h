#pragma once
// A Bluetooth LE central in the browser, through Web Bluetooth: a transport on the radio core.
//
// The browser hands out devices only through its own chooser, opened by a user gesture: a search
// lists the dongles the site may already use, and arms the chooser, which a tap on one of the
// chooser areas opens (the web root names them: the refresh button, the empty list); every
// dongle picked joins the list as a discovery. Devices are known by the browser's opaque device
// id, which stands for the address. Connecting, service and characteristic discovery,
// notifications and writes without response are the browser's GATT calls; their answers come
// back through the page's queue (BluetoothPage), read once a frame within the core's budget.
//
// The browser cannot switch Bluetooth off and on: the restart of a search with the first-search
// flag cleared only reports its steps, as the core does for every radio. Without Web Bluetooth
// initialising fails with kUnavailable, which the face logs; the page says it on screen.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/radio/RadioCore.h"
#include "platform/radio/web/BluetoothPage.h"

namespace platform::radio::web {

class WebBluetoothRadio final : public RadioCore {
public:
    static constexpr std::string_view kUnavailable = "This browser has no Web Bluetooth";
    struct Options {
        std::function<double()> clock;  // seconds; a steady wall clock by default
        double connectTimeout = 10.0;   // a dongle the browser has not connected by then fails
        std::size_t maxCallsPerDelivery = 1024;
    };

    WebBluetoothRadio(BluetoothPage& page, Options options);
    explicit WebBluetoothRadio(BluetoothPage& page) : WebBluetoothRadio(page, Options{}) {}

    void SetChooserAreas(std::span<const int> rects) { page_.ChooserAreas(rects); }

    void Initialize(bool asCentral, bool asPeripheral, Action onInitialized, ErrorHandler onError) override;
    void DeInitialize(Action onDeInitialized) override;
    bool IsBluetoothEnabled() override { return available_ && bluetoothOn_; }

private:
    void Poll(double now) override;
    void Overdue(double now) override;
    void SetBluetooth(bool on) override { bluetoothOn_ = on; }
    void StartSearch() override { page_.Scan(true); }
    void StopSearch() override { page_.Scan(false); }
    std::shared_ptr<Peripheral> NewPeripheral(std::string_view address, std::string& why) override;
    bool OpenLink(const std::shared_ptr<Peripheral>& p, std::string& why) override;
    void DropLink(Peripheral& p) override { page_.Disconnect(p.address); }
    void CloseLink(Peripheral& p) override { page_.Disconnect(p.address); }
    bool StartNotifications(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                            const std::shared_ptr<NotificationStateHandler>& onState, std::string& why) override;
    const char* WriteValue(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                           std::span<const std::uint8_t> data) override;
    void Handle(const BluetoothPage::Event& e);

    BluetoothPage& page_;
    bool available_ = false, bluetoothOn_ = true;
    std::map<std::string, std::string, std::less<>> names_;  // by address: the names the browser gave
};

}  // namespace platform::radio::web
