/*
 * Holds the table of outputs a run can use, tying each name to its own options and the function
 * that makes it. FindOutput falls back to the last row, so the order of the table matters.
 */
#include "app/Outputs.h"

#include <charconv>

namespace app {
namespace {

Problem Rotation(const std::string& v) {
    int degrees = -1;
    const char* end = v.data() + v.size();
    // The number must use up the whole text, so "90x" fails. An overflowing number also reaches
    // the end but leaves degrees at -1, which the next test rejects; "-90" parses and is rejected
    // there too.
    const bool whole = !v.empty() && v.front() != '+' && std::from_chars(v.data(), end, degrees).ptr == end;
    if (!whole || (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)) {
        return "--rotate needs 0, 90, 180 or 270, not '" + v + "'";
    }
    return std::nullopt;
}

const RowOption kWindowOptions[] = {
    {"--fullscreen", "", "window: fill the display (desktop fullscreen)", "--size", nullptr, false, {"window.fullscreen", "", ""}},
    {"--hide-cursor", "", "window: draw no pointer over it (kiosks)", "--fullscreen", nullptr, false, {"window.hideCursor", "", ""}},
    {"--rotate",
     "DEG",
     "window: turn the picture clockwise by 0, 90, 180 or 270 degrees, touches with it (a panel mounted sideways)",
     "--hide-cursor",
     Rotation,
     false,
     {"window.rotate", "", "0"}},
    {"--kiosk",
     "",
     "window: a kiosk: fullscreen, no pointer, and never headless: without a window it ends with status 4 (for its service to start it again)",
     "--rotate",
     nullptr,
     false,
     {"window.kiosk", "", ""}},
};

// No setting key is given here, unlike the window options, so settings files cannot set these. The
// dialog list has no check function either; HeadlessOutput parses it when it is built.
const RowOption kHeadlessOptions[] = {
    {"--realtime", "",
     "headless: keep face time to the wall clock, as a window does (for a dongle at the other end of a socket, which "
     "runs in real time)",
     "--full-redraw", nullptr, false},
    {"--answer-dialogs", "LIST",
     "headless: answer native dialogs in turn with these button labels (\"dismiss\" closes one without a button), e.g. "
     "Yes,OK",
     "--realtime", nullptr, false},
};

const OutputRow kOutputs[] = {
    {"window", "a window on the display (SDL2): its sound, its input, dialogs drawn over the screen", kWindowOptions,
     MakeWindowOutput},
    {"headless", "no window: PNG frames to a folder, sounds listed, readings fixed, dialogs answered from a list",
     kHeadlessOptions, MakeHeadlessOutput},
};

}  // namespace

std::span<const OutputRow> OutputRows() { return kOutputs; }

const OutputRow& FindOutput(std::string_view name) {
    for (const OutputRow& row : kOutputs) {
        if (row.name == name) return row;
    }
    // An unknown name gets the headless row without any error, so a caller that must reject bad
    // names has to compare row.name itself.
    return kOutputs[std::size(kOutputs) - 1];
}

}  // namespace app
