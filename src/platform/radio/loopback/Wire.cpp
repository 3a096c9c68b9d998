#include "platform/radio/loopback/Wire.h"

#include "engine/ByteReader.h"

namespace platform::radio::loopback {
namespace {

// The fields of a body, each read whole or not at all.
struct Reader {
    engine::ByteReader bytes;

    bool Str8(std::string_view& out) {
        std::uint8_t n = 0;
        std::span<const std::uint8_t> text;
        if (!bytes.ReadByte(n) || !bytes.ReadSpan(n, text)) return false;
        out = std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
        return true;
    }
    bool Bytes16(std::span<const std::uint8_t>& out) {
        std::uint16_t n = 0;
        return bytes.ReadUint16BigEndian(n) && n <= kMaxValue && bytes.ReadSpan(n, out);
    }
    bool Int8(int& out) {
        std::uint8_t byte = 0;
        if (!bytes.ReadByte(byte)) return false;
        out = byte < 0x80 ? byte : byte - 0x100;  // two's complement, as the sender wrote it
        return true;
    }
    bool done() const { return !bytes.failed() && bytes.Remaining() == 0; }
};

bool KnownType(std::uint8_t t) {
    // The enum has a fixed underlying type, so casting a byte that names no enumerator is defined;
    // it matches no case and ends at false. A new frame type must be added here or Decode refuses
    // it.
    switch (static_cast<FrameType>(t)) {
        case FrameType::Probe:
        case FrameType::Connect:
        case FrameType::Subscribe:
        case FrameType::Write:
        case FrameType::Advertisement:
        case FrameType::Connected:
        case FrameType::Service:
        case FrameType::Characteristic:
        case FrameType::NotifyState:
        case FrameType::Notify:
            return true;
    }
    return false;
}

void PutStr8(std::vector<std::uint8_t>& out, std::string_view s) {
    // Above 255 the length byte would wrap; Encode checks the size before calling this.
    out.push_back(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

void PutBytes16(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> d) {
    // High byte first: 300 bytes are announced as 01 2C.
    out.push_back(static_cast<std::uint8_t>(d.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(d.size()));
    out.insert(out.end(), d.begin(), d.end());
}

}  // namespace

std::string_view FrameTypeName(FrameType type) {
    switch (type) {
        case FrameType::Probe: return "probe";
        case FrameType::Connect: return "connect";
        case FrameType::Subscribe: return "subscribe";
        case FrameType::Write: return "write";
        case FrameType::Advertisement: return "advertisement";
        case FrameType::Connected: return "connected";
        case FrameType::Service: return "service";
        case FrameType::Characteristic: return "characteristic";
        case FrameType::NotifyState: return "notify-state";
        case FrameType::Notify: return "notify";
    }
    return "unknown";
}

std::optional<Message> Decode(std::span<const std::uint8_t> body, std::string& error) {
    // Has to come before body[0] is read.
    if (body.empty()) {
        error = "empty frame";
        return std::nullopt;
    }
    if (!KnownType(body[0])) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        error = "unknown frame type 0x";
        error += kDigits[body[0] >> 4];
        error += kDigits[body[0] & 15];
        return std::nullopt;
    }
    Message m;
    m.type = static_cast<FrameType>(body[0]);
    Reader r{engine::ByteReader(body.subspan(1))};
    bool ok = true;
    switch (m.type) {
        case FrameType::Probe:
        case FrameType::Connect:
        case FrameType::Connected:
            break;
        case FrameType::Service:
            ok = r.Str8(m.first);
            break;
        case FrameType::Subscribe:
        case FrameType::Characteristic:
        case FrameType::NotifyState:
            ok = r.Str8(m.first) && r.Str8(m.second);
            break;
        case FrameType::Write:
            ok = r.Str8(m.first) && r.Str8(m.second) && r.Bytes16(m.data);
            break;
        case FrameType::Notify:
            ok = r.Str8(m.first) && r.Bytes16(m.data);
            break;
        case FrameType::Advertisement:
            ok = r.Str8(m.first) && r.Str8(m.second) && r.Int8(m.rssi);
            break;
    }
    if (!ok || !r.done()) {
        error = std::string(FrameTypeName(m.type)) + " frame of " + std::to_string(body.size()) +
                " bytes does not hold its fields";
        return std::nullopt;
    }
    return m;
}

bool Encode(const Message& m, std::vector<std::uint8_t>& out) {
    // Tested before out is touched, so a refusal leaves frames already in it as they were. The
    // sizes count even for a type that does not send the field.
    if (m.first.size() > 255 || m.second.size() > 255 || m.data.size() > kMaxValue) return false;
    // The header is found again by its offset, because a pointer into out would not survive the
    // vector growing.
    const std::size_t start = out.size();
    out.insert(out.end(), kFrameHeader, 0);
    out.push_back(static_cast<std::uint8_t>(m.type));
    switch (m.type) {
        case FrameType::Probe:
        case FrameType::Connect:
        case FrameType::Connected:
            break;
        case FrameType::Service:
            PutStr8(out, m.first);
            break;
        case FrameType::Subscribe:
        case FrameType::Characteristic:
        case FrameType::NotifyState:
            PutStr8(out, m.first);
            PutStr8(out, m.second);
            break;
        case FrameType::Write:
            PutStr8(out, m.first);
            PutStr8(out, m.second);
            PutBytes16(out, m.data);
            break;
        case FrameType::Notify:
            PutStr8(out, m.first);
            PutBytes16(out, m.data);
            break;
        case FrameType::Advertisement:
            PutStr8(out, m.first);
            PutStr8(out, m.second);
            // Clamped first so that the narrowing cannot change the sign: 200 is sent as 127, -200
            // as -128 (byte 80).
            out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(m.rssi < -128 ? -128 : m.rssi > 127 ? 127 : m.rssi)));
            break;
    }
    // The length leaves out the header itself: a Service with a four-letter text has 1 + 1 + 4 = 6
    // bytes of body, so the header is 00 00 00 06.
    const std::size_t n = out.size() - start - kFrameHeader;
    out[start] = static_cast<std::uint8_t>(n >> 24);
    out[start + 1] = static_cast<std::uint8_t>(n >> 16);
    out[start + 2] = static_cast<std::uint8_t>(n >> 8);
    out[start + 3] = static_cast<std::uint8_t>(n);
    return true;
}

}  // namespace platform::radio::loopback
