#pragma once
// The face driven from its own device: a robot's brain on the same board (a ROS node, a Python
// script, a shell) sends one command a line through a control channel, and each command writes
// the face state exactly as a dongle's SYNC packet does (the same store, the same
// OnInstructionsChange); no dongle need be there. Every line is answered with "ok" (a get adds
// the values read) or one "error: ..." line; a bad line changes nothing and never stops the face.
//
//   mood happy [0.8]            an emotion's weight, 0..1 (default 1); the others as a packet
//                               that names one emotion leaves them
//   look 0.2 -0.1 [1]           both eyes toward x, y (-1..1, right and up positive); the third,
//                               0..1, how far away (1, the default: straight on; 0: cross-eyed)
//   colour iris #ff8000         iris, eyelid, eyeball or pupil: #RRGGBB[AA] or R,G,B[,A] ("color" too)
//   blink [left|right] [0.5]    a manual blink, 0 (quick) .. 1 (slow); both eyes by default
//   sound boing                 a sound by name or id
//   vibrate
//   write happy=255 74=10 ...   keys by number or name, as a scenario writes them
//   get battery iris ...        the values read, as a scenario reads them: "ok 87 250 150 5 255"

#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace engine {
class ControlChannel;
}

namespace Orbenix::BleCommunication {

class CentralZeltoScript;

class LocalControl : public engine::Component {
public:
    engine::ControlChannel* channel = nullptr;
    CentralZeltoScript* link = nullptr;  // found by type when not set

    // One command line; the answer without its line end.
    std::string Execute(std::string_view line);

protected:
    void Start() override;
    void Update() override;

private:
    std::vector<std::uint8_t> payload_, answers_;
};

}  // namespace Orbenix::BleCommunication
