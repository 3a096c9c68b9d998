/*
 * Asks two blocking questions on a connection of its own: the bus daemon whether org.bluez has an
 * owner, then bluetoothd for the objects it manages. The answers are folded into one BluezProbe,
 * whose why is filled on each way out. A failure of the connection or of either call ends in the
 * one catch, so the caller gets a result and no sdbus::Error.
 */
#include "platform/radio/bluez/BluezProbe.h"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace platform::radio::bluez {

BluezProbe ProbeBluez(const std::string& busAddress, const std::string& adapter) {
    BluezProbe probe;
    const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string address = !busAddress.empty() ? busAddress : env ? env : "";
    const std::string bus = address.empty() ? "the system bus" : "the bus " + address;
    try {
        auto connection = address.empty() ? sdbus::createSystemBusConnection() : sdbus::createSessionBusConnectionWithAddress(address);
        auto daemon = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        bool has = false;
        // The bus daemon answers this itself, so asking does not start bluetoothd, which a call to
        // org.bluez could do by activation.
        daemon->callMethod("NameHasOwner").onInterface("org.freedesktop.DBus").withTimeout(std::chrono::milliseconds(500))
            .withArguments(std::string("org.bluez")).storeResultsTo(has);
        if (!has) {
            probe.why = "bluetoothd is not on " + bus;
            return probe;
        }
        using Interfaces = std::map<std::string, std::map<std::string, sdbus::Variant>>;
        std::map<sdbus::ObjectPath, Interfaces> objects;
        auto root = sdbus::createProxy(*connection, "org.bluez", "/");
        root->callMethod("GetManagedObjects").onInterface("org.freedesktop.DBus.ObjectManager")
            .withTimeout(std::chrono::seconds(2)).storeResultsTo(objects);
        probe.answers = true;
        // The map is sorted by path, so with no adapter asked for hci0 is found before hci1; the
        // path /org/bluez/hci0 gives the name hci0.
        for (const auto& [path, interfaces] : objects) {
            if (!interfaces.count("org.bluez.Adapter1")) continue;
            const std::string name = path.substr(path.rfind('/') + 1);
            if (adapter.empty() || name == adapter) {
                probe.adapter = name;
                break;
            }
        }
        probe.why = "bluetoothd answers on " + bus +
                    (probe.adapter.empty() ? ", no adapter " + (adapter.empty() ? std::string() : adapter + " ") + "yet"
                                           : " with the adapter " + probe.adapter);
    } catch (const sdbus::Error& e) {
        probe.answers = false;
        probe.why = "bluetoothd does not answer on " + bus + " (" + e.getMessage() + ")";
    }
    return probe;
}

}  // namespace platform::radio::bluez
