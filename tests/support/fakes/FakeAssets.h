#pragma once
// Assets held in memory, by resource path. Records every path asked for.

#include <map>
#include <string>
#include <vector>

#include "engine/Assets.h"

namespace testsupport::fakes {

class FakeAssets : public engine::Assets {
public:
    engine::AudioClipRef LoadAudioClip(std::string_view path) override {
        requests.emplace_back(path);
        const auto it = clips.find(path);
        return it == clips.end() ? nullptr : it->second;
    }
    std::optional<std::string> LoadText(std::string_view path) override {
        requests.emplace_back(path);
        const auto it = texts.find(path);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }

    // A clip of `seconds` of silence named after the last part of its path.
    void AddSilentClip(const std::string& path, float seconds, int sampleRate = 8000) {
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = path.substr(path.find_last_of('/') + 1);
        clip->sampleRate = sampleRate;
        clip->samples.assign(static_cast<std::size_t>(seconds * static_cast<float>(sampleRate)), 0.0f);
        clips[path] = std::move(clip);
    }

    std::map<std::string, engine::AudioClipRef, std::less<>> clips;
    std::map<std::string, std::string, std::less<>> texts;
    std::vector<std::string> requests;
};

}  // namespace testsupport::fakes
