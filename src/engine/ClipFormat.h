#pragma once
// Clip files: one clip per JSON text, parsed strictly so that a typing mistake in a hand-edited
// file is reported where it is instead of playing as a strange pose.
//
//   {
//     "name": "pose_happy",                 the clip's name in the player; non-empty
//     "length": 0,                          seconds, >= every key's time (0 for a held pose)
//     "tracks": [                           at least one; each node at most once
//       { "node": "RightEye/UpperLid",      path under the player's object, "a/b" descends
//         "keys": [[0, x, y, z, w], ...] }  [time, rotation]: times from 0, strictly rising;
//     ]                                     rotations unit length to within 0.001 (normalised)
//   }
//
// Standard JSON only (RFC 8259): no comments, no trailing commas, no NaN. Members other than the
// ones above are refused, as are duplicate members. A leading UTF-8 byte-order mark is skipped.
// Faults read "<source>: line L, column C: <what>", the position being where the fault is.

#include <string>
#include <string_view>

#include "engine/ClipPlayer.h"

namespace engine {

struct ClipParseResult {
    AnimationClipRef clip;  // null on failure
    std::string error;      // empty on success
};

// source names the text in messages (a file path).
ClipParseResult ParseClip(std::string_view text, std::string_view source);

}  // namespace engine
