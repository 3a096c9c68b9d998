#pragma once

#include <cstdint>
#include <string>

namespace Orbenix::Face {

// One row of procAnim's emotion table: which clip shows which emotion weight of the store.
class EmotionParameters {
public:
    std::string Label;            // clip name, also the key of the row's eased weight
    std::uint8_t BitToCheck = 0;  // emotion address in FaceState::EmotionPoses
    float Weight = 0;             // unused by the table
    std::string Type;             // "pose" (held) or "anim" (played once)
    std::string Wrap;             // "loop"; "infinite" animations run without a countdown

    bool IsAnimation() const { return Type == "anim"; }
    bool IsInfinite() const { return Wrap == "infinite"; }
};

}  // namespace Orbenix::Face
