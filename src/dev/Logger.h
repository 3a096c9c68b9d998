#pragma once
// The on-screen log panel of development builds: the errors, exceptions and warnings of the
// runtime log, newest last, in one or more labels, each inside a panel that a button opens and
// closes. The text is emptied once it passes bufferSize characters (bytes of its UTF-8), so it
// never holds more than one entry beyond that. Release builds hide the buttons and collect
// nothing.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Text.h"

namespace Orbenix::Dev {

class Logger : public engine::Component {
public:
    int bufferSize = 0;                                 // layout: limit of the panel text
    std::vector<engine::GameObject*> debugPanelButtons;  // layout: shown in development builds only
    // Layout: every label shows the whole text; a label's parent's parent is the panel that
    // OpenCloseDebugMenu toggles for its index.
    std::vector<engine::ui::Text*> debugLabels;

    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Handler on the runtime's log-message hook (registered while enabled in development builds).
    void LogDebug(std::string_view condition, std::string_view stackTrace, engine::LogType type);
    // For the panel buttons: shows the panel of label id if it is hidden, hides it otherwise.
    // An id that names no label does nothing.
    void OpenCloseDebugMenu(int id);

    const std::string& text() const { return debugData; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::string debugData;
    engine::Subscription runtimeLog_;
};

}  // namespace Orbenix::Dev
