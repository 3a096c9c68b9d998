#pragma once
// Log lines for readings that go bad. A reading that stays bad is reported once; one that flaps
// between good and bad, or changes its complaint, at most once per interval. The log is never
// flooded by a packet that asks for a broken sensor at every position, sixty times a second.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform::linuxbackend {

// The readings that complain independently of one another.
enum class Reading : std::size_t { Accelerometer, Magnetometer, Orientation, Location, Bus, Count };

class RateLimitedLog {
public:
    using Clock = std::function<double()>;  // seconds, any origin, never going back

    explicit RateLimitedLog(Clock clock = {}, double intervalSeconds = 10);

    // The reading is bad: logs `message` as a warning unless the same complaint is standing or
    // the last line for this reading is younger than the interval. Returns whether it logged.
    bool Problem(Reading reading, std::string_view message);
    // The reading is good again; its next problem is news.
    void Fine(Reading reading) { slots_[Index(reading)].standing = false; }

    double Now() const;

private:
    struct Slot {
        bool standing = false;   // bad since the last line
        bool logged = false;     // a line has been written at all
        double loggedAt = 0;
        std::string message;     // the standing complaint
    };
    static std::size_t Index(Reading r) { return static_cast<std::size_t>(r); }

    Clock clock_;
    double interval_;
    std::array<Slot, static_cast<std::size_t>(Reading::Count)> slots_{};
};

}  // namespace platform::linuxbackend
