// libFuzzer target over the scenario reader (a hand-written scenario or a recorded session) and
// the checker that judges a face against it: a face that writes exactly what each step expects,
// as soon as it is sent, meets every expect line; a name or address written for a scenario reads
// back as it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/radio/Scenario.h"
#include "platform/radio/ScenarioEngine.h"

namespace {

std::vector<std::uint8_t> Written(const platform::radio::ScenarioExpect& e) {
    std::vector<std::uint8_t> bytes;
    for (const auto& b : e.bytes) bytes.push_back(b.value_or(0x5A));
    return bytes;
}

void Answer(platform::radio::ScenarioEngine& run, const std::vector<platform::radio::ScenarioExpect>& expects) {
    for (const auto& e : expects) {
        if (!e.nothing) run.Written(Written(e));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = platform::radio::ParseScenario(text);
    if (!parsed) {
        if (parsed.error.message.empty() || parsed.error.message.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    const platform::radio::Scenario& s = *parsed.value;
    const auto again = platform::radio::ParseScenario("name " + platform::radio::ScenarioValueText(s.name, false) +
                                                      "\ndevice " + platform::radio::ScenarioValueText(s.device, true) + "\n");
    if (!again || again.value->name != s.name || again.value->device != s.device) __builtin_trap();
    platform::radio::ScenarioEngine run(s);
    run.Connected();
    Answer(run, s.onConnect);
    run.Subscribed(0);
    // Two rounds of a repeating scenario at most, in steps of 10 ms.
    const double end = s.duration() * 2 + 0.02;
    for (double t = 0; t <= end && t < 1000 && run.stepsSent() < 20000; t += 0.01) {
        while (const platform::radio::ScenarioStep* step = run.NextDue(t)) Answer(run, step->expects);
    }
    run.End();
    if (run.failures().count() != 0) __builtin_trap();
    return 0;
}
