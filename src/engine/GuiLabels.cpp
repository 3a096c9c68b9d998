/*
 * Collects a frame's labels in one static array, filled by Label, read through FrameLabels and
 * emptied by BeginGuiPass. The span views that array directly, so labels of the next pass
 * overwrite what it shows.
 */
#include "engine/GuiLabels.h"

#include <algorithm>
#include <array>

namespace engine::GUI {
namespace {
struct Labels {
    std::array<LabelCommand, kMaxLabels> items;
    std::size_t count = 0;
};
Labels& State() {
    static Labels labels;
    return labels;
}
}  // namespace

void Label(float x, float y, float width, float height, std::string_view text, ui::TextAnchor alignment) {
    Labels& s = State();
    if (s.count >= kMaxLabels) return;
    LabelCommand& c = s.items[s.count++];
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.alignment = alignment;
    // Counted in bytes: 300 bytes keep the first 256.
    c.length = std::min(text.size(), LabelCommand::kMaxText);
    std::copy_n(text.data(), c.length, c.chars);
}

std::span<const LabelCommand> FrameLabels() { return {State().items.data(), State().count}; }

void BeginGuiPass() { State().count = 0; }

}  // namespace engine::GUI
