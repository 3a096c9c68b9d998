#pragma once
// Plays the sound the dongle asks for on the next idle source of a small round-robin pool.

#include <cstdint>
#include <vector>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace Orbenix::Face {

class SoundPlayer : public engine::Component {
public:
    std::vector<engine::AudioSource*> audioSources;  // layout; at least one
    std::uint8_t soundToPlay = 0;
    engine::AudioClipRef clipToPlay;                 // nothing when the id's resource is missing
    bool isDirty = false;
    int audioSourceQueueCount = 0;                   // pool entry to try next
    int tempCounter = 0;                             // entries tried by the current check

    void MarkDirty() { isDirty = true; }
    void CheckSound();
    // A busy source is left alone: sounds are never cut off by a newer one.
    static bool TryPlayingSound(engine::AudioSource* source, const engine::AudioClipRef& clip);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override { instructionsChange.Reset(); }
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Subscription instructionsChange;
};

}  // namespace Orbenix::Face
