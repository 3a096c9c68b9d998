/*
 * Runs WebBluetoothRadio against a fake page and a clock moved by hand, so that links,
 * notifications and timeouts are tested without a browser. What the radio asks of the page is
 * noted in calls and writes; what the browser would answer is queued by the test, and the radio
 * takes it through Next when Frame moves the clock and calls DeliverMessages. Its handlers then
 * fill heard and values in Session. A test therefore queues answers, runs a frame and compares the
 * lists; a request without a queued answer stays unanswered.
 */
#include "platform/radio/web/WebBluetoothRadio.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/DongleProtocol.h"
#include "support/LogCapture.h"

namespace {

using engine::dongle::kReadCharacteristicUUID;
using engine::dongle::kServiceUUID;
using engine::dongle::kWriteCharacteristicUUID;
using platform::radio::web::BluetoothPage;
using platform::radio::web::WebBluetoothRadio;
using Bytes = std::vector<std::uint8_t>;
using Kind = BluetoothPage::Event::Kind;

constexpr const char* kId = "u7Xq2a9Kc0P+w1==";  // a browser's device id, as Chrome gives them

// The page as the radio sees it: the calls it got, and the browser's answers the test queues.
class FakePage final : public BluetoothPage {
public:
    struct Answer {
        int kind;
        std::string address, first, second;
        Bytes value;
        bool tooLong = false;
    };
    bool available = true, writeQueueFull = false;
    std::vector<std::string> calls;
    std::vector<Bytes> writes;
    std::deque<Answer> answers;
    int dropped = 0;

    // Speaks for the device kId with tooLong off; a test that needs another address or an overlong
    // value pushes to answers itself.
    void Answer_(int kind, std::string first = {}, std::string second = {}, Bytes value = {}) {
        answers.push_back({kind, kId, std::move(first), std::move(second), std::move(value)});
    }

    bool Available() override { return available; }
    void Scan(bool on) override { calls.push_back(on ? "scan on" : "scan off"); }
    void ChooserAreas(std::span<const int> rects) override { calls.push_back("areas " + std::to_string(rects.size() / 4)); }
    void Connect(const std::string& a) override { calls.push_back("connect " + a); }
    void Subscribe(const std::string& a, std::string_view uuid) override { calls.push_back("subscribe " + a + " " + std::string(uuid)); }
    // A write refused here leaves nothing in calls or writes, so an empty writes list shows that
    // none got through.
    bool Write(const std::string&, std::string_view uuid, std::span<const std::uint8_t> data) override {
        if (writeQueueFull) return false;
        calls.push_back("write " + std::string(uuid));
        writes.emplace_back(data.begin(), data.end());
        return true;
    }
    void Disconnect(const std::string& a) override { calls.push_back("disconnect " + a); }
    bool Next(Event& e) override {
        if (answers.empty()) return false;
        // Kept in a member and not a local, so that any part of the event that only views this
        // text or these bytes stays valid until the next call.
        current_ = std::move(answers.front());
        answers.pop_front();
        e = Event{};
        e.kind = current_.kind;
        e.address = current_.address;
        e.first = current_.first;
        e.second = current_.second;
        e.value = current_.value;
        e.tooLong = current_.tooLong;
        return true;
    }
    // Handing out the count also clears it, so the same drops are not reported again at the next
    // frame.
    int TakeDroppedCount() override { return std::exchange(dropped, 0); }

private:
    Answer current_;
};

struct Session {
    double now = 0;
    FakePage page;
    // now and page are declared first because the radio is built with both: it is given the page
    // and a clock that reads now. The clock captures this, so a Session must stay where it was
    // built. Times are in seconds, and the connect deadline is 10.
    WebBluetoothRadio radio{page, {.clock = [this] { return now; }, .connectTimeout = 10}};
    std::vector<std::string> heard;  // what the face's handlers were told, in order
    std::vector<Bytes> values;

    void Connect() {
        // One list for these handlers lets a test check their order against each other, and that
        // none is called twice.
        radio.ConnectToPeripheral(
            kId, [this](std::string_view a) { heard.push_back("connected " + std::string(a)); },
            [this](std::string_view, std::string_view s) { heard.push_back("service " + std::string(s)); },
            [this](std::string_view, std::string_view, std::string_view c) { heard.push_back("characteristic " + std::string(c)); },
            [this](std::string_view) { heard.push_back("disconnected"); }, [this] { heard.push_back("failed"); });
    }
    void Subscribe() {
        radio.SubscribeCharacteristicWithDeviceAddress(
            kId, kServiceUUID, kReadCharacteristicUUID,
            [this](std::string_view, std::string_view state) { heard.push_back("state " + std::string(state)); },
            [this](std::string_view, std::string_view, std::span<const std::uint8_t> v) { values.emplace_back(v.begin(), v.end()); });
    }
    // Time moves before delivery, so the radio judges deadlines by the new time; a test passes a
    // large step to jump ahead.
    void Frame(double seconds = 1.0 / 30) {
        now += seconds;
        radio.DeliverMessages();
    }
};

TEST(WebBluetoothRadio, ABrowserWithoutWebBluetoothSaysSoAndFindsNothing) {
    Session s;
    s.page.available = false;
    WebBluetoothRadio radio(s.page);
    std::vector<std::string> said;
    radio.Initialize(true, false, [&] { said.push_back("ready"); }, [&](std::string_view m) { said.push_back(std::string(m)); });
    radio.ScanForPeripheralsWithServices({}, [&](std::string_view, std::string_view) { said.push_back("found"); }, nullptr,
                                         [&](std::string_view st) { said.push_back(std::string(st)); }, false, 255, true);
    radio.DeliverMessages();
    // The first text comes from the error handler of Initialize and the second from the scan's
    // state handler; ready and found must not appear.
    EXPECT_EQ(said, (std::vector<std::string>{std::string(WebBluetoothRadio::kUnavailable), "ScanFailed"}));
    EXPECT_FALSE(radio.IsBluetoothEnabled());
    EXPECT_TRUE(s.page.calls.empty()) << "nothing is asked of a browser that cannot do it";
}

TEST(WebBluetoothRadio, APickedDongleIsListedConnectedSubscribedAndWrittenTo) {
    Session s;
    std::vector<std::string> found;
    s.radio.ScanForPeripheralsWithServices({}, [&](std::string_view a, std::string_view n) { found.push_back(std::string(a) + " " + std::string(n)); },
                                           nullptr, nullptr, false, 255, true);
    EXPECT_EQ(s.page.calls, (std::vector<std::string>{"scan on"}));
    s.page.Answer_(Kind::Discovered, "ZeltoDongleA01");
    s.Frame();
    EXPECT_EQ(found, (std::vector<std::string>{std::string(kId) + " ZeltoDongleA01"}));

    s.Connect();
    EXPECT_EQ(s.page.calls.back(), "connect " + std::string(kId));
    // The face greets the dongle as soon as it is connected, before the browser has found the
    // characteristic: the write goes to the page, which holds it until then.
    s.page.Answer_(Kind::Connected);
    s.page.Answer_(Kind::Service, std::string(kServiceUUID));
    s.page.Answer_(Kind::Characteristic, std::string(kServiceUUID), std::string(kReadCharacteristicUUID));
    s.Frame();
    EXPECT_EQ(s.heard, (std::vector<std::string>{"connected " + std::string(kId), "service " + std::string(kServiceUUID),
                                                 "characteristic " + std::string(kReadCharacteristicUUID)}));
    s.Subscribe();
    EXPECT_EQ(s.page.calls.back(), "subscribe " + std::string(kId) + " " + std::string(kReadCharacteristicUUID));
    s.page.Answer_(Kind::NotifyState, std::string(kReadCharacteristicUUID), "Notifications on");
    s.page.Answer_(Kind::Notify, std::string(kReadCharacteristicUUID), {}, Bytes{0x04, 0x00, 0x00, 0x00, 0xFF});
    s.page.Answer_(Kind::Notify, std::string(kWriteCharacteristicUUID), {}, Bytes{0x01});  // not subscribed
    s.Frame();
    EXPECT_EQ(s.heard.back(), "state Notifications on");
    EXPECT_EQ(s.values, (std::vector<Bytes>{{0x04, 0x00, 0x00, 0x00, 0xFF}}));

    const Bytes answer{0x03, 0x05, 0x01, 0xFF};
    // The browser announced only the read characteristic here, and no frame runs before the
    // checks: the write must reach the page at once and with its bytes unchanged.
    s.radio.WriteCharacteristicWithoutResponse(kId, kServiceUUID, kWriteCharacteristicUUID, answer);
    EXPECT_EQ(s.page.writes, (std::vector<Bytes>{answer}));
    EXPECT_EQ(s.page.calls.back(), "write " + std::string(kWriteCharacteristicUUID));
}

TEST(WebBluetoothRadio, LostSlowAndFullLinksEndAsTheFaceExpects) {
    {  // The browser drops the link: the face hears it once, at the next frame.
        Session s;
        s.Connect();
        s.page.Answer_(Kind::Connected);
        s.Frame();
        s.page.Answer_(Kind::Disconnected, "the dongle went away");
        s.page.Answer_(Kind::Notify, std::string(kReadCharacteristicUUID), {}, Bytes{1});  // after the loss: ignored
        testsupport::LogCapture log;
        s.Frame();
        // A further frame would show the loss being told a second time.
        s.Frame();
        EXPECT_EQ(s.heard, (std::vector<std::string>{"connected " + std::string(kId), "disconnected"}));
        EXPECT_TRUE(log.Contains("the dongle went away"));
    }
    {  // A connection the browser never completes fails at its deadline and is let go of.
        Session s;
        s.Connect();
        // 9 seconds is within the deadline of 10, so nothing is heard; 2 more make 11 and the
        // connection fails. The frame after that shows that it fails only once.
        s.Frame(9);
        EXPECT_TRUE(s.heard.empty());
        s.Frame(2);
        s.Frame();
        EXPECT_EQ(s.heard, (std::vector<std::string>{"failed"}));
        EXPECT_EQ(s.page.calls.back(), "disconnect " + std::string(kId));
    }
    {  // A write the page cannot take, or one too long for a value, is dropped with a line.
        Session s;
        s.Connect();
        s.page.Answer_(Kind::Connected);
        s.Frame();
        testsupport::LogCapture log;
        s.page.writeQueueFull = true;
        s.radio.WriteCharacteristicWithoutResponse(kId, kServiceUUID, kWriteCharacteristicUUID, Bytes{1, 2});
        s.page.writeQueueFull = false;
        // The queue takes writes again, so only the length can stop this one: 513 bytes is one
        // more than the 512 a value may have.
        s.radio.WriteCharacteristicWithoutResponse(kId, kServiceUUID, kWriteCharacteristicUUID, Bytes(513, 0));
        EXPECT_TRUE(s.page.writes.empty());
        EXPECT_TRUE(log.Contains("dropped"));
    }
}

TEST(WebBluetoothRadio, WhatThePageSaysWrongIsDroppedWithALine) {
    Session s;
    s.Connect();
    s.page.Answer_(Kind::Connected);
    s.Frame();
    s.Subscribe();
    testsupport::LogCapture log;
    // The value is left empty: the flag alone tells the radio that the notification was too long.
    FakePage::Answer tooLong{Kind::Notify, kId, std::string(kReadCharacteristicUUID), {}, {}, true};
    s.page.answers.push_back(tooLong);
    s.page.answers.push_back({Kind::Connected, "someone-else", {}, {}, {}});  // a device nobody asked for
    // The address is empty, so the note names no device, and its text holds a raw escape byte that
    // could recolour a terminal if logged as it is.
    s.page.answers.push_back({Kind::Note, "", "a write failed: \x1b[31mError: forged", {}, {}});
    s.page.dropped = 12;
    s.Frame();
    EXPECT_TRUE(s.values.empty());
    EXPECT_TRUE(log.Contains("longer than 512 bytes"));
    EXPECT_TRUE(log.Contains("12 notifications dropped"));
    EXPECT_FALSE(log.Contains("\x1b")) << "the page's texts reach the log printable";
    // Only the connected line from the first frame is there: the other device's Connected must not
    // reach the handlers.
    EXPECT_EQ(s.heard.size(), 1u);
}

}  // namespace
