/*
 * Checks projected sphere caps and the disc squeeze against values worked out by geometry. Each
 * cap goes through CapOutline into a polygon, whose area is compared with the exact area of the
 * visible region, so the tests do not depend on where the outline starts or how many points it
 * has. The squeeze is tested on radii alone, with Apply and Undo run as a pair.
 */
#include "render/SphereOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::Vec2;
using engine::Vec3;

// Shoelace sum over the closed polygon: the modulo joins the last point to the first. Taking the
// absolute value makes winding direction irrelevant, and an empty outline gives 0.
double Area(const std::vector<Vec2>& p) {
    double twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(twice) / 2;
}

TEST(CapOutline, ProjectsWhatTheViewerSees) {
    const double pi = 3.14159265358979;
    const render::ViewMap view{500, 500, 100};  // a unit sphere is 100 px across its radius
    // A cap of half-angle 30° has a rim of radius sin 30° = 0.5, which is 50 px in this view;
    // hence the pi * 50 * 50 below.
    const float cos30 = std::sqrt(3.0f) / 2, tilt = 40 * static_cast<float>(pi) / 180;
    struct Case {
        const char* what;
        Vec3 axis;
        float cosAngle;
        bool nearSide;
        // In square pixels. For the ring, cosAngle -0.5 gives a rim of radius sqrt(0.75), so the
        // rim's disc covers 0.75 of the sphere's and 0.25 is left. For the half shell tilted 30°,
        // half a disc (0.5) joins half an ellipse squashed to 0.5 (0.25).
        double area;  // 0: nothing shows
    } cases[] = {
        {"cap facing the viewer", {0, 0, -1}, cos30, true, pi * 50 * 50},
        {"cap turned 40° about y is foreshortened", {std::sin(tilt), 0, -std::cos(tilt)}, cos30, true,
         pi * 50 * 50 * std::cos(tilt)},
        {"cap facing away", {0, 0, 1}, cos30, true, 0},
        {"cap on the limb shows its near half", {1, 0, 0}, cos30, true, 10000 * (pi / 6 - 0.5 * cos30)},
        {"upper half shell: near wall", {0, 1, 0}, 0, true, pi * 10000 / 2},
        {"upper half shell: far wall", {0, 1, 0}, 0, false, pi * 10000 / 2},
        {"half shell open toward the viewer", {0, 0, -1}, 0, true, pi * 10000},
        {"half shell seen from behind: no near wall", {0, 0, 1}, 0, true, 0},
        {"half shell seen from behind: its far wall", {0, 0, 1}, 0, false, pi * 10000},
        {"half shell tilted 30° toward the viewer", {0, cos30, -0.5f}, 0, true, pi * 10000 * (0.5 + 0.25)},
        {"more than a hemisphere, its rim round the back: the whole disc", {0, 0, -1}, -0.5f, true, pi * 10000},
        {"more than a hemisphere, its rim all in view: a ring", {0, 0, 1}, -0.5f, true, pi * 10000 * 0.25},
        {"more than a hemisphere across the silhouette", {0, 1, 0}, -0.5f, true,
         10000 * (pi - (std::acos(0.5) - 0.5 * std::sqrt(0.75)))},
    };
    // Shared by all cases, so one that shows nothing must also empty it: points left from the case
    // before would give a nonzero area.
    std::vector<Vec2> outline;
    for (const auto& c : cases) {
        const bool shows = render::CapOutline(view, {0, 0, 0}, 1, c.axis, c.cosAngle, c.nearSide, outline);
        EXPECT_EQ(shows, c.area > 0) << c.what;
        // One percent allows for curves drawn as straight segments; the extra 1 keeps a margin
        // when the expected area is 0.
        EXPECT_NEAR(Area(outline), c.area, c.area * 0.01 + 1) << c.what;
    }
}

// The squeeze fits a disc onto a smaller one: the middle untouched, the edge on the smaller
// circle, order kept (nothing folds over), and Undo finds where a point came from.
TEST(DiscSqueeze, FitsTheEdgeAndKeepsTheMiddle) {
    const struct {
        const char* what;
        float from, to;
    } cases[] = {{"a lid over its eyeball", 21.5f, 20}, {"larger by 40%", 28, 20}, {"much larger: scaled", 100, 20}};
    for (const auto& c : cases) {
        const render::DiscSqueeze q{c.from, c.to};
        EXPECT_NEAR(q.Apply(c.from), c.to, 1e-4f) << c.what;
        EXPECT_NEAR(q.Apply(c.from + 0.75f), c.to + 0.75f, 1e-4f) << c.what << ": the excess past the edge kept";
        // At ratios up to 1.5 half the target radius must come back exactly: 28 against 20 is
        // within 30, while 100 is not and shrinks everywhere.
        if (c.from <= 1.5f * c.to) {
            EXPECT_EQ(q.Apply(c.to * 0.5f), c.to * 0.5f) << c.what;
        }
        float last = 0;
        for (int i = 1; i <= 100; ++i) {
            const float r = c.from * static_cast<float>(i) / 100;
            const float out = q.Apply(r);
            // Strictly growing output means no two radii meet or swap, which is also what lets
            // Undo have a single answer.
            EXPECT_GT(out, last) << c.what << " at " << r;
            EXPECT_LE(out, r + 1e-4f) << c.what;
            // The tolerance grows with the disc: 0.00215 for 21.5, 0.01 for 100.
            EXPECT_NEAR(q.Undo(out), r, c.from * 1e-4f) << c.what;
            last = out;
        }
    }
    const render::DiscSqueeze same{20, 20};
    EXPECT_EQ(same.Apply(13), 13) << "no larger: unchanged";
}

}  // namespace
