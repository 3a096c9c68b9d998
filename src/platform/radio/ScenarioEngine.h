#pragma once
// One run of a scenario against one face: which steps are due, and whether each write the face
// makes is the one the scenario expects. It knows nothing of radios or sockets; the scripted
// radio and the virtual dongle feed it their clock and the face's writes and send what it hands
// out, so both judge a face the same way.
//
// - Before the face subscribes, its writes are judged against the expect lines that come before
//   any step (the writes on connecting). The subscription is the scenario's time 0.
// - The expectations of a step last until the next step is sent, the scenario starts over or
//   the run ends; an expected write still missing then is a failure.
// - Each expect line is judged once. "expect nothing" fails at the first write of its step and
//   is then over: the step's later writes add no failure of their own. Writes beyond a step's
//   expect lines fail one by one, and a step without expect lines checks nothing.
// - A repeating scenario starts a new round at most once per clock reading, so a caller that
//   loops over NextDue cannot spin on a repeat of almost no time.

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/radio/Scenario.h"

namespace platform::radio {

// Failures of a run that may last as long as the app: every one counted, the latest kept.
class FailureRecord {
public:
    static constexpr std::size_t kKept = 100;

    void Add(std::string message);
    std::size_t count() const { return count_; }               // all of them
    const std::vector<std::string>& last() const { return last_; }  // the latest kKept, oldest first

private:
    std::size_t count_ = 0;
    std::vector<std::string> last_;
};

class ScenarioEngine {
public:
    // How a write was judged; line is the expect line it met (0 otherwise).
    struct Verdict {
        enum class Kind { Unchecked, Passed, Failed } kind = Kind::Unchecked;
        int line = 0;
    };
    static constexpr double kNever = std::numeric_limits<double>::max();

    // The scenario must outlive the engine.
    explicit ScenarioEngine(const Scenario& scenario);

    // Called with each failure as it is found: "line 14: expected ..., the face wrote ...".
    std::function<void(const std::string&)> onFailure;

    // A face connected: what was pending is settled, its writes on connecting are judged from now.
    void Connected();
    bool connected() const { return connected_; }
    // The scenario's time 0; a second subscription starts it over from its first step.
    void Subscribed(double now);
    bool subscribed() const { return subscribed_; }
    double time(double now) const { return subscribed_ ? now - start_ + held_ : 0.0; }
    // Stops and restarts the scenario's clock (while the dongle floods the link, say).
    void Hold(double now);
    void Resume(double now);

    // The next step due by now, or nullptr. Handing one out settles the step before it.
    const ScenarioStep* NextDue(double now);
    Verdict Written(std::span<const std::uint8_t> bytes);
    // A failure found by the caller (a write to the wrong place), recorded with the others.
    void Fail(std::string message);
    // "line 7" for the step sent last, "on connecting" before any.
    std::string where() const;
    // The face is gone: settles the last step; nothing is due until it connects again.
    void End();

    const FailureRecord& failures() const { return failures_; }
    int passed() const { return passed_; }       // expectations met
    int stepsSent() const { return sent_; }
    int rounds() const { return rounds_; }       // rounds of a repeating scenario begun after the first
    std::size_t stepsLeft() const;               // steps of this round not sent (0 with repeat)
    bool allStepsSent() const { return !scenario_.repeatAt && next_ >= scenario_.steps.size(); }
    // Seconds until the next step or round is due; negative when one is due now; kNever for none.
    double UntilNext(double now) const;

private:
    void Expecting(const std::vector<ScenarioExpect>* expects, int line);
    void Settle();

    const Scenario& scenario_;
    bool connected_ = false, subscribed_ = false, holding_ = false, ended_ = false;
    double start_ = 0, held_ = 0, holdStart_ = 0;
    double lastRoundAt_ = -kNever;               // clock reading that began the latest round
    std::size_t next_ = 0;
    const std::vector<ScenarioExpect>* expecting_ = nullptr;  // nullptr: writes are not checked
    std::size_t matched_ = 0;
    int line_ = 0;                               // of the step sent last; 0 on connecting
    FailureRecord failures_;
    int passed_ = 0, sent_ = 0, rounds_ = 0;
};

}  // namespace platform::radio
