#include "render/Rasterizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <random>
#include <vector>

namespace {

using render::PixelBox;
using render::Rasterizer;

constexpr int kSide = 160;

// Every pixel's coverage as a sweep of the outline gives it inside clip (0 where it gives none).
std::vector<float> Coverage(const std::vector<std::vector<engine::Vec2>>& contours, PixelBox clip) {
    std::vector<float> out(static_cast<std::size_t>(kSide) * kSide, 0.0f);
    Rasterizer r;
    r.Reset(clip);
    for (const auto& c : contours) r.AddPolygon(c.data(), c.size());
    auto at = [&](int y, int x) -> float& { return out[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)]; };
    r.Sweep(
        [&](int y, int x0, int x1, const float* coverage) {
            for (int x = x0; x < x1; ++x) at(y, x) = coverage[x - x0];
        },
        [&](int y, int x0, int x1, float coverage) {
            for (int x = x0; x < x1; ++x) at(y, x) = coverage;
        });
    return out;
}

// A row's coverage is the same to the bit whichever columns (and rows) the clip keeps: a box of
// damage is swept on its own and must match the whole frame there, however much cover of
// shallow edges, of shapes reaching past the left edge and of many overlapping contours lies
// left of it. Checked on the floats themselves, since a pixel's 8 bits would hide most slips.
TEST(Rasterizer, ClippedSweepsGiveTheWholeSweepsCoverageToTheBit) {
    std::mt19937 random(11);
    auto unit = [&] { return static_cast<float>(random() % 100000) / 100000.0f; };
    std::vector<std::vector<engine::Vec2>> tangle;  // a dozen random polygons over and past the frame
    for (int k = 0; k < 12; ++k) {
        std::vector<engine::Vec2>& c = tangle.emplace_back();
        for (int i = 0; i < 9; ++i) c.push_back({unit() * 400 - 200, unit() * 170 - 5});
    }
    std::vector<std::vector<engine::Vec2>> sliver = {{{-250.3f, 60.1f}, {159.6f, 63.7f}, {159.9f, 64.4f}, {-40.7f, 75.9f}}};
    std::vector<PixelBox> strips, boxes, rows;
    for (int x = 0, wide = 1; x < kSide; x += wide, wide = wide % 9 + 1)
        strips.push_back({x, 0, std::min(x + wide, kSide), kSide});
    // Rows are loaded a few at a time: each one alone must come out as among its neighbours.
    for (int y = 0; y < kSide; ++y) rows.push_back({0, y, kSide, y + 1});
    for (int i = 0; i < 40; ++i) {
        const int x = static_cast<int>(random() % kSide), y = static_cast<int>(random() % kSide);
        boxes.push_back({x, y, std::min(kSide, x + 1 + static_cast<int>(random() % 60)),
                         std::min(kSide, y + 1 + static_cast<int>(random() % 60))});
    }
    for (const auto* shape : {&tangle, &sliver}) {
        const std::vector<float> whole = Coverage(*shape, {0, 0, kSide, kSide});
        for (const auto* clips : {&strips, &boxes, &rows}) {
            for (const PixelBox& clip : *clips) {
                const std::vector<float> part = Coverage(*shape, clip);
                for (int y = clip.y0; y < clip.y1; ++y) {
                    const std::size_t row = static_cast<std::size_t>(y) * kSide;
                    ASSERT_EQ(std::memcmp(&whole[row + static_cast<std::size_t>(clip.x0)],
                                          &part[row + static_cast<std::size_t>(clip.x0)],
                                          sizeof(float) * static_cast<std::size_t>(clip.x1 - clip.x0)),
                              0)
                        << (shape == &tangle ? "tangle" : "sliver") << ", row " << y << " of the clip from " << clip.x0
                        << ", " << clip.y0 << " to " << clip.x1 << ", " << clip.y1;
                }
            }
        }
    }
}

}  // namespace
