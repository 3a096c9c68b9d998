#pragma once
// Dialogs drawn in the app: a modal panel over the screen with the dialog's title, message and
// buttons, built from the scene's own widgets, so the frame loop, the radio and the eyes go on
// behind it (a native message box would hold the frame loop until it is answered).
//
// A dialog shown during a frame goes up between frames; one at a time, the rest wait their turn
// in order. A tap on a button, or Escape (the back key) for a dismissal, takes the panel down
// and runs the answer's action between frames, as every engine::Dialogs backend does. The
// screen under the panel is dimmed and takes no taps while it is up. The panel is laid out
// again when the screen changes size.

#include <deque>
#include <optional>

#include "engine/Dialogs.h"
#include "engine/Scene.h"

namespace engine {
class GameObject;
}

namespace Orbenix::GUI {

class InAppDialogs final : public engine::Dialogs, public engine::MessagePump {
public:
    static constexpr int kSortingOrder = 1000;  // over every canvas of the app

    InAppDialogs() = default;
    InAppDialogs(const InAppDialogs&) = delete;
    InAppDialogs& operator=(const InAppDialogs&) = delete;

    // The scene the panel is built in; dialogs shown before it is attached wait for it. The
    // scene takes the taps with its UiInput (one is added when it has none).
    void Attach(engine::Scene& scene);

    void Show(engine::Dialog dialog) override;
    void DeliverMessages() override;

    bool showing() const { return current_.has_value(); }
    engine::GameObject* panel() const { return root_; }  // the dialog's widgets while one is up

private:
    void Build();     // the current dialog's widgets at the screen's size
    void TakeDown();  // the widgets go at the end of the frame

    engine::Scene* scene_ = nullptr;
    std::deque<engine::Dialog> waiting_;
    std::optional<engine::Dialog> current_;
    engine::GameObject* root_ = nullptr;
    int builtWidth_ = 0, builtHeight_ = 0;
    int answer_ = -1;        // the button tapped, until the answer runs
    bool dismissed_ = false;
};

}  // namespace Orbenix::GUI
