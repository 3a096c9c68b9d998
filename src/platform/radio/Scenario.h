#pragma once
// A scenario: what a dongle sends the face, when, and what the face must answer. Radios that
// play a dongle (the scripted radio, the virtual dongle) read the same text.
//
// One instruction a line; '#' starts a comment (but not straight after '=': iris=#ff8000 is a
// colour). Any line end works and a UTF-8 byte-order mark is skipped. Times are seconds since
// the face subscribed to the dongle's notifications.
//
//   device AA:BB:CC:DD:EE:01     the dongle's address (default "ZE:LT:00:00:00:01"), at most 24
//                                characters; before any step
//   name Zelto-Demo              the name the dongle advertises (default "Zelto-Script"); before any step
//                                In both, \xHH stands for any byte but NUL ('#' is \x23, '\' is
//                                \x5C), so a recorded name or address reads back as it was.
//   from 2 7                     sender type and id written into the header of later packets (default 1 1)
//
//   at 1.5 <packet>              send at 1.5 s; times never go back
//   after 0.25 <packet>          send 0.25 s after the step before (or after the start)
//
//   <packet> is one of
//     ping | delayed-ping | reset | reset-compat
//     sync [to 4] [write 48=255 74=0x10 ...] [read 41 59 60 ...]
//                                a SYNC packet to module type 5 (or the one after "to"); keys are
//                                0..127, values 0..255, decimal or 0x hex; read keys are sent with
//                                their top bit set. A key may be a name (engine/StateNames.h):
//                                write happy=255 iris=#ff8000 sound=boing, read battery compass;
//                                a colour's name writes (or reads) its four keys
//     notify 05 01 02 07 FF      raw bytes, header included, exactly as given (also 05-01-02-07-FF)
//
//   expect 06 05 01 00 .. 00 40  a write the face owes for the step above, length byte first;
//                                ".." matches any byte. Several expect lines are several writes.
//                                Before any step they are the writes the face makes on connecting.
//                                Writes are judged in the order the steps went out, so an answer
//                                may come after later steps were sent.
//   expect nothing               the step above makes the face write nothing (a write before the
//                                next step goes out fails the step, once)
//
//   at 30 repeat                 start over from time 0 at 30 s; the last step line

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TextLines.h"

namespace platform::radio {

struct ScenarioExpect {
    int line = 0;
    bool nothing = false;                          // "expect nothing"
    std::vector<std::optional<std::uint8_t>> bytes; // nullopt: any byte

    bool Matches(std::span<const std::uint8_t> written) const;
    std::string Describe() const;                  // "06 05 01 00 .. 40"
};

struct ScenarioStep {
    int line = 0;
    double time = 0;                     // seconds since the start
    std::vector<std::uint8_t> bytes;     // the notification, header included
    std::vector<ScenarioExpect> expects; // the writes it must cause, in order; empty: not checked
    std::string text;                    // the step as written, for messages
};

struct Scenario {
    std::string device = "ZE:LT:00:00:00:01";
    std::string name = "Zelto-Script";
    std::vector<ScenarioExpect> onConnect;  // writes expected before the first step
    std::vector<ScenarioStep> steps;        // in time order
    std::optional<double> repeatAt;         // start over at this time

    double duration() const;                // the last step's time, or the repeat time
};

using ScenarioParse = engine::TextParse<Scenario>;  // the scenario, or the text's first fault

ScenarioParse ParseScenario(std::string_view text);

// A name or address as a name or device line writes it, to read back as value: '#', '\', bytes
// outside printable ASCII and spaces at either end (with oneWord, every space) as \xHH.
std::string ScenarioValueText(std::string_view value, bool oneWord);

// Space-separated upper-case hex, "06 05 01".
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace platform::radio
