#include "engine/Assets.h"

namespace engine {

namespace {

// Stands in until the app installs its assets: there is nothing to find.
class NoAssets final : public Assets {
public:
    AudioClipRef LoadAudioClip(std::string_view) override { return nullptr; }
    std::optional<std::string> LoadText(std::string_view) override { return std::nullopt; }
};

struct InstalledAssets {
    NoAssets standIn;
    Assets* assets = &standIn;
};

InstalledAssets& installed() {
    static InstalledAssets state;
    return state;
}

}  // namespace

namespace Platform {
Assets& assets() { return *installed().assets; }
void SetAssets(Assets* assets) { installed().assets = assets ? assets : &installed().standIn; }
}  // namespace Platform

namespace Resources {
AudioClipRef LoadAudioClip(std::string_view path) { return Platform::assets().LoadAudioClip(path); }
}  // namespace Resources

}  // namespace engine
