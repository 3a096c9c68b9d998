#pragma once
// The scene: every object, the frame loop and the routine scheduler.
//
// One frame, Step(dt):
//   1. time advances; every message pump delivers its queued platform messages
//   2. Start of components that have not started; Update of every active component
//   3. resumed routines
//   4. clip-sampling passes
//   5. LateUpdate
//   6. OnGUI
//   7. render passes
//   8. deferred destroys; the input's went-down flags are cleared

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace engine {

// A source of platform messages (radio, window) that hands them over between frames,
// one handler call at a time, on the main thread.
class MessagePump {
public:
    virtual ~MessagePump() = default;
    virtual void DeliverMessages() = 0;
};

// Work that runs in a fixed slot of the frame (clip sampling, rendering).
class FramePass {
public:
    virtual ~FramePass() = default;
    virtual void RunPass() = 0;
};

enum class FrameSlot { ClipSampling, Render };

// Original-to-copy lookup handed to Component::OnCloned.
class CloneMap {
public:
    GameObject* Map(GameObject* original) const;  // the copy, or original when outside the cloned tree
    Component* Map(Component* original) const;
    template <typename T>
    T* MapAs(T* original) const {
        if constexpr (std::is_base_of_v<GameObject, T>) {
            return static_cast<T*>(Map(static_cast<GameObject*>(original)));
        } else {
            return static_cast<T*>(Map(static_cast<Component*>(original)));
        }
    }

private:
    friend class Scene;
    std::unordered_map<const void*, void*> objects_, components_;
};

class Scene {
public:
    Scene();   // becomes the current scene; resets time, input and the random seed
    ~Scene();  // disables and destroys every object
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* Current();  // the scene that was made last and still exists

    // Objects.
    GameObject& CreateObject(std::string name, std::string tag = {});  // a new active root
    std::size_t rootCount() const { return roots_.size(); }
    GameObject& root(std::size_t index) const { return *roots_[index]; }
    GameObject* Find(std::string_view name) const;  // first active object with that name, hierarchy order
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;  // active ones
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const;  // first component of type T in hierarchy order
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);  // clones tree and components
    void Destroy(GameObject& object);     // at the end of this frame, with its subtree
    void Destroy(Component& component);   // at the end of this frame

    // Frame loop.
    void Step(float dt);                                 // one frame of dt seconds
    void DeliverMessages();                              // what the pumps hold, without a frame (at quit)
    void SetRealtimeSource(std::function<double()> source);  // wall clock; default: stepped time
    void AddMessagePump(MessagePump& pump);
    void RemoveMessagePump(MessagePump& pump);
    void AddPass(FrameSlot slot, FramePass& pass);
    void RemovePass(FrameSlot slot, FramePass& pass);

    // App notices, to every active and enabled component.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void SendApplicationQuit();

    std::size_t routineCount() const;  // routines that have not ended

private:
    friend class GameObject;
    friend class Component;

    struct RoutineSlot {
        Routine::Handle handle;
        RoutineId id;
        Component* owner;
        std::string name;
        bool alive;
        bool executing;   // inside its resume: a stop only marks it, the scheduler frees it after
    };

    void Register(Component& c);
    void Refresh(Component& c);                       // brings OnEnable/OnDisable in line with state
    void RefreshTree(GameObject& object);             // activeInHierarchy, then components, pre-order
    void NotifyTree(GameObject& object);
    void CloneInto(const GameObject& original, GameObject& copy, CloneMap& map, std::vector<Component*>& made);
    void MarkDestroy(GameObject& object);
    void FlushDestroys();
    void DestroyNow(Component& c);
    template <typename F>
    void Call(Component& c, F&& hook);                // runs a hook; a throw is logged

    RoutineHandle StartRoutine(Component& owner, std::string_view name, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component& owner, std::string_view name, bool byName);
    bool IsRoutineRunning(RoutineId id) const;
    void Kill(RoutineSlot& slot);
    void RunSlot(std::size_t index);
    void ResumeRoutines();

    template <typename T>
    static T* FindIn(const GameObject& object, bool includeInactive);

    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> components_;              // every live component, in creation order
    std::vector<RoutineSlot> routines_;
    std::vector<MessagePump*> pumps_;
    std::vector<FramePass*> samplingPasses_, renderPasses_;
    std::vector<GameObject*> pendingObjectDestroys_;
    std::vector<Component*> pendingComponentDestroys_;
    std::vector<GameObject*> objectScratch_;
    std::vector<Component*> componentScratch_;
    std::function<double()> realtime_;
    RoutineId nextRoutineId_ = 1;
    RoutineId runningRoutine_ = 0;
    bool startsPending_ = false;
    bool tearingDown_ = false;
    bool cloning_ = false;                            // no hooks until the whole copy exists
};

template <typename T>
T* Scene::FindIn(const GameObject& object, bool includeInactive) {
    if (!includeInactive && !object.activeInHierarchy()) return nullptr;
    if (T* t = object.GetComponent<T>()) return t;
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        if (T* t = FindIn<T>(object.child(i), includeInactive)) return t;
    }
    return nullptr;
}

template <typename T>
T* Scene::FindObjectOfType(bool includeInactive) const {
    for (const auto& r : roots_) {
        if (T* t = FindIn<T>(*r, includeInactive)) return t;
    }
    return nullptr;
}

}  // namespace engine
