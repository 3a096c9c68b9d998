// libFuzzer target over the input script's reader: any text, as a hand-written script.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/headless/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = platform::headless::ParseInputScript(text);
    if (!parsed) {
        if (parsed.error.message.empty() || parsed.error.message.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    double previous = 0;
    for (const auto& e : parsed.value->events) {
        // The player walks the events in time order and waits their durations out.
        if (!std::isfinite(e.time) || e.time < previous || !std::isfinite(e.duration) || e.duration < 0) __builtin_trap();
        previous = e.time;
    }
    return 0;
}
