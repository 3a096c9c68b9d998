#include "engine/Scene.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/GuiLabels.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"

namespace engine {
namespace {
Scene* current = nullptr;
}  // namespace

// Anything outside the cloned tree maps to itself, and so does null, because no null key is ever
// stored.
GameObject* CloneMap::Map(GameObject* original) const {
    auto it = objects_.find(original);
    return it == objects_.end() ? original : static_cast<GameObject*>(it->second);
}

// Keys and values are stored from Component pointers, so lookups must use that exact type; MapAs
// converts first because a derived pointer may hold a different address.
Component* CloneMap::Map(Component* original) const {
    auto it = components_.find(original);
    return it == components_.end() ? original : static_cast<Component*>(it->second);
}

Scene::Scene() {
    current = this;
    Time::Reset();
    Input::Reset();
    Random::InitState(0x5A17u);
    components_.reserve(256);
    routines_.reserve(64);
}

Scene::~Scene() {
    tearingDown_ = true;
    // All hooks run before any object is freed, so an OnDestroy can still reach other objects.
    // With tearingDown_ set, Refresh wakes and enables nothing that these hooks create.
    for (std::size_t i = 0; i < components_.size(); ++i) DestroyNow(*components_[i]);
    for (auto& slot : routines_) {
        slot.alive = false;
        if (slot.handle) slot.handle.destroy();
        slot.handle = {};
    }
    routines_.clear();
    components_.clear();
    roots_.clear();
    // A newer scene may have taken over; ending an older one must not clear it.
    if (current == this) current = nullptr;
}

Scene* Scene::Current() { return current; }

GameObject& Scene::CreateObject(std::string name, std::string tag) {
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), std::move(tag)));
    GameObject& ref = *object;
    // A root has no parent to inherit from and no components to notify yet, so the flag is set
    // directly. For a copy whose activeSelf_ is false, RefreshTree corrects it later.
    ref.activeInHierarchy_ = true;
    roots_.push_back(std::move(object));
    return ref;
}

namespace {
GameObject* FindByName(const GameObject& o, std::string_view name) {
    // An inactive object hides its whole subtree, so the search need not descend.
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return const_cast<GameObject*>(&o);
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        if (GameObject* g = FindByName(o.child(i), name)) return g;
    }
    return nullptr;
}

void CollectTagged(const GameObject& o, std::string_view tag, std::vector<GameObject*>& out) {
    if (!o.activeInHierarchy()) return;
    if (o.tag() == tag) out.push_back(const_cast<GameObject*>(&o));
    for (std::size_t i = 0; i < o.childCount(); ++i) CollectTagged(o.child(i), tag, out);
}
}  // namespace

GameObject* Scene::Find(std::string_view name) const {
    for (const auto& r : roots_) {
        if (GameObject* g = FindByName(*r, name)) return g;
    }
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& r : roots_) CollectTagged(*r, tag, out);
    return out;
}

// ---- lifecycle ---------------------------------------------------------------------------

template <typename F>
void Scene::Call(Component& c, F&& hook) {
    // A throwing hook ends only itself, and the frame goes on. Callers set their state flags
    // before the call, so a hook that threw counts as done and is not retried.
    try {
        hook();
    } catch (const std::exception& e) {
        Debug::LogException(std::string("Exception in a component of '") + c.gameObject().name() + "': " + e.what());
    } catch (...) {
        Debug::LogException(std::string("Unknown exception in a component of '") + c.gameObject().name() + "'");
    }
}

void Scene::Register(Component& c) { components_.push_back(&c); }

void Scene::Refresh(Component& c) {
    if (c.destroyed_ || cloning_) return;
    GameObject& o = *c.gameObject_;
    if (o.activeInHierarchy_ && !c.awoken_ && !tearingDown_) {
        // Set before the hook, so a nested Refresh from inside Awake does not run it again. Awake
        // needs only an active object; a disabled component gets it too.
        c.awoken_ = true;
        Call(c, [&] { c.Awake(); });
        if (c.destroyed_) return;
    }
    // Computed after Awake, which may have changed the state: a component that disables itself
    // there gets no OnEnable.
    const bool want = o.activeInHierarchy_ && c.enabled_ && c.awoken_ && !tearingDown_;
    if (want && !c.running_) {
        c.running_ = true;
        if (!c.started_) startsPending_ = true;
        Call(c, [&] { c.OnEnable(); });
    } else if (!want && c.running_) {
        c.running_ = false;
        Call(c, [&] { c.OnDisable(); });
    }
    // Disabling just the component leaves its routines running; they stop only when the object
    // itself becomes inactive.
    if (!o.activeInHierarchy_) StopRoutines(c, {}, false);
}

namespace {
// Works from the parent down: a child with activeSelf true under an inactive parent still ends up
// inactive. The flag is private to Scene, so the caller passes in the setter.
void UpdateActiveFlags(GameObject& o, bool parentActive, void (*set)(GameObject&, bool)) {
    const bool active = parentActive && o.activeSelf();
    set(o, active);
    for (std::size_t i = 0; i < o.childCount(); ++i) UpdateActiveFlags(o.child(i), active, set);
}
}  // namespace

void Scene::RefreshTree(GameObject& object) {
    if (cloning_) return;
    const bool parentActive = object.parent_ ? object.parent_->activeInHierarchy_ : true;
    // The whole subtree gets its flags before the first hook runs, so no hook sees a half-updated
    // tree.
    UpdateActiveFlags(object, parentActive, [](GameObject& o, bool a) { o.activeInHierarchy_ = a; });
    NotifyTree(object);
}

void Scene::NotifyTree(GameObject& object) {
    // By index: a hook may add components or children while we walk.
    for (std::size_t i = 0; i < object.components_.size(); ++i) Refresh(*object.components_[i]);
    for (std::size_t i = 0; i < object.children_.size(); ++i) NotifyTree(*object.children_[i]);
}

// ---- cloning -----------------------------------------------------------------------------

GameObject& Scene::Instantiate(const GameObject& original, GameObject* parent) {
    CloneMap map;
    std::vector<Component*> made;
    // Saved and restored, so an Instantiate called from an OnCloned hook does not switch hooks
    // back on while the outer copy is unfinished.
    const bool wasCloning = cloning_;
    cloning_ = true;
    GameObject& copy = parent ? parent->CreateChild(original.name_, original.tag_) : CreateObject(original.name_, original.tag_);
    CloneInto(original, copy, map, made);
    // The map is complete only now, so a component can redirect references to any part of the
    // copy, and it does so before its Awake, which RefreshTree triggers.
    for (Component* c : made) Call(*c, [&] { c->OnCloned(map); });
    cloning_ = wasCloning;
    RefreshTree(copy);
    return copy;
}

void Scene::CloneInto(const GameObject& original, GameObject& copy, CloneMap& map, std::vector<Component*>& made) {
    map.objects_[&original] = &copy;
    copy.localPosition_ = original.localPosition_;
    copy.localRotation_ = original.localRotation_;
    copy.localScale_ = original.localScale_;
    copy.activeSelf_ = original.activeSelf_;
    for (const auto& c : original.components_) {
        if (c->destroyed_) continue;
        std::unique_ptr<Component> clone = c->cloner_ ? c->cloner_(*c) : nullptr;
        if (!clone) {
            Debug::LogError("A component of '" + original.name_ + "' cannot be copied; the copy goes without it");
            continue;
        }
        Component& added = copy.Attach(std::move(clone), c->cloner_, c->typeNumber_);
        map.components_[c.get()] = &added;
        made.push_back(&added);
    }
    for (const auto& child : original.children_) {
        CloneInto(*child, copy.CreateChild(child->name_, child->tag_), map, made);
    }
}

// ---- destruction -------------------------------------------------------------------------

void Scene::Destroy(GameObject& object) {
    if (object.destroyPending_) return;
    MarkDestroy(object);
    pendingObjectDestroys_.push_back(&object);
}

// Marking the subtree keeps anything from being freed twice. Destroying A and then its child B
// queues only A; destroying B and then A queues both, and the flush removes B from A's children
// before A goes.
void Scene::MarkDestroy(GameObject& object) {
    object.destroyPending_ = true;
    for (auto& c : object.components_) c->destroyPending_ = true;
    for (auto& child : object.children_) MarkDestroy(*child);
}

void Scene::Destroy(Component& component) {
    if (component.destroyPending_) return;
    component.destroyPending_ = true;
    pendingComponentDestroys_.push_back(&component);
}

// Runs the closing hooks but frees no memory. A component queued both by itself and through its
// object passes here twice, and destroyed_ makes the second pass do nothing. OnDestroy is skipped
// when Awake never ran.
void Scene::DestroyNow(Component& c) {
    if (c.destroyed_) return;
    if (c.running_) {
        c.running_ = false;
        Call(c, [&] { c.OnDisable(); });
    }
    StopRoutines(c, {}, false);
    if (c.awoken_) Call(c, [&] { c.OnDestroy(); });
    c.destroyed_ = true;
}

namespace {
void DestroyTreeHooks(GameObject& o, void (*hook)(Scene&, Component&), Scene& scene) {
    for (std::size_t i = 0; i < o.componentCount(); ++i) hook(scene, o.component(i));
    for (std::size_t i = 0; i < o.childCount(); ++i) DestroyTreeHooks(o.child(i), hook, scene);
}
}  // namespace

void Scene::FlushDestroys() {
    // Hooks may destroy more; keep going until nothing is pending.
    while (!pendingObjectDestroys_.empty() || !pendingComponentDestroys_.empty()) {
        // Hooks below queue into the other vectors, so this batch does not change while it is
        // walked. Swapping also keeps both buffers' capacity for later frames.
        objectScratch_.swap(pendingObjectDestroys_);
        componentScratch_.swap(pendingComponentDestroys_);
        for (Component* c : componentScratch_) DestroyNow(*c);
        for (GameObject* o : objectScratch_) {
            DestroyTreeHooks(*o, [](Scene& s, Component& c) { s.DestroyNow(c); }, *this);
        }
        // The test reads each component, so it must run before the erasures below free them.
        std::erase_if(components_, [](const Component* c) { return c->destroyed_; });
        // Components go before objects, because finding their list goes through gameObject_, which
        // must still exist.
        for (Component* c : componentScratch_) {
            auto& list = c->gameObject_->components_;
            std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        // Erasing the owning pointer frees the object with its subtree, so o must not be used
        // afterwards.
        for (GameObject* o : objectScratch_) {
            auto& list = o->parent_ ? o->parent_->children_ : roots_;
            std::erase_if(list, [o](const std::unique_ptr<GameObject>& p) { return p.get() == o; });
        }
        objectScratch_.clear();
        componentScratch_.clear();
    }
}

// ---- routines ----------------------------------------------------------------------------

RoutineHandle Scene::StartRoutine(Component& owner, std::string_view name, Routine routine) {
    // From here the frame belongs to this function or its slot, so the refusal below has to
    // destroy it.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (owner.destroyed_ || !owner.gameObject_->activeInHierarchy_) {
        Debug::LogWarning("Routine '" + std::string(name) + "' not started: object '" + owner.gameObject_->name_ +
                          "' is inactive");
        h.destroy();
        return {};
    }
    const RoutineId id = nextRoutineId_++;
    // The slot exists before the first run, so the routine can already be found and stopped from
    // inside its own code.
    routines_.push_back(RoutineSlot{h, id, &owner, std::string(name), true, false});
    RunSlot(routines_.size() - 1);
    // A routine that finished without waiting still gets its id; IsRoutineRunning then answers
    // false.
    return RoutineHandle{id};
}

void Scene::RunSlot(std::size_t index) {
    Routine::Handle h = routines_[index].handle;  // not const: older libraries' resume() and destroy() are not
    routines_[index].executing = true;
    h.resume();
    // Slots are only appended while routines run, so the index still names this one.
    RoutineSlot& slot = routines_[index];
    slot.executing = false;
    if (!slot.alive || h.done()) {
        slot.alive = false;
        h.destroy();
        slot.handle = {};
    }
}

void Scene::Kill(RoutineSlot& slot) {
    if (!slot.alive) return;
    slot.alive = false;
    // Destroying a coroutine that is not suspended is undefined behaviour, so a routine that stops
    // itself is only marked. Dead slots keep their place until ResumeRoutines sweeps them, which
    // keeps indices valid.
    if (!slot.executing) {
        slot.handle.destroy();
        slot.handle = {};
    }
}

void Scene::StopRoutine(RoutineId id) {
    for (auto& slot : routines_) {
        if (slot.id == id) {
            Kill(slot);
            return;
        }
    }
}

// The separate flag is needed because an empty name is a valid routine name and cannot stand for
// all of them.
void Scene::StopRoutines(const Component& owner, std::string_view name, bool byName) {
    for (auto& slot : routines_) {
        if (slot.alive && slot.owner == &owner && (!byName || slot.name == name)) Kill(slot);
    }
}

bool Scene::IsRoutineRunning(RoutineId id) const {
    for (const auto& slot : routines_) {
        if (slot.id == id) return slot.alive;
    }
    return false;
}

std::size_t Scene::routineCount() const {
    return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(), [](const RoutineSlot& s) { return s.alive; }));
}

void Scene::ResumeRoutines() {
    const std::int64_t frame = Time::frameCount();
    const double now = Time::timeAsDouble();
    // Routines started during this loop have already run to their first wait, so they are left for
    // the next frame.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot& slot = routines_[i];
        if (!slot.alive) continue;
        const auto& p = slot.handle.promise();
        // A half-second wait begun in frame 7 at time 2.0 gets resumeTime 2.5: frame 8 at 2.25 is
        // too early, frame 9 at 2.5 resumes it. A zero or negative wait still skips to the next
        // frame.
        bool ready = frame > p.waitFrame;
        if (p.wait == Routine::promise_type::Wait::Seconds) ready = ready && now >= p.resumeTime;
        if (ready) RunSlot(i);
    }
    std::erase_if(routines_, [](const RoutineSlot& s) { return !s.alive; });
}

// ---- frame loop --------------------------------------------------------------------------

void Scene::SetRealtimeSource(std::function<double()> source) { realtime_ = std::move(source); }

// Pumps and passes are held as bare pointers, so each must be removed before it is destroyed.
void Scene::AddMessagePump(MessagePump& pump) { pumps_.push_back(&pump); }
void Scene::RemoveMessagePump(MessagePump& pump) { std::erase(pumps_, &pump); }

void Scene::AddPass(FrameSlot slot, FramePass& pass) {
    (slot == FrameSlot::ClipSampling ? samplingPasses_ : renderPasses_).push_back(&pass);
}
void Scene::RemovePass(FrameSlot slot, FramePass& pass) {
    std::erase(slot == FrameSlot::ClipSampling ? samplingPasses_ : renderPasses_, &pass);
}

void Scene::DeliverMessages() {
    for (std::size_t i = 0; i < pumps_.size(); ++i) pumps_[i]->DeliverMessages();
}

void Scene::Step(float dt) {
    const double realtime = realtime_ ? realtime_() : Time::timeAsDouble() + dt;
    Time::BeginFrame(dt, realtime);

    DeliverMessages();

    while (startsPending_) {
        startsPending_ = false;
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component& c = *components_[i];
            if (c.running_ && !c.started_) {
                c.started_ = true;
                Call(c, [&] { c.Start(); });
            }
        }
    }

    // Components added during a pass wait for the next frame.
    std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component& c = *components_[i];
        if (c.running_ && c.started_) Call(c, [&] { c.Update(); });
    }

    ResumeRoutines();
    for (std::size_t i = 0; i < samplingPasses_.size(); ++i) samplingPasses_[i]->RunPass();

    n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component& c = *components_[i];
        if (c.running_ && c.started_) Call(c, [&] { c.LateUpdate(); });
    }
    GUI::BeginGuiPass();
    for (std::size_t i = 0; i < n; ++i) {
        Component& c = *components_[i];
        if (c.running_ && c.started_) Call(c, [&] { c.OnGUI(); });
    }
    for (std::size_t i = 0; i < renderPasses_.size(); ++i) renderPasses_[i]->RunPass();

    FlushDestroys();
    Input::EndFrame();
}

// Unlike the frame hooks, the app notices do not wait for Start: a component that is enabled but
// not yet started receives them too.
void Scene::SendApplicationPause(bool paused) {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.running_) Call(c, [&] { c.OnApplicationPause(paused); });
    }
}

void Scene::SendApplicationFocus(bool focused) {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.running_) Call(c, [&] { c.OnApplicationFocus(focused); });
    }
}

void Scene::SendApplicationQuit() {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.running_) Call(c, [&] { c.OnApplicationQuit(); });
    }
}

}  // namespace engine
