#pragma once
// Sound: clips found by resource path, sources that play them, and the device that makes them heard.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace engine {

// Decoded sound: mono 32-bit float samples.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;
    float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0; }
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// The audio device. Voices are identified by the source that started them.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    virtual void Play(std::uint64_t sourceId, const AudioClipRef& clip) = 0;  // restarts that source's voice
    virtual void Stop(std::uint64_t sourceId) = 0;
    virtual bool IsPlaying(std::uint64_t sourceId) const = 0;              // the voice has not finished
};

namespace Platform {
AudioOut& audioOut();                 // the installed device; a silent stand-in by default
}  // namespace Platform

// An emitter on an object. Playing restarts its clip from the start.
class AudioSource : public Component {
public:
    AudioSource();
    AudioSource(const AudioSource& other);
    AudioClipRef clip;                    // what Play() plays; nothing plays without one
    bool isPlaying() const;
    void Play();
    void Stop();
    std::uint64_t id() const { return id_; }

protected:
    void OnDisable() override;

private:
    std::uint64_t id_;
};

}  // namespace engine
