#pragma once
// Draws a scene into a frame. It only reads the scene: objects active in the hierarchy, their
// world transforms, MeshRenderer / SpriteRenderer components with their materials and colours,
// and the widgets of engine/ui. Order, back to front:
//   1. the background colour;
//   2. the far walls of HalfShell parts (but those of lids behind an opaque eyeball);
//   3. MeshRenderer parts by sortingOrder (ties: hierarchy order), each in its material's colour;
//   4. SpriteRenderers by sortingOrder: a sprite fills a rectangle of the node's world scale (x by
//      y) around the node, turned with the node, tinted by its colour with alpha; "Circle" gives
//      the ellipse inside it, a name given to SetSprite that picture, anything else the rectangle;
//   5. the widgets, as engine::ui::CollectWidgets orders them, laid out for the frame's size (so
//      keep engine::Screen at the frame's size: touches are matched against the same layout).
// Edges are anti-aliased by coverage.
//
// Lids: a HalfShell around a Sphere part with the same centre (a lid round its eyeball) is fitted
// to the eyeball's outline by a DiscSqueeze (a lid drawn over another lid of it reaching a little
// past its half, so the two overlap where they meet), so the eye's outline stays the eyeball's
// circle in every pose and the opening between the lids ends in points inside it; its far wall
// is not drawn when the eyeball is opaque (it lies wholly behind it). Its edge shows as a thin
// band of a darker shade of its colour, so a closed eye shows where its lids meet; the band ends
// where the edge meets the eye's outline. A Disc (a glint) under a lid drawn after it shows as
// much of it as the lid leaves uncovered.
//
// Only what changed is drawn: a first pass measures every drawing call (the pixels it can touch
// and a digest of what decides them) without drawing; calls unlike the last frame's give the
// damage, the boxes of their old and new pixels; only those boxes are cleared and drawn again,
// and they come out exactly as a whole redraw would draw them (a part posed, coloured and shaped
// as last frame takes last frame's measures and outlines, and its shapes are drawn from the
// coverage they kept when first drawn so). A frame like the last one is not
// touched at all (damage() empty). Outline points are kept to 1/64 of a pixel and colours
// count as the 8-bit shades they are drawn in, so a change too small to show (an animation's
// last steps) damages nothing. This holds while the same frame is handed in each time and
// nobody else writes into it; a different frame, another size, or a new font, picture or
// background redraw it whole. After the first frames of a steady scene nothing is
// allocated per frame. Problems with what the scene asks for (unknown shapes or pictures, font
// sizes out of range, an unusable font) are logged once each and drawn as well as can be.
//
// The view: scene x to the right, y up, z into the screen, seen straight on. By default every
// frame fits the MeshRenderer parts to the frame (their width to widthFill of the frame width,
// or their height to the height if that is tighter), centred; or a fixed map can be set.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/Math.h"
#include "engine/ui/UiTree.h"
#include "render/Font.h"
#include "render/Frame.h"
#include "render/Painter.h"
#include "render/ShapeTable.h"
#include "render/SphereOutline.h"
#include "render/TextPainter.h"

namespace engine {
class GameObject;
class MeshRenderer;
class Scene;
class SpriteRenderer;
}  // namespace engine

namespace render {

struct ViewSettings {
    bool fitToParts = true;
    float widthFill = 0.9f;        // share of the frame width the parts span when fitted
    float verticalCentre = 0.5f;   // where the parts' centre goes, as a share of the height from the top
    ViewMap fixed;                 // used when fitToParts is false
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void Render(const engine::Scene& scene, Frame& frame);

    // The boxes of the frame the last Render changed, at most kMaxDamage, possibly overlapping;
    // empty when the frame is as it was.
    const std::vector<PixelBox>& damage() const { return damage_; }
    static constexpr std::size_t kMaxDamage = 8;
    // Every frame drawn and reported whole (for comparison); off by default.
    void SetFullRedraw(bool on) {
        invalid_ = invalid_ || (fullRedraw_ && !on);  // nothing was kept to compare the next frame with
        fullRedraw_ = on;
    }
    bool fullRedraw() const { return fullRedraw_; }
    // The next frame is drawn whole (its pixels were changed by someone else).
    void Invalidate() { invalid_ = true; }
    // Tracing (nullptr: off): each Render replaces fills with every shape it filled, in order,
    // outlines in frame pixels (an ellipse as the polygon it is filled as). Each damage box is
    // a drawing pass of its own, so a full redraw traces each shape once. For a yardstick that
    // fills the same outlines by other means.
    void TraceFills(std::vector<TracedFill>* fills) { trace_ = fills; }

    // Settings.
    void SetBackground(engine::Color color) { background_ = color; }
    engine::Color background() const { return background_; }
    ViewSettings& viewSettings() { return viewSettings_; }
    ShapeTable& shapes() { return shapes_; }
    // Text uses this font; without one the renderer loads Font::kDefaultPath on first need, and
    // if that fails draws no text and logs why once.
    void SetFont(std::shared_ptr<Font> font);
    // The font a setting names. When it cannot be used the renderer logs one line saying why and
    // draws no text (it does not fall back on the default: the setting would silently not work).
    bool UseFontFile(const std::string& path);
    // A picture for Image.sprite / SpriteRenderer.sprite names. An empty frame removes it.
    void SetSprite(std::string name, Frame picture);

    // What the last frame used: where scene points landed.
    const ViewMap& lastView() const { return view_; }
    engine::Vec2 ToPixel(engine::Vec3 world) const { return view_.ToPixel(world); }

private:
    struct Part {
        const engine::MeshRenderer* mesh;
        const engine::SpriteRenderer* sprite;
        const ShapeDesc* shape;
        int order;
        std::uint32_t sequence;
        bool farWall;
        // Mesh parts: where the node is this frame, taken once (each costs a walk up the hierarchy).
        engine::Vec3 position{};
        engine::Quat rotation{};
        float scale = 0;
        int eyeball = -1;  // a lid's: the sphere in parts_ it closes over (same centre, no larger), or -1
        bool overLid = false;  // a near lid drawn after another lid of the same eyeball
        bool hidden = false;   // a lid's far wall wholly behind its opaque eyeball
    };

    struct World {  // a node's world transform, as GameObject works it out
        engine::Vec3 position;
        engine::Quat rotation;
        engine::Vec3 scale;
    };
    // Walks the tree handing each node's world transform down, which costs one step per node
    // where asking each node walks up to the root again.
    void CollectParts(const engine::GameObject& object, std::uint32_t& sequence, const World* parent);
    void FitView(const Frame& frame);
    void FindEyeballs();
    float DrawnRadius(const Part& part) const;  // in scene units
    void DrawMesh(Painter& painter, const Part& part);
    void KeepSweep(Painter& painter, const Part& part, int slot);  // the part's shape in slot keeps its sweep
    // The first pass's DrawMesh: a part recorded last frame from the same inputs takes last
    // frame's items, bands and outlines instead of working them out again.
    void RecordMesh(Painter& painter, const Part& part);
    std::uint64_t MeshInputs(const Painter& painter, const Part& part) const;
    // The part's outline in slot (0, or 1 for a lid's inner one) into out, worked out by compute
    // in the first pass and kept for the drawing passes; false when none of it shows.
    template <typename Compute>
    bool Outline(const Painter& painter, const Part& part, int slot, std::vector<engine::Vec2>& out, OutlineRim* rim,
                 Compute&& compute);
    void DrawLid(Painter& painter, const Part& part, engine::Vec3 axis, const DiscSqueeze& squeeze, engine::Color color);
    void DrawSprite(Painter& painter, const engine::SpriteRenderer& sprite);
    void DrawAll(Painter& painter, const Frame& frame);
    void FindOccluder(const Part& wall, Painter& painter) const;
    void AddDamage(PixelBox box);
    void DamageBands(const DrawnItem& was, const DrawnItem& now);
    void DrawText(Painter& painter, Font& font, std::string_view text, const TextStyle& style, float x0, float y0, float x1,
                  float y1);
    void ClearBox(Frame& frame, PixelBox box, Rgba8 background);
    // Returns the box it is clipped to (empty: it draws nothing).
    PixelBox DrawWidget(Painter& painter, const engine::ui::UiElement& element, float frameHeight);
    const Frame* FindSprite(std::string_view name) const;
    Font* font();
    void WarnOnce(bool& warned, std::string_view message);

    engine::Color background_{0, 0, 0, 1};
    ViewSettings viewSettings_;
    ViewMap view_;
    ShapeTable shapes_ = ShapeTable::FaceDefaults();
    std::shared_ptr<Font> font_;
    bool fontFailed_ = false;
    std::vector<std::pair<std::string, Frame>> sprites_;
    bool warnedShape_ = false, warnedSprite_ = false, warnedFontSize_ = false;

    // Kept between frames so a steady scene allocates nothing.
    std::vector<Part> parts_;
    std::vector<engine::ui::UiElement> widgets_;
    std::vector<DrawnItem> items_, lastItems_;
    std::vector<DrawnBand> bands_, lastBands_;  // the items' bands, in their order
    std::vector<PixelBox> damage_;
    struct TextRecord {
        std::uint64_t digest;
        std::size_t begin, count;  // its glyph items in the frame's list
        PixelBox box;              // the text's box
        const char* source;        // and its characters
    };
    std::vector<TextRecord> texts_, lastTexts_;
    std::size_t textsDrawn_ = 0;  // in this drawing pass: the next text's record is lastTexts_'s
    // This frame's widgets as the first pass found them: a drawing pass skips those whose box
    // misses the damage without looking at their components.
    struct WidgetRecord {
        PixelBox box;
        std::size_t texts;  // text records it made
    };
    std::vector<WidgetRecord> widgetRecords_;
    struct Disc {
        float cx, cy, r;
    };
    std::vector<Disc> opaqueDiscs_;            // this frame's opaque eyeballs, which cover what is under them
    std::uint64_t lastFrame_ = 0;          // the identity of the frame drawn last
    int lastWidth_ = 0, lastHeight_ = 0;
    Rgba8 lastBackground_;
    bool invalid_ = true, fullRedraw_ = false;
    std::vector<TracedFill>* trace_ = nullptr;
    std::vector<engine::Vec2> outline_, innerOutline_;
    struct KeptOutline {
        std::size_t begin = 0, count = 0;  // in keptPoints_
        OutlineRim rim;
        bool shows = false, set = false;
    };
    std::vector<KeptOutline> kept_, lastKept_;  // per part and slot, this frame's and the last
    std::vector<engine::Vec2> keptPoints_, lastKeptPoints_;
    struct RecordedMesh {  // what a mesh part added in the first pass, per part
        const engine::MeshRenderer* mesh = nullptr;
        bool farWall = false;
        std::uint64_t inputs = 0;
        std::size_t itemBegin = 0, itemCount = 0, bandBegin = 0, bandCount = 0;
        bool steady = false;  // recorded as last frame
    };
    std::vector<RecordedMesh> recorded_, lastRecorded_;
    std::vector<KeptSweep> sweeps_;  // per part and slot, kept from frame to frame
    bool keep_ = false;              // the part being drawn keeps its shapes' sweeps
    Rasterizer rasterizer_;
    void DrawGuiLabels(Painter& painter);   // the GUI pass's labels, over everything
    static constexpr float kGuiLabelPixels = 14;  // the default label style's size
    TextPainter text_;
};

}  // namespace render
