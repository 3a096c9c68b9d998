/*
 * Turns the sound id held in FaceState into playback. A change of instructions only marks the
 * component dirty; the next Update runs CheckSound, which looks the id up, loads its clip and
 * offers it to the sources in turn. A known id is then set back to 0, so the next change does not
 * play it again.
 */
#include "face/SoundPlayer.h"

#include <string>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Assets.h"
#include "engine/Build.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"

namespace Orbenix::Face {

using BleCommunication::CentralZeltoScript;
using BleCommunication::FaceState;

void SoundPlayer::Awake() {
    instructionsChange = CentralZeltoScript::OnInstructionsChange.Connect([this] { MarkDirty(); });
    audioSourceQueueCount = 0;
}

void SoundPlayer::OnCloned(const engine::CloneMap& map) {
    for (auto& source : audioSources) source = map.MapAs(source);
}

void SoundPlayer::Update() {
    if ((engine::Build::isDevelopment() || engine::Build::isDevelopmentHost()) &&
        engine::Input::GetKey(engine::KeyCode::Space)) {
        FaceState::SoundToPlay = static_cast<std::uint8_t>(engine::Random::Range(1, 16));
        engine::Debug::Log("Test!");
        CheckSound();
    }
    if (isDirty) CheckSound();
}

bool SoundPlayer::TryPlayingSound(engine::AudioSource* source, const engine::AudioClipRef& clip) {
    if (!source || source->isPlaying()) return false;
    source->clip = clip;
    source->Play();
    return true;
}

void SoundPlayer::CheckSound() {
    isDirty = false;
    soundToPlay = FaceState::SoundToPlay;
    const auto entry = FaceState::SOUNDS.find(soundToPlay);
    if (entry == FaceState::SOUNDS.end()) return;  // 0 and unknown ids stay in the store
    std::string path = "Sounds/";
    path += entry->second;
    clipToPlay = engine::Resources::LoadAudioClip(path);

    const int poolSize = static_cast<int>(audioSources.size());
    if (audioSourceQueueCount >= poolSize) audioSourceQueueCount = 0;  // the layout may have shrunk the pool
    for (tempCounter = 0; tempCounter < poolSize;) {
        const bool started = TryPlayingSound(audioSources[static_cast<std::size_t>(audioSourceQueueCount)], clipToPlay);
        // The index moves on past a busy source too. With three sources, 2 busy and 0 idle, a
        // check starting at 2 plays on 0 and leaves 1 for the next check. An empty pool skips the
        // loop, so the modulo never divides by zero.
        audioSourceQueueCount = (audioSourceQueueCount + 1) % poolSize;
        ++tempCounter;
        if (started) break;
    }
    FaceState::SoundToPlay = 0;  // also when every source was busy and the sound was dropped
}

}  // namespace Orbenix::Face
