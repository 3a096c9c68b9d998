/*
 * Keeps the object tree and works out world transforms from local ones. An object is owned by its
 * parent's children_ or, as a root, by the scene's roots_; parent_ is a plain back pointer that
 * must change together with that list. World values are not cached: each call walks up the
 * parents. Changes of parent or active flag are stored first, then handed to the scene's
 * RefreshTree.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name, std::string tag)
    : scene_(&scene), name_(std::move(name)), tag_(std::move(tag)) {}

GameObject::~GameObject() = default;

GameObject& GameObject::CreateChild(std::string name, std::string tag) {
    auto child = std::unique_ptr<GameObject>(new GameObject(*scene_, std::move(name), std::move(tag)));
    GameObject& ref = *child;
    ref.parent_ = this;
    // A new object's own flag is true, so its state in the hierarchy equals its parent's.
    ref.activeInHierarchy_ = activeInHierarchy_;
    children_.push_back(std::move(child));
    return ref;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent == this || (newParent && newParent->IsChildOf(*this))) return;  // would make a cycle
    // Read before relinking, because both depend on parent_.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    if (it == from.end()) return;
    // Ownership is taken out first; erasing the filled entry would destroy this object.
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);
    auto& to = newParent ? newParent->children_ : scene_->roots_;
    parent_ = newParent;
    to.push_back(std::move(self));

    // Otherwise the local values stay and the object moves with its new parent. Scale is not
    // compensated in either case.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
    scene_->RefreshTree(*this);
}

std::size_t GameObject::GetSiblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return i;
    }
    return 0;
}

void GameObject::SetSiblingIndex(std::size_t index) {
    auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
    const std::size_t from = GetSiblingIndex();
    const std::size_t to = std::min(index, siblings.size() - 1);
    // One rotate shifts the siblings between the two places and keeps their order: in A B C D,
    // moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C.
    if (from < to) {
        std::rotate(siblings.begin() + static_cast<std::ptrdiff_t>(from), siblings.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                    siblings.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    } else if (to < from) {
        std::rotate(siblings.begin() + static_cast<std::ptrdiff_t>(to), siblings.begin() + static_cast<std::ptrdiff_t>(from),
                    siblings.begin() + static_cast<std::ptrdiff_t>(from) + 1);
    }
}

// The first child with a matching name is taken at each level, with no return to a later namesake
// if the rest of the path fails. An empty path gives nullptr.
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const auto& c : at->children_) {
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<GameObject*>(at);
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* p = parent_; p; p = p->parent_) {
        if (p == &ancestor) return true;
    }
    return false;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    scene_->RefreshTree(*this);
}

Vec3 GameObject::position() const {
    if (!parent_) return localPosition_;
    // With an unrotated parent at x 10 and scale 2, local x 3 gives 10 + 2 * 3 = 16.
    return parent_->position() + parent_->rotation() * Scale(parent_->lossyScale(), localPosition_);
}

void GameObject::SetPosition(Vec3 world) {
    if (!parent_) {
        localPosition_ = world;
        return;
    }
    // Undoes position() in reverse order: offset, rotation, scale. World x 16 under that parent
    // gives (16 - 10) / 2 = 3. An axis with zero scale cannot be divided back, so its local value
    // becomes 0.
    const Vec3 s = parent_->lossyScale();
    const Vec3 unrotated = Inverse(parent_->rotation()) * (world - parent_->position());
    localPosition_ = Vec3(s.x != 0 ? unrotated.x / s.x : 0, s.y != 0 ? unrotated.y / s.y : 0,
                          s.z != 0 ? unrotated.z / s.z : 0);
}

Quat GameObject::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void GameObject::SetRotation(Quat world) {
    localRotation_ = parent_ ? Inverse(parent_->rotation()) * world : world;
}

Vec3 GameObject::lossyScale() const { return parent_ ? Scale(parent_->lossyScale(), localScale_) : localScale_; }

Vec3 GameObject::forward() const { return rotation() * Vec3::forward(); }

void GameObject::LookAt(Vec3 worldPoint, Vec3 worldUp) {
    const Vec3 direction = worldPoint - position();
    // A point on the object gives no direction to face.
    if (Length(direction) <= 1e-12f) return;
    SetRotation(LookRotation(direction, worldUp));
}

void GameObject::LookAt(const GameObject& target, Vec3 worldUp) { LookAt(target.position(), worldUp); }

Component& GameObject::Attach(std::unique_ptr<Component> component, Component::Cloner cloner, int typeNumber) {
    Component& ref = *component;
    // Filled in before the scene sees the component: scene() needs gameObject_, and a typeNumber_
    // still at -1 would turn into a huge index in IsA.
    ref.gameObject_ = this;
    ref.cloner_ = cloner;
    ref.typeNumber_ = typeNumber;
    components_.push_back(std::move(component));
    scene_->Register(ref);
    scene_->Refresh(ref);
    return ref;
}

}  // namespace engine
