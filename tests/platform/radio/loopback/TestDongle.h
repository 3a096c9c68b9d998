/*
 * Everything happens inside Pump, which a test calls in turn with the radio: it accepts new links,
 * decodes and answers the frames they brought, tops up a running flood and flushes what was
 * queued. A Connect frame makes its link the session, and Notify, SendRaw and the flood all send
 * through that one pointer, doing nothing while it is null. clients_ owns the links and session_
 * only points at one of them, so the pointer must be cleared whenever its link is closed.
 */
#pragma once
// The dongle end of the loopback link, played by a test in the same thread as the radio: it
// answers probes, opens sessions with the dongle's service, records subscriptions and writes, and
// sends whatever the test asks, well-formed or not.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/DongleProtocol.h"
#include "platform/radio/loopback/DongleDirectory.h"
#include "platform/radio/loopback/FrameLink.h"
#include "platform/radio/loopback/LoopbackRadio.h"

namespace loopbacktest {

using namespace platform::radio::loopback;

// A fresh dongle directory under the build's temporary space, removed afterwards.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the name it chose over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/zelto-loopback-test-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

class TestDongle {
public:
    TestDongle(const std::string& dir, std::string dongleName, std::string dongleAddress = {})
        : name(std::move(dongleName)), address(dongleAddress.empty() ? AddressForName(name) : std::move(dongleAddress)) {
        std::string error;
        listener_ = ListenAt(SocketPathFor(dir, this->address), error);
    }
    ~TestDongle() {
        if (listener_ >= 0) ::close(listener_);
    }
    bool listening() const { return listener_ >= 0; }

    void Pump() {
        for (int fd; listener_ >= 0 && (fd = AcceptFrom(listener_)) >= 0;) clients_.push_back(std::make_unique<FrameLink>(fd));
        std::string error;
        for (auto& c : clients_) {
            if (!c->open()) continue;
            c->Receive(error);
            // A frame is popped only once Handle is done with it, and popped even if it did not
            // decode, so a malformed one cannot hold up those behind it.
            while (auto body = c->Peek(error)) {
                if (auto m = Decode(*body, error)) Handle(*c, *m);
                c->Pop();
            }
            TopUp();
            c->Flush(error);
            // Looked at last, so that frames sent just before the peer closed are still handled.
            // Only this path counts in sessionsEnded; CloseSession does not.
            if (c->peerClosed()) {
                if (c.get() == session_) {
                    session_ = nullptr;
                    ++sessionsEnded;
                }
                c->Close();
            }
        }
    }

    void Notify(std::vector<std::uint8_t> bytes, std::string_view characteristic = engine::dongle::kReadCharacteristicUUID) {
        if (session_) session_->Send(Message::Notify(characteristic, bytes));
    }
    void SendRaw(const std::vector<std::uint8_t>& bytes) {
        if (session_) session_->SendRaw(bytes);
    }
    void CloseSession() {
        if (!session_) return;
        std::string error;
        session_->Flush(error);
        session_->Close();
        session_ = nullptr;
    }
    bool sessionOpen() const { return session_ != nullptr; }

    // Pings numbered 0..count-1 in their sender type and id, handed to the socket as it takes them.
    void StartFlood(int count) {
        floodTotal_ = count;
        floodSent_ = 0;
    }

    // name must stay declared before address: the constructor derives a missing address from the
    // name member, which has to be set by then.
    std::string name, address;
    int rssi = -55;
    bool answerConnect = true;
    std::vector<std::string> extraServices;          // offered before the dongle's own
    std::vector<std::vector<std::uint8_t>> writes;   // data of every Write, in order
    std::vector<std::string> subscribed;              // characteristics
    int probes = 0, sessionsEnded = 0;

private:
    void Handle(FrameLink& c, const Message& m) {
        using engine::dongle::kReadCharacteristicUUID;
        using engine::dongle::kServiceUUID;
        using engine::dongle::kWriteCharacteristicUUID;
        switch (m.type) {
            case FrameType::Probe:
                ++probes;
                c.Send(Message::Advertisement(name, address, rssi));
                break;
            case FrameType::Connect:
                // Left unanswered, the link stays open without a session.
                if (!answerConnect) break;
                session_ = &c;
                c.Send(Message::Connected());
                for (const auto& s : extraServices) c.Send(Message::Service(s));
                c.Send(Message::Service(kServiceUUID));
                c.Send(Message::Characteristic(kServiceUUID, kReadCharacteristicUUID));
                c.Send(Message::Characteristic(kServiceUUID, kWriteCharacteristicUUID));
                break;
            case FrameType::Subscribe:
                subscribed.emplace_back(m.second);
                c.Send(Message::NotifyState(m.second, engine::radio_status::kNotificationsOn));
                break;
            case FrameType::Write:
                writes.emplace_back(m.data.begin(), m.data.end());
                break;
            default:
                break;
        }
    }
    void TopUp() {
        // Stops at 262144 queued so that a long flood does not pile up in memory; later pumps send
        // the rest as the queue drains. Ping 258 carries 01 02 as its number, and 65536 would
        // start again at 00 00.
        while (session_ && floodSent_ < floodTotal_ && session_->queued() < 256 * 1024) {
            const auto i = static_cast<unsigned>(floodSent_++);
            Notify({0x05, 0x01, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0xFF});
        }
    }

    int listener_ = -1;
    // Closed links stay in the list and are skipped. Each FrameLink has its own allocation, so
    // session_ stays valid when the vector grows.
    std::vector<std::unique_ptr<FrameLink>> clients_;
    FrameLink* session_ = nullptr;
    int floodTotal_ = 0, floodSent_ = 0;
};

}  // namespace loopbacktest
