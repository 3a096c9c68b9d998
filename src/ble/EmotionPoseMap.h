#pragma once
// Emotion address -> weight, for the fourteen emotions of the face. The key set is fixed when
// the map is made: weights change, keys never come or go, so the map is a flat array in key
// order of creation and nothing on the packet path allocates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Orbenix::BleCommunication {

class EmotionPoseMap {
public:
    static constexpr std::size_t kCount = 14;
    using Entry = std::pair<std::uint8_t, float>;  // first: address, second: weight

    explicit constexpr EmotionPoseMap(const std::array<std::uint8_t, kCount>& keys) {
        slotOf_.fill(kNoSlot);
        for (std::size_t i = 0; i < kCount; ++i) {
            entries_[i] = Entry{keys[i], 0.0f};
            slotOf_[keys[i]] = static_cast<std::uint8_t>(i);
        }
    }

    float* find(std::uint8_t key) {
        const std::uint8_t slot = slotOf_[key];
        return slot == kNoSlot ? nullptr : &entries_[slot].second;
    }
    const float* find(std::uint8_t key) const { return const_cast<EmotionPoseMap*>(this)->find(key); }
    bool contains(std::uint8_t key) const { return find(key) != nullptr; }

    float Weight(std::uint8_t key) const {  // 0 for an address that is not an emotion
        const float* w = find(key);
        return w ? *w : 0.0f;
    }
    bool SetWeight(std::uint8_t key, float weight) {  // false, and nothing added, for a non-emotion
        float* w = find(key);
        if (!w) return false;
        *w = weight;
        return true;
    }

    static constexpr std::size_t size() { return kCount; }
    Entry* begin() { return entries_.data(); }
    Entry* end() { return entries_.data() + kCount; }
    const Entry* begin() const { return entries_.data(); }
    const Entry* end() const { return entries_.data() + kCount; }

private:
    static constexpr std::uint8_t kNoSlot = 0xFF;

    std::array<Entry, kCount> entries_{};
    std::array<std::uint8_t, 256> slotOf_{};  // address -> index in entries_: a lookup per packet byte
};

}  // namespace Orbenix::BleCommunication
