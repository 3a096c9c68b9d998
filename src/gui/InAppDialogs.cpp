#include "gui/InAppDialogs.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInput.h"
#include "gui/LayoutKit.h"

namespace Orbenix::GUI {
namespace {

namespace Kit = LayoutKit;
using engine::Vec2;

constexpr float kShortSide = 720;      // layout units across the screen's short side
constexpr float kMaxWidth = 680;
constexpr float kMargin = 24;          // around the panel, and inside it
constexpr float kTitleSize = 30, kMessageSize = 22, kButtonHeight = 56, kGap = 16;
constexpr float kGlyphWidth = 0.56f;   // of the em: a wide average, so the estimate errs towards room
constexpr float kLineHeight = 1.3f;    // of the em

std::size_t Characters(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Lines the text takes at fontSize in width layout units, wrapped at the width.
int LinesFor(std::string_view text, float fontSize, float width) {
    const float perLine = std::max(1.0f, std::floor(width / (fontSize * kGlyphWidth)));
    int lines = 0;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        lines += std::max(1, static_cast<int>(std::ceil(static_cast<float>(Characters(line)) / perLine)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

void InAppDialogs::Attach(engine::Scene& scene) { scene_ = &scene; }

void InAppDialogs::Show(engine::Dialog dialog) {
    engine::Debug::Log("Dialog \"" + dialog.title + "\" shown");
    waiting_.push_back(std::move(dialog));
}

void InAppDialogs::DeliverMessages() {
    if (!scene_) return;
    if (current_) {
        if (answer_ < 0 && !dismissed_ && engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
            // The back key answers the dialog and goes no further: behind it, it would quit the app.
            engine::Input::ConsumeKeyDown(engine::KeyCode::Escape);
            dismissed_ = true;
        }
        if (answer_ >= 0 || dismissed_) {
            // The panel goes first: the action may show the next dialog.
            engine::Dialog answered = std::move(*current_);
            current_.reset();
            const int pressed = answer_;
            answer_ = -1;
            dismissed_ = false;
            TakeDown();
            if (pressed >= 0 && static_cast<std::size_t>(pressed) < answered.buttons.size()) {
                engine::Debug::Log("Dialog \"" + answered.title + "\" answered " + answered.buttons[static_cast<std::size_t>(pressed)].label);
                if (answered.buttons[static_cast<std::size_t>(pressed)].action) answered.buttons[static_cast<std::size_t>(pressed)].action();
            } else {
                engine::Debug::Log("Dialog \"" + answered.title + "\" dismissed");
                if (answered.onDismiss) answered.onDismiss();
            }
            return;  // one answer per delivery; the next dialog goes up on the next one
        }
        if (engine::Screen::width() != builtWidth_ || engine::Screen::height() != builtHeight_) {
            TakeDown();
            Build();
        }
        return;
    }
    if (waiting_.empty()) return;
    current_ = std::move(waiting_.front());
    waiting_.pop_front();
    Build();
}

void InAppDialogs::TakeDown() {
    if (!root_) return;
    root_->SetActive(false);  // gone from the screen and the taps now, destroyed at the frame's end
    scene_->Destroy(*root_);
    root_ = nullptr;
}

void InAppDialogs::Build() {
    const engine::Dialog& d = *current_;
    builtWidth_ = engine::Screen::width();
    builtHeight_ = engine::Screen::height();
    if (!scene_->FindObjectOfType<engine::ui::UiInput>(true)) scene_->CreateObject("DialogInput").AddComponent<engine::ui::UiInput>();

    engine::GameObject& root = scene_->CreateObject("Dialog");
    root_ = &root;
    auto& canvas = root.AddComponent<engine::ui::Canvas>();
    canvas.sortingOrder = kSortingOrder;
    // The short side is kShortSide units whichever way the screen is held.
    const bool portrait = builtHeight_ > builtWidth_;
    canvas.referenceResolution = {kShortSide, kShortSide};
    canvas.matchWidthOrHeight = portrait ? 0.0f : 1.0f;
    root.AddComponent<engine::ui::RectTransform>();
    const float scale = std::max(1e-3f, static_cast<float>(portrait ? builtWidth_ : builtHeight_) / kShortSide);
    const float screenW = static_cast<float>(builtWidth_) / scale, screenH = static_cast<float>(builtHeight_) / scale;

    // The dimmed screen takes every tap that misses the panel: nothing under it acts.
    Kit::Panel(root, "Shade", Place::Fill(), Palette::kShade, 0);

    const float width = std::min(kMaxWidth, screenW - 2 * kMargin);
    const float textWidth = width - 2 * kMargin;
    const float titleHeight = d.title.empty() ? 0 : static_cast<float>(LinesFor(d.title, kTitleSize, textWidth)) * kTitleSize * kLineHeight;
    const float messageHeight = static_cast<float>(LinesFor(d.message, kMessageSize, textWidth)) * kMessageSize * kLineHeight;
    const std::size_t buttons = std::max<std::size_t>(1, d.buttons.size());
    const float height = std::min(screenH - 2 * kMargin, kMargin + titleHeight + (titleHeight > 0 ? kGap : 0) + messageHeight + kGap +
                                                            kButtonHeight + kMargin);
    // Opaque: the screen under it would show through its text.
    engine::Color opaque = Palette::kPanel;
    opaque.a = 1;
    engine::ui::Image& panel = Kit::Panel(root, "Panel", Place::Corner({0.5f, 0.5f}, {}, {width, height}), opaque);
    engine::GameObject& p = panel.gameObject();

    float top = kMargin;
    if (titleHeight > 0) {
        Kit::Label(p, "Title", Place::Band(true, top, titleHeight, kMargin), d.title, kTitleSize, Palette::kText,
                   engine::ui::TextAnchor::UpperLeft);
        top += titleHeight + kGap;
    }
    const float messageRoom = std::max(0.0f, height - top - kGap - kButtonHeight - kMargin);
    Kit::Label(p, "Message", Place::Band(true, top, messageRoom, kMargin), d.message, kMessageSize, Palette::kMuted,
               engine::ui::TextAnchor::UpperLeft);

    // The buttons share the bottom row, the last one (the usual "yes") on the right in the accent.
    const float buttonWidth = (textWidth - kGap * static_cast<float>(buttons - 1)) / static_cast<float>(buttons);
    for (std::size_t i = 0; i < d.buttons.size(); ++i) {
        const float x = kMargin + static_cast<float>(i) * (buttonWidth + kGap);
        const Place place{{0, 0}, {0, 0}, {0, 0}, {x, kMargin}, {buttonWidth, kButtonHeight}};
        const bool last = i + 1 == d.buttons.size();
        engine::ui::Button& b = Kit::MakeButton(p, "DialogButton" + std::to_string(i), place, d.buttons[i].label,
                                                last ? Palette::kAccent : Palette::kButton);
        const int index = static_cast<int>(i);
        b.onClick.Subscribe([this, index] {
            if (answer_ < 0 && !dismissed_) answer_ = index;
        });
    }
}

}  // namespace Orbenix::GUI
