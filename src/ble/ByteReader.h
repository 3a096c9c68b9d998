#pragma once
// Bounds-checked reads from a packet. The first read outside the bytes fails, and every read
// after it fails too, so a decoder can chain reads and check once without acting on a byte it
// never got.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Orbenix::BleCommunication {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The byte at index into out; false (and failed from now on) when index is outside.
    bool Read(std::ptrdiff_t index, std::uint8_t& out) {
        if (failed_ || index < 0 || static_cast<std::size_t>(index) >= bytes_.size()) {
            failed_ = true;
            return false;
        }
        out = bytes_[static_cast<std::size_t>(index)];
        return true;
    }

    bool failed() const { return failed_; }
    std::size_t size() const { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    bool failed_ = false;
};

}  // namespace Orbenix::BleCommunication
