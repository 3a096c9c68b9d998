/*
 * Asks the compositor over a short connection of its own which globals it offers, and separately
 * compares the running SDL's version, so a caller can decide about Wayland before SDL opens its
 * video.
 */
#include "platform/sdl/WaylandSeat.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>

#if ZELTO_HAVE_WAYLAND
#include <wayland-client.h>
#endif

namespace platform::sdl {

std::optional<bool> WaylandHasSeat() {
#if ZELTO_HAVE_WAYLAND
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return std::nullopt;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener{
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry_add_listener(registry, &listener, &seat);
    // The registry announces its globals during this round trip, and the listener writes to seat
    // then. A negative result means the connection failed, so a seat still false proves nothing.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) return std::nullopt;
    return seat;
#else
    return std::nullopt;
#endif
}

bool SdlWaylandNeedsSeat(std::string* version) {
    SDL_version v;
    SDL_GetVersion(&v);
    if (version) *version = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    // Seen with 2.26; later versions are not known to need it.
    return SDL_VERSIONNUM(v.major, v.minor, v.patch) < SDL_VERSIONNUM(2, 27, 0);
}

}  // namespace platform::sdl
