/*
 * Replays a scenario against a clock the caller passes in and judges the writes that arrive
 * between steps. NextDue settles the previous step, then points expecting_ at the expect lines of
 * the step it returns; Written uses those lines up in order through matched_, and Settle reports
 * the ones left over. expecting_ and the returned steps point into a scenario held by reference,
 * so it must outlive the run and stay unchanged.
 */
#include "ScenarioRun.h"

namespace dongle_sim {

using platform::radio::HexBytes;
using platform::radio::ScenarioStep;

ScenarioRun::ScenarioRun(const platform::radio::Scenario& scenario) : scenario_(scenario), expecting_(&scenario.onConnect) {}

void ScenarioRun::Fail(std::string message) { failures_.push_back(std::move(message)); }

void ScenarioRun::Settle() {
    if (expecting_ && !expecting_->empty() && !expecting_->front().nothing) {
        // Starts at matched_, so of three expect lines with two writes seen, only the third is
        // reported.
        for (std::size_t i = matched_; i < expecting_->size(); ++i) {
            const auto& e = (*expecting_)[i];
            Fail("line " + std::to_string(e.line) + ": expected " + e.Describe() + ", the face wrote nothing");
        }
    } else if (expecting_ && !expecting_->empty() && expecting_->front().nothing) {
        ++passed_;  // nothing was expected and nothing came
    }
    expecting_ = nullptr;
    matched_ = 0;
}

void ScenarioRun::Subscribed(double now) {
    if (subscribed_ || ended_) return;
    subscribed_ = true;
    start_ = now;
}

void ScenarioRun::Hold(double now) {
    if (holding_) return;
    holding_ = true;
    holdStart_ = now;
}

void ScenarioRun::Resume(double now) {
    if (!holding_) return;
    holding_ = false;
    // held_ goes negative by the length of the pause: start at 10, hold at 12 and resume at 15
    // give -3, so at 16 time() is 16 - 10 - 3 = 3.
    held_ -= now - holdStart_;
}

std::size_t ScenarioRun::stepsLeft() const {
    if (scenario_.repeatAt) return 0;
    return scenario_.steps.size() - next_;
}

double ScenarioRun::UntilNext(double now) const {
    if (!subscribed_ || holding_ || ended_) return 1e9;
    const double t = time(now);
    if (next_ < scenario_.steps.size()) return scenario_.steps[next_].time - t;
    if (scenario_.repeatAt) return *scenario_.repeatAt - t;
    return 1e9;
}

const ScenarioStep* ScenarioRun::NextDue(double now) {
    if (!subscribed_ || holding_ || ended_) return nullptr;
    const auto& steps = scenario_.steps;
    // At most one new round per call, so a repeat of almost no time cannot spin.
    if (next_ >= steps.size() && scenario_.repeatAt && time(now) >= *scenario_.repeatAt) {
        // Moves on by the period instead of restarting at now, so lateness does not add up: with a
        // repeat at 5 and a call at time 5.2, the new round is already at 0.2.
        start_ += *scenario_.repeatAt;
        next_ = 0;
        ++rounds_;
    }
    if (next_ >= steps.size() || steps[next_].time > time(now)) return nullptr;
    Settle();
    const ScenarioStep& step = steps[next_++];
    expecting_ = &step.expects;
    matched_ = 0;
    line_ = step.line;
    ++sent_;
    return &step;
}

ScenarioRun::Verdict ScenarioRun::Written(std::span<const std::uint8_t> bytes) {
    Verdict v;
    if (ended_ || !expecting_ || expecting_->empty()) return v;
    const std::string where = line_ > 0 ? "line " + std::to_string(line_) : "on connecting";
    const std::string written = HexBytes(bytes);
    v.kind = Verdict::Kind::Failed;
    if (expecting_->front().nothing) {
        v.text = "line " + std::to_string(expecting_->front().line) + ": expected nothing, the face wrote " + written;
        // Being null, it also keeps Settle from counting this step as passed.
        expecting_ = nullptr;  // one failure for the step, not one per write
    } else if (matched_ >= expecting_->size()) {
        v.text = where + ": the face wrote " + written + ", more than its expect lines";
    } else {
        // A mismatch uses up its line too: with lines A and B and a single write of B, B fails
        // against A, and Settle later reports B as missing.
        const auto& e = (*expecting_)[matched_++];
        if (e.Matches(bytes)) {
            v.kind = Verdict::Kind::Passed;
            v.text = "line " + std::to_string(e.line);
            ++passed_;
            return v;
        }
        v.text = "line " + std::to_string(e.line) + ": expected " + e.Describe() + ", the face wrote " + written;
    }
    Fail(v.text);
    return v;
}

void ScenarioRun::End() {
    if (ended_) return;
    // Steps never sent are not failures (the session did not get that far); what the face owed
    // for the step sent last, or on connecting, is.
    Settle();
    ended_ = true;
}

}  // namespace dongle_sim
