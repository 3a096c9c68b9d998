#pragma once
// The link component: the one object through which the face talks to the robot's dongle. It
// takes every notification of the dongle's read characteristic, decodes it, applies and answers
// it, and frames and writes every reply.
//
// The packet path needs no heap in a release build: packets are at most 4 + 255 bytes and are
// decoded in place from the notification, replies are built in fixed buffers, and the records of
// the last packets are fixed texts. A packet that cannot be decoded is abandoned where it fails:
// what was applied stays, nothing is sent, no event is raised, and one error line says why.

#include <cstddef>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ble/ByteReader.h"
#include "ble/CodecBytes.h"
#include "ble/HexText.h"
#include "ble/LinkShell.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace Orbenix::BleCommunication {

class CentralZeltoScript : public engine::Component {
public:
    // A value scaled onto n bytes, little-endian: two bytes for n <= 2 (callers of n = 1 use
    // byte 0), four for n = 3..4, eight for n = 5..8. Other widths are not offered.
    using EncodedValue = CodecBytes<8>;

    CentralZeltoScript();
    CentralZeltoScript(const CentralZeltoScript&) = delete;  // the radio's handlers name this one

    std::string appleId;       // store page for the other phone platform; nothing reads it
    std::string playStoreId;   // store page opened when the dongle announces newer firmware
    std::string Address;       // the dongle being connected or connected; never cleared
    // Both set by the write instructions of the last SYNC packet and read after its reply.
    bool shouldUpdateStates = false;
    bool shouldSendToStorePage = false;

    // Assigning raises OnConnectedChange with the value, also when it does not change; false
    // forgets the connected device.
    bool Connected() const { return _connected; }
    void SetConnected(bool value);
    std::string Who() const;  // "NAME (ADDRESS)" as the log names the dongle, or the address alone

    // Connecting. TryConnect while connected only disconnects: the user picks again once the
    // link is down. The face screen is shown when the dongle's first service is found, Connected
    // is set for every characteristic of the dongle service, and the read characteristic is
    // subscribed to. A dropped link, or back while connected, returns to the main screen.
    void TryConnect(std::string_view name, std::string_view address);
    void OnBackPressed();
    // Asks the radio to drop the link to Address; action gets the address once it is down.
    void Disconnect(std::function<void(std::string_view)> action);

    // Where screen changes and banner messages go; nullptr for nowhere.
    static void SetShell(LinkShell* shell) { shell_ = shell; }
    static LinkShell* Shell() { return shell_; }


    static std::string_view CurrentlyConnectedDevice() { return currentlyConnectedDevice; }
    static std::string_view LastPackageReceived() { return lastPackageReceived.view(); }  // header included
    static std::string_view LastPackageSent() { return lastPackageSent.view(); }          // length byte included
    // Position by position, which bytes of the reply to the packet being handled (the read
    // positions after its three header bytes) are readings of the device rather than of the
    // face's state; empty when the packet has no read section. A session recording marks them.
    static std::span<const bool> LastReplyReadings();

    static inline engine::Event<bool> OnConnectedChange;
    // After a reset packet and after a SYNC packet that changed what the face shows. Handlers run
    // inside the packet handler and should only mark themselves dirty.
    static inline engine::Event<> OnInstructionsChange;

    // Preview mode: the face screen with the link marked as not connected. The screen comes
    // first, the connection change after it: showing the face screen hides its preview label,
    // and the change shows it again.
    void InitPreviewMode();
    // Announces a change preview mode made to the face state exactly as a packet announces one.
    static void PreviewModeInstructionsChange();

    // Handlers for the radio.
    void CharacteristicUpdateCallback(std::string_view deviceAddress, std::string_view characteristicUUID,
                                      std::span<const std::uint8_t> data);
    void CharacteristicNotificationCallback(std::string_view deviceAddress, std::string_view notification);

    void HandleData(std::span<const std::uint8_t> dataFromDevice);  // one accepted notification
    // Instructions from the face's own device (the control channel) rather than a dongle: the
    // payload of a SYNC packet, writes then reads, applied to the store exactly as a dongle's
    // packet is, OnInstructionsChange included; no reply goes to a dongle, the values read go to
    // answers. False when the link abandons the payload (with its log line), as it would a packet.
    bool ApplyLocalInstructions(std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& answers);
    // Frames inData with its length and writes it; false, with nothing sent, when it is longer
    // than the 255 bytes a one-byte length can announce.
    bool SendBytesToDongle(std::span<const std::uint8_t> inData);
    void SendByteToDongle(std::uint8_t value);  // one raw byte: no length, no log, no record

    // Codecs. The arithmetic is part of the protocol (the dongle decodes the results): every
    // step is rounded to the working precision in the order written, and codes are rounded to
    // the nearest integer, ties to even. A value that is not a number has no code (ok false).
    static EncodedValue FloatToBytes(float In, float InLow, float InHigh, int n);
    static EncodedValue DoubleToBytes(double In, double InLow, double InHigh, int n);

private:
    enum class ReadSection { Sent, Empty, Abandoned };
    static inline std::array<bool, 255> lastReplyReadings{};
    static inline std::size_t lastReplyReadingCount = 0;
    using GatheredBytes = CodecBytes<20>;

    static float MapValue(std::uint8_t In, float leftMin, float leftMax, float rightMin, float rightMax);
    // The values of desiredDataSize consecutive pairs, data standing on the first one's key; data
    // ends on the key after them, or stays where it was when they are not all there.
    static GatheredBytes InsertDataIntoBytes(int desiredDataSize, ByteReader& data);
    // Copies insertBytes to returnData from i on; i ends on the last byte written.
    static bool InsertBytesIntoReturnData(std::span<std::uint8_t> returnData, std::span<const std::uint8_t> insertBytes,
                                          std::size_t& i);
    static bool IsUUIDEqual(std::string_view first, std::string_view second);

    // The connection handshake (the radio's handlers).
    void ConnectToDevice(std::string_view deviceAddress);
    void ConnectionSuccessfulCallback(std::string_view deviceAddress);
    void SupportedServiceCallback(std::string_view deviceAddress, std::string_view service);
    void SupportedCharacteristicCallback(std::string_view deviceAddress, std::string_view serviceUUID,
                                         std::string_view characteristicUUID);
    void OnDisconnectedCallback(std::string_view deviceAddress);
    void OnFailedToConnectCallback();
    // A handler for the radio that does nothing once this link is gone.
    template <typename F>
    auto Guarded(F f) const;
    static void SwitchScene(int sceneId);
    static void ShowMessage(std::string_view message);
    // Frames inData and writes it to address (SendBytesToDongle writes to the connected one).
    bool SendBytesTo(std::string_view address, std::span<const std::uint8_t> inData);

    // What each state address does on a write and on a read, written once (the .cpp).
    struct KeyRules;

    // The reader stands on the byte after the packet code; the writes and then the reads move it on.
    void HandleSyncPacket(std::uint8_t destinationType, ByteReader& data);
    bool HandleDataFromDongle(ByteReader& data);  // false: abandoned; else data stands on the first read
    ReadSection PrepareAndSendDataToDongle(ByteReader& data);
    // The reply to the read section into reply (header first) and its length; Sent when it is
    // ready, Empty when there is no read section. Only a dongle's marks the readings it holds.
    static constexpr std::size_t kMaxReply = 255;  // what a one-byte length can announce
    ReadSection AnswerReads(ByteReader& data, std::array<std::uint8_t, kMaxReply>& reply, std::size_t& length,
                            bool forDongle);

    // A notification is at most 4 + 255 bytes; the record keeps up to the largest BLE value.
    static constexpr std::size_t kMaxRecordedNotification = 512;
    static constexpr std::size_t kMaxFrame = 1 + 255;

    static inline std::string currentlyConnectedDevice;
    static inline HexText<kMaxRecordedNotification> lastPackageReceived;
    static inline HexText<kMaxFrame> lastPackageSent;

    // The development log, with the flavour read once per call from the radio rather than at
    // every line: a release build pays one test per line and builds nothing.
    void RefreshFlavour();
    template <typename... Parts>
    void DevLog(const Parts&... parts) const;

    static inline LinkShell* shell_ = nullptr;
    std::shared_ptr<CentralZeltoScript* const> self_ = std::make_shared<CentralZeltoScript* const>(this);

    std::optional<std::string> _connectedID;  // none while not connected
    bool _connected = false;
    static inline int shownScene_ = -1;  // the screen last asked for; says whether preview mode is news
    bool developmentLog_ = false;
};

}  // namespace Orbenix::BleCommunication
