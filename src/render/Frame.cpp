#include "render/Frame.h"

#include <algorithm>

namespace render {

bool Frame::Resize(int width, int height, std::string* error) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        if (error) {
            *error = "frame size " + std::to_string(width) + " x " + std::to_string(height) + " is outside 1.." +
                     std::to_string(kMaxSide) + " pixels a side";
        }
        width_ = height_ = 0;
        pixels_.clear();
        return false;
    }
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    return true;
}

void Frame::Clear(Rgba8 c) { std::fill(pixels_.begin(), pixels_.end(), Pack(c)); }

}  // namespace render
