/*
 * Builds the backend set for a scene test, switches the build flags and steps the scene in whole
 * frames.
 */
#include "support/Stage.h"

#include "engine/Build.h"

namespace testsupport {

engine::Backends Fakes::Set(const engine::Backends& instead) {
    // The two pointer types are deduced separately, so a fake's pointer converts to the
    // interface's.
    const auto pick = [](auto* given, auto* fake) { return given ? given : fake; };
    return engine::Backends{
        .preferences = pick(instead.preferences, &preferences),
        .host = pick(instead.host, &host),
        .blePlugin = pick(instead.blePlugin, &radio),
        .sensors = pick(instead.sensors, &sensors),
        .storeRedirect = pick(instead.storeRedirect, &storeRedirect),
        .audioOut = pick(instead.audioOut, &audio),
        .assets = pick(instead.assets, &assets),
        .fileOutput = pick(instead.fileOutput, &files),
        .dialogs = pick(instead.dialogs, &dialogs),
    };
}

ReleaseBuild::ReleaseBuild() {
    engine::Build::SetDevelopment(false);
    engine::Build::SetDevelopmentHost(false);
}
ReleaseBuild::~ReleaseBuild() { engine::Build::ResetToDefaults(); }

void Stage::Frames(int count) {
    for (int i = 0; i < count; ++i) scene.Step(kFrame);
}

void Stage::Seconds(float s) {
    // A started frame is stepped whole: 0.05 s gives two frames. The small margin keeps rounding
    // in t from adding a fourth frame to 0.1 s.
    for (float t = 0; t < s - 1e-4f; t += kFrame) scene.Step(kFrame);
}

}  // namespace testsupport
