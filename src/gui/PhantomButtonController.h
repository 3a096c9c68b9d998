#pragma once
// Shows and hides one extra control of the layout (hidden until asked for).

#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace Orbenix::GUI {

class PhantomButtonController : public engine::Component {
public:
    engine::GameObject* phantomButton = nullptr;

    void Toggle();

protected:
    void Start() override;
};

}  // namespace Orbenix::GUI
