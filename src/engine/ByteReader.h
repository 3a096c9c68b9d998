#pragma once
// A bounds-checked cursor over bytes from outside (a packet, a file). The first read, skip or peek that would go past
// the end fails, and every operation after it fails too, so a decoder can chain reads and check
// once without ever acting on a byte it never got. Nothing is allocated; the reader is a view,
// cheap to copy, and a copy reads ahead without moving the original.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The next byte into out, and the cursor past it.
    bool ReadByte(std::uint8_t& out) {
        if (!Ensure(1)) return false;
        out = bytes_[position_++];
        return true;
    }
    // The next byte into out; the cursor stays.
    bool PeekByte(std::uint8_t& out) {
        if (!Ensure(1)) return false;
        out = bytes_[position_];
        return true;
    }
    // The next out.size() bytes into out, all or none.
    bool Read(std::span<std::uint8_t> out) {
        if (!Ensure(out.size())) return false;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), out.size(), out.begin());
        position_ += out.size();
        return true;
    }
    // The next n bytes as a view into the bytes read from, all or none.
    bool ReadSpan(std::size_t n, std::span<const std::uint8_t>& out) {
        if (!Ensure(n)) return false;
        out = bytes_.subspan(position_, n);
        position_ += n;
        return true;
    }
    // A big-endian 16-bit number.
    bool ReadUint16BigEndian(std::uint16_t& out) {
        if (!Ensure(2)) return false;
        out = static_cast<std::uint16_t>((bytes_[position_] << 8) | bytes_[position_ + 1]);
        position_ += 2;
        return true;
    }
    // Little-endian numbers, as file formats (WAV) store them.
    bool ReadUint16LittleEndian(std::uint16_t& out) {
        if (!Ensure(2)) return false;
        out = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
        position_ += 2;
        return true;
    }
    bool ReadUint32LittleEndian(std::uint32_t& out) {
        if (!Ensure(4)) return false;
        out = 0;
        for (std::size_t i = 4; i-- > 0;) out = (out << 8) | bytes_[position_ + i];
        position_ += 4;
        return true;
    }
    bool Skip(std::size_t n) { return Ensure(n) && (position_ += n, true); }

    // Bytes left to read; none once failed.
    std::size_t Remaining() const { return failed_ ? 0 : bytes_.size() - position_; }
    std::size_t Position() const { return position_; }  // bytes consumed; stays where the failure was
    std::size_t size() const { return bytes_.size(); }
    bool failed() const { return failed_; }

private:
    bool Ensure(std::size_t n) {
        if (failed_ || n > bytes_.size() - position_) {
            failed_ = true;
            return false;
        }
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

}  // namespace engine
