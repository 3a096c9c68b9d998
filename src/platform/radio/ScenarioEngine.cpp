/*
 * Hands out scenario steps as the caller's clock reaches them and judges each write against the
 * expectations still open. NextDue sends a step and queues its expect lines through Expecting;
 * Written then compares a write with the front of that queue and removes what has been judged.
 * Connected must come before writes count, and Subscribed before steps fall due. Connecting again
 * or ending settles whatever is still queued.
 */
#include "platform/radio/ScenarioEngine.h"

#include <algorithm>
#include <utility>

namespace platform::radio {

void FailureRecord::Add(std::string message) {
    ++count_;
    // Drops the oldest once 100 are kept; count_ goes on rising.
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

void ScenarioEngine::Expecting(const std::vector<ScenarioExpect>& expects, int line) {
    line_ = line;
    // Set even for a step that opens nothing, so that the previous step's setting does not carry
    // over.
    extraWritesFail_ = !expects.empty() && !expects.front().nothing;
    if (expects.empty()) return;  // a step that checks nothing takes whatever the face writes for it
    if (openCount_ == open_.size()) {
        if (open_.size() >= kMaxOpen) {
            SettleFront();  // a face this far behind has not answered the oldest
        } else {
            // Grow the ring, its oldest first; a steady run stays within what it has.
            std::vector<Open> grown(std::max<std::size_t>(16, open_.size() * 2));
            // Slots depend on the ring's size, so entries are copied out in age order and head_
            // restarts at 0.
            for (std::size_t i = 0; i < openCount_; ++i) grown[i] = At(i);
            open_ = std::move(grown);
            head_ = 0;
        }
    }
    // Points into the scenario, whose lists must not change during a run. NextDue raises sent_
    // first, so this number equals sent_ until another step goes out.
    At(openCount_++) = Open{&expects, 0, sent_};
}

void ScenarioEngine::Pop() {
    head_ = (head_ + 1) % open_.size();
    --openCount_;
}

void ScenarioEngine::SettleFront() {
    const Open& o = Front();
    if (o.expects->front().nothing) {
        ++passed_;  // nothing was expected and nothing came
    } else {
        // Starts after the lines already judged: with one of three done, two failures are added.
        for (std::size_t i = o.matched; i < o.expects->size(); ++i) {
            const auto& e = (*o.expects)[i];
            Fail("line " + std::to_string(e.line) + ": expected " + e.Describe() + ", the face wrote nothing");
        }
    }
    Pop();
}

void ScenarioEngine::SettleAll() {
    while (openCount_ > 0) SettleFront();
    extraWritesFail_ = false;
}

std::size_t ScenarioEngine::FitsLater(std::span<const std::uint8_t> bytes) {
    // Starts at 1 because the caller has already tried the front, which frees 0 to mean no fit.
    // Only the next unjudged line of each step is compared.
    for (std::size_t i = 1; i < openCount_ && i <= kLookAhead; ++i) {
        const Open& o = At(i);
        if (o.matched < o.expects->size() && (*o.expects)[o.matched].Matches(bytes)) return i;
    }
    return 0;
}

// Starts the script afresh but keeps the totals and failures of earlier connections.
void ScenarioEngine::Connected() {
    SettleAll();
    connected_ = true;
    subscribed_ = holding_ = ended_ = false;
    held_ = 0;
    next_ = 0;
    Expecting(scenario_.onConnect, 0);
}

// Expectations from connecting stay open, so their writes may still arrive after this.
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
    // Takes the pause out of the clock: held from 10 to 13, a scenario begun at 0 reads 12 at
    // clock 15.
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

// Gives one step per call, so a caller repeats it until nullptr to catch up.
const ScenarioStep* ScenarioEngine::NextDue(double now) {
    if (!subscribed_ || holding_ || ended_) return nullptr;
    const auto& steps = scenario_.steps;
    if (next_ >= steps.size() && scenario_.repeatAt && time(now) >= *scenario_.repeatAt && lastRoundAt_ != now) {
        // Moves on by the round's length, not to now, so lateness does not add up: a 30 s round
        // noticed at 30.2 begins at 30.
        start_ += *scenario_.repeatAt;
        next_ = 0;
        ++rounds_;
        lastRoundAt_ = now;
    }
    if (next_ >= steps.size() || steps[next_].time > time(now)) return nullptr;
    const ScenarioStep& step = steps[next_++];
    ++sent_;
    Expecting(step.expects, step.line);
    return &step;
}

ScenarioEngine::Verdict ScenarioEngine::Written(std::span<const std::uint8_t> bytes) {
    Verdict v;
    // Messages are made only for a failure: a run that goes as expected judges without building text.
    if (ended_ || !connected_) return v;
    // Each pass that continues has removed at least one open step, so the loop ends.
    while (openCount_ > 0) {
        Open& o = Front();
        const ScenarioExpect& e = (*o.expects)[o.matched];
        if (e.nothing) {
            if (o.sent != sent_) {
                SettleFront();  // a later step went out: this write is the face's answer to that
                continue;
            }
            Fail("line " + std::to_string(e.line) + ": expected nothing, the face wrote " + HexBytes(bytes));
            // Removed at once, so further writes for this step find nothing open and go unchecked.
            Pop();
            v.kind = Verdict::Kind::Failed;
            return v;
        }
        if (e.Matches(bytes)) {
            v.kind = Verdict::Kind::Passed;
            v.line = e.line;
            ++passed_;
            if (++o.matched == o.expects->size()) Pop();
            return v;
        }
        if (const std::size_t later = FitsLater(bytes)) {
            // If the write fits the third open step, later is 2: the two before it are settled and
            // the next pass matches the third.
            for (std::size_t i = 0; i < later; ++i) SettleFront();
            continue;
        }
        Fail("line " + std::to_string(e.line) + ": expected " + e.Describe() + ", the face wrote " + HexBytes(bytes));
        // A wrong write uses up its expect line, so the next write is compared with the next line.
        if (++o.matched == o.expects->size()) Pop();
        v.kind = Verdict::Kind::Failed;
        return v;
    }
    // Reached with nothing open; only a last step that expected writes makes this one a failure.
    if (extraWritesFail_) {
        Fail(where() + ": the face wrote " + HexBytes(bytes) + ", more than its expect lines");
        v.kind = Verdict::Kind::Failed;
    }
    return v;
}

void ScenarioEngine::End() {
    // Steps never sent are not failures (the face did not get that far); what it owed for the
    // step sent last, or on connecting, is.
    if (ended_) return;
    SettleAll();
    connected_ = subscribed_ = holding_ = false;
    // Written ignores writes from here until Connected clears this.
    ended_ = true;
}

}  // namespace platform::radio
