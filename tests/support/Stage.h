#pragma once
// What a scene test stands on: one scene on the stepped clock, the recording fakes of every
// platform interface installed for the stage's lifetime, and a release build outside the
// development host (a test that wants another flavour says so; the stage puts the defaults back).
//
//   testsupport::Stage stage;
//   auto& button = stage.scene.CreateObject("Button").AddComponent<...>();
//   stage.Seconds(2);
//   EXPECT_EQ(stage.radio.calls, ...);
//
// A test that needs a backend of its own (a scripted radio, a sensor that turns) passes it in
// the constructor's set; it takes the place of that fake and must outlive the stage.

#include "engine/Backends.h"
#include "engine/Scene.h"
#include "support/fakes/FakeAssets.h"
#include "support/fakes/FakeAudioOut.h"
#include "support/fakes/FakeBlePlugin.h"
#include "support/fakes/FakeDialogs.h"
#include "support/fakes/FakeFileOutput.h"
#include "support/fakes/FakeHost.h"
#include "support/fakes/FakePreferences.h"
#include "support/fakes/FakeSensors.h"
#include "support/fakes/FakeStoreRedirect.h"

namespace testsupport {

// One frame of the stepped clock: the app runs at 30 frames a second.
inline constexpr float kFrame = 1.0f / 30;

// A release build outside the development host for the guard's lifetime, then the build's defaults.
struct ReleaseBuild {
    ReleaseBuild();
    ~ReleaseBuild();
    ReleaseBuild(const ReleaseBuild&) = delete;
    ReleaseBuild& operator=(const ReleaseBuild&) = delete;
};

// The recording fakes, with the set that installs them (a member of `instead` wins over its fake).
struct Fakes {
    fakes::FakePreferences preferences;
    fakes::FakeHost host;
    fakes::FakeBlePlugin radio;
    fakes::FakeSensors sensors;
    fakes::FakeStoreRedirect storeRedirect;
    fakes::FakeAudioOut audio;
    fakes::FakeAssets assets;
    fakes::FakeFileOutput files;
    fakes::FakeDialogs dialogs;

    engine::Backends Set(const engine::Backends& instead = {});
};

class Stage : public Fakes {
public:
    explicit Stage(const engine::Backends& instead = {}) : installed_(Set(instead)) {}
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    void Frames(int count);   // count frames of kFrame
    void Seconds(float s);    // as many frames as fit in s seconds

private:
    ReleaseBuild flavour_;  // from before the scene is made until after it is gone
    engine::ScopedBackends installed_;  // before the scene: its components go first, while the fakes are in

public:
    engine::Scene scene;
};

}  // namespace testsupport
