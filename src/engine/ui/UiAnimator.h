#pragma once
// Animations of widgets, as a small state machine: named states, each a timeline of keyed
// properties on widget objects (position, alpha, shown, usable) with events at chosen times, and
// bool parameters that let the machine move from one state to another.
//
//   auto& a = banner.AddComponent<UiAnimator>();
//   a.AddParameter("ShowBanner");
//   a.AddState("Hidden", 0).Track(panel, AnimatedProperty::PositionY, {{0, 120}});
//   a.AddState("Show", 3)
//       .Track(panel, AnimatedProperty::PositionY, {{0.3f, -10}}, /*startFromCurrent*/ true)
//       .Event(3, [&] { shower.OnAnimationEnd(); })
//       .TransitionTo("Hide", "ShowBanner", false);
//
// The first state added is the one the animator starts in. The animator advances in its
// LateUpdate, after the frame's Update calls have played states and set parameters, and only
// while it is active; it keeps its state and parameters across being hidden.
//
// An animator points at objects of its own tree, so it cannot be copied with Instantiate.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

enum class AnimatedProperty {
    PositionX,     // the RectTransform's anchoredPosition.x
    PositionY,     // the RectTransform's anchoredPosition.y
    Alpha,         // alpha of the Image and the Text on the object
    Active,        // the object's own active flag: shown while the value is 0.5 or more
    Interactable,  // the Selectable's interactable flag: usable while the value is 0.5 or more
};

enum class Ease {
    Linear,
    Smooth,  // eased in and out
    Step,    // holds the previous key's value until this key's time
};

struct Keyframe {
    float time = 0;        // seconds from the state's entry
    float value = 0;
    Ease ease = Ease::Smooth;  // how the value travels from the previous key to this one
};

struct AnimationTrack {
    GameObject* target = nullptr;
    AnimatedProperty property = AnimatedProperty::PositionX;
    std::vector<Keyframe> keys;     // in time order
    bool startFromCurrent = false;  // the value the property has when the state is entered is a key at 0
};

struct AnimatorTransition {
    std::string to;          // state entered
    std::string parameter;   // bool parameter that must have `value`; empty for none
    bool value = true;
    bool atEnd = true;       // only once the state has played to its end (a looping one: one full cycle)
};

struct AnimatorState {
    std::string name;
    float duration = 0;      // seconds; a state of 0 seconds shows its last keys at once
    bool loop = false;

    std::vector<AnimationTrack> tracks;
    std::vector<std::pair<float, std::function<void()>>> events;  // (time, action)
    std::vector<AnimatorTransition> transitions;                  // tried in order, first that holds wins

    AnimatorState& Track(GameObject& target, AnimatedProperty property, std::vector<Keyframe> keys,
                         bool startFromCurrent = false);
    AnimatorState& Event(float time, std::function<void()> action);
    AnimatorState& TransitionTo(std::string to, std::string parameter = {}, bool value = true, bool atEnd = true);
};

class UiAnimator : public Component {
public:
    UiAnimator() = default;
    UiAnimator(const UiAnimator&) = delete;

    float speed = 1;  // multiplies the frame time

    // Layout.
    AnimatorState& AddState(std::string name, float duration, bool loop = false);  // the first is the start state
    void AddParameter(std::string name, bool defaultValue = false);

    // Runtime. Unknown names are logged as warnings and change nothing.
    void Play(std::string_view stateName);     // enters the state from its start, even if it is the current one
    void SetBool(std::string_view parameter, bool value);
    bool GetBool(std::string_view parameter) const;
    bool HasState(std::string_view stateName) const;
    bool HasParameter(std::string_view parameter) const;

    std::string_view currentState() const;     // empty before the first state exists
    bool IsInState(std::string_view stateName) const { return currentState() == stateName; }
    float stateTime() const { return time_; }  // seconds since the current state was entered

    // Advances by dt seconds without a frame, for tests and tools.
    void Advance(float dt);

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    struct Parameter {
        std::string name;
        bool value;
    };

    AnimatorState* FindState(std::string_view name);
    const AnimatorState* FindState(std::string_view name) const;
    Parameter* FindParameter(std::string_view name);
    const Parameter* FindParameter(std::string_view name) const;

    void Enter(AnimatorState& state);
    void Apply(const AnimatorState& state, float localTime);
    void FireEvents(float from, float to, bool includeFrom, float offset);  // event times + offset in (from, to]
    bool TryTransitions();
    float LocalTime() const;
    bool ReachedEnd() const;

    std::deque<AnimatorState> states_;         // references handed out by AddState stay valid
    std::vector<Parameter> parameters_;
    AnimatorState* current_ = nullptr;
    std::vector<float> entryValues_;           // per track of current_: the value at entry
    float time_ = 0;
    bool entryEventsDue_ = false;              // events at time 0 still to fire
    bool entered_ = false;                     // current_ has been entered (pose taken) at least once
    std::uint64_t generation_ = 0;             // bumps on every entry, so events notice a switch
};

// The value a property has on its target now (what startFromCurrent captures).
float ReadProperty(const GameObject& target, AnimatedProperty property);
void WriteProperty(GameObject& target, AnimatedProperty property, float value);

}  // namespace engine::ui
