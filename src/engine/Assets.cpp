/*
 * Forwards asset access to the backend installed at the moment of the call, so nothing is cached
 * here.
 */
#include "engine/Assets.h"

#include "engine/Backends.h"

namespace engine {

namespace Platform {
Assets& assets() { return *Installed().assets; }
}  // namespace Platform

namespace Resources {
AudioClipRef LoadAudioClip(std::string_view path) { return Platform::assets().LoadAudioClip(path); }
}  // namespace Resources

}  // namespace engine
