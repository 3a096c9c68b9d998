#include "DongleServer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/DongleProtocol.h"
#include "platform/radio/loopback/DongleDirectory.h"

namespace dongle_sim {

namespace loopback = platform::radio::loopback;
using loopback::FrameLink;
using loopback::FrameType;
using loopback::Message;
using engine::dongle::kReadCharacteristicUUID;
using engine::dongle::kServiceUUID;
using engine::dongle::kWriteCharacteristicUUID;
using engine::dongle::SameUUID;

namespace {

constexpr std::size_t kMaxFramesPerClient = 4096;  // per Step, so one chatty face cannot starve the rest
// While the link has this much queued, TopUpFlood adds no more pings, so a very large flood does
// not pile up in memory.
constexpr std::size_t kFloodQueue = 256 * 1024;

std::function<double()> SteadyClock() {
    return [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
}

// FNV-1a hash of the name, so a dongle gets the same seed on each run. The cast to unsigned char
// keeps bytes above 0x7F from being sign-extended, and a hash of 0 is replaced by 1.
std::uint32_t Seed(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h ? h : 1;
}

std::vector<std::uint8_t> PingOf(int i) {
    return {engine::dongle::kFaceModuleType, 0x01, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i),
            engine::dongle::kPingCode};
}

}  // namespace

std::string_view KindName(Misbehaviour::Kind kind) {
    switch (kind) {
        case Misbehaviour::Kind::Drop: return "drop";
        case Misbehaviour::Kind::Garbage: return "garbage";
        case Misbehaviour::Kind::Oversize: return "oversize";
        case Misbehaviour::Kind::HalfFrame: return "half-frame";
        case Misbehaviour::Kind::Flood: return "flood";
    }
    return "?";
}

// A clock passed in replaces the steady clock for the timing done here, but poll in Wait still
// sleeps in real time. The transcript is held by reference and must outlive the server.
DongleServer::DongleServer(DongleConfig config, platform::radio::Scenario scenario, std::ostream& transcript,
                           std::function<double()> clock)
    : config_(std::move(config)), scenario_(std::move(scenario)), out_(transcript),
      clock_(clock ? std::move(clock) : SteadyClock()), rng_(Seed(config_.name)) {
    started_ = clock_();
    // Without a configured address, one is derived from the name. Listen checks the result in
    // either case.
    if (config_.address.empty()) config_.address = loopback::AddressForName(config_.name);
}

// The socket file is removed only if Listen succeeded, so a failed start leaves the path alone. An
// open session gets no closing line here; PrintSummary has to be called for that.
DongleServer::~DongleServer() {
    clients_.clear();
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(socketPath_.c_str());
    }
}

// The address is checked before it is used to build the socket's path. After a failure listener_
// is negative, which makes Accept do nothing.
bool DongleServer::Listen(const std::string& directory, std::string& error) {
    if (!loopback::ValidAddress(config_.address)) {
        error = "'" + config_.address + "' is not an address (six hex bytes joined by ':')";
        return false;
    }
    socketPath_ = loopback::SocketPathFor(directory, config_.address);
    listener_ = loopback::ListenAt(socketPath_, error);
    if (listener_ < 0) return false;
    Line("serving " + config_.name + " (" + config_.address + ") at " + socketPath_, true);
    return true;
}

void DongleServer::Line(const std::string& text, bool always) {
    if (config_.quiet && !always) return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%9.3f] ", Now());
    out_ << stamp << text << '\n';
    out_.flush();
}

void DongleServer::Fail(const std::string& text) {
    failures_.Add(text);
    Line("FAIL " + text, true);
}

// A run's failures reach the transcript after the line that shows what caused them.
void DongleServer::ReportFailures() {
    if (!session_) return;
    for (const std::string& f : session_->unreported) Fail(f);
    session_->unreported.clear();
}

bool DongleServer::subscribed() const { return session_ && session_->run->subscribed(); }

// Ended sessions plus the running one. EndSession adds its run's passes to passedBefore_ and then
// drops the session, so none are counted twice.
int DongleServer::passed() const { return passedBefore_ + (session_ ? session_->run->passed() : 0); }

int DongleServer::NextRssi() {
    if (!config_.varyRssi) return config_.rssi;
    // The remainder is 0 to 8, so the value moves by -4 to +4: a configured -60 gives -64 to -56.
    return config_.rssi + static_cast<int>(rng_() % 9) - 4;
}

// ---- one step ------------------------------------------------------------------------------

void DongleServer::Step() {
    Accept();
    for (std::size_t i = 0; i < clients_.size(); ++i) Serve(*clients_[i]);
    DriveSession();
    std::string error;
    for (auto& c : clients_) {
        if (c->link->open() && !c->link->Flush(error)) {
            // A failed session link has to go through EndSession, which reports its failures and
            // counts it; other clients are simply closed.
            if (c->isSession) {
                EndSession("the link failed: " + error);
            } else {
                c->link->Close();
            }
        }
    }
    std::erase_if(clients_, [](const auto& c) { return !c->link->open(); });
}

void DongleServer::Accept() {
    if (listener_ < 0) return;
    const double now = clock_();
    // Bounded: clients that reconnect as fast as they are closed cannot keep a step accepting.
    for (std::size_t n = 0; n < 2 * kMostClients; ++n) {
        const int fd = loopback::AcceptFrom(listener_);
        if (fd < 0) break;
        auto link = std::make_unique<FrameLink>(fd);
        std::string error;
        if (!loopback::PeerIsSameUser(fd, error)) {
            Line("refused a connection: " + error, true);
            continue;
        }
        // Every slot taken: the connection quiet longest makes room, so a probe gets in at once;
        // but never one younger than its chance to say what it came for (a face's Connect, sent
        // in its next frame), so a crowd that reconnects at once cannot push a face out.
        Client* quietest = nullptr;
        std::size_t others = 0;
        for (auto& c : clients_) {
            if (c->isSession || !c->link->open()) continue;
            ++others;
            if (now - c->acceptedAt < kChance) continue;
            if (!quietest || c->lastHeard < quietest->lastHeard) quietest = c.get();
        }
        if (others >= kMaxClients) {
            if (quietest) {
                quietest->link->Close();
            } else if (others >= kMostClients) {
                continue;  // the newcomer goes instead: every other one is having its chance
            }
        }
        clients_.push_back(std::make_unique<Client>(Client{std::move(link), false, now, now, -1}));
    }
    std::erase_if(clients_, [](const auto& c) { return !c->link->open(); });
}

// Closes a client the right way for its role: a session is ended with a reason in the transcript,
// a plain client just loses its link.
void DongleServer::Drop(Client& c, const std::string& why) {
    if (c.isSession) {
        EndSession(why);
    } else {
        c.link->Close();
    }
}

void DongleServer::Serve(Client& c) {
    FrameLink& link = *c.link;
    if (!link.open()) return;
    const double now = clock_();
    std::string error;
    // Comparing the buffer before and after Receive shows whether bytes came in; only then does
    // the client count as heard from.
    const std::size_t before = link.buffered();
    link.Receive(error);
    if (link.buffered() > before) c.lastHeard = now;
    bool popped = false;
    for (std::size_t n = 0; n < kMaxFramesPerClient && link.open(); ++n) {
        auto body = link.Peek(error);
        if (!body) break;
        auto m = loopback::Decode(*body, error);
        // A frame that cannot be decoded and one that Handle rejects end the same way: the link is
        // closed and the rest of its buffer is not looked at.
        const bool keep = m && Handle(c, *m);
        if (!keep) {
            Line("bad frame from the face (" + (m ? std::string("not expected here") : error) + "); closing its link", true);
            Drop(c, "the face sent a bad frame");
            return;
        }
        // Popped only when Handle is done, so anything in the message that refers to the buffer
        // stays valid until then.
        link.Pop();
        popped = true;
    }
    // Handle closes the link itself when it refuses a second face.
    if (!link.open()) return;
    if (link.broken()) {
        Line("bad frame from the face (" + error + "); closing its link", true);
        Drop(c, "the face sent a bad frame");
        return;
    }
    // A face may send its last frames and hang up at once. If the loop above stopped at its limit,
    // whole frames are still buffered, so the link is kept until a later Step has handled them.
    if (link.peerClosed() && !link.Peek(error)) {
        Drop(c, "the face disconnected");
        return;
    }
    const bool partial = link.buffered() > 0 && !link.Peek(error);
    // partialSince tells when the frame now incomplete began. With a frame popped at 10.0 and some
    // bytes left over, it is 10.0; more bytes at 10.5 that still do not complete the frame leave
    // it at 10.0. Sending a frame byte by byte therefore does not extend the time allowed.
    if (!partial || popped) c.partialSince = partial ? now : -1;
    if (partial && c.partialSince < 0) c.partialSince = now;
    if (partial && now - c.partialSince > kHalfFrameTimeout) {
        Line("the face stopped in the middle of a frame; closing its link", true);
        Drop(c, "the face stopped in the middle of a frame");
        return;
    }
    // The session is exempt, since a face may have nothing to write for a long time.
    if (!c.isSession && now - c.lastHeard > kIdleTimeout) link.Close();
}

bool DongleServer::Handle(Client& c, const Message& m) {
    switch (m.type) {
        case FrameType::Probe:
            if (c.isSession) return false;
            c.link->Send(Message::Advertisement(config_.name, config_.address, NextRssi()));
            return true;
        case FrameType::Connect:
            if (c.isSession) return false;
            if (session_) {
                Line("another face tried to connect while a session is open; refused", true);
                c.link->Close();
                return true;
            }
            StartSession(c);
            return true;
        case FrameType::Subscribe:
            if (!c.isSession) return false;
            if (config_.dongleService && SameUUID(m.first, kServiceUUID) &&
                SameUUID(m.second, kReadCharacteristicUUID)) {
                Line("face subscribed to the read characteristic; the scenario starts");
                c.link->Send(Message::NotifyState(m.second, engine::radio_status::kNotificationsOn));
                if (!session_->run->subscribed()) session_->run->Subscribed(clock_());
                return true;
            }
            for (const auto& s : config_.extraServices) {
                for (const auto& ch : s.characteristics) {
                    if (SameUUID(m.first, s.uuid) && SameUUID(m.second, ch)) {
                        Line("face subscribed to " + std::string(m.second));
                        c.link->Send(Message::NotifyState(m.second, engine::radio_status::kNotificationsOn));
                        return true;
                    }
                }
            }
            Line("face subscribed to " + std::string(m.second) + ", which this dongle does not have");
            return true;
        case FrameType::Write:
            if (!c.isSession) return false;
            Write(m.data, m.second);
            return true;
        default:
            return false;
    }
}

void DongleServer::StartSession(Client& c) {
    c.isSession = true;
    session_ = std::make_unique<Session>();
    session_->number = ++sessionsStarted_;
    session_->client = &c;
    session_->run = std::make_unique<platform::radio::ScenarioEngine>(scenario_);
    session_->run->onFailure = [s = session_.get()](const std::string& f) { s->unreported.push_back(f); };
    session_->run->Connected();
    session_->fired.assign(config_.misbehaviours.size(), false);
    session_->lastKeepAlive = clock_();
    Line("session " + std::to_string(session_->number) + ": a face connected", true);
    FrameLink& link = *c.link;
    link.Send(Message::Connected());
    for (const auto& s : config_.extraServices) {
        link.Send(Message::Service(s.uuid));
        for (const auto& ch : s.characteristics) link.Send(Message::Characteristic(s.uuid, ch));
    }
    if (config_.dongleService) {
        link.Send(Message::Service(kServiceUUID));
        link.Send(Message::Characteristic(kServiceUUID, kReadCharacteristicUUID));
        link.Send(Message::Characteristic(kServiceUUID, kWriteCharacteristicUUID));
    }
}

// Safe to call without a session. Failures are written while the session still exists, then the
// closing line, then the passes are saved, and last the link is closed.
void DongleServer::EndSession(const std::string& why) {
    if (!session_) return;
    Session& s = *session_;
    s.run->End();
    ReportFailures();
    // A flood still active here was never fully answered, which counts as a failure of its own.
    if (s.flood.active) {
        Fail("flood: the session ended with " + std::to_string(s.flood.answered) + " of " +
             std::to_string(s.flood.total) + " pings answered");
    }
    const std::size_t left = s.run->stepsLeft();
    Line("session " + std::to_string(s.number) + ": ended, " + why + " (" + std::to_string(s.run->stepsSent()) +
             " steps sent" + (left ? ", " + std::to_string(left) + " not reached" : std::string()) + ")",
         true);
    passedBefore_ += s.run->passed();
    if (s.client) {
        std::string ignored;
        // One last attempt to send what is queued; its error does not matter because the link is
        // closed next.
        s.client->link->Flush(ignored);
        s.client->link->Close();
    }
    session_.reset();
    ++sessionsEnded_;
}

void DongleServer::Write(std::span<const std::uint8_t> data, std::string_view characteristic) {
    Session& s = *session_;
    const std::string hex = platform::radio::HexBytes(data);
    if (!SameUUID(characteristic, kWriteCharacteristicUUID)) {
        Fail("the face wrote " + hex + " to " + std::string(characteristic) + ", not to the write characteristic");
        return;
    }
    if (s.flood.active) {
        Flood& f = s.flood;
        const int i = f.answered++;
        const bool inOrder = data.size() == 6 && data[0] == 5 && data[1] == static_cast<std::uint8_t>(i >> 8) &&
                             data[2] == static_cast<std::uint8_t>(i) && data[5] == 0x41;
        if (!inOrder && !f.failed) {
            f.failed = true;
            Fail("flood: answer " + std::to_string(i) + " is " + hex + ", not the answer to ping " + std::to_string(i));
        }
        if (f.answered == f.total) {
            f.active = false;
            char took[32];
            std::snprintf(took, sizeof took, "%.2f", Now() - f.started);
            if (!f.failed) ++floodsCompleted_;
            Line("flood: " + std::to_string(f.total) + " pings answered" + (f.failed ? "" : " in order") + " in " + took +
                     " s",
                 true);
            s.run->Resume(clock_());
        }
        return;
    }
    const auto v = s.run->Written(data);
    if (v.kind == platform::radio::ScenarioEngine::Verdict::Kind::Passed) {
        Line("<- write  " + hex + "   ok, line " + std::to_string(v.line));
    } else {
        Line("<- write  " + hex);
    }
    ReportFailures();
}

void DongleServer::DriveSession() {
    if (!session_ || !session_->client->link->open()) return;
    Session& s = *session_;
    const double now = clock_();
    if (s.run->subscribed()) {
        for (std::size_t i = 0; i < config_.misbehaviours.size() && session_; ++i) {
            if (s.fired[i] || s.run->time(now) < config_.misbehaviours[i].at) continue;
            if (s.flood.active) continue;  // one thing at a time
            s.fired[i] = true;
            Misbehave(i);
        }
    }
    if (!session_) return;
    TopUpFlood();
    if (s.wedged) return;
    if (now - s.lastKeepAlive >= kKeepAliveInterval) {
        s.client->link->Send(loopback::KeepAlive());
        s.lastKeepAlive = now;
    }
    while (const platform::radio::ScenarioStep* step = s.run->NextDue(now)) {
        ReportFailures();  // the step before it may have come up short
        s.client->link->Send(Message::Notify(kReadCharacteristicUUID, step->bytes));
        Line("-> notify " + platform::radio::HexBytes(step->bytes) + "   line " + std::to_string(step->line) + ": " +
             step->text);
    }
    ReportFailures();
}

void DongleServer::Misbehave(std::size_t index) {
    const Misbehaviour& m = config_.misbehaviours[index];
    Session& s = *session_;
    FrameLink& link = *s.client->link;
    switch (m.kind) {
        case Misbehaviour::Kind::Drop:
            Line("misbehaving: dropping the link", true);
            EndSession("the dongle dropped the link");
            return;
        case Misbehaviour::Kind::Garbage: {
            static constexpr std::uint8_t kGarbage[] = {0x00, 0x00, 0x00, 0x06, 'G', 'A', 'R', 'B', 'A', 'G'};
            Line("misbehaving: sending garbage", true);
            link.SendRaw(kGarbage);
            return;
        }
        case Misbehaviour::Kind::Oversize: {
            static constexpr std::uint8_t kOversize[] = {0x7F, 0xFF, 0xFF, 0xFF, 0x86, 0x00, 0x00, 0x00};
            Line("misbehaving: announcing a frame of 2147483647 bytes", true);
            link.SendRaw(kOversize);
            return;
        }
        case Misbehaviour::Kind::HalfFrame: {
            std::vector<std::uint8_t> frame;
            const auto ping = PingOf(0);
            loopback::Encode(Message::Notify(kReadCharacteristicUUID, ping), frame);
            frame.resize(frame.size() / 2);
            Line("misbehaving: sending half a frame, then nothing more", true);
            link.SendRaw(frame);
            s.wedged = true;
            return;
        }
        case Misbehaviour::Kind::Flood:
            Line("misbehaving: flooding the face with " + std::to_string(m.count) + " pings", true);
            s.flood = Flood{true, false, m.count, 0, 0, Now()};
            s.run->Hold(clock_());
            if (m.count <= 0) {
                s.flood.active = false;
                s.run->Resume(clock_());
            }
            return;
    }
}

void DongleServer::TopUpFlood() {
    Session& s = *session_;
    Flood& f = s.flood;
    if (!f.active) return;
    FrameLink& link = *s.client->link;
    while (f.sent < f.total && link.queued() < kFloodQueue) {
        const auto ping = PingOf(f.sent++);
        link.Send(Message::Notify(kReadCharacteristicUUID, ping));
    }
}

void DongleServer::Wait(double maxSeconds) {
    double wait = maxSeconds;
    if (session_) {
        const double now = clock_();
        wait = std::min(wait, session_->run->UntilNext(now));
        if (session_->run->subscribed()) {
            for (std::size_t i = 0; i < config_.misbehaviours.size(); ++i) {
                // Times count on the scenario's clock: an entry at 5 s with the clock at 4.2
                // allows 0.8 s of sleep. An overdue one gives a negative value, which turns into a
                // poll without waiting.
                if (!session_->fired[i]) wait = std::min(wait, config_.misbehaviours[i].at - session_->run->time(now));
            }
        }
        // Pings still to be queued depend on the link draining, so the next pass comes after about
        // a millisecond.
        if (session_->flood.active && session_->flood.sent < session_->flood.total) wait = std::min(wait, 0.001);
        // A wedged session sends no keep-alives, and counting their time here would only wake the
        // loop for nothing.
        if (!session_->wedged) wait = std::min(wait, kKeepAliveInterval - (now - session_->lastKeepAlive));
    }
    std::vector<pollfd> fds;
    if (listener_ >= 0) fds.push_back(pollfd{listener_, POLLIN, 0});
    for (auto& c : clients_) {
        if (!c->link->open()) continue;
        short events = POLLIN;
        // Asked for only with data queued: a socket is writable most of the time, so poll would
        // otherwise return at once.
        if (c->link->hasQueued()) events |= POLLOUT;
        fds.push_back(pollfd{c->link->fd(), events, 0});
    }
    // Rounded up, so a wait of 0.2 ms sleeps 1 ms and not 0, and capped at one second. The result
    // of poll is not needed, as Step tries all links anyway.
    const int ms = wait <= 0 ? 0 : static_cast<int>(std::min(wait, 1.0) * 1000.0 + 0.999);
    ::poll(fds.data(), fds.size(), ms);
}

void DongleServer::PrintSummary() {
    // Ending the open session first puts its failures into the total and gives it its closing
    // line.
    if (session_) EndSession("the dongle stopped");
    Line(config_.name + ": " + std::to_string(sessionsEnded_) + " session(s), " + std::to_string(passed()) +
             " expectation(s) met, " + std::to_string(failures_.count()) + " failed",
         true);
}

}  // namespace dongle_sim
