#pragma once
// The base of every component. The scene calls the lifecycle hooks:
//   Awake       once, when the component's object is first active in the hierarchy
//   OnEnable    every time it becomes active and enabled
//   Start       once, just before its first Update
//   Update, LateUpdate, OnGUI   every frame while active and enabled
//   OnDisable   every time it stops being active and enabled
//   OnDestroy   once, when it is destroyed (only if it was awoken)
//   OnApplicationPause(bool), OnApplicationFocus(bool), OnApplicationQuit   app notices
// A hook that throws is logged and the frame goes on.

#include <memory>
#include <string_view>

#include "engine/Routine.h"

namespace engine {

class GameObject;
class Scene;
class CloneMap;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *gameObject_; }  // the object this component is on
    Scene& scene() const;                                    // the scene of that object

    bool enabled() const { return enabled_; }  // own flag, whatever the object's state
    void SetEnabled(bool enabled);             // OnEnable / OnDisable as the flag and the object allow
    bool isActiveAndEnabled() const { return running_; }  // enabled and its object active in the hierarchy
    bool awoken() const { return awoken_; }    // Awake has run
    bool started() const { return started_; }  // Start has run
    // What a frame's drawing looks for: the renderers say so, and the rest are passed over
    // without a type test each frame.
    virtual bool drawn() const { return false; }

    template <typename T>
    T* GetComponent() const;                   // first component of type T on the same object

    // Routines. Starting runs the routine at once up to its first wait; a routine can be started
    // only while the object is active in the hierarchy (otherwise nothing runs and the handle is empty).
    RoutineHandle StartRoutine(Routine routine);
    RoutineHandle StartRoutine(std::string_view name, Routine routine);  // named, for StopRoutine(name)
    void StopRoutine(RoutineHandle handle);    // that routine only; unknown or ended handles are ignored
    void StopRoutine(std::string_view name);   // every routine of this component started under name
    void StopAllRoutines();                    // every routine of this component
    bool IsRoutineRunning(RoutineHandle handle) const;  // started and not yet ended or stopped

protected:
    // A copy starts life fresh: not attached, not awoken, only the enabled flag carried over.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }
    virtual void OnApplicationQuit() {}
    // After a clone: point references into the original tree at the copy's counterparts.
    virtual void OnCloned(const CloneMap& map) { (void)map; }

private:
    friend class GameObject;
    friend class Scene;

    using Cloner = std::unique_ptr<Component> (*)(const Component&);

    // A small number for each component type, handed out as types are first attached, so a
    // lookup by type is an index into a table instead of a dynamic_cast per component.
    static int NewTypeNumber();
    template <typename T>
    static int TypeNumber() {
        static const int number = NewTypeNumber();
        return number;
    }

    GameObject* gameObject_ = nullptr;
    Cloner cloner_ = nullptr;
    int typeNumber_ = -1;           // of its own type (the most derived), set when attached
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool running_ = false;          // OnEnable ran without a matching OnDisable
    bool destroyPending_ = false;
    bool destroyed_ = false;
};

}  // namespace engine
