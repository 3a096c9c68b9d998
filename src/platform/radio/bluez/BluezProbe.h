#pragma once
// Whether bluetoothd answers on the bus, and with which adapter: what the app's radio "auto"
// goes by. Asked once at start, with short time-outs, so a machine without Bluetooth starts as
// quickly as before.

#include <string>

namespace platform::radio::bluez {

struct BluezProbe {
    bool answers = false;  // bluetoothd owns org.bluez on the bus and lists its objects
    std::string adapter;   // the adapter it would use ("hci0"); empty: none yet
    std::string why;       // one line: what was found, or why bluetoothd does not count
};

// busAddress empty: the system bus ($DBUS_SYSTEM_BUS_ADDRESS when set). adapter empty: the first.
BluezProbe ProbeBluez(const std::string& busAddress, const std::string& adapter);

}  // namespace platform::radio::bluez
