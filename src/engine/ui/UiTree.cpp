/*
 * Flattens the object trees under the scene's roots into one list sorted back to front, then
 * answers point queries by searching that list from its end. Layout state is passed down the
 * recursion by value, so a canvas, rect or mask affects its own subtree and not its siblings,
 * while the output list and the running sequence number are shared by the whole walk. The list
 * holds plain pointers into the scene, so it must be collected again after objects are destroyed
 * or moved.
 */
#include "engine/ui/UiTree.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

struct Walk {
    Vec2 screen;
    std::vector<UiElement>* out;
    std::uint32_t sequence = 0;
};

struct Context {
    Rect root;       // layout units
    Rect parent;     // layout units
    Rect clip;       // pixels
    float scale;
    int sortingOrder;
};

void Visit(Walk& walk, GameObject& object, Context f) {
    if (!object.activeInHierarchy()) return;
    if (const auto* canvas = object.GetComponent<Canvas>()) {
        if (!canvas->enabled()) return;  // a switched-off canvas hides all it holds
        // A nested canvas starts afresh from the whole screen, so it also leaves the clip of a
        // mask above it. A screen 1920 pixels wide at scale 2 gives a root 960 layout units wide.
        f.scale = canvas->scaleFactor(walk.screen);
        f.root = {0, 0, walk.screen.x / f.scale, walk.screen.y / f.scale};
        f.parent = f.root;
        f.clip = {0, 0, walk.screen.x, walk.screen.y};
        f.sortingOrder = canvas->sortingOrder;
    }
    if (const auto* t = object.GetComponent<RectTransform>()) {
        const Rect layout = object.GetComponent<Canvas>() ? f.root : t->PlaceIn(f.parent);
        const Rect px{layout.x * f.scale, layout.y * f.scale, layout.width * f.scale, layout.height * f.scale};
        walk.out->push_back(UiElement{&object, t, px, f.clip, f.scale, f.sortingOrder, walk.sequence++});
        f.parent = layout;
        // The masked object was pushed with the outer clip; its own rect narrows only its
        // descendants.
        if (const auto* mask = object.GetComponent<RectMask>(); mask && mask->enabled()) f.clip = f.clip.Intersect(px);
    } else {
        f.parent = f.root;
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) Visit(walk, object.child(i), f);
}

bool TakesTouches(const GameObject& object) {
    if (const auto* s = object.GetComponent<Selectable>(); s && s->enabled()) return true;
    if (const auto* i = object.GetComponent<Image>(); i && i->enabled() && i->raycastTarget) return true;
    if (const auto* t = object.GetComponent<Text>(); t && t->enabled() && t->raycastTarget) return true;
    return false;
}

}  // namespace

void CollectWidgets(const Scene& scene, Vec2 screenSize, std::vector<UiElement>& out) {
    out.clear();
    Walk walk{screenSize, &out};
    const Rect root{0, 0, screenSize.x, screenSize.y};
    for (std::size_t i = 0; i < scene.rootCount(); ++i) Visit(walk, scene.root(i), Context{root, root, root, 1.0f, 0});
    // Sequence numbers are unique within a walk, so equal elements cannot occur and an unstable
    // sort is enough.
    std::sort(out.begin(), out.end(), [](const UiElement& a, const UiElement& b) {
        return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.sequence < b.sequence;
    });
}

UiHit Raycast(const std::vector<UiElement>& elements, Vec2 point) {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!it->clip.Contains(point) || !it->rect.Contains(point)) continue;
        if (!TakesTouches(*it->object)) continue;
        UiHit hit{it->object, nullptr};
        // Climbing lets a label inside a button report the button. A canvas is itself tested
        // before it ends the climb.
        for (GameObject* o = it->object; o; o = o->parent()) {
            if (auto* s = o->GetComponent<Selectable>(); s && s->enabled()) {
                hit.selectable = s;
                break;
            }
            if (o->GetComponent<Canvas>()) break;
        }
        return hit;
    }
    return {};
}

}  // namespace engine::ui
