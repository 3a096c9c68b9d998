/*
 * Runs a state machine whose states pose widget properties from keyframes. Advance moves time_ on,
 * fires the events passed, writes the pose through Sample and WriteProperty, then tries
 * transitions. Enter is the single way into a state: it resets the clock, captures the entry
 * values and bumps generation_, which the event code compares to notice that an action switched
 * states. current_ points into states_, a deque that is only appended to, so the pointer stays
 * valid.
 */
#include "engine/ui/UiAnimator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

// A transition may lead into a state whose own transition holds at once; a ring of such states
// must not hang the frame.
constexpr int kMaxTransitionsPerFrame = 8;
// A long stall does not replay a short loop's events hundreds of times.
constexpr long long kMaxCyclesPerFrame = 16;

float Ease01(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::Smooth: return t * t * (3 - 2 * t);
        case Ease::Step: return t >= 1 ? 1.0f : 0.0f;
    }
    return t;
}

bool IsSwitch(AnimatedProperty p) { return p == AnimatedProperty::Active || p == AnimatedProperty::Interactable; }

// The track's value at time t, with `entry` standing in for a key at 0 when the track starts
// from the current value.
float Sample(const AnimationTrack& track, float entry, float t) {
    float prevTime = 0, prevValue = entry;
    bool havePrev = track.startFromCurrent;
    for (const Keyframe& k : track.keys) {
        if (t < k.time) {
            if (!havePrev) return k.value;  // before the first key: hold it
            const float span = k.time - prevTime;
            const float f = span > 0 ? Clamp01((t - prevTime) / span) : 1.0f;
            // A flag blended from 0 to 1 would pass WriteProperty's 0.5 threshold halfway, so it
            // holds until the key's time.
            if (IsSwitch(track.property)) return f >= 1 ? k.value : prevValue;
            // From an entry value of 120 to a Smooth key of -10 at 0.3, t = 0.15 gives f = 0.5,
            // eased 0.5, so 120 - 130 * 0.5 = 55.
            return prevValue + (k.value - prevValue) * Ease01(k.ease, f);
        }
        prevTime = k.time;
        prevValue = k.value;
        havePrev = true;
    }
    // Past the last key its value holds; a track with no keys writes back the value read at entry.
    return prevValue;
}

}  // namespace

// ---- properties ---------------------------------------------------------------------------

float ReadProperty(const GameObject& target, AnimatedProperty property) {
    switch (property) {
        case AnimatedProperty::PositionX:
        case AnimatedProperty::PositionY: {
            const auto* t = target.GetComponent<RectTransform>();
            if (!t) return 0;
            return property == AnimatedProperty::PositionX ? t->anchoredPosition.x : t->anchoredPosition.y;
        }
        case AnimatedProperty::Alpha:
            // With both an Image and a Text, the Image's alpha is the one captured, though
            // WriteProperty sets both.
            if (const auto* i = target.GetComponent<Image>()) return i->color.a;
            if (const auto* x = target.GetComponent<Text>()) return x->color.a;
            return 1;
        case AnimatedProperty::Active: return target.activeSelf() ? 1.0f : 0.0f;
        case AnimatedProperty::Interactable: {
            const auto* s = target.GetComponent<Selectable>();
            return s && !s->interactable ? 0.0f : 1.0f;
        }
    }
    return 0;
}

void WriteProperty(GameObject& target, AnimatedProperty property, float value) {
    switch (property) {
        case AnimatedProperty::PositionX:
        case AnimatedProperty::PositionY:
            if (auto* t = target.GetComponent<RectTransform>()) {
                (property == AnimatedProperty::PositionX ? t->anchoredPosition.x : t->anchoredPosition.y) = value;
            }
            return;
        case AnimatedProperty::Alpha:
            if (auto* i = target.GetComponent<Image>()) i->color.a = value;
            if (auto* x = target.GetComponent<Text>()) x->color.a = value;
            return;
        case AnimatedProperty::Active: {
            const bool on = value >= 0.5f;
            // The pose is written on every Advance, so SetActive is called only on a real change.
            if (target.activeSelf() != on) target.SetActive(on);
            return;
        }
        case AnimatedProperty::Interactable:
            if (auto* s = target.GetComponent<Selectable>()) s->interactable = value >= 0.5f;
            return;
    }
}

// ---- layout -------------------------------------------------------------------------------

AnimatorState& AnimatorState::Track(GameObject& target, AnimatedProperty property, std::vector<Keyframe> keys,
                                    bool startFromCurrent) {
    // Sample walks the keys in order. The stable sort keeps keys of equal time as given, which
    // makes a jump: {1, 0} then {1, 5} heads for 0 and is 5 from t = 1.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    tracks.push_back(AnimationTrack{&target, property, std::move(keys), startFromCurrent});
    return *this;
}

AnimatorState& AnimatorState::Event(float time, std::function<void()> action) {
    events.emplace_back(time, std::move(action));
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return *this;
}

AnimatorState& AnimatorState::TransitionTo(std::string to, std::string parameter, bool value, bool atEnd) {
    // The target is a name looked up when the transition is tried, so that state may be added
    // later.
    transitions.push_back(AnimatorTransition{std::move(to), std::move(parameter), value, atEnd});
    return *this;
}

AnimatorState& UiAnimator::AddState(std::string name, float duration, bool loop) {
    if (AnimatorState* existing = FindState(name)) {
        Debug::LogWarning("UiAnimator on '" + gameObject().name() + "': state '" + name + "' added twice; the first is kept");
        // Calls chained on the result extend the first state; the second duration and loop are
        // ignored.
        return *existing;
    }
    AnimatorState& s = states_.emplace_back();
    s.name = std::move(name);
    s.duration = std::max(0.0f, duration);
    // LocalTime and Advance divide by a looping state's duration, so a state of 0 seconds cannot
    // loop.
    s.loop = loop && s.duration > 0;
    // Only chosen here, not entered: its tracks do not exist yet, so Awake or the first Advance
    // poses it.
    if (!current_) current_ = &s;
    return s;
}

void UiAnimator::AddParameter(std::string name, bool defaultValue) {
    if (Parameter* p = FindParameter(name)) {
        p->value = defaultValue;
        return;
    }
    parameters_.push_back(Parameter{std::move(name), defaultValue});
}

// ---- lookups ------------------------------------------------------------------------------

AnimatorState* UiAnimator::FindState(std::string_view name) {
    for (auto& s : states_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const AnimatorState* UiAnimator::FindState(std::string_view name) const {
    return const_cast<UiAnimator*>(this)->FindState(name);
}

UiAnimator::Parameter* UiAnimator::FindParameter(std::string_view name) {
    for (auto& p : parameters_) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

const UiAnimator::Parameter* UiAnimator::FindParameter(std::string_view name) const {
    return const_cast<UiAnimator*>(this)->FindParameter(name);
}

bool UiAnimator::HasState(std::string_view name) const { return FindState(name) != nullptr; }
bool UiAnimator::HasParameter(std::string_view name) const { return FindParameter(name) != nullptr; }
std::string_view UiAnimator::currentState() const { return current_ ? std::string_view(current_->name) : std::string_view{}; }

// ---- runtime ------------------------------------------------------------------------------

void UiAnimator::Play(std::string_view stateName) {
    AnimatorState* s = FindState(stateName);
    if (!s) {
        Debug::LogWarning("UiAnimator on '" + gameObject().name() + "': no state '" + std::string(stateName) + "'");
        return;
    }
    Enter(*s);
}

void UiAnimator::SetBool(std::string_view name, bool value) {
    Parameter* p = FindParameter(name);
    if (!p) {
        Debug::LogWarning("UiAnimator on '" + gameObject().name() + "': no parameter '" + std::string(name) + "'");
        return;
    }
    p->value = value;
}

bool UiAnimator::GetBool(std::string_view name) const {
    const Parameter* p = FindParameter(name);
    return p && p->value;
}

void UiAnimator::Enter(AnimatorState& state) {
    current_ = &state;
    ++generation_;
    entered_ = true;
    time_ = 0;
    // Left to the next Advance, which then takes the start of its range as inclusive.
    entryEventsDue_ = true;
    entryValues_.clear();
    // Every value is read before Apply writes any, since two tracks may share a property. A
    // missing target still gets an entry so that indexes match state.tracks.
    for (const auto& track : state.tracks) {
        entryValues_.push_back(track.target ? ReadProperty(*track.target, track.property) : 0.0f);
    }
    Apply(state, 0);
}

void UiAnimator::Apply(const AnimatorState& state, float localTime) {
    for (std::size_t i = 0; i < state.tracks.size(); ++i) {
        const AnimationTrack& track = state.tracks[i];
        if (!track.target) continue;
        // Tracks added after the state was entered have no captured value and start from 0.
        const float entry = i < entryValues_.size() ? entryValues_[i] : 0.0f;
        WriteProperty(*track.target, track.property, Sample(track, entry, localTime));
    }
}

float UiAnimator::LocalTime() const {
    if (!current_) return 0;
    if (!current_->loop) return std::min(time_, current_->duration);
    return std::fmod(time_, current_->duration);
}

// time_ is not wrapped for loops, so this stays true from the end of the first cycle on.
bool UiAnimator::ReachedEnd() const { return current_ && time_ >= current_->duration; }

void UiAnimator::FireEvents(float from, float to, bool includeFrom, float offset) {
    AnimatorState* state = current_;
    const std::uint64_t generation = generation_;
    // Indexed, because an action may append events and move the vector's storage.
    for (std::size_t i = 0; i < state->events.size(); ++i) {
        const float at = offset + state->events[i].first;
        const bool due = (includeFrom ? at >= from : at > from) && at <= to;
        if (!due) continue;
        // Copied: the action may play another state or add to this one.
        const std::function<void()> action = state->events[i].second;
        if (action) action();
        if (generation_ != generation) return;  // the action moved the animator on
    }
}

bool UiAnimator::TryTransitions() {
    for (const AnimatorTransition& t : current_->transitions) {
        if (t.atEnd && !ReachedEnd()) continue;
        if (!t.parameter.empty()) {
            const Parameter* p = FindParameter(t.parameter);
            if (!p || p->value != t.value) continue;
        }
        AnimatorState* next = FindState(t.to);
        if (!next) continue;
        Enter(*next);
        return true;
    }
    return false;
}

void UiAnimator::Advance(float dt) {
    if (!current_) return;
    if (!entered_) Enter(*current_);
    const std::uint64_t generation = generation_;

    const float before = time_;
    // A negative speed holds the clock instead of running it backwards.
    time_ += std::max(0.0f, dt * speed);

    // Events between the last frame and this one; a looping state fires them once per cycle.
    const bool includeStart = entryEventsDue_;
    // Cleared before any action runs: an action that calls Play sets it again for the new state,
    // and that must survive.
    entryEventsDue_ = false;
    if (current_->loop) {
        const float d = current_->duration;
        // With d = 2, going from 1.5 to 4.5 covers cycles 0 to 2 at offsets 0, 2 and 4, so an
        // event at 0.25 fires at 2.25 and 4.25. Events in cycles beyond the cap are dropped, as
        // the next frame starts from time_.
        const auto first = static_cast<long long>(std::floor(before / d));
        const auto last = std::min(static_cast<long long>(std::floor(time_ / d)), first + kMaxCyclesPerFrame);
        for (long long k = first; k <= last && generation_ == generation; ++k) {
            FireEvents(before, time_, includeStart, static_cast<float>(k) * d);
        }
    } else {
        FireEvents(before, time_, includeStart, 0);
    }
    if (generation_ != generation) return;  // an event played a state: it is posed already

    // Posed before transitions so that a next state with startFromCurrent picks up from this one's
    // latest values.
    Apply(*current_, LocalTime());
    // TryTransitions does the work in the condition. Each entry restarts the clock at 0, so a
    // chain goes on within the frame only through states whose transitions hold at once, such as
    // those of 0 seconds.
    for (int i = 0; i < kMaxTransitionsPerFrame && TryTransitions(); ++i) {
    }
}

void UiAnimator::Awake() {
    // Puts the start state's pose in place before the first LateUpdate. A first state added after
    // Awake is left to Advance.
    if (current_ && !entered_) Enter(*current_);
}

void UiAnimator::LateUpdate() { Advance(Time::deltaTime()); }

}  // namespace engine::ui
