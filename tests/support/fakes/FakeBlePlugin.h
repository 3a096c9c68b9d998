/*
 * Stores the arguments and handlers of a request and returns without calling back, so nothing
 * happens on the radio until the test makes it happen. The test runs a stored handler itself, or
 * lets CompleteConnection run those of a connect request in order. Connect, subscribe and write
 * requests pile up in lists, while the other handlers have one slot per kind that a newer request
 * overwrites. The state flags follow the requests but hold no handler back.
 */
#pragma once
// A BLE central that records what it was asked and keeps the handlers it was given, so a test
// can play the radio's part by calling them.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/BlePlugin.h"

namespace testsupport::fakes {

class FakeBlePlugin : public engine::BlePlugin {
public:
    // Owns copies of the text and bytes, since the caller's views need not outlast the call.
    struct Write {
        std::string address, serviceUUID, characteristicUUID;
        std::vector<std::uint8_t> data;
    };
    struct SubscribeRequest {
        std::string address, serviceUUID, characteristicUUID;
        NotificationStateHandler onNotificationState;
        ValueHandler onValue;
    };
    // Handlers stay with their own request, so a test can still drive an earlier connection after
    // a later one was asked for.
    struct ConnectRequest {
        std::string address;
        AddressHandler onConnected;
        ServiceHandler onService;
        CharacteristicHandler onCharacteristic;
        AddressHandler onDisconnected;
        Action onFailedToConnect;
    };

    // Initialization stays pending until the test calls onInitialized or onError.
    void Initialize(bool asCentral, bool asPeripheral, Action onInit, ErrorHandler onErr) override {
        Note("Initialize");
        initializedAsCentral = asCentral;
        initializedAsPeripheral = asPeripheral;
        onInitialized = std::move(onInit);
        onError = std::move(onErr);
    }
    // Resets nothing: the scan flag, the lists and the stored handlers stay as they were.
    void DeInitialize(Action onDone) override {
        Note("DeInitialize");
        onDeInitialized = std::move(onDone);
    }
    bool IsBluetoothEnabled() override { return bluetoothEnabled; }
    bool HasLocationPermission() override { return locationPermission; }
    void EnableBluetooth(bool enable) override {
        Note(enable ? "EnableBluetooth(true)" : "EnableBluetooth(false)");
        // Switching either way ends a scan. bluetoothEnabled is left alone, so IsBluetoothEnabled
        // keeps giving the test's answer whatever was asked here.
        scanning = false;
    }
    // The service filter is dropped. The handler has its own slot, so a running scan keeps its
    // onDiscovered.
    void RetrieveListOfPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler onFound) override {
        Note("RetrieveListOfPeripheralsWithServices");
        onRetrieved = std::move(onFound);
    }
    // The list of services is not recorded, so a test can't check it here. A second scan replaces
    // all three handlers, even with empty ones.
    void ScanForPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler onFound,
                                        AdvertisingHandler onAdv, StatusHandler onStat, bool rssiOnly,
                                        int type, bool first) override {
        Note("ScanForPeripheralsWithServices");
        onDiscovered = std::move(onFound);
        onAdvertising = std::move(onAdv);
        onStatus = std::move(onStat);
        scanRssiOnly = rssiOnly;
        scanRecordType = type;
        scanIsFirstSearch = first;
        scanning = true;
    }
    // Swaps only the discovery handler; the scan flag and the other two scan handlers stay.
    void FlushScan(DiscoveryHandler onFound) override {
        Note("FlushScan");
        onDiscovered = std::move(onFound);
    }
    // The scan handlers are kept, so a test can still deliver a result that arrives after the
    // stop.
    void StopScan() override {
        Note("StopScan");
        scanning = false;
    }
    bool IsScanning() override { return scanning; }
    void PauseMessages(bool pause) override {
        Note(pause ? "PauseMessages(true)" : "PauseMessages(false)");
        messagesPaused = pause;
    }
    void ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                             CharacteristicHandler onCharacteristic, AddressHandler onDisconnected,
                             Action onFailed) override {
        Note("ConnectToPeripheral");
        connections.push_back(ConnectRequest{std::string(address), std::move(onConnected), std::move(onService),
                                         std::move(onCharacteristic), std::move(onDisconnected),
                                         std::move(onFailed)});
    }
    void SubscribeCharacteristicWithDeviceAddress(std::string_view address, std::string_view service,
                                                  std::string_view characteristic,
                                                  NotificationStateHandler onState, ValueHandler onValue) override {
        Note("SubscribeCharacteristicWithDeviceAddress");
        subscriptions.push_back(SubscribeRequest{std::string(address), std::string(service), std::string(characteristic),
                                             std::move(onState), std::move(onValue)});
    }
    void WriteCharacteristicWithoutResponse(std::string_view address, std::string_view service,
                                            std::string_view characteristic,
                                            std::span<const std::uint8_t> data) override {
        // Leaves no entry in `calls`, so an expected call list is the same however many writes
        // happen. The order of writes relative to other calls is therefore not known.
        writes.push_back(Write{std::string(address), std::string(service), std::string(characteristic),
                               std::vector<std::uint8_t>(data.begin(), data.end())});
    }
    // Only records the request: the entry in `connections` remains and its onDisconnected is not
    // run. The test calls either handler to report the end of the link.
    void DisconnectPeripheral(std::string_view address, AddressHandler onDone) override {
        Note("DisconnectPeripheral");
        disconnectRequests.emplace_back(address);
        onDisconnectDone = std::move(onDone);
    }

    // Plays the radio's part for the latest connect request: the link is up, then the service and
    // each of the characteristics are found. False when nothing asked to connect.
    bool CompleteConnection(std::string_view serviceUUID, std::initializer_list<std::string_view> characteristicUUIDs) {
        if (connections.empty()) return false;
        // Adding to `connections` can move its elements, which would pull a running handler's
        // storage from under it.
        const ConnectRequest r = connections.back();  // a copy: a handler may connect again
        if (r.onConnected) r.onConnected(r.address);
        if (r.onService) r.onService(r.address, serviceUUID);
        // For service S with characteristics A and B the handlers run as connected, S, then S with
        // A and S with B. An empty list stops after the service.
        for (std::string_view c : characteristicUUIDs) {
            if (r.onCharacteristic) r.onCharacteristic(r.address, serviceUUID, c);
        }
        // Means that a request existed, even if all its handlers were empty. The request is not
        // removed, so a second call plays the same one again unless a newer one was added.
        return true;
    }

    // Settable answers.
    bool bluetoothEnabled = true;
    bool locationPermission = true;

    // What was asked, in order (writes are kept apart in `writes`).
    std::vector<std::string> calls;
    std::vector<Write> writes;
    std::vector<ConnectRequest> connections;
    std::vector<SubscribeRequest> subscriptions;
    std::vector<std::string> disconnectRequests;
    bool initializedAsCentral = false, initializedAsPeripheral = false;
    bool scanning = false, messagesPaused = false;
    bool scanRssiOnly = false, scanIsFirstSearch = false;
    int scanRecordType = 0;

    // The latest handlers of each kind.
    Action onInitialized, onDeInitialized;
    ErrorHandler onError;
    // Kept apart so that a test can answer a retrieve and a scan independently.
    DiscoveryHandler onRetrieved, onDiscovered;
    AdvertisingHandler onAdvertising;
    StatusHandler onStatus;
    AddressHandler onDisconnectDone;

private:
    void Note(const char* call) { calls.emplace_back(call); }
};

}  // namespace testsupport::fakes
