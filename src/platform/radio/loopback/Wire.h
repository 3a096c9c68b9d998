#pragma once
// The loopback link between the face's radio and a virtual dongle: a Unix-domain stream socket
// carrying length-prefixed frames.
//
//   frame := length (4 bytes, big-endian, 1..kMaxFrameBody) body
//   body  := type (1 byte) fields
//   fields are str8 (1-byte length, then text) and bytes16 (2-byte big-endian length, then bytes)
//
// Face to dongle                          Dongle to face
//   Probe                                   Advertisement   str8 name, str8 address, rssi (1 byte, signed)
//   Connect                                 Connected
//   Subscribe  str8 service, str8 char.     Service         str8 service
//   Write      str8 service, str8 char.,    Characteristic  str8 service, str8 characteristic
//              bytes16 data                 NotifyState     str8 characteristic, str8 text
//                                           Notify          str8 characteristic, bytes16 data
//
// A probe connection asks for one advertisement and is closed by the face. A session begins
// with Connect; closing the socket ends it, from either side. Anything else on the socket (an
// unknown type, fields that do not fit the body, a length over the limit) is a broken link: the
// receiver logs it and closes the socket.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::radio::loopback {

inline constexpr std::size_t kFrameHeader = 4;
inline constexpr std::size_t kMaxValue = 512;       // the largest value a characteristic carries
inline constexpr std::size_t kMaxFrameBody = 2048;  // every well-formed body fits

enum class FrameType : std::uint8_t {
    Probe = 0x01,
    Connect = 0x02,
    Subscribe = 0x03,
    Write = 0x04,
    Advertisement = 0x81,
    Connected = 0x82,
    Service = 0x83,
    Characteristic = 0x84,
    NotifyState = 0x85,
    Notify = 0x86,
};

std::string_view FrameTypeName(FrameType type);

// One decoded body. The texts and bytes point into the body it was decoded from.
struct Message {
    FrameType type = FrameType::Probe;
    std::string_view first;                  // name, service or characteristic
    std::string_view second;                 // address, characteristic or text
    std::span<const std::uint8_t> data;      // Write, Notify
    int rssi = 0;                            // Advertisement

    static Message Of(FrameType t, std::string_view a = {}, std::string_view b = {},
                      std::span<const std::uint8_t> d = {}, int r = 0) {
        Message m;
        m.type = t;
        m.first = a;
        m.second = b;
        m.data = d;
        m.rssi = r;
        return m;
    }
    static Message Probe() { return Of(FrameType::Probe); }
    static Message Connect() { return Of(FrameType::Connect); }
    static Message Connected() { return Of(FrameType::Connected); }
    static Message Advertisement(std::string_view name, std::string_view address, int rssi) {
        return Of(FrameType::Advertisement, name, address, {}, rssi);
    }
    static Message Service(std::string_view service) { return Of(FrameType::Service, service); }
    static Message Characteristic(std::string_view service, std::string_view c) {
        return Of(FrameType::Characteristic, service, c);
    }
    static Message Subscribe(std::string_view service, std::string_view c) { return Of(FrameType::Subscribe, service, c); }
    static Message NotifyState(std::string_view c, std::string_view text) { return Of(FrameType::NotifyState, c, text); }
    static Message Notify(std::string_view c, std::span<const std::uint8_t> data) {
        return Of(FrameType::Notify, c, {}, data);
    }
    static Message Write(std::string_view service, std::string_view c, std::span<const std::uint8_t> data) {
        return Of(FrameType::Write, service, c, data);
    }
};

// nullopt, with the reason in error, for a body that is not a well-formed message.
std::optional<Message> Decode(std::span<const std::uint8_t> body, std::string& error);

// Appends one whole frame (header and body) to out. False, with nothing appended, when a text is
// longer than 255 bytes or the data longer than kMaxValue.
bool Encode(const Message& message, std::vector<std::uint8_t>& out);

}  // namespace platform::radio::loopback
