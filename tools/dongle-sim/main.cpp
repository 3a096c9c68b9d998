// zelto-dongle-sim: serves one virtual dongle until stopped (or until --sessions have ended).

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "BluezDongle.h"
#include "DongleServer.h"
#include "SimOptions.h"
#include "engine/TextLines.h"
#include "platform/files/PosixUserFiles.h"
#include "platform/radio/DemoScenario.h"
#include "platform/radio/Scenario.h"
#include "platform/radio/loopback/DongleDirectory.h"

namespace {

// The one thing shared between the signal handler and the loops that run the dongle. It is atomic
// because a handler may interrupt the loop at any point.
std::atomic<bool> stopRequested{false};
// Does no more than set the flag; the loop leaves after its current step, and the summary is still
// printed.
extern "C" void OnStop(int) { stopRequested = true; }

// Gives back the exit status for bad arguments or a dongle that cannot be served, so that main can
// return the call itself.
int Usage(const std::string& message) {
    std::fprintf(stderr, "zelto-dongle-sim: %s\n", engine::OneLine(message).c_str());
    return 2;
}

}  // namespace

// Arguments, scenario and directory are settled in that order before anything is served, so a
// mistake in one of them ends with status 2 and no session.
int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto parsed = dongle_sim::ParseSimOptions(args);
    if (!parsed.options) return Usage(parsed.error);
    dongle_sim::SimOptions& o = *parsed.options;
    if (o.help) {
        std::fputs(dongle_sim::SimHelpText().c_str(), stdout);
        return 0;
    }

    // The demo text stays in place unless a file is read over it, so both go through the same
    // parser and its error names the right source.
    std::string text(platform::radio::DemoScenarioText()), source = "the built-in demo show";
    if (o.scenarioFile) {
        std::string error;
        if (!platform::files::PosixUserFiles().Read(*o.scenarioFile, "scenario file", text, error, engine::kMaxScenarioFileSize)) return Usage(error);
        source = *o.scenarioFile;
    }
    auto scenario = platform::radio::ParseScenario(text);
    if (!scenario) return Usage(engine::FormatTextError(source, scenario.error));

    if (o.bluez) {
        std::signal(SIGINT, OnStop);
        std::signal(SIGTERM, OnStop);
        return dongle_sim::RunBluezDongle(o, std::move(*scenario.value), source, stopRequested);
    }

    auto dir = platform::radio::loopback::OpenDongleDirectory(o.directory.value_or(""));
    if (!dir.path) return Usage(dir.error);

    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    // A write to a socket the face has closed then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    dongle_sim::DongleServer server(o.dongle, std::move(*scenario.value), std::cout);
    std::string error;
    if (!server.Listen(*dir.path, error)) return Usage(error);
    std::cout << "running " << source << " on every session; stop with Ctrl-C" << std::endl;

    // The steady clock keeps --timeout right when the system's time is set during the run.
    const auto start = std::chrono::steady_clock::now();
    bool timedOut = false;
    while (!stopRequested) {
        server.Step();
        // Looked at before the timeout: if the last session ends in the very step in which the
        // time runs out, the run counts as complete.
        if (o.sessions && server.sessionsEnded() >= *o.sessions) break;
        if (o.timeout && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > *o.timeout) {
            timedOut = o.sessions.has_value();  // without --sessions it is simply how long to run
            break;
        }
        server.Wait(0.05);
    }
    // Printed on each way out of the loop, the timeout included, before the exit status is chosen.
    server.PrintSummary();
    if (timedOut) {
        std::fprintf(stderr, "zelto-dongle-sim: timed out after %g s with %d of %d session(s) ended\n", *o.timeout,
                     server.sessionsEnded(), o.sessions.value_or(0));
        return 1;
    }
    return server.failureCount() == 0 ? 0 : 1;
}
