// zelto-fake-bluez: serves a stand-in bluetoothd on the given bus until stopped (or until
// --sessions have ended).

#include <poll.h>

#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "FakeBluez.h"
#include "FakeOptionsParse.h"
#include "engine/TextLines.h"
#include "platform/files/PosixUserFiles.h"
#include "platform/radio/DemoScenario.h"
#include "platform/radio/Scenario.h"

namespace {

// The handler does no more than set this flag; the main loop tests it once a round, so the summary
// is still printed after Ctrl-C.
std::atomic<bool> stopRequested{false};
extern "C" void OnStop(int) { stopRequested = true; }

// Exit code 2 means the run never began: bad arguments, an unreadable scenario or no bus. Trouble
// during a run gives 1.
int Usage(const std::string& message) {
    std::fprintf(stderr, "zelto-fake-bluez: %s\n", engine::OneLine(message).c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto parsed = fake_bluez::ParseFakeCommandLine(args);
    if (!parsed.options) return Usage(parsed.error);
    auto& o = *parsed.options;
    if (o.help) {
        std::fputs(fake_bluez::FakeHelpText().c_str(), stdout);
        return 0;
    }
    std::string text(platform::radio::DemoScenarioText()), source = "the built-in demo show";
    if (o.scenarioFile) {
        std::string error;
        if (!platform::files::PosixUserFiles().Read(*o.scenarioFile, "scenario file", text, error, engine::kMaxScenarioFileSize)) return Usage(error);
        source = *o.scenarioFile;
    }
    auto scenario = platform::radio::ParseScenario(text);
    if (!scenario) return Usage(engine::FormatTextError(source, scenario.error));

    std::unique_ptr<sdbus::IConnection> bus;
    try {
        bus = sdbus::createSessionBusConnectionWithAddress(o.bus);
    } catch (const sdbus::Error& e) {
        return Usage("cannot reach the bus " + o.bus + ": " + e.getMessage());
    }
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    // The other end may close an acquired socket at any moment; with the default action a write to
    // it could kill the process instead of failing with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    // fake keeps a reference to the bus, which is declared earlier and so destroyed later. o.fake
    // is moved from here on; only sessions and timeout are still read from o.
    fake_bluez::FakeBluez fake(*bus, std::move(o.fake), std::move(*scenario.value), std::cout);
    std::string error;
    if (!fake.Start(error)) return Usage(error);
    std::cout << "running " << source << " on every session; stop with Ctrl-C" << std::endl;

    const auto start = std::chrono::steady_clock::now();
    bool timedOut = false;
    try {
        while (!stopRequested) {
            fake.Step();
            // Tested before the timeout, so a run whose last session ends in the same round still
            // counts as complete.
            if (o.sessions && fake.sessionsEnded() >= *o.sessions) break;
            if (o.timeout && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > *o.timeout) {
                // Without --sessions the timeout is a normal end; with it, sessions are still due
                // and the run fails.
                timedOut = o.sessions.has_value();
                break;
            }
            // Asked anew each round, since the events and the deadline depend on what Step() left
            // queued.
            const auto poll = bus->getEventLoopPollData();
            std::vector<pollfd> fds{pollfd{poll.fd, static_cast<short>(poll.events), 0}};
            for (const int fd : fake.PollFds()) fds.push_back(pollfd{fd, POLLIN, 0});
            // In seconds. The poll below caps it at 0.1 s, so the flag and the timeout are looked
            // at regularly, and adds 0.999 ms to round up: 0.0004 s becomes 1.399, cut to 1 ms,
            // where 0 would spin.
            double wait = fake.UntilNext();
            if (poll.timeout_usec != UINT64_MAX) {
                // An absolute CLOCK_MONOTONIC time, which steady_clock is on Linux.
                const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
                // Microseconds to seconds left: a deadline of 12500000 at 12.4 s leaves 0.1 s, and
                // one already past leaves 0.
                wait = std::min(wait, std::max(0.0, static_cast<double>(poll.timeout_usec) / 1e6 - now));
            }
            ::poll(fds.data(), fds.size(), static_cast<int>(std::min(wait, 0.1) * 1000.0 + 0.999));
        }
    } catch (const sdbus::Error& e) {
        std::fprintf(stderr, "zelto-fake-bluez: the bus failed: %s\n", engine::OneLine(e.getMessage()).c_str());
        return 1;
    }
    fake.PrintSummary();
    if (timedOut) {
        std::fprintf(stderr, "zelto-fake-bluez: timed out after %g s with %d of %d session(s) ended\n", *o.timeout,
                     fake.sessionsEnded(), o.sessions.value_or(0));
        return 1;
    }
    return fake.failures().empty() ? 0 : 1;
}
