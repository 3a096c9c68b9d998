#pragma once
// Immediate-mode labels: components call GUI::Label from OnGUI; the renderer draws what this
// frame's GUI pass asked for, over everything else. Rectangles are in screen pixels with the
// origin at the top left. Text longer than a label's buffer is cut.

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/ui/Text.h"

namespace engine::GUI {

struct LabelCommand {
    static constexpr std::size_t kMaxText = 256;
    float x = 0, y = 0, width = 0, height = 0;
    ui::TextAnchor alignment = ui::TextAnchor::UpperLeft;
    char chars[kMaxText] = {};
    std::size_t length = 0;
    std::string_view text() const { return {chars, length}; }
};

inline constexpr std::size_t kMaxLabels = 32;  // per frame; later ones are dropped

void Label(float x, float y, float width, float height, std::string_view text,
           ui::TextAnchor alignment = ui::TextAnchor::UpperLeft);

std::span<const LabelCommand> FrameLabels();  // what this frame's GUI pass drew, in call order
void BeginGuiPass();                           // the frame loop: forget the last frame's labels

}  // namespace engine::GUI
