/*
 * Collects runtime warnings, errors and exceptions as coloured lines in one string and copies it
 * into the label of each log panel. OnEnable connects LogDebug to the runtime log and shows or
 * hides the panel buttons, so the button list must be filled before the component wakes.
 */
#include "dev/Logger.h"

#include "engine/Build.h"
#include "engine/ui/RectTransform.h"

namespace Orbenix::Dev {

namespace {

bool Diagnostics() { return engine::Build::isDevelopment() || engine::Build::isDevelopmentHost(); }

}  // namespace

void Logger::OnEnable() {
    const bool diagnostics = Diagnostics();
    if (diagnostics) {
        runtimeLog_ = engine::LogMessageReceived().Connect(
            [this](std::string_view condition, std::string_view stackTrace, engine::LogType type) {
                LogDebug(condition, stackTrace, type);
            });
        debugData = std::string();
    }
    // Runs outside the test above, so that a release build hides its buttons here.
    for (engine::GameObject* button : debugPanelButtons) {
        if (button) button->SetActive(diagnostics);
    }
}

void Logger::OnDisable() { runtimeLog_.Reset(); }

void Logger::LogDebug(std::string_view condition, std::string_view stackTrace, engine::LogType type) {
    if (!Diagnostics()) return;
    const auto entry = [&](std::string_view colour) {
        debugData.append("<color=").append(colour).append(">");
        debugData.append(condition).append("; ").append(stackTrace);
        debugData.append("</color>\n");
    };
    switch (type) {
        case engine::LogType::Error:
        case engine::LogType::Exception: entry("red"); break;
        case engine::LogType::Warning: entry("orange"); break;
        default: break;
    }
    for (engine::ui::Text* label : debugLabels) {
        if (label) label->text = debugData;
    }
    // A label anchored to its parent's bottom, with its pivot on its own top edge, thus rests on
    // that bottom whatever its height; with its text aligned to the bottom the newest entries
    // stay in view.
    for (engine::ui::Text* label : debugLabels) {
        if (!label) continue;
        if (auto* t = label->GetComponent<engine::ui::RectTransform>()) t->anchoredPosition.y = t->sizeDelta.y;
    }
    // Checked after the labels are set, so the entry that passes the limit is still seen. With a
    // limit of 4000, 4000 bytes stay and 4001 are dropped; the labels keep the old text until the
    // next message of whatever kind. A negative limit counts as 0.
    if (debugData.size() > static_cast<std::size_t>(bufferSize < 0 ? 0 : bufferSize)) debugData.clear();
}

void Logger::OpenCloseDebugMenu(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= debugLabels.size()) return;
    engine::ui::Text* label = debugLabels[static_cast<std::size_t>(id)];
    if (!label) return;
    // Two steps up from the label: first the viewport that masks it, then the panel.
    engine::GameObject* holder = label->gameObject().parent();
    engine::GameObject* panel = holder ? holder->parent() : nullptr;
    if (!panel) return;
    panel->SetActive(!panel->activeInHierarchy());
}

}  // namespace Orbenix::Dev
