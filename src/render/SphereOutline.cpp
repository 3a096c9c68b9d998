#include "render/SphereOutline.h"

#include <algorithm>
#include <cmath>

#include "render/Rasterizer.h"

namespace render {
namespace {

using engine::Vec2;
using engine::Vec3;

constexpr float kPi = 3.14159265358979f;

void Basis(Vec3 a, Vec3& u, Vec3& v) {
    const Vec3 helper = std::fabs(a.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    u = engine::Normalize(engine::Cross(helper, a));
    v = engine::Cross(a, u);
}

// Twice the signed area of the closed loop points[from, to): its sign is the way it turns.
double Turn(const std::vector<Vec2>& points, std::size_t from, std::size_t to) {
    double twice = 0;
    for (std::size_t i = from; i < to; ++i) {
        const Vec2 p = points[i], q = points[i + 1 < to ? i + 1 : from];
        twice += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return twice;
}

}  // namespace

bool CapOutline(const ViewMap& view, Vec3 centre, float radius, Vec3 axis, float cosAngle, bool nearSide,
                std::vector<Vec2>& out, float silhouetteGrow, OutlineRim* rimPoints) {
    out.clear();
    OutlineRim unused;
    OutlineRim& onRim = rimPoints ? *rimPoints : unused;
    onRim = {};
    axis = engine::Normalize(axis);
    if (!(radius > 0) || engine::Length(axis) == 0) return false;
    cosAngle = std::clamp(cosAngle, -1.0f, 1.0f);
    const float sinAngle = std::sqrt(1 - cosAngle * cosAngle);
    const Vec2 c = view.ToPixel(centre);
    const float rp = radius * view.pixelsPerUnit;
    // A direction as the frame sees it (y down).
    auto pixel = [&](Vec3 d) { return Vec2{c.x + d.x * rp, c.y - d.y * rp}; };
    const float rs = std::max(rp + silhouetteGrow, 0.0f);
    auto silhouette = [&](float t) { return Vec2{c.x + std::cos(t) * rs, c.y - std::sin(t) * rs}; };

    Vec3 u, v;
    Basis(axis, u, v);
    // The side that shows: s·d.z >= 0 with s = -1 for the near side (nearer is smaller z).
    const float s = nearSide ? -1.0f : 1.0f;
    const float c0 = s * cosAngle * axis.z, a = s * sinAngle * u.z, b = s * sinAngle * v.z;
    const float m = std::sqrt(a * a + b * b);
    auto rim = [&](float t) { return axis * cosAngle + (u * std::cos(t) + v * std::sin(t)) * sinAngle; };
    const int full = Rasterizer::EllipseSegments(rp);

    auto wholeDisc = [&] {
        for (int i = 0; i < full; ++i) out.push_back(silhouette(2 * kPi * static_cast<float>(i) / static_cast<float>(full)));
    };

    if (m <= std::fabs(c0) + 1e-6f) {
        if (c0 > 1e-6f) {  // the whole rim shows
            const std::size_t rimStart = cosAngle >= 0 ? 0 : static_cast<std::size_t>(full) + 1;
            if (cosAngle < 0) {
                // More than a hemisphere: all the disc but the hole the rim draws, as one outline
                // round the silhouette, across to the rim, round it the other way and back.
                wholeDisc();
                out.push_back(silhouette(0));
            }
            for (int i = 0; i < full; ++i) out.push_back(pixel(rim(2 * kPi * static_cast<float>(i) / static_cast<float>(full))));
            if (cosAngle < 0) {
                if ((Turn(out, 0, rimStart - 1) > 0) == (Turn(out, rimStart, out.size()) > 0)) {
                    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(rimStart), out.end());
                }
                out.push_back(out[rimStart]);
            }
            onRim = {rimStart, out.size()};
            return true;
        }
        if (c0 < -1e-6f) {  // the whole rim is round the back
            if (cosAngle >= 0) return false;
            wholeDisc();  // and the cap, larger than a hemisphere, holds the whole side that shows
            return true;
        }
        // The rim is the silhouette itself: the cap is a whole hemisphere facing straight at or away
        // (or, no rim left, the whole sphere).
        if (cosAngle >= 0 && s * axis.z <= 0) return false;
        wholeDisc();
        return true;
    }

    // The rim crosses the silhouette: its showing arc, then back along the silhouette inside the cap.
    const float peak = std::atan2(b, a);
    const float half = std::acos(std::clamp(-c0 / m, -1.0f, 1.0f));
    const int arcSteps = std::max(4, static_cast<int>(std::ceil(static_cast<float>(full) * half / kPi)));
    for (int i = 0; i <= arcSteps; ++i) {
        const float t = peak - half + 2 * half * static_cast<float>(i) / static_cast<float>(arcSteps);
        const Vec3 d = rim(t);
        if (i == 0 || i == arcSteps) {  // exactly on the silhouette
            out.push_back(silhouette(std::atan2(d.y, d.x)));
        } else {
            out.push_back(pixel(d));
        }
    }
    onRim = {0, out.size(), true};
    const Vec3 endDir = rim(peak + half), startDir = rim(peak - half);
    const float from = std::atan2(endDir.y, endDir.x), to = std::atan2(startDir.y, startDir.x);
    float sweep = to - from;  // counter-clockwise in the scene
    while (sweep < 0) sweep += 2 * kPi;
    while (sweep >= 2 * kPi) sweep -= 2 * kPi;
    const float mid = from + sweep * 0.5f;
    if (engine::Dot(Vec3{std::cos(mid), std::sin(mid), 0}, axis) < cosAngle) sweep -= 2 * kPi;  // the other way round
    // Round the silhouette through fixed angles (whole steps of a full circle's), so that the
    // part of it a moving lid keeps has the same points from one frame to the next.
    const float step = 2 * kPi / static_cast<float>(full), end = from + sweep;
    if (sweep > 0) {
        for (int j = static_cast<int>(std::floor(from / step)) + 1; static_cast<float>(j) * step < end; ++j) {
            out.push_back(silhouette(static_cast<float>(j) * step));
        }
    } else {
        for (int j = static_cast<int>(std::ceil(from / step)) - 1; static_cast<float>(j) * step > end; --j) {
            out.push_back(silhouette(static_cast<float>(j) * step));
        }
    }
    return true;
}

namespace {

// Where the squeeze starts; 0 when the shell is too much larger for a smooth squeeze (then the
// whole disc is scaled).
float SqueezeStart(const DiscSqueeze& q) { return std::max(std::min(0.5f * q.to, 2 * q.to - q.from), 0.0f); }

}  // namespace

// Between r0 and from: r0 + (to - r0)·(s·t - (s - 1)·t²) with t the share of the way from r0 to
// from, s chosen so the slope is 1 at r0; s is at most 2, so the slope stays >= 0 up to the edge.
float DiscSqueeze::Apply(float r) const {
    if (!(from > to) || !(to > 0)) return r;
    if (r >= from) return to + (r - from);
    const float r0 = SqueezeStart(*this);
    if (r0 <= 0) return r * to / from;
    if (r <= r0) return r;
    const float s = (from - r0) / (to - r0), t = (r - r0) / (from - r0);
    return r0 + (to - r0) * (s * t - (s - 1) * t * t);
}

float DiscSqueeze::Undo(float r) const {
    if (!(from > to) || !(to > 0)) return r;
    if (r >= to) return from + (r - to);
    const float r0 = SqueezeStart(*this);
    if (r0 <= 0) return r * from / to;
    if (r <= r0) return r;
    const float s = (from - r0) / (to - r0), g = (r - r0) / (to - r0);
    const float t = s - 1 < 1e-6f ? g : (s - std::sqrt(std::max(s * s - 4 * (s - 1) * g, 0.0f))) / (2 * (s - 1));
    return r0 + t * (from - r0);
}

void DiscSqueeze::Apply(Vec2 centre, std::vector<Vec2>& points) const {
    if (!(from > to) || !(to > 0)) return;
    const float r0 = SqueezeStart(*this), untouched = r0 * r0;
    if (r0 <= 0) {
        const float k = to / from;
        for (Vec2& p : points) p = {centre.x + (p.x - centre.x) * k, centre.y + (p.y - centre.y) * k};
        return;
    }
    // Apply(d) with its constants taken out of the loop: this runs on every lid point each frame.
    const float s = (from - r0) / (to - r0), perSpan = 1 / (from - r0), band = to - r0;
    for (Vec2& p : points) {
        const float dx = p.x - centre.x, dy = p.y - centre.y, d2 = dx * dx + dy * dy;
        if (d2 <= untouched) continue;
        const float d = std::sqrt(d2);
        float out;
        if (d >= from) {
            out = to + (d - from);
        } else {
            const float t = (d - r0) * perSpan;
            out = r0 + band * (s * t - (s - 1) * t * t);
        }
        const float k = out / d;
        p = {centre.x + dx * k, centre.y + dy * k};
    }
}

}  // namespace render
