#pragma once
// The app's two screens live side by side in one layout, each under a holder object tagged
// "SceneHolder"; switching shows one holder and hides the other, so each screen's components
// are activated and deactivated with it. Screen ids: 0 the main screen, 1 the face screen.
//
// One switcher serves the whole run: the first one activated is the Instance, a later one
// destroys its own object.

#include <array>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace Orbenix::Controllers {

class SceneSwitcher : public engine::Component {
public:
    static constexpr std::string_view kSceneHolderTag = "SceneHolder";
    static constexpr std::array<std::string_view, 2> kSceneHolderNames{"MainScene", "FaceScene"};
    static constexpr int kMainScene = 0;
    static constexpr int kFaceScene = 1;

    std::vector<engine::GameObject*> scenes;  // index = screen id; found by tag when it is short
    int NUMBER_OF_SCENES = 2;

    // The switcher; made on a new object "SceneSwitcher" of the current scene when there is none.
    static SceneSwitcher& Instance();

    void SwitchScene(int sceneId);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ValidateSceneHolders();

    static inline SceneSwitcher* _instance = nullptr;
};

}  // namespace Orbenix::Controllers
