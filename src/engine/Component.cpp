/*
 * Routes a component's enabled flag and routines to the scene of its object. The scene is found
 * through gameObject_, so a routine can be started only after the component is attached.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace engine {

// Numbers run from 0 without gaps, since GameObject::IsA uses them as table indexes.
int Component::NewTypeNumber() {
    static int next = 0;
    return next++;
}

Scene& Component::scene() const { return gameObject_->scene(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before attachment there is no scene to tell; GameObject::Attach calls Refresh later.
    if (gameObject_) scene().Refresh(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) { return scene().StartRoutine(*this, {}, std::move(routine)); }

RoutineHandle Component::StartRoutine(std::string_view name, Routine routine) {
    return scene().StartRoutine(*this, name, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (handle) scene().StopRoutine(handle.id);
}

void Component::StopRoutine(std::string_view name) { scene().StopRoutines(*this, name, true); }

void Component::StopAllRoutines() { scene().StopRoutines(*this, {}, false); }

bool Component::IsRoutineRunning(RoutineHandle handle) const {
    return handle && scene().IsRoutineRunning(handle.id);
}

}  // namespace engine
