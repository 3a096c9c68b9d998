#pragma once
// One virtual dongle: it listens on its socket in the dongle directory, answers probes with its
// advertisement, and serves one session at a time. A session reports the dongle's services,
// starts the scenario when the face subscribes to the read characteristic, sends each step at its
// time and checks the face's writes against the expect lines. Everything sent and received is
// written to the transcript.
//
// On purpose the dongle can also misbehave at a chosen time of a session: drop the link, send
// garbage or a frame over the size limit, stop in the middle of a frame, or flood the face with
// pings (and check that every one is answered, in order).
//
// Nothing blocks except Wait, which sleeps in poll() until a socket is ready or something is due.
//
// Connections that are not the session are few and short-lived: one that sends nothing for
// kIdleTimeout, or stops inside a frame for kHalfFrameTimeout (a session too), is closed, and when
// every slot is taken the connection quiet longest makes room, so a probe never waits behind
// connections that do nothing. An open session sends a keep-alive when it has been quiet for
// kKeepAliveInterval, so the face's supervision time-out sees a live link.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/radio/Scenario.h"
#include "platform/radio/ScenarioEngine.h"
#include "platform/radio/loopback/FrameLink.h"

namespace dongle_sim {

struct ExtraService {
    std::string uuid;
    std::vector<std::string> characteristics;
};

struct Misbehaviour {
    enum class Kind { Drop, Garbage, Oversize, HalfFrame, Flood };
    Kind kind = Kind::Drop;
    double at = 0;        // seconds after the face subscribed
    int count = 100000;   // pings of a flood
};

std::string_view KindName(Misbehaviour::Kind kind);

struct DongleConfig {
    std::string name;
    std::string address;
    int rssi = -60;
    bool varyRssi = true;          // each advertisement a few dB either side of rssi
    bool dongleService = true;     // offer the dongle's own service
    std::vector<ExtraService> extraServices;  // offered before the dongle's own
    std::vector<Misbehaviour> misbehaviours;
    bool quiet = false;            // the transcript shows sessions, failures and the summary only
};

class DongleServer {
public:
    static constexpr std::size_t kMaxClients = 32;      // connections besides the session ...
    static constexpr std::size_t kMostClients = 2 * kMaxClients;  // ... while newer ones have their chance
    static constexpr double kChance = 0.5;               // seconds a new connection cannot be evicted
    static constexpr double kIdleTimeout = 3.0;          // seconds
    static constexpr double kHalfFrameTimeout = 2.0;
    static constexpr double kKeepAliveInterval = 1.0;

    DongleServer(DongleConfig config, platform::radio::Scenario scenario, std::ostream& transcript,
                 std::function<double()> clock = {});
    ~DongleServer();  // closes the socket and removes its file
    DongleServer(const DongleServer&) = delete;
    DongleServer& operator=(const DongleServer&) = delete;

    bool Listen(const std::string& directory, std::string& error);
    const std::string& socketPath() const { return socketPath_; }
    const DongleConfig& config() const { return config_; }

    void Step();                        // everything due now
    void Wait(double maxSeconds);       // until a socket is ready, something is due, or maxSeconds

    int sessionsStarted() const { return sessionsStarted_; }
    int sessionsEnded() const { return sessionsEnded_; }
    bool sessionOpen() const { return session_ != nullptr; }
    bool subscribed() const;            // the open session's face has subscribed
    const std::vector<std::string>& failures() const { return failures_.last(); }  // the latest of every session's
    std::size_t failureCount() const { return failures_.count(); }                 // every session's, so far
    int passed() const;
    int flooded() const { return floodsCompleted_; }  // floods answered in full and in order
    void PrintSummary();

private:
    struct Client {
        std::unique_ptr<platform::radio::loopback::FrameLink> link;
        bool isSession = false;
        double lastHeard = 0;       // clock time the face last sent bytes (or connected)
        double acceptedAt = 0;
        double partialSince = -1;   // clock time an unfinished frame began waiting; -1: none
    };
    struct Flood {
        bool active = false, failed = false;
        int total = 0, sent = 0, answered = 0;
        double started = 0;
    };
    struct Session {
        int number = 0;
        Client* client = nullptr;
        std::unique_ptr<platform::radio::ScenarioEngine> run;
        std::vector<bool> fired;    // per misbehaviour
        Flood flood;
        bool wedged = false;        // stopped in the middle of a frame: sends nothing more
        std::vector<std::string> unreported;  // run failures not yet in the transcript
        double lastKeepAlive = 0;   // clock time
    };

    double Now() const { return clock_() - started_; }
    void Line(const std::string& text, bool always = false);
    void Accept();
    void Serve(Client& c);
    void Drop(Client& c, const std::string& why);  // ends the session if it is one
    bool Handle(Client& c, const platform::radio::loopback::Message& m);  // false: close it
    void StartSession(Client& c);
    void EndSession(const std::string& why);
    void Write(std::span<const std::uint8_t> data, std::string_view characteristic);
    void DriveSession();
    void Misbehave(std::size_t index);
    void TopUpFlood();
    void ReportFailures();
    void Fail(const std::string& text);
    int NextRssi();

    DongleConfig config_;
    platform::radio::Scenario scenario_;
    std::ostream& out_;
    std::function<double()> clock_;
    double started_ = 0;
    std::minstd_rand rng_;

    int listener_ = -1;
    std::string socketPath_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::unique_ptr<Session> session_;
    int sessionsStarted_ = 0, sessionsEnded_ = 0, passedBefore_ = 0, floodsCompleted_ = 0;
    platform::radio::FailureRecord failures_;
};

}  // namespace dongle_sim
