/*
 * Keeps one slot for each kind of reading and decides whether a fault becomes a warning, so that a
 * fault met at every frame does not fill the log.
 */
#include "platform/linux/RateLimitedLog.h"

#include <chrono>

#include "engine/Log.h"

namespace platform::linuxbackend {

RateLimitedLog::RateLimitedLog(Clock clock, double intervalSeconds) : clock_(std::move(clock)), interval_(intervalSeconds) {}

double RateLimitedLog::Now() const {
    if (clock_) return clock_();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool RateLimitedLog::Problem(Reading reading, std::string_view message) {
    Slot& slot = slots_[Index(reading)];
    // slot.message is the last text logged, and while it stands the same text stays silent,
    // however long that lasts.
    if (slot.standing && slot.message == message) return false;
    const double now = Now();
    if (slot.logged && now - slot.loggedAt < interval_) {
        slot.standing = true;  // said recently enough; a changed complaint waits for the interval
        return false;
    }
    slot.standing = true;
    slot.logged = true;
    slot.loggedAt = now;
    slot.message.assign(message);
    engine::Debug::LogWarning(message);
    return true;
}

}  // namespace platform::linuxbackend
