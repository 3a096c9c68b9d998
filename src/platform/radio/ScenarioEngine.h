#pragma once
// One run of a scenario against one face: which steps are due, and whether each write the face
// makes is the one the scenario expects. It knows nothing of radios or sockets; the scripted
// radio and the virtual dongle feed it their clock and the face's writes and send what it hands
// out, so both judge a face the same way.
//
// - Before the face subscribes, its writes are judged against the expect lines that come before
//   any step (the writes on connecting). The subscription is the scenario's time 0.
// - A face answers in its own frames, so a quick dongle has sent later steps before the answers
//   to earlier ones come. Steps stay open in the order they were sent, and each write is judged
//   against the oldest expect line still open. A write that does not fit it but fits one of the
//   next few open steps means the face left the steps before that one unanswered: their missing
//   writes fail and judging goes on from there, so one missed answer is one failure.
// - "expect nothing" is met once a later step is open before the face wrote for it; a write
//   while it is the last step sent fails it once, and the step's later writes add no failure of
//   their own. Writes beyond the expect lines of the last step sent fail one by one. A step
//   without expect lines checks nothing and opens nothing: after it, a write while no step is
//   open is not judged.
// - Expected writes still missing fail when the run ends or the face connects again, or when
//   more than kMaxOpen steps wait for answers (the oldest first).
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
    static constexpr std::size_t kMaxOpen = 4096;  // steps waiting for answers at most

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

    // The next step due by now, or nullptr; its expect lines join the open ones.
    const ScenarioStep* NextDue(double now);
    Verdict Written(std::span<const std::uint8_t> bytes);
    // A failure found by the caller (a write to the wrong place), recorded with the others.
    void Fail(std::string message);
    // "line 7" for the step sent last, "on connecting" before any.
    std::string where() const;
    // The face is gone: settles every open step; nothing is due until it connects again.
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
    // A step sent (or the connection) whose expect lines are not all judged yet.
    struct Open {
        const std::vector<ScenarioExpect>* expects = nullptr;  // never empty
        std::size_t matched = 0;                               // expect lines judged so far
        int sent = 0;                                          // steps sent when it was opened
    };
    static constexpr std::size_t kLookAhead = 8;  // open steps a write may skip to

    void Expecting(const std::vector<ScenarioExpect>& expects, int line);
    Open& Front() { return open_[head_]; }
    Open& At(std::size_t i) { return open_[(head_ + i) % open_.size()]; }
    void Pop();
    void SettleFront();  // its missing writes fail; an "expect nothing" is met
    void SettleAll();
    std::size_t FitsLater(std::span<const std::uint8_t> bytes);  // index of the open step it fits; 0: none

    const Scenario& scenario_;
    bool connected_ = false, subscribed_ = false, holding_ = false, ended_ = false;
    double start_ = 0, held_ = 0, holdStart_ = 0;
    double lastRoundAt_ = -kNever;               // clock reading that began the latest round
    std::size_t next_ = 0;
    std::vector<Open> open_;                     // a ring, oldest at head_; grows to kMaxOpen
    std::size_t head_ = 0, openCount_ = 0;
    bool extraWritesFail_ = false;               // the step sent last expects writes
    int line_ = 0;                               // of the step sent last; 0 on connecting
    FailureRecord failures_;
    int passed_ = 0, sent_ = 0, rounds_ = 0;
};

}  // namespace platform::radio
