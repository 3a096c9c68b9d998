#pragma once
// One run of a scenario over one session with the face: which steps are due, and whether each
// write the face makes is the one the scenario expects. It knows nothing of sockets; the dongle
// server feeds it the clock and the writes and sends what it hands out.
//
// The clock starts when the face subscribes. Before that the writes are checked against the
// scenario's expect lines that come before any step (the face's writes on connecting). The
// expectations of a step last until the next step is sent or the session ends; a write still
// missing then is a failure.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/radio/Scenario.h"

namespace dongle_sim {

class ScenarioRun {
public:
    struct Verdict {
        enum class Kind { Unchecked, Passed, Failed } kind = Kind::Unchecked;
        std::string text;  // "line 7" for a pass, the failure otherwise
    };

    explicit ScenarioRun(const platform::radio::Scenario& scenario);

    void Subscribed(double now);                 // the scenario's time 0
    bool subscribed() const { return subscribed_; }
    double time(double now) const { return subscribed_ ? now - start_ + held_ : 0.0; }
    // Stops and restarts the clock (while the dongle floods the link, say).
    void Hold(double now);
    void Resume(double now);

    // The next step due by now, or nullptr. Handing one out settles the step before it.
    const platform::radio::ScenarioStep* NextDue(double now);
    Verdict Written(std::span<const std::uint8_t> bytes);
    void End();                                   // the session is over: settles the last step

    const std::vector<std::string>& failures() const { return failures_; }
    int passed() const { return passed_; }
    int stepsSent() const { return sent_; }
    int rounds() const { return rounds_; }
    std::size_t stepsLeft() const;                // steps of this round not sent (0 with repeat)
    // Seconds until the next step is due; negative when one is due now; a large number for none.
    double UntilNext(double now) const;

private:
    void Settle();
    void Fail(std::string message);

    const platform::radio::Scenario& scenario_;
    bool subscribed_ = false, holding_ = false, ended_ = false;
    double start_ = 0, held_ = 0, holdStart_ = 0;
    std::size_t next_ = 0;
    const std::vector<platform::radio::ScenarioExpect>* expecting_ = nullptr;
    std::size_t matched_ = 0;
    int line_ = 0;                                // of the step last sent; 0 on connecting
    std::vector<std::string> failures_;
    int passed_ = 0, sent_ = 0, rounds_ = 0;
};

}  // namespace dongle_sim
