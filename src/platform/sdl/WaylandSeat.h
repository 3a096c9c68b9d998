#pragma once
// Whether the Wayland compositor SDL would open its window on offers an input seat. SDL 2.26's
// Wayland video crashes while it starts on a compositor with none (weston with no input device,
// as on a board without a touch screen, or its headless backend), so the app asks first.

#include <optional>
#include <string>

namespace platform::sdl {

// True or false for the compositor named by $WAYLAND_DISPLAY; nothing when it cannot be reached
// (SDL then finds that out by itself).
std::optional<bool> WaylandHasSeat();

// True when this SDL's Wayland video is one known to crash without a seat; version says which.
bool SdlWaylandNeedsSeat(std::string* version = nullptr);

}  // namespace platform::sdl
