#pragma once
// Objects of the scene: a name, a tag, a place in the hierarchy, an own active flag, a local
// transform, and the components attached to it. The scene owns every object.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Scene;

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    Scene& scene() const { return *scene_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject& child(std::size_t index) const { return *children_[index]; }
    GameObject& CreateChild(std::string name, std::string tag = {});  // a new active child, last in order
    void SetParent(GameObject* newParent, bool worldPositionStays = false);  // nullptr makes it a root
    GameObject* FindChild(std::string_view path) const;  // by name among children, "a/b" descends; inactive too
    bool IsChildOf(const GameObject& ancestor) const;    // ancestor is a parent, grand-parent, ...
    std::size_t GetSiblingIndex() const;                 // place among its parent's children (or the roots)
    void SetSiblingIndex(std::size_t index);             // moves it there; past the end: last

    // Activation.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);  // cascades OnEnable / OnDisable through the subtree in hierarchy order

    // Transform. Rotations are applied parent first; world position includes parents' scale.
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) { localRotation_ = q; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }
    Vec3 position() const;           // world position
    void SetPosition(Vec3 world);
    Quat rotation() const;           // world rotation
    void SetRotation(Quat world);
    Vec3 lossyScale() const;         // product of the scales up the chain
    Vec3 forward() const;            // world +z of this object
    void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::up());  // forward toward the point; no change if on it
    void LookAt(const GameObject& target, Vec3 worldUp = Vec3::up());

    // Components.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args);
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;  // this object first, then descendants
    std::size_t componentCount() const { return components_.size(); }
    Component& component(std::size_t index) const { return *components_[index]; }

    bool destroyPending() const { return destroyPending_; }  // destroyed, gone at the end of the frame

private:
    friend class Scene;
    friend class Component;

    GameObject(Scene& scene, std::string name, std::string tag);
    Component& Attach(std::unique_ptr<Component> component, Component::Cloner cloner, int typeNumber);
    template <typename T>
    static bool IsA(const Component& component);

    template <typename T>
    static std::unique_ptr<Component> CloneAs(const Component& original) {
        if constexpr (std::is_copy_constructible_v<T>) {
            return std::unique_ptr<Component>(new T(static_cast<const T&>(original)));
        } else {
            return nullptr;
        }
    }

    Scene* scene_;
    std::string name_, tag_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::one();
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
};

template <typename T, typename... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component), &GameObject::CloneAs<T>, Component::TypeNumber<T>());
    return ref;
}

// Whether a type is a T is the same for every component of that type: asked once with a
// dynamic_cast, then read from T's table by the component's type number (0 not yet asked, 1 yes,
// 2 no). The table grows only when a type is first met.
template <typename T>
bool GameObject::IsA(const Component& component) {
    static std::vector<unsigned char> answers;
    const auto i = static_cast<std::size_t>(component.typeNumber_);
    if (i < answers.size() && answers[i] != 0) return answers[i] == 1;
    if (i >= answers.size()) answers.resize(i + 1, 0);
    const bool yes = dynamic_cast<const T*>(&component) != nullptr;
    answers[i] = yes ? 1 : 2;
    return yes;
}

template <typename T>
T* GameObject::GetComponent() const {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    for (const auto& c : components_) {
        if (!c->destroyed_ && IsA<T>(*c)) return static_cast<T*>(c.get());
    }
    return nullptr;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <typename T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace engine
