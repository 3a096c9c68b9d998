#include "controllers/SceneSwitcher.h"

#include <cstddef>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"

namespace Orbenix::Controllers {

SceneSwitcher& SceneSwitcher::Instance() {
    if (_instance == nullptr) {
        // Awake registers it as the instance.
        engine::Scene::Current()->CreateObject("SceneSwitcher").AddComponent<SceneSwitcher>();
    }
    return *_instance;
}

void SceneSwitcher::Awake() {
    if (_instance == nullptr) {
        _instance = this;
        return;
    }
    if (_instance != this) scene().Destroy(gameObject());
}

void SceneSwitcher::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void SceneSwitcher::ValidateSceneHolders() {
    if (scenes.size() >= static_cast<std::size_t>(NUMBER_OF_SCENES)) return;

    // Only active holders are found; the layout starts with both shown, and the first switch
    // happens at start, so from then on the array is complete.
    scenes.assign(static_cast<std::size_t>(NUMBER_OF_SCENES), nullptr);
    for (engine::GameObject* holder : scene().FindGameObjectsWithTag(kSceneHolderTag)) {
        for (std::size_t i = 0; i < scenes.size() && i < kSceneHolderNames.size(); ++i) {
            if (holder->name() == kSceneHolderNames[i]) scenes[i] = holder;
        }
    }
}

void SceneSwitcher::SwitchScene(int sceneId) {
    ValidateSceneHolders();
    // A missing holder would leave no screen at all; the one shown stays instead.
    const auto index = static_cast<std::size_t>(sceneId);
    if (sceneId < 0 || index >= scenes.size() || scenes[index] == nullptr) {
        engine::Debug::LogError("The requested scene was not found. Make sure it is available.");
        return;
    }
    scenes[index]->SetActive(true);
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (static_cast<int>(i) != sceneId && scenes[i]) scenes[i]->SetActive(false);
    }
}

}  // namespace Orbenix::Controllers
