/*
 * Passes radio calls on to the inner radio and tells the recorder about one dongle's session on
 * the way. Discovery and advertising handlers are wrapped to collect names, which the first
 * subscription looks up when it starts the recording. From then on subscribed_ decides whose
 * notifications, writes and disconnection reach the recorder; before that, writes are matched
 * against connecting_. The recorder is told first and the inner radio or the face's handler
 * second, so that the file keeps the order of cause and answer.
 */
#include "platform/radio/record/RecordingRadio.h"

namespace platform::radio {

// Both references must outlive this object, and this object must outlive the handlers it gives to
// inner, since those capture this.
RecordingRadio::RecordingRadio(engine::BlePlugin& inner, SessionRecorder& recorder, Clock clock)
    : inner_(inner), recorder_(recorder), clock_(std::move(clock)) {}

void RecordingRadio::Initialize(bool asCentral, bool asPeripheral, Action onInitialized, ErrorHandler onError) {
    inner_.Initialize(asCentral, asPeripheral, std::move(onInitialized), std::move(onError));
}

void RecordingRadio::DeInitialize(Action onDeInitialized) {
    // Closes the recording before the inner radio starts to shut down. Ended does nothing when no
    // recording is running, so calling it again later is harmless.
    recorder_.Ended();
    inner_.DeInitialize(std::move(onDeInitialized));
}

// The latest name for an address wins. With 256 addresses stored, a new one is ignored while a
// known one is still updated; a dongle left out is then recorded without a name.
void RecordingRadio::Remember(std::string_view address, std::string_view name) {
    // A crowded room of dongles must not grow the list without end.
    if (names_.size() < kMaxNames || names_.count(address)) names_[std::string(address)] = std::string(name);
}

RecordingRadio::DiscoveryHandler RecordingRadio::Remembering(DiscoveryHandler onDiscovered) {
    return [this, onDiscovered = std::move(onDiscovered)](std::string_view address, std::string_view name) {
        // Stored before the handler runs, so a handler that connects and subscribes at once
        // already finds the name.
        Remember(address, name);
        if (onDiscovered) onDiscovered(address, name);
    };
}

void RecordingRadio::RetrieveListOfPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                                           DiscoveryHandler onDiscovered) {
    inner_.RetrieveListOfPeripheralsWithServices(serviceUUIDs, Remembering(std::move(onDiscovered)));
}

void RecordingRadio::ScanForPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                                    DiscoveryHandler onDiscovered, AdvertisingHandler onAdvertising,
                                                    StatusHandler onStatus, bool rssiOnly, int recordType,
                                                    bool isFirstSearch) {
    auto advertising = [this, onAdvertising = std::move(onAdvertising)](std::string_view address, std::string_view name,
                                                                       int rssi, std::span<const std::uint8_t> data) {
        // An advertisement without a name must not wipe out one learned earlier.
        if (!name.empty()) Remember(address, name);
        if (onAdvertising) onAdvertising(address, name, rssi, data);
    };
    inner_.ScanForPeripheralsWithServices(serviceUUIDs, Remembering(std::move(onDiscovered)), std::move(advertising),
                                          std::move(onStatus), rssiOnly, recordType, isFirstSearch);
}

void RecordingRadio::FlushScan(DiscoveryHandler onDiscovered) { inner_.FlushScan(Remembering(std::move(onDiscovered))); }

void RecordingRadio::ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                                         CharacteristicHandler onCharacteristic, AddressHandler onDisconnected,
                                         Action onFailedToConnect) {
    // Until the first subscription, each new attempt replaces the address and makes the recorder
    // drop writes held from the previous one. Afterwards the recorded dongle is fixed, and
    // connecting to another changes nothing here.
    if (subscribed_.empty()) {
        connecting_ = std::string(address);
        recorder_.Connecting();
    }
    auto disconnected = [this, onDisconnected = std::move(onDisconnected)](std::string_view who) {
        // Another dongle's disconnection leaves the recording running. Ended comes before the
        // face's handler, so whatever that handler does next is outside the session.
        if (who == subscribed_) recorder_.Ended();
        if (onDisconnected) onDisconnected(who);
    };
    inner_.ConnectToPeripheral(address, std::move(onConnected), std::move(onService), std::move(onCharacteristic),
                               std::move(disconnected), std::move(onFailedToConnect));
}

void RecordingRadio::SubscribeCharacteristicWithDeviceAddress(std::string_view address, std::string_view serviceUUID,
                                                              std::string_view characteristicUUID,
                                                              NotificationStateHandler onNotificationState,
                                                              ValueHandler onValue) {
    // Only a subscription made while nothing is recorded or finished picks the dongle; a second
    // characteristic or a second dongle does not restart the file. This is done before the inner
    // call, so that a notification arriving during that call already finds subscribed_ set and the
    // header written.
    if (!recorder_.finished() && !recorder_.recording()) {
        subscribed_ = std::string(address);
        const auto name = names_.find(address);
        recorder_.Subscribed(address, name == names_.end() ? std::string_view{} : std::string_view(name->second), clock_());
    }
    // Every subscription gets this wrapper, and the test on the sender's address picks out the
    // recorded dongle. The characteristic is not tested, so notifications from all of that
    // dongle's subscribed characteristics go into the one file.
    auto value = [this, onValue = std::move(onValue)](std::string_view from, std::string_view characteristic,
                                                     std::span<const std::uint8_t> data) {
        // The step goes down before the face answers it, so its answers follow it in the file.
        if (from == subscribed_) recorder_.Notified(data, clock_());
        if (onValue) onValue(from, characteristic, data);
    };
    inner_.SubscribeCharacteristicWithDeviceAddress(address, serviceUUID, characteristicUUID,
                                                    std::move(onNotificationState), std::move(value));
}

void RecordingRadio::WriteCharacteristicWithoutResponse(std::string_view address, std::string_view serviceUUID,
                                                        std::string_view characteristicUUID,
                                                        std::span<const std::uint8_t> data) {
    // Writes made between connecting and subscribing are matched by connecting_, and the recorder
    // holds them until the session starts. Recording before sending keeps a write ahead of a
    // notification it may cause.
    if (address == (subscribed_.empty() ? connecting_ : subscribed_)) recorder_.Wrote(data);
    inner_.WriteCharacteristicWithoutResponse(address, serviceUUID, characteristicUUID, data);
}

void RecordingRadio::DisconnectPeripheral(std::string_view address, AddressHandler onDisconnected) {
    // Ends the session at the face's request, without waiting for the radio to confirm; the
    // wrapped disconnection handler may call Ended again without effect.
    if (address == subscribed_) recorder_.Ended();
    inner_.DisconnectPeripheral(address, std::move(onDisconnected));
}

}  // namespace platform::radio
