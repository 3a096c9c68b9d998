/*
 * Hands out the steps of one scenario as the caller's clock reaches them and judges each write
 * against the expect lines now in force. Expecting puts a list of lines in force and Settle closes
 * it, so Expecting is called only after Settle and a line still unmet is reported under its own
 * step. The public calls share that list and next_, the index of the step to send. No method reads
 * a clock: time comes in as now.
 */
#include "platform/radio/ScenarioEngine.h"

#include <utility>

namespace platform::radio {

void FailureRecord::Add(std::string message) {
    ++count_;
    // Dropping the oldest bounds the memory while count_ goes on: after 130 failures count_ is 130
    // and last_ holds numbers 31 to 130.
    if (last_.size() >= kKept) last_.erase(last_.begin());
    last_.push_back(std::move(message));
}

ScenarioEngine::ScenarioEngine(const Scenario& scenario) : scenario_(scenario) {}

void ScenarioEngine::Fail(std::string message) {
    if (onFailure) onFailure(message);
    failures_.Add(std::move(message));
}

std::string ScenarioEngine::where() const {
    return line_ > 0 ? "line " + std::to_string(line_) : std::string("on connecting");
}

void ScenarioEngine::Expecting(const std::vector<ScenarioExpect>* expects, int line) {
    expecting_ = expects;
    matched_ = 0;
    line_ = line;
}

void ScenarioEngine::Settle() {
    if (expecting_ && !expecting_->empty()) {
        if (expecting_->front().nothing) {
            ++passed_;  // nothing was expected and nothing came
        } else {
            // Lines before matched_ have already met a write, so only the rest are owed: three
            // lines and one write leave two failures here.
            for (std::size_t i = matched_; i < expecting_->size(); ++i) {
                const auto& e = (*expecting_)[i];
                Fail("line " + std::to_string(e.line) + ": expected " + e.Describe() + ", the face wrote nothing");
            }
        }
    }
    expecting_ = nullptr;
    matched_ = 0;
}

void ScenarioEngine::Connected() {
    Settle();
    connected_ = true;
    subscribed_ = holding_ = ended_ = false;
    held_ = 0;
    next_ = 0;
    Expecting(&scenario_.onConnect, 0);
}

void ScenarioEngine::Subscribed(double now) {
    if (!connected_) Connected();
    subscribed_ = true;
    start_ = now;
    held_ = 0;
    next_ = 0;
}

void ScenarioEngine::Hold(double now) {
    if (holding_) return;
    holding_ = true;
    holdStart_ = now;
}

void ScenarioEngine::Resume(double now) {
    if (!holding_) return;
    holding_ = false;
    // Takes the pause out of time(): subscribed at 0, held at 5 and resumed at 8, held_ is -3, so
    // a step at 6 is due at clock 9.
    held_ -= now - holdStart_;
}

std::size_t ScenarioEngine::stepsLeft() const {
    if (scenario_.repeatAt) return 0;
    return scenario_.steps.size() - next_;
}

double ScenarioEngine::UntilNext(double now) const {
    if (!subscribed_ || holding_ || ended_) return kNever;
    const double t = time(now);
    if (next_ < scenario_.steps.size()) return scenario_.steps[next_].time - t;
    if (scenario_.repeatAt) return *scenario_.repeatAt - t;
    return kNever;
}

const ScenarioStep* ScenarioEngine::NextDue(double now) {
    if (!subscribed_ || holding_ || ended_) return nullptr;
    const auto& steps = scenario_.steps;
    if (next_ >= steps.size() && scenario_.repeatAt && time(now) >= *scenario_.repeatAt && lastRoundAt_ != now) {
        Settle();
        // Moved by the length of a round, not set to now, so rounds do not drift: with a repeat at
        // 10 seen at 10.3, the new round starts at time 0.3.
        start_ += *scenario_.repeatAt;
        next_ = 0;
        ++rounds_;
        lastRoundAt_ = now;
    }
    if (next_ >= steps.size() || steps[next_].time > time(now)) return nullptr;
    Settle();
    const ScenarioStep& step = steps[next_++];
    Expecting(&step.expects, step.line);
    ++sent_;
    return &step;
}

ScenarioEngine::Verdict ScenarioEngine::Written(std::span<const std::uint8_t> bytes) {
    Verdict v;
    // Messages are made only for a failure: a run that goes as expected judges without building text.
    if (ended_ || !expecting_ || expecting_->empty()) return v;
    v.kind = Verdict::Kind::Failed;
    if (expecting_->front().nothing) {
        Fail("line " + std::to_string(expecting_->front().line) + ": expected nothing, the face wrote " + HexBytes(bytes));
        expecting_ = nullptr;
    } else if (matched_ >= expecting_->size()) {
        Fail(where() + ": the face wrote " + HexBytes(bytes) + ", more than its expect lines");
    } else {
        // matched_ moves on after a mismatch too, so the next write is held against the next line.
        const auto& e = (*expecting_)[matched_++];
        if (e.Matches(bytes)) {
            v.kind = Verdict::Kind::Passed;
            v.line = e.line;
            ++passed_;
        } else {
            Fail("line " + std::to_string(e.line) + ": expected " + e.Describe() + ", the face wrote " + HexBytes(bytes));
        }
    }
    return v;
}

void ScenarioEngine::End() {
    // Steps never sent are not failures (the face did not get that far); what it owed for the
    // step sent last, or on connecting, is.
    if (ended_) return;
    Settle();
    connected_ = subscribed_ = holding_ = false;
    ended_ = true;
}

}  // namespace platform::radio
