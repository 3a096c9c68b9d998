#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "engine/GameObject.h"
#include "engine/GuiLabels.h"
#include "engine/Log.h"
#include "engine/Renderers.h"
#include "engine/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace render {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr float kPi = 3.14159265358979f;

// Multiplies channel by channel, alpha too, so a white opaque tint leaves the colour as it is.
Color Tinted(Color c, Color tint) { return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a}; }

bool SameBox(PixelBox a, PixelBox b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }


bool NameIs(std::string_view name, std::string_view a, std::string_view b) { return name == a || name == b; }

// A lid's outline reaches this far past its eyeball's circle: the eyeball's anti-aliased edge
// under it is covered instead of showing as a faint white ring round the lid.
constexpr float kLidOverPixels = 0.75f;
// A lid drawn over another lid of its eyeball reaches this far (as a cosine: about 7° of the
// eye's sphere) past its half of the shell, so the two overlap where they meet and the opening
// between them closes to a point inside the eye's outline instead of running out to it. The
// first lid keeps its half, so what it uncovers (the glint) stays as the rig shapes it.
constexpr float kOverLidCos = -0.12f;
// The darker band along a lid's edge: its width as a share of the eye's drawn radius, how near
// the eye's outline it starts to narrow (in band widths), and its shade of the lid's colour. It is
// as wide wherever the edge runs over the eye, also where the edge meets the outline at a slant:
// a band of the sphere would run on up the outline there.
constexpr float kLidEdgeShare = 0.035f;
constexpr float kLidEdgeTaper = 3;
// A lid channel of 0.8 becomes 0.44 in the band; alpha is not scaled.
constexpr float kLidEdgeShade = 0.55f;

// A mesh without a material counts as opaque white, here and wherever a part's colour is read.
Color MaterialColor(const engine::MeshRenderer& mesh) { return mesh.material ? mesh.material->color() : Color{1, 1, 1, 1}; }

}  // namespace

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

// Clearing fontFailed_ lets font() try the default file again if the font given is null. invalid_
// makes the next Render repaint the whole frame and drop the text records, whose glyph items
// belong to the old font.
void Renderer::SetFont(std::shared_ptr<Font> font) {
    font_ = std::move(font);
    fontFailed_ = false;
    invalid_ = true;
}

// A failed load also drops the font in use, and fontFailed_ then stops font() from falling back to
// the default file: no text is drawn until a font is set or loaded.
bool Renderer::UseFontFile(const std::string& path) {
    FontLoadResult loaded = Font::Load(path);
    font_ = std::move(loaded.font);
    invalid_ = true;
    fontFailed_ = !font_;
    if (fontFailed_) engine::Debug::LogError("Text is not drawn: " + loaded.error);
    return !fontFailed_;
}

// Replaces the picture of that name, adds it, or removes it when the picture is empty. invalid_ is
// set in each case, so the next Render repaints the whole frame.
void Renderer::SetSprite(std::string name, Frame picture) {
    invalid_ = true;
    for (auto it = sprites_.begin(); it != sprites_.end(); ++it) {
        if (it->first == name) {
            if (picture.empty()) sprites_.erase(it);
            else it->second = std::move(picture);
            return;
        }
    }
    if (!picture.empty()) sprites_.emplace_back(std::move(name), std::move(picture));
}

// The pointer leads into sprites_, so it must not be held across a SetSprite.
const Frame* Renderer::FindSprite(std::string_view name) const {
    for (const auto& [n, f] : sprites_) {
        if (n == name) return &f;
    }
    return nullptr;
}

// Loads the default font on first need. fontFailed_ remembers a failure, so the file is not tried
// and the error not logged again on every frame; callers must expect null.
Font* Renderer::font() {
    if (!font_ && !fontFailed_) {
        FontLoadResult loaded = Font::Load(Font::kDefaultPath);
        if (loaded.font) {
            font_ = std::move(loaded.font);
        } else {
            fontFailed_ = true;
            engine::Debug::LogError("Text is not drawn: " + loaded.error);
        }
    }
    return font_.get();
}

// Callers whose message is put together from pieces test the flag themselves first, which spares
// building the string on each later frame.
void Renderer::WarnOnce(bool& warned, std::string_view message) {
    if (warned) return;
    warned = true;
    engine::Debug::LogWarning(message);
}

// Walks the tree depth first, building each world transform from the parent's instead of climbing
// to the root for every object. With no rotation, a parent at x 2 with scale 3 puts a child at
// local x 1 at 5. An inactive object returns before the recursion, so its whole subtree is left
// out. sequence counts parts in walking order and later settles ties in the sort.
void Renderer::CollectParts(const engine::GameObject& object, std::uint32_t& sequence, const World* parent) {
    if (!object.activeInHierarchy()) return;
    // The same operations in the same order as GameObject::position(), rotation() and lossyScale().
    const World world = parent ? World{parent->position + parent->rotation * engine::Scale(parent->scale, object.localPosition()),
                                       parent->rotation * object.localRotation(), engine::Scale(parent->scale, object.localScale())}
                               : World{object.localPosition(), object.localRotation(), object.localScale()};
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        const engine::Component& c = object.component(i);
        if (!c.enabled() || !c.drawn()) continue;
        if (const auto* mesh = dynamic_cast<const engine::MeshRenderer*>(&c)) {
            const ShapeDesc* shape = shapes_.Find(mesh->shape);
            if (!shape) {
                if (!warnedShape_) WarnOnce(warnedShape_, "Renderer: no shape named \"" + mesh->shape + "\" (object \"" + object.name() +
                                           "\"); such parts are not drawn");
                continue;
            }
            // Shapes are round and have one radius, so one scale is kept: the larger of the x and
            // y sizes. A world scale of (2, -3, 1) gives 3.
            Part part{mesh, nullptr, shape, mesh->sortingOrder, sequence++, false, world.position, world.rotation,
                      std::max(std::fabs(world.scale.x), std::fabs(world.scale.y))};
            parts_.push_back(part);
            // A half shell becomes two parts, the near wall with the mesh's own order and this far
            // wall, which Render sorts ahead of everything else. Order 0 leaves the far walls
            // sorted among themselves by sequence alone.
            if (shape->kind == ShapeKind::HalfShell) {
                part.order = 0, part.sequence = sequence++, part.farWall = true;
                parts_.push_back(part);
            }
        } else if (const auto* sprite = dynamic_cast<const engine::SpriteRenderer*>(&c)) {
            // No transform is stored here: DrawSprite asks the object for its own.
            parts_.push_back(Part{nullptr, sprite, nullptr, sprite->sortingOrder, sequence++, false});
        }
    }
    // The children get a pointer to this call's own world, which lives until the loop is done.
    for (std::size_t i = 0; i < object.childCount(); ++i) CollectParts(object.child(i), sequence, &world);
}

// Finds the box around the mesh parts, scales it to the allowed share of the frame and centres it.
// Needs FindEyeballs to have run, since DrawnRadius depends on the eyeball a lid was given.
void Renderer::FitView(const Frame& frame) {
    if (!viewSettings_.fitToParts) {
        view_ = viewSettings_.fixed;
        return;
    }
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const Part& p : parts_) {
        // Sprites do not steer the view, and a far wall would only repeat its near wall's circle.
        if (!p.mesh || p.farWall) continue;
        Vec3 c = p.position;
        float r = DrawnRadius(p);
        // A cap counts as the whole sphere it lies on, whose centre is one sphere radius behind
        // the part's position along the axis. The box then stays put while a cap slides round its
        // sphere.
        if (p.shape->kind == ShapeKind::SurfaceCap) {
            r = p.shape->sphereRadius * p.scale;
            c = c - p.rotation * engine::Normalize(p.shape->axis) * r;
        }
        x0 = std::min(x0, c.x - r);
        x1 = std::max(x1, c.x + r);
        y0 = std::min(y0, c.y - r);
        y1 = std::max(y1, c.y + r);
    }
    const float w = static_cast<float>(frame.width()), h = static_cast<float>(frame.height());
    // With nothing to fit, the bounds are still inverted or have no size, and dividing by them
    // would give no usable scale.
    if (!(x1 > x0) || !(y1 > y0)) {
        view_ = ViewMap{w * 0.5f, h * viewSettings_.verticalCentre, 1};
        return;
    }
    const float fill = std::clamp(viewSettings_.widthFill, 0.01f, 1.0f);
    // The tighter side decides. For bounds 4 wide and 2 high in an 800 x 600 frame with a fill of
    // 0.5, the width allows 100 pixels a unit and the height 150, so k is 100.
    const float k = std::min(w * fill / (x1 - x0), h * fill / (y1 - y0));
    view_.pixelsPerUnit = k;
    view_.originX = w * 0.5f - (x0 + x1) * 0.5f * k;
    // Added where originX subtracts, because world y points up and pixel y down. With k 100,
    // height 600, centre 0.5 and bounds centred on y 2, the origin is 500, which puts y 2 at row
    // 300.
    view_.originY = h * viewSettings_.verticalCentre + (y0 + y1) * 0.5f * k;
}

// A frame's first pass works a part's outlines out and keeps them; the passes that draw take
// them again (a part and the view stay as they are through a frame).
template <typename Compute>
bool Renderer::Outline(const Painter& painter, const Part& part, int slot, std::vector<Vec2>& out, OutlineRim* rim,
                       Compute&& compute) {
    // Two slots a part: part 3, slot 1 is entry 7. The subtraction holds only for an element of
    // parts_ itself, so a copied Part must not be passed in.
    const auto index = static_cast<std::size_t>(&part - parts_.data()) * 2 + static_cast<std::size_t>(slot);
    KeptOutline& k = kept_[index];
    // While recording the outline is always computed. Later passes copy it, and compute only if
    // the first pass never got this far for the part.
    if (!painter.recording() && k.set) {
        out.assign(keptPoints_.begin() + static_cast<std::ptrdiff_t>(k.begin),
                   keptPoints_.begin() + static_cast<std::ptrdiff_t>(k.begin + k.count));
        if (rim) *rim = k.rim;
        return k.shows;
    }
    OutlineRim found;
    const bool shows = compute(out, &found);
    if (rim) *rim = found;
    if (painter.recording()) {
        // Kept as an offset and a count, since keptPoints_ may move as it grows. An outline that
        // does not show is kept too, with no points, so later passes need not work that out again.
        k = {keptPoints_.size(), shows ? out.size() : 0, found, shows, true};
        if (shows) keptPoints_.insert(keptPoints_.end(), out.begin(), out.end());
    }
    return shows;
}

// The drawing passes of a frame worked out from damage keep the sweeps of the shapes of parts
// that stayed put since the last frame (the lids and eyeballs, while the eyes look about), and
// draw them from those while they stay.
void Renderer::KeepSweep(Painter& painter, const Part& part, int slot) {
    const auto index = static_cast<std::size_t>(&part - parts_.data());
    if (!keep_ || !recorded_[index].steady) return;
    if (sweeps_.size() < parts_.size() * 2) sweeps_.resize(parts_.size() * 2);
    painter.KeepSweeps(&sweeps_[index * 2 + static_cast<std::size_t>(slot)]);
}

void Renderer::DrawMesh(Painter& painter, const Part& part) {
    const ShapeDesc& shape = *part.shape;
    const Color color = part.mesh->material ? part.mesh->material->color() : Color{1, 1, 1, 1};
    if (!(color.a > 0)) return;
    const float scale = part.scale;
    const Vec3 position = part.position;
    const float k = view_.pixelsPerUnit;
    if (shape.kind == ShapeKind::SurfaceCap || shape.kind == ShapeKind::HalfShell) {
        // Outlines cost more than this test: a part wholly outside the damage is not built. It
        // lies within its sphere's disc (and a squeezed lid within its eyeball's).
        const bool cap = shape.kind == ShapeKind::SurfaceCap;
        const Vec2 c = view_.ToPixel(cap ? position - part.rotation * engine::Normalize(shape.axis) * (shape.sphereRadius * scale) : position);
        const float reach = std::max(cap ? shape.sphereRadius : shape.radius, 0.0f) * scale * k + 2;
        if (painter.Misses(PixelsAround(c.x - reach, c.y - reach, c.x + reach, c.y + reach, 1))) return;
    }
    switch (shape.kind) {
        case ShapeKind::Sphere:
        case ShapeKind::Disc: {
            const Vec2 c = view_.ToPixel(position);
            const float r = shape.radius * scale * k;
            KeepSweep(painter, part, 0);
            painter.FillEllipse(c.x, c.y, r, r, color);
            return;
        }
        case ShapeKind::SurfaceCap: {
            const float sphere = shape.sphereRadius * scale;
            const float patch = std::min(shape.radius * scale, sphere);
            if (!(sphere > 0)) return;
            const Vec3 axis = part.rotation * engine::Normalize(shape.axis);
            const float sinAngle = patch / sphere;
            const bool shows = Outline(painter, part, 0, outline_, nullptr, [&](std::vector<Vec2>& out, OutlineRim*) {
                return CapOutline(view_, position - axis * sphere, sphere, axis, std::sqrt(1 - sinAngle * sinAngle), true, out);
            });
            KeepSweep(painter, part, 0);
            if (shows) painter.FillPolygon(outline_.data(), outline_.size(), color);
            return;
        }
        case ShapeKind::HalfShell: {
            const Vec3 axis = part.rotation * engine::Normalize(shape.axis);
            const float radius = shape.radius * scale;
            const DiscSqueeze squeeze{radius * k, DrawnRadius(part) * k};
            const Vec2 centre = view_.ToPixel(position);
            if (part.eyeball < 0 || part.farWall) {
                const bool shows = Outline(painter, part, 0, outline_, nullptr, [&](std::vector<Vec2>& out, OutlineRim*) {
                    if (!CapOutline(view_, position, radius, axis, 0, !part.farWall, out)) return false;
                    squeeze.Apply(centre, out);
                    return true;
                });
                KeepSweep(painter, part, 0);
                if (shows) painter.FillPolygon(outline_.data(), outline_.size(), color);
                return;
            }
            DrawLid(painter, part, axis, squeeze, color);
            return;
        }
    }
}

// Everything DrawMesh's drawing of a part depends on.
std::uint64_t Renderer::MeshInputs(const Painter& painter, const Part& part) const {
    const ShapeDesc& shape = *part.shape;
    Digest d;
    d.Add(static_cast<std::uint64_t>(shape.kind))
        .Add(shape.radius)
        .Add(shape.sphereRadius)
        .Add(shape.axis.x)
        .Add(shape.axis.y)
        .Add(shape.axis.z);
    d.Add(part.position.x).Add(part.position.y).Add(part.position.z).Add(part.scale);
    // A ball or a flat disc facing the viewer looks the same however it is turned: an eyeball
    // turning with the gaze stays put and keeps its sweep.
    if (shape.kind != ShapeKind::Sphere && shape.kind != ShapeKind::Disc)
        d.Add(part.rotation.x).Add(part.rotation.y).Add(part.rotation.z).Add(part.rotation.w);
    d.Add(static_cast<std::uint64_t>(part.farWall) * 2 + static_cast<std::uint64_t>(part.overLid));
    d.Add(DrawnRadius(part)).Add(MaterialColor(*part.mesh));
    d.Add(view_.originX).Add(view_.originY).Add(view_.pixelsPerUnit);
    const Painter::Occluder o = painter.occluder();
    d.Add(painter.clip()).Add(o.x).Add(o.y).Add(o.r);
    return d.value();
}

void Renderer::RecordMesh(Painter& painter, const Part& part) {
    const auto index = static_cast<std::size_t>(&part - parts_.data());
    RecordedMesh now{part.mesh, part.farWall, MeshInputs(painter, part), items_.size(), 0, bands_.size(), 0};
    if (index < lastRecorded_.size() && lastRecorded_[index].mesh == part.mesh &&
        lastRecorded_[index].farWall == part.farWall && lastRecorded_[index].inputs == now.inputs) {
        now.steady = true;
        const RecordedMesh& was = lastRecorded_[index];
        bands_.insert(bands_.end(), lastBands_.begin() + static_cast<std::ptrdiff_t>(was.bandBegin),
                      lastBands_.begin() + static_cast<std::ptrdiff_t>(was.bandBegin + was.bandCount));
        for (std::size_t i = was.itemBegin; i < was.itemBegin + was.itemCount; ++i) {
            DrawnItem item = lastItems_[i];
            if (item.bandCount > 0)
                item.bandBegin = static_cast<std::uint32_t>(item.bandBegin - was.bandBegin + now.bandBegin);
            items_.push_back(item);
        }
        for (std::size_t slot = index * 2; slot < index * 2 + 2; ++slot) {
            KeptOutline k = lastKept_[slot];
            const std::size_t begin = keptPoints_.size();
            keptPoints_.insert(keptPoints_.end(), lastKeptPoints_.begin() + static_cast<std::ptrdiff_t>(k.begin),
                               lastKeptPoints_.begin() + static_cast<std::ptrdiff_t>(k.begin + k.count));
            k.begin = begin;
            kept_[slot] = k;
        }
    } else if (part.shape->kind == ShapeKind::SurfaceCap) {
        // An iris or a pupil that changed has changed in every band it reaches (it moves with the
        // eye, or takes another colour): its bands would cost more to work out than they save.
        painter.Record(&items_, nullptr);
        DrawMesh(painter, part);
        painter.Record(&items_, &bands_);
    } else {
        DrawMesh(painter, part);
    }
    now.itemCount = items_.size() - now.itemBegin;
    now.bandCount = bands_.size() - now.bandBegin;
    recorded_[index] = now;
}

// Moves the rim's points of a lid's outline width pixels into the lid, across the rim as drawn.
// Where the rim runs close to the eye's outline (the disc of radius `within` about centre) it
// moves them less, down to nothing on the outline: the band ends at the eye's corners and never
// runs along its outline as a rim of its own. No point leaves the disc.
void InsetRim(std::vector<Vec2>& points, OutlineRim rim, float width, Vec2 centre, float within) {
    if (rim.end - rim.begin < 2 || !(width > 0)) return;
    // Twice the outline's signed area: the side of the rim the lid lies on.
    double twice = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec2 p = points[i], q = points[(i + 1) % points.size()];
        twice += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    const float side = twice > 0 ? 1.0f : -1.0f;
    const bool loop = !rim.corners;
    const float taper = kLidEdgeTaper * width;
    const Vec2 first = points[rim.begin];
    Vec2 previous = loop ? points[rim.end - 1] : first;
    for (std::size_t i = rim.begin; i < rim.end; ++i) {
        const Vec2 p = points[i];
        const Vec2 next = i + 1 < rim.end ? points[i + 1] : loop ? first : p;
        const float dx = next.x - previous.x, dy = next.y - previous.y, len = std::hypot(dx, dy);
        previous = p;
        if (!(len > 0)) continue;
        const float near = std::clamp((within - std::hypot(p.x - centre.x, p.y - centre.y)) / taper, 0.0f, 1.0f);
        const float share = near * near;  // a stretch that hugs the outline keeps nothing of the band
        const float step = side * width * share / len;
        float x = p.x - dy * step, y = p.y + dx * step;
        const float r = std::hypot(x - centre.x, y - centre.y);
        if (r > within) x = centre.x + (x - centre.x) * within / r, y = centre.y + (y - centre.y) * within / r;
        points[i] = {x, y};
    }
}

// The whole lid in the edge's shade, then all but the band along its edge in its own colour.
// The shade reaches a pixel less far round the eye's outline, so the lid's colour covers its
// anti-aliased rim there; and as the colour covers the shade wholly away from the rim, the shade
// is drawn only on the rows the band between the two rims crosses (and a row more each side).
void Renderer::DrawLid(Painter& painter, const Part& part, Vec3 axis, const DiscSqueeze& squeeze, Color color) {
    const float radius = part.shape->radius * part.scale;
    const Vec2 centre = view_.ToPixel(part.position);
    const float cosAngle = part.overLid ? kOverLidCos : 0;
    OutlineRim shadeRim, colourRim;
    auto lid = [&](float grow, float inset) {
        return [&, grow, inset](std::vector<Vec2>& out, OutlineRim* rim) {
            if (!CapOutline(view_, part.position, radius, axis, cosAngle, true, out, grow, rim)) return false;
            squeeze.Apply(centre, out);
            InsetRim(out, *rim, inset, centre, squeeze.to + grow);
            return true;
        };
    };
    if (!Outline(painter, part, 0, outline_, &shadeRim, lid(kLidOverPixels - 1, 0))) return;
    const bool inner = Outline(painter, part, 1, innerOutline_, &colourRim, lid(kLidOverPixels, kLidEdgeShare * squeeze.to));
    float top = std::numeric_limits<float>::max(), bottom = -top;
    auto reach = [&](const std::vector<Vec2>& points, OutlineRim rim) {
        for (std::size_t i = rim.begin; i < rim.end; ++i) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
    };
    reach(outline_, shadeRim);
    if (inner) reach(innerOutline_, colourRim);
    const Color edge{color.r * kLidEdgeShade, color.g * kLidEdgeShade, color.b * kLidEdgeShade, color.a};
    const PixelBox clip = painter.clip();
    KeepSweep(painter, part, 0);
    if (!inner) {  // nothing of the colour shows: the lid is all band
        painter.FillPolygon(outline_.data(), outline_.size(), edge);
    } else if (bottom >= top) {
        const PixelBox band = PixelsAround(0, top, 0, bottom, 1);
        painter.SetClip({clip.x0, std::max(clip.y0, band.y0), clip.x1, std::min(clip.y1, band.y1)});
        painter.FillPolygon(outline_.data(), outline_.size(), edge);
        painter.SetClip(clip);
    }
    KeepSweep(painter, part, 1);
    if (inner) painter.FillPolygon(innerOutline_.data(), innerOutline_.size(), color);
}

// A registered picture is looked up first, so one named like a built-in shape replaces that shape.
// Otherwise the name picks a circle or a square, built in world space and turned with the object.
void Renderer::DrawSprite(Painter& painter, const engine::SpriteRenderer& sprite) {
    if (!(sprite.color.a > 0)) return;
    const engine::GameObject& o = sprite.gameObject();
    const Vec3 s = o.lossyScale();
    const Vec3 p = o.position();
    const engine::Quat q = o.rotation();
    // A sprite is one unit across before scaling, so a scale of (3, -2) gives half sizes 1.5 and
    // 1.
    const float hx = std::fabs(s.x) * 0.5f, hy = std::fabs(s.y) * 0.5f;
    if (const Frame* picture = FindSprite(sprite.sprite)) {
        const Vec2 a = view_.ToPixel(p - Vec3{hx, hy, 0}), b = view_.ToPixel(p + Vec3{hx, hy, 0});
        // Sorted per axis, because the flip of y makes the lower world corner the larger pixel
        // row.
        painter.DrawImage(*picture, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), sprite.color);
        return;
    }
    outline_.clear();
    if (NameIs(sprite.sprite, "Circle", "circle")) {
        // The larger half size sets the count, so a stretched ellipse is smooth along its long
        // side too.
        const int n = Rasterizer::EllipseSegments(std::max(hx, hy) * view_.pixelsPerUnit);
        for (int i = 0; i < n; ++i) {
            const float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
            outline_.push_back(view_.ToPixel(p + q * Vec3{hx * std::cos(t), hy * std::sin(t), 0}));
        }
    } else {
        // An empty name is a square on purpose and gives no warning.
        if (!warnedSprite_ && !sprite.sprite.empty() && !NameIs(sprite.sprite, "Square", "square")) {
            WarnOnce(warnedSprite_, "Renderer: no picture named \"" + sprite.sprite + "\"; drawn as a square");
        }
        const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
        for (const auto& c : corners) outline_.push_back(view_.ToPixel(p + q * Vec3{c[0], c[1], 0}));
    }
    painter.FillPolygon(outline_.data(), outline_.size(), sprite.color);
}

PixelBox Renderer::DrawWidget(Painter& painter, const engine::ui::UiElement& e, float frameHeight) {
    using namespace engine::ui;
    const engine::GameObject* object = e.object;
    const Rect& r = e.rect;
    const float x0 = r.x, x1 = r.xMax(), y0 = frameHeight - r.yMax(), y1 = frameHeight - r.y;
    if (e.clip.empty() || r.empty()) return {};
    // A widget never draws outside its own rectangle (nor its masks').
    const Rect clip = e.clip.Intersect(r);
    if (clip.empty()) return {};
    const PixelBox box{static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(frameHeight - clip.yMax())),
                       static_cast<int>(std::ceil(clip.xMax())), static_cast<int>(std::ceil(frameHeight - clip.y))};
    painter.SetClip(box);
    const Selectable* selectable = object->GetComponent<Selectable>();
    const Color tint = selectable && selectable->enabled() ? selectable->stateTint() : Color{1, 1, 1, 1};

    if (const auto* image = object->GetComponent<Image>(); image && image->enabled()) {
        const Color c = Tinted(image->color, tint);
        const std::string& s = image->sprite;
        if (s.empty() || NameIs(s, "Rect", "rect")) {
            painter.FillRect(x0, y0, x1, y1, c);
        } else if (NameIs(s, "RoundedRect", "roundedRect")) {
            painter.FillRoundedRect(x0, y0, x1, y1, image->cornerRadius * e.scale, c);
        } else if (NameIs(s, "Circle", "circle")) {
            painter.FillEllipse((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f, c);
        } else if (const Frame* picture = FindSprite(s)) {
            painter.DrawImage(*picture, x0, y0, x1, y1, c);
        } else {
            if (!warnedSprite_) WarnOnce(warnedSprite_, "Renderer: no picture named \"" + s + "\"; drawn as a plain rectangle");
            painter.FillRect(x0, y0, x1, y1, c);
        }
    }

    auto toFrame = [&](const Rect& u, float& a0, float& b0, float& a1, float& b1) {
        a0 = u.x;
        a1 = u.xMax();
        b0 = frameHeight - u.yMax();
        b1 = frameHeight - u.y;
    };

    if (const auto* slider = object->GetComponent<Slider>(); slider && slider->enabled()) {
        float tx0, ty0, tx1, ty1;
        const Rect track = slider->TrackRect(r);
        toFrame(track, tx0, ty0, tx1, ty1);
        const float round = std::min(tx1 - tx0, ty1 - ty0) * 0.5f;
        painter.FillRoundedRect(tx0, ty0, tx1, ty1, round, Tinted(slider->backgroundColor, tint));
        const Vec2 handle = slider->HandleCenterAt(r, slider->normalizedValue());
        const float hx = handle.x, hy = frameHeight - handle.y;
        // The fill runs from the track's start to the handle.
        float fx0 = tx0, fy0 = ty0, fx1 = tx1, fy1 = ty1;
        switch (slider->direction) {
            case SliderDirection::LeftToRight: fx1 = hx; break;
            case SliderDirection::RightToLeft: fx0 = hx; break;
            case SliderDirection::BottomToTop: fy0 = hy; break;
            case SliderDirection::TopToBottom: fy1 = hy; break;
        }
        painter.FillRoundedRect(fx0, fy0, fx1, fy1, round, Tinted(slider->fillColor, tint));
        const Rect hr = slider->HandleRect(r);
        painter.FillEllipse(hx, hy, hr.width * 0.5f, hr.height * 0.5f, Tinted(slider->handleColor, tint));
    }

    if (const auto* toggle = object->GetComponent<Toggle>(); toggle && toggle->enabled()) {
        float bx0, by0, bx1, by1;
        toFrame(toggle->BoxRect(r), bx0, by0, bx1, by1);
        const float side = bx1 - bx0;
        painter.FillRoundedRect(bx0, by0, bx1, by1, side * 0.15f, Tinted(toggle->boxColor, tint));
        if (toggle->isOn()) {
            // A tick: two strokes meeting low in the box.
            const float t = side * 0.12f;
            const Vec2 a{bx0 + side * 0.22f, by0 + side * 0.52f}, m{bx0 + side * 0.42f, by0 + side * 0.72f},
                b{bx0 + side * 0.80f, by0 + side * 0.30f};
            auto stroke = [&](Vec2 p, Vec2 q) {
                const float dx = q.x - p.x, dy = q.y - p.y, len = std::sqrt(dx * dx + dy * dy);
                const float nx = -dy / len * t * 0.5f, ny = dx / len * t * 0.5f;
                Rasterizer& ras = painter.BeginShape();
                ras.MoveTo(p.x + nx, p.y + ny);
                ras.LineTo(q.x + nx, q.y + ny);
                ras.LineTo(q.x - nx, q.y - ny);
                ras.LineTo(p.x - nx, p.y - ny);
                ras.Close();
                painter.FillShape(Tinted(toggle->checkColor, tint));
            };
            stroke(a, m);
            stroke({m.x - t * 0.35f, m.y + t * 0.35f}, b);
        }
    }

    if (const auto* text = object->GetComponent<Text>(); text && text->enabled() && !text->text.empty()) {
        Font* f = font();
        if (!f) return box;
        const float px = text->fontSize * e.scale;
        if (!warnedFontSize_ && !(px >= Font::kMinPixelSize && px <= Font::kMaxPixelSize)) {
            WarnOnce(warnedFontSize_, "Renderer: font size " + std::to_string(px) + " px (object \"" + object->name() +
                                          "\") is outside " + std::to_string(Font::kMinPixelSize) + ".." +
                                          std::to_string(Font::kMaxPixelSize) + "; drawn at the nearest allowed size");
        }
        TextStyle style{px, Tinted(text->color, tint), text->alignment, text->wrap, text->lineSpacing, text->richText,
                        text->elide};
        DrawText(painter, *f, text->text, style, x0, y0, x1, y1);
    }
    return box;
}

// Text is measured glyph by glyph (each mask an item of its own), so a changed digit damages
// that digit. A text just as it was last frame (same font, string, style, box and clip) takes
// last frame's glyph items without being laid out again.
void Renderer::DrawText(Painter& painter, Font& font, std::string_view text, const TextStyle& style, float x0, float y0,
                        float x1, float y1) {
    const PixelBox box = PixelsAround(x0, y0, x1, y1, 0);
    if (!painter.recording()) {
        // A text whose glyphs, as the first pass found them, all miss the damage draws nothing:
        // laying it out again only to find that costs more than the rest of a small box (a
        // label's box reaching into a spinner's, redrawn every frame).
        if (const std::size_t index = textsDrawn_++;
            index < lastTexts_.size() && SameBox(lastTexts_[index].box, box) && lastTexts_[index].source == text.data()) {
            const TextRecord& r = lastTexts_[index];
            const auto glyphs = std::span(lastItems_).subspan(r.begin, r.count);
            if (std::all_of(glyphs.begin(), glyphs.end(), [&](const DrawnItem& g) { return painter.Misses(g.bounds); }))
                return;
        }
        if (painter.Item(box, 0)) text_.Draw(painter, font, text, style, x0, y0, x1, y1);
        return;
    }
    Digest d;
    d.Add(&font).AddBytes(text.data(), text.size());
    d.Add(style.pixelSize).Add(style.color).Add(static_cast<std::uint64_t>(style.alignment));
    d.Add(static_cast<std::uint64_t>(style.wrap) * 4 + static_cast<std::uint64_t>(style.richText) * 2 +
          static_cast<std::uint64_t>(style.elide))
        .Add(style.lineSpacing);
    d.Add(x0).Add(y0).Add(x1).Add(y1).Add(painter.clip());
    const std::size_t index = texts_.size(), begin = items_.size();
    if (index < lastTexts_.size() && lastTexts_[index].digest == d.value() && font_.get() == &font) {
        const TextRecord& last = lastTexts_[index];
        items_.insert(items_.end(), lastItems_.begin() + static_cast<std::ptrdiff_t>(last.begin),
                      lastItems_.begin() + static_cast<std::ptrdiff_t>(last.begin + last.count));
        // Their bands stay in the last frame's list: the copies compare whole.
        for (std::size_t i = begin; i < items_.size(); ++i) items_[i].bandCount = 0;
    } else {
        text_.Draw(painter, font, text, style, x0, y0, x1, y1);
    }
    texts_.push_back({d.value(), begin, items_.size() - begin, box, text.data()});
}

// Label positions already count from the top, so nothing is flipped here. They come after the
// widgets, with the clip reset, and thus lie over everything else.
void Renderer::DrawGuiLabels(Painter& painter) {
    const auto labels = engine::GUI::FrameLabels();
    if (labels.empty()) return;
    Font* f = font();
    if (!f) return;
    for (const engine::GUI::LabelCommand& label : labels) {
        if (label.length == 0) continue;
        const TextStyle style{kGuiLabelPixels, engine::Color(1, 1, 1, 1), label.alignment, true, 1, false};
        const float x1 = label.x + label.width, y1 = label.y + label.height;
        DrawText(painter, *f, label.text(), style, label.x, label.y, x1, y1);
    }
}

// Each lid's eyeball: the nearest sphere part sharing its centre (within a hundredth of the lid's
// radius) that fits inside it.
void Renderer::FindEyeballs() {
    // Needs the sorted list, as the eyeball is stored as an index into it. Going in drawing order
    // also means that earlier lids already have their eyeball when a later one looks for them.
    for (Part& lid : parts_) {
        if (!lid.mesh || lid.shape->kind != ShapeKind::HalfShell) continue;
        const float lidRadius = lid.shape->radius * lid.scale;
        // Starts as the tolerance and shrinks to the best distance so far: a lid of radius 0.5
        // accepts centres up to 0.005 apart. Between spheres equally near, the later one wins.
        float best = lidRadius * 0.01f;
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            const Part& p = parts_[i];
            if (!p.mesh || p.farWall || p.shape->kind != ShapeKind::Sphere) continue;
            const float d = engine::Length(p.position - lid.position);
            const float r = p.shape->radius * p.scale;
            if (d <= best && r > 0 && r <= lidRadius) {
                best = d;
                lid.eyeball = static_cast<int>(i);
            }
        }
        if (lid.eyeball < 0) continue;
        if (lid.farWall) {
            // Behind an opaque eyeball the far wall cannot be seen. Alpha is tested after
            // conversion to 8 bits, as that is the form in which it is drawn.
            lid.hidden = ToRgba8(MaterialColor(*parts_[static_cast<std::size_t>(lid.eyeball)].mesh)).a == 255;
            continue;
        }
        // Looks only at the parts before this lid. The first lid of an eyeball finds none and
        // keeps its half; the ones after it are widened.
        for (const Part* p = parts_.data(); p != &lid; ++p) {
            if (!p->farWall && p->eyeball == lid.eyeball) lid.overLid = true;
        }
    }
}

// A lid with an eyeball is drawn at the eyeball's radius, however much larger its own is; every
// other part is drawn at its own.
float Renderer::DrawnRadius(const Part& part) const {
    if (part.eyeball >= 0) {
        const Part& eye = parts_[static_cast<std::size_t>(part.eyeball)];
        return eye.shape->radius * eye.scale;
    }
    return part.shape->radius * part.scale;
}

// The opaque eyeball drawn later over a lid's far wall: the wall need not be drawn under it.
void Renderer::FindOccluder(const Part& wall, Painter& painter) const {
    // Among the opaque spheres whose circle contains the wall's centre, takes the one centred
    // nearest to it. If there is none the radius stays 0, the same values DrawAll passes to switch
    // the occluder off.
    const Vec2 at = view_.ToPixel(wall.position);
    float best = std::numeric_limits<float>::max(), bx = 0, by = 0, br = 0;
    for (const Part& p : parts_) {
        if (!p.mesh || p.farWall || p.shape->kind != ShapeKind::Sphere) continue;
        const Color color = p.mesh->material ? p.mesh->material->color() : Color{1, 1, 1, 1};
        if (ToRgba8(color).a != 255) continue;
        const Vec2 c = view_.ToPixel(p.position);
        const float r = p.shape->radius * p.scale * view_.pixelsPerUnit;
        const float d = std::hypot(c.x - at.x, c.y - at.y);
        if (d < r && d < best) {
            best = d;
            bx = c.x, by = c.y, br = r;
        }
    }
    painter.SetOccluder(bx, by, br);
}

// The background under a box, less the inside of the opaque eyeballs: they are drawn over it in
// the same pass and cover those pixels whole.
void Renderer::ClearBox(Frame& frame, PixelBox box, Rgba8 background) {
    if (opaqueDiscs_.empty()) {
        frame.Fill(box.x0, box.y0, box.x1, box.y1, background);
        return;
    }
    // The discs that reach into the box, found once rather than on every row.
    Disc near[4];
    int nearCount = 0;
    for (const Disc& d : opaqueDiscs_) {
        if (nearCount < 4 && d.cx + d.r > static_cast<float>(box.x0) && d.cx - d.r < static_cast<float>(box.x1) &&
            d.cy + d.r > static_cast<float>(box.y0) && d.cy - d.r < static_cast<float>(box.y1)) {
            near[nearCount++] = d;
        }
    }
    // The rows on which one disc's inside holds the whole width of the box, found once: they
    // clear nothing. Held a pixel or two short of the edge, so that no rounding of a row's own
    // test can tell otherwise.
    int coverFrom = 0, coverTo = 0;
    for (const Disc& d : std::span(near, static_cast<std::size_t>(nearCount))) {
        const float need = std::max(d.cx - static_cast<float>(box.x0), static_cast<float>(box.x1) - d.cx) + 2,
                    inside = d.r - 1;
        if (!(inside > need) || !(inside < 1.0e6f) || !(std::fabs(d.cy) < 1.0e6f)) continue;
        const float reach = std::sqrt(inside * inside - need * need) - 1;
        const int from = static_cast<int>(std::ceil(d.cy - reach)), to = static_cast<int>(std::floor(d.cy + reach));
        if (to - from > coverTo - coverFrom) coverFrom = from, coverTo = to;  // rows [from, to) lie within reach
    }
    int band = box.y0;  // rows from here on no disc reaches, cleared as one box
    auto flush = [&](int y) {
        if (y > band) frame.Fill(box.x0, band, box.x1, y, background);
    };
    for (int y = box.y0; y < box.y1; ++y) {
        if (y >= coverFrom && y < coverTo) {
            flush(y);
            band = y + 1;
            continue;
        }
        int x = box.x0;
        // At most a few discs; on one row they are taken left to right.
        int skip0[4], skip1[4], n = 0;
        for (const Disc& d : std::span(near, static_cast<std::size_t>(nearCount))) {
            if (!(std::fabs(static_cast<float>(y) + 0.5f - d.cy) < d.r)) continue;  // a row it cannot reach
            int a, b;
            if (DiscInterior(d.cx, d.cy, d.r, y, a, b) && b > box.x0 && a < box.x1) skip0[n] = a, skip1[n] = b, ++n;
        }
        if (n == 0) continue;
        flush(y);
        band = y + 1;
        for (int i = 1; i < n; ++i) {
            for (int j = i; j > 0 && skip0[j - 1] > skip0[j]; --j) std::swap(skip0[j - 1], skip0[j]), std::swap(skip1[j - 1], skip1[j]);
        }
        for (int i = 0; i < n; ++i) {
            if (skip0[i] > x) frame.Fill(x, y, std::min(skip0[i], box.x1), y + 1, background);
            x = std::max(x, skip1[i]);
        }
        if (x < box.x1) frame.Fill(x, y, box.x1, y + 1, background);
    }
    flush(box.y1);
}

void Renderer::DrawAll(Painter& painter, const Frame& frame) {
    painter.ResetClip();
    for (const Part& p : parts_) {
        if (p.mesh) {
            if (p.hidden) continue;
            if (p.farWall) FindOccluder(p, painter);
            if (painter.recording()) {
                RecordMesh(painter, p);
            } else {
                keep_ = !fullRedraw_ && !trace_;
                DrawMesh(painter, p);
                painter.KeepSweeps(nullptr);
            }
            if (p.farWall) painter.SetOccluder(0, 0, 0);
        } else {
            DrawSprite(painter, *p.sprite);
        }
    }
    const auto frameHeight = static_cast<float>(frame.height());
    if (painter.recording()) {
        widgetRecords_.clear();
        for (const auto& e : widgets_) {
            const std::size_t texts = texts_.size();
            const PixelBox box = DrawWidget(painter, e, frameHeight);
            widgetRecords_.push_back({box, texts_.size() - texts});
        }
    } else if (widgetRecords_.size() == widgets_.size()) {
        for (std::size_t i = 0; i < widgets_.size(); ++i) {
            const WidgetRecord& w = widgetRecords_[i];
            painter.ResetClip();  // the damage alone, not the last widget's clip with it
            if (w.box.empty() || painter.Misses(w.box)) {
                textsDrawn_ += w.texts;  // the texts after it keep their records
                continue;
            }
            DrawWidget(painter, widgets_[i], frameHeight);
        }
    } else {
        for (const auto& e : widgets_) DrawWidget(painter, e, frameHeight);
    }
    painter.ResetClip();
    DrawGuiLabels(painter);
}

// A shape that changed: only its bands that changed, appeared or went are damaged.
void Renderer::DamageBands(const DrawnItem& was, const DrawnItem& now) {
    // Walks two lists sorted by band index side by side. If bands 2 and 3 were reached before and
    // 3 and 4 are now, 2 and 4 are damaged, and 3 only if its digest differs. It reads the old
    // bands from lastBands_, so it has to run before Render swaps the lists.
    const DrawnBand* a = lastBands_.data() + was.bandBegin;
    const DrawnBand* const aEnd = a + was.bandCount;
    const DrawnBand* b = bands_.data() + now.bandBegin;
    const DrawnBand* const bEnd = b + now.bandCount;
    while (a != aEnd || b != bEnd) {
        if (b == bEnd || (a != aEnd && a->index < b->index)) {
            AddDamage((a++)->bounds);
        } else if (a == aEnd || b->index < a->index) {
            AddDamage((b++)->bounds);
        } else {
            if (a->digest != b->digest) {
                // Both are needed: the edges may have moved sideways, and the old columns must be
                // repainted too.
                AddDamage(a->bounds);
                AddDamage(b->bounds);
            }
            ++a, ++b;
        }
    }
}

// Adds a box while keeping the boxes in damage_ apart from each other and no more than kMaxDamage.
void Renderer::AddDamage(PixelBox b) {
    if (b.empty()) return;
    auto unite = [](PixelBox a, PixelBox c) {
        return PixelBox{std::min(a.x0, c.x0), std::min(a.y0, c.y0), std::max(a.x1, c.x1), std::max(a.y1, c.y1)};
    };
    auto area = [](PixelBox a) { return static_cast<std::int64_t>(a.x1 - a.x0) * (a.y1 - a.y0); };
    // Boxes that touch or overlap become one: fewer, larger boxes cost less than many small ones.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = damage_.begin(); it != damage_.end(); ++it) {
            if (it->x0 <= b.x1 && b.x0 <= it->x1 && it->y0 <= b.y1 && b.y0 <= it->y1) {
                b = unite(b, *it);
                damage_.erase(it);
                merged = true;
                break;
            }
        }
    }
    damage_.push_back(b);
    if (damage_.size() <= kMaxDamage) return;
    // Too many: the two whose union wastes least become one.
    std::size_t bi = 0, bj = 1;
    std::int64_t bestWaste = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < damage_.size(); ++i) {
        for (std::size_t j = i + 1; j < damage_.size(); ++j) {
            // Pixels the union holds beyond the two boxes. Two 10 x 10 boxes side by side with a
            // gap of 10 have a union of 300 and waste 100.
            const std::int64_t waste = area(unite(damage_[i], damage_[j])) - area(damage_[i]) - area(damage_[j]);
            if (waste < bestWaste) bestWaste = waste, bi = i, bj = j;
        }
    }
    const PixelBox u = unite(damage_[bi], damage_[bj]);
    // The later index goes first; erasing the earlier one would shift it.
    damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(bj));
    damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(bi));
    // Added afresh, since the union may touch other boxes. Two boxes left the list and at most one
    // comes back, so the recursion ends.
    AddDamage(u);
}

void Renderer::Render(const engine::Scene& scene, Frame& frame) {
    damage_.clear();
    if (trace_) trace_->clear();
    if (frame.empty()) return;
    if (font_) font_->TrimCache(4096);

    parts_.clear();
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < scene.rootCount(); ++i) CollectParts(scene.root(i), sequence, nullptr);
    std::sort(parts_.begin(), parts_.end(), [](const Part& a, const Part& b) {
        const int ga = a.farWall ? 0 : (a.mesh ? 1 : 2), gb = b.farWall ? 0 : (b.mesh ? 1 : 2);
        if (ga != gb) return ga < gb;
        if (a.order != b.order) return a.order < b.order;
        return a.sequence < b.sequence;
    });
    FindEyeballs();
    FitView(frame);
    kept_.swap(lastKept_);
    keptPoints_.swap(lastKeptPoints_);
    kept_.assign(parts_.size() * 2, KeptOutline{});
    keptPoints_.clear();
    recorded_.swap(lastRecorded_);
    recorded_.assign(parts_.size(), RecordedMesh{});
    if (invalid_) lastRecorded_.clear();
    engine::ui::CollectWidgets(scene, {static_cast<float>(frame.width()), static_cast<float>(frame.height())}, widgets_);

    Rgba8 bg = ToRgba8(background_);
    bg.a = 255;  // frames are shown as they are: the background is opaque
    Painter painter(frame, rasterizer_);

    items_.clear();
    bands_.clear();
    texts_.clear();
    widgetRecords_.clear();            // none when no first pass measures them
    if (invalid_) lastTexts_.clear();  // a new font or picture: every text laid out afresh
    // Every frame drawn whole needs no first pass: nothing is compared with it, and the frame
    // after it (when damage is worked out again) is drawn whole as well.
    if (!fullRedraw_) {
        painter.Record(&items_, &bands_);
        DrawAll(painter, frame);
        painter.Record(nullptr);
    }

    const bool whole = fullRedraw_ || invalid_ || frame.identity() != lastFrame_ || frame.width() != lastWidth_ ||
                       frame.height() != lastHeight_ || !(bg == lastBackground_);
    if (whole) {
        damage_.push_back({0, 0, frame.width(), frame.height()});
    } else {
        const std::size_t common = std::min(items_.size(), lastItems_.size());
        for (std::size_t i = 0; i < common; ++i) {
            if (items_[i] == lastItems_[i]) continue;
            if (items_[i].bandCount > 0 && lastItems_[i].bandCount > 0) {
                DamageBands(lastItems_[i], items_[i]);
                continue;
            }
            AddDamage(lastItems_[i].bounds);
            AddDamage(items_[i].bounds);
        }
        for (std::size_t i = common; i < lastItems_.size(); ++i) AddDamage(lastItems_[i].bounds);
        for (std::size_t i = common; i < items_.size(); ++i) AddDamage(items_[i].bounds);
        for (PixelBox& b : damage_) {
            b = {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, frame.width()), std::min(b.y1, frame.height())};
        }
        std::erase_if(damage_, [](const PixelBox& b) { return b.empty(); });
    }
    items_.swap(lastItems_);
    bands_.swap(lastBands_);
    texts_.swap(lastTexts_);
    lastFrame_ = frame.identity();
    lastWidth_ = frame.width();
    lastHeight_ = frame.height();
    lastBackground_ = bg;
    invalid_ = false;

    opaqueDiscs_.clear();
    for (const Part& p : parts_) {
        if (!p.mesh || p.farWall || p.shape->kind != ShapeKind::Sphere) continue;
        const Color color = p.mesh->material ? p.mesh->material->color() : Color{1, 1, 1, 1};
        if (ToRgba8(color).a != 255) continue;
        const Vec2 c = view_.ToPixel(p.position);
        opaqueDiscs_.push_back({c.x, c.y, p.shape->radius * p.scale * view_.pixelsPerUnit});
    }
    painter.Trace(trace_);
    for (const PixelBox& box : damage_) {
        ClearBox(frame, box, bg);
        painter.SetDamage(box);
        textsDrawn_ = 0;
        DrawAll(painter, frame);
    }
}

}  // namespace render
