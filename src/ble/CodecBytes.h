#pragma once
// The result of a value codec: a few bytes, how many, and whether the conversion worked. Small
// and fixed so that encoding a reading never touches the heap.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Orbenix::BleCommunication {

template <std::size_t Capacity>
struct CodecBytes {
    std::array<std::uint8_t, Capacity> bytes{};
    std::size_t count = 0;
    bool ok = false;

    std::span<const std::uint8_t> view() const { return {bytes.data(), count}; }
};

}  // namespace Orbenix::BleCommunication
