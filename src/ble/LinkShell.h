#pragma once
// The app shell as the link sees it: the screen to show and the banner message to give. The
// screen switcher and the banner live in layers above the link's, so the shell installs itself
// with CentralZeltoScript::SetShell (Controllers::InstallLinkShell puts in the real ones); with
// none installed the link's requests go nowhere.

#include <string_view>

namespace Orbenix::BleCommunication {

class LinkShell {
public:
    static constexpr int kMainScene = 0;
    static constexpr int kFaceScene = 1;

    virtual ~LinkShell() = default;
    virtual void SwitchScene(int sceneId) = 0;
    virtual void ShowMessage(std::string_view message) = 0;
};

}  // namespace Orbenix::BleCommunication
