#include "platform/radio/bluez/BluezRadio.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <sdbus-c++/sdbus-c++.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FakeBluez.h"
#include "support/LogCapture.h"
#include "support/PrivateBus.h"
#include "engine/DongleProtocol.h"
#include "platform/radio/Scenario.h"

// sdbus-c++ 1.2.0 does not free the sd-bus object of a connection it could not start (the
// "no bus at all" case); that leak is the library's, not the radio's.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the sanitizer's runtime looks for
extern "C" const char* __lsan_default_suppressions() { return "leak:libsystemd.so.0\n"; }

// The largest block asked of operator new while trackAllocations is set. Every form of new and
// delete is replaced, so none is left to the sanitizer's allocator to be freed by ours.
namespace {
bool trackAllocations = false;
std::size_t largestAllocation = 0;

void* Allocate(std::size_t size, std::size_t align = 0) noexcept {
    if (trackAllocations && size > largestAllocation) largestAllocation = size;
    if (align == 0) return std::malloc(size ? size : 1);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}
void* AllocateOrThrow(std::size_t size, std::size_t align = 0) {
    if (void* p = Allocate(size, align)) return p;
    throw std::bad_alloc();
}
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // new is malloc here, so delete is free
#endif
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using platform::radio::bluez::BluezOptions;
using platform::radio::bluez::BluezRadio;
using Bytes = std::vector<std::uint8_t>;

const std::string kA = "AA:00:00:00:00:01", kB = "BB:00:00:00:00:02";

// One bus daemon is started on first use and shared by the tests of this program. A fake therefore
// has to be gone before the next one starts on the same bus.
testsupport::PrivateBus& Bus() {
    static testsupport::PrivateBus bus;
    return bus;
}

// What the radio told the face, in order.
struct Heard {
    std::vector<std::string> events;
    // Optional, so that no error yet can be told from an error with an empty message.
    std::optional<std::string> error;
    bool initialized = false;
    std::vector<std::pair<std::string, std::string>> discovered;  // address, name
    std::vector<Bytes> advertised;
    std::vector<std::string> statuses;
    std::vector<std::string> services, characteristics;
    std::vector<Bytes> values;
    // Counters and not flags, so that a handler called twice for one event shows up.
    int connected = 0, disconnected = 0, failed = 0;
    // Empty until the radio confirms the subscription; tests wait on that.
    std::string notification;
};

// The radio and the fake bluetoothd on one thread with one clock, stepped in turn.
class BluezRadioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine without dbus-daemon skips these tests instead of failing them.
        if (Bus().address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    }

    // The default scenario has its only step at 100 s, so late that the fake sends nothing of its
    // own while a test runs. The options are taken by value, so a test can change its copy and
    // start a second fake with it.
    void StartFake(fake_bluez::FakeOptions options, const std::string& scenarioText = "at 100 ping\n") {
        if (options.dongles.empty()) options.dongles = {{"ZeltoDongleA01", kA, -50}, {"ZeltoDongleB02", kB, -70}};
        auto parsed = platform::radio::ParseScenario(scenarioText);
        ASSERT_TRUE(parsed.value) << parsed.error.message;
        fakeBus_ = sdbus::createSessionBusConnectionWithAddress(Bus().address());
        fake_ = std::make_unique<fake_bluez::FakeBluez>(*fakeBus_, std::move(options), std::move(*parsed.value),
                                                        transcript_, [this] { return now_; });
        std::string error;
        ASSERT_TRUE(fake_->Start(error)) << error;
    }

    void MakeRadio(BluezOptions options = {}) {
        // An empty address means the private bus; a test that needs an unreachable bus passes its
        // own. The clock is replaced in either case, so the radio's timeouts run in face time.
        if (options.busAddress.empty()) options.busAddress = Bus().address();
        options.clock = [this] { return now_; };
        radio_ = std::make_unique<BluezRadio>(std::move(options));
    }

    // One frame: the fake, then the radio; 10 ms of face time.
    void Frame() {
        // There is no fake in the case where nothing owns org.bluez on the bus.
        if (fake_) fake_->Step();
        radio_->DeliverMessages();
        // Keeps the largest number of calls made in one delivery, which the flood test holds
        // against its limit.
        maxCalls_ = std::max(maxCalls_, radio_->lastDeliveryCalls());
        // The clock moves after both sides have run, so within a frame they see the same time.
        now_ += 0.01;
        ::poll(nullptr, 0, 0);
    }
    // Frames until done() or seconds of face time; true when done.
    template <class F>
    bool Until(F done, double seconds = 5) {
        // The limit is in face time: 5 s are 500 frames, which with the 200 µs sleeps take at
        // least 0.1 s of real time. done() is tested before each frame, so a condition that
        // already holds costs none, and once more after the last.
        const double end = now_ + seconds;
        while (now_ < end) {
            if (done()) return true;
            Frame();
            // Let the daemon route what was sent: a short real wait when nothing is pending.
            ::usleep(200);
        }
        return done();
    }
    // For checks that something does not happen, where there is no condition to wait for.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
            ::usleep(200);
        }
    }

    void Initialize() {
        radio_->Initialize(
            true, false, [this] { heard_.initialized = true; }, [this](std::string_view m) { heard_.error = std::string(m); });
        Until([&] { return heard_.initialized || heard_.error; });
    }
    void Scan(bool first = true) {
        radio_->ScanForPeripheralsWithServices(
            {}, [this](std::string_view a, std::string_view n) { heard_.discovered.emplace_back(a, n); },
            [this](std::string_view, std::string_view, int, std::span<const std::uint8_t> ad) {
                heard_.advertised.emplace_back(ad.begin(), ad.end());
            },
            [this](std::string_view s) { heard_.statuses.emplace_back(s); }, false, 0, first);
    }
    bool Found(const std::string& address) {
        for (const auto& [a, n] : heard_.discovered) {
            if (a == address) return true;
        }
        return false;
    }
    void Connect(const std::string& address) {
        radio_->ConnectToPeripheral(
            address, [this](std::string_view) { ++heard_.connected; },
            [this](std::string_view, std::string_view s) { heard_.services.emplace_back(s); },
            [this](std::string_view, std::string_view, std::string_view c) { heard_.characteristics.emplace_back(c); },
            [this](std::string_view) { ++heard_.disconnected; }, [this] { ++heard_.failed; });
    }
    void Subscribe(const std::string& address) {
        radio_->SubscribeCharacteristicWithDeviceAddress(
            address, engine::dongle::kServiceUUID, engine::dongle::kReadCharacteristicUUID,
            [this](std::string_view, std::string_view n) { heard_.notification = std::string(n); },
            [this](std::string_view, std::string_view, std::span<const std::uint8_t> d) {
                heard_.values.emplace_back(d.begin(), d.end());
            });
    }
    // Up to a connected, subscribed dongle A.
    void ConnectAndSubscribe(fake_bluez::FakeOptions options = {}, const std::string& scenario = "at 100 ping\n") {
        StartFake(std::move(options), scenario);
        MakeRadio();
        Initialize();
        ASSERT_TRUE(heard_.initialized) << heard_.error.value_or("");
        Scan();
        ASSERT_TRUE(Until([&] { return Found(kA); }));
        Connect(kA);
        ASSERT_TRUE(Until([&] { return heard_.characteristics.size() == 2; }));
        Subscribe(kA);
        ASSERT_TRUE(Until([&] { return !heard_.notification.empty(); }));
    }
    void Write(const Bytes& data) {
        radio_->WriteCharacteristicWithoutResponse(kA, engine::dongle::kServiceUUID,
                                                   engine::dongle::kWriteCharacteristicUUID, data);
    }

    double now_ = 1000;
    std::ostringstream transcript_;
    std::unique_ptr<sdbus::IConnection> fakeBus_;
    std::unique_ptr<fake_bluez::FakeBluez> fake_;
    std::unique_ptr<BluezRadio> radio_;
    Heard heard_;
    std::size_t maxCalls_ = 0;

    void TearDown() override {
        radio_.reset();  // the radio first: it is a client of the fake
        fake_.reset();
        fakeBus_.reset();
    }
};

TEST_F(BluezRadioTest, FindsConnectsSubscribesWritesAndHearsTheDrop) {
    ConnectAndSubscribe();
    EXPECT_TRUE(Found(kB));
    for (const auto& [a, n] : heard_.discovered) {
        EXPECT_EQ(n, a == kA ? "ZeltoDongleA01" : "ZeltoDongleB02");
    }
    // The manufacturer data as one AD structure: length, type 0xFF, company 0xFFFF, the bytes.
    ASSERT_FALSE(heard_.advertised.empty());
    // The 5 counts the bytes after itself: the type, two company bytes, 'Z' and 'F'.
    EXPECT_EQ(heard_.advertised.front(), (Bytes{5, 0xFF, 0xFF, 0xFF, 'Z', 'F'}));
    EXPECT_EQ(heard_.connected, 1);
    EXPECT_EQ(heard_.services, std::vector<std::string>{"0000fa00-0000-1000-8000-00805f9b34fb"});
    EXPECT_EQ(heard_.characteristics, (std::vector<std::string>{"0000fa01-0000-1000-8000-00805f9b34fb",
                                                                "0000fa02-0000-1000-8000-00805f9b34fb"}));
    EXPECT_EQ(heard_.notification, "Notifications on");

    // Both directions are filled with no frame in between, so the values and the writes are under
    // way together. The fourth byte carries the index, which lets the loop below check the order.
    for (std::uint8_t i = 0; i < 20; ++i) fake_->Notify(kA, {5, 1, 0, i, 0xFF});
    for (std::uint8_t i = 0; i < 20; ++i) Write({5, 1, 0, i, 1, 0x41});
    ASSERT_TRUE(Until([&] { return heard_.values.size() == 20 && fake_->writes(kA).size() == 20; }));
    for (std::uint8_t i = 0; i < 20; ++i) {
        EXPECT_EQ(heard_.values[i], (Bytes{5, 1, 0, i, 0xFF}));
        EXPECT_EQ(fake_->writes(kA)[i], (Bytes{5, 1, 0, i, 1, 0x41}));
    }

    fake_->DropLink(kA);
    ASSERT_TRUE(Until([&] { return heard_.disconnected > 0; }));
    // A second report of the same drop would arrive within these frames.
    Frames(20);
    EXPECT_EQ(heard_.disconnected, 1);
    // Once gone, writes go nowhere and say so in the log rather than failing.
    Write({1});
    EXPECT_EQ(radio_->droppedWrites(), 1u);
}

TEST_F(BluezRadioTest, InitializeSaysWhyBluetoothIsNotThere) {
    struct Case {
        const char* what;
        bool fake, adapter, powered;
        std::string bus;
        std::string message;  // the start of it
        std::string adapterName = {};
    };
    // The adapter and powered flags mean nothing in rows without a fake. Only the start of each
    // message is compared.
    const Case cases[] = {
        {"no org.bluez on the bus", false, true, true, "", "Bluetooth is not available: bluetoothd is not running"},
        {"no adapter", true, false, true, "", "Bluetooth is not available: there is no Bluetooth adapter"},
        {"powered off", true, true, false, "", "Bluetooth LE Not Enabled"},
        {"no bus at all", false, true, true, "unix:path=/nonexistent/bus", "Bluetooth is not available: the bus"},
        {"another adapter asked for", true, true, true, "", "Bluetooth is not available: there is no adapter hci5", "hci5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Initialize waits on heard_, so the result of the previous row has to go first. The radio
        // of that row was already destroyed at the end of the loop, before its fake, as in
        // TearDown.
        heard_ = {};
        fake_.reset();
        fakeBus_.reset();
        if (c.fake) {
            fake_bluez::FakeOptions o;
            o.noAdapter = !c.adapter;
            o.poweredAtStart = c.powered;
            StartFake(o);
        }
        BluezOptions options;
        options.busAddress = c.bus;
        options.adapter = c.adapterName;
        MakeRadio(options);
        Initialize();
        EXPECT_FALSE(heard_.initialized);
        ASSERT_TRUE(heard_.error);
        EXPECT_EQ(heard_.error->substr(0, c.message.size()), c.message) << *heard_.error;
        Frames(3);  // and it keeps running
        radio_.reset();
    }
}

TEST_F(BluezRadioTest, EnablingBluetoothSetsPoweredAndARefusalLeavesItOff) {
    fake_bluez::FakeOptions o;
    o.poweredAtStart = false;
    StartFake(o);
    MakeRadio();
    Initialize();
    ASSERT_EQ(heard_.error.value_or(""), "Bluetooth LE Not Enabled");
    radio_->EnableBluetooth(true);
    ASSERT_TRUE(Until([&] { return radio_->IsBluetoothEnabled(); }));
    EXPECT_TRUE(fake_->powered());
    heard_ = {};
    Initialize();
    EXPECT_TRUE(heard_.initialized);

    radio_->EnableBluetooth(false);
    ASSERT_TRUE(Until([&] { return !radio_->IsBluetoothEnabled(); }));
    TearDown();
    heard_ = {};
    o.refusePower = true;
    StartFake(o);
    MakeRadio();
    Initialize();
    testsupport::LogCapture said;
    radio_->EnableBluetooth(true);
    Frames(30);
    EXPECT_FALSE(radio_->IsBluetoothEnabled());
    EXPECT_FALSE(fake_->powered());
    EXPECT_TRUE(said.Contains("Bluetooth is blocked on this machine: rfkill unblock bluetooth"))
        << ::testing::PrintToString(said.texts());
}

TEST_F(BluezRadioTest, AFailingConnectIsReportedOnce) {
    fake_bluez::FakeOptions o;
    o.connectFails = true;
    StartFake(o);
    MakeRadio();
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    Connect(kA);
    ASSERT_TRUE(Until([&] { return heard_.failed > 0; }));
    // Gives a second failure report time to show up.
    Frames(20);
    EXPECT_EQ(heard_.failed, 1);
    EXPECT_EQ(heard_.connected, 0);
    // An unknown address fails at once, too.
    Connect("01:02:03:04:05:06");
    Frames(2);
    EXPECT_EQ(heard_.failed, 2);
}

TEST_F(BluezRadioTest, AConnectThatTakesTooLongFailsAndIsCancelled) {
    fake_bluez::FakeOptions o;
    o.connectTime = 30;
    StartFake(o);
    BluezOptions options;
    // The fake would need 30 s to connect, so the radio's limit of 0.5 s, about 50 frames, is
    // reached first and well inside the 5 s of Until.
    options.connectTimeout = 0.5;
    MakeRadio(options);
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    Connect(kA);
    ASSERT_TRUE(Until([&] { return heard_.failed > 0; }));
    EXPECT_EQ(heard_.failed, 1);
    EXPECT_EQ(heard_.connected, 0);
    // The fake's attempt is over: a new Connect is not "in progress".
    Frames(10);
    // One call so far: the radio does not try again by itself after a timeout.
    EXPECT_EQ(fake_->connectCalls(), 1);
    Connect(kA);
    // The call goes through the bus daemon: on a loaded machine it takes more than a few frames.
    EXPECT_TRUE(Until([&] { return fake_->connectCalls() == 2; }));
    // Still one failure: the second attempt is pending and was not turned down because of the
    // first.
    EXPECT_EQ(heard_.failed, 1);
}

TEST_F(BluezRadioTest, BluetoothdRestartingDisconnectsAndTheSearchGoesOn) {
    ConnectAndSubscribe();
    fake_->Restart();
    ASSERT_TRUE(Until([&] { return heard_.disconnected > 0; }));
    EXPECT_EQ(heard_.disconnected, 1);
    heard_.discovered.clear();
    ASSERT_TRUE(Until([&] { return fake_->nameOwned(); }));
    // The search that was running starts again on the new bluetoothd.
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    // The dongle may be listed from the new bluetoothd's objects before it answers StartDiscovery.
    EXPECT_TRUE(Until([&] { return fake_->discovering(); }));
    Connect(kA);
    EXPECT_TRUE(Until([&] { return heard_.connected == 2; }));
    EXPECT_EQ(heard_.disconnected, 1);
}

TEST_F(BluezRadioTest, AnUnpluggedAdapterDisconnects) {
    ConnectAndSubscribe();
    fake_->RemoveAdapter();
    ASSERT_TRUE(Until([&] { return heard_.disconnected > 0; }));
    Frames(10);
    EXPECT_EQ(heard_.disconnected, 1);
    // Losing the adapter also clears what the radio knows of it, its powered state and its path.
    EXPECT_FALSE(radio_->IsBluetoothEnabled());
    EXPECT_TRUE(radio_->adapterPath().empty());
}

TEST_F(BluezRadioTest, BadInputFromTheBusIsDroppedAndTheLinkGoesOn) {
    ConnectAndSubscribe();
    fake_->SendWrongTypes(kA);
    // Sent after the bad input, so once this value arrives the radio has already dealt with what
    // came before it.
    fake_->Notify(kA, {5, 1, 0, 7, 0xFF});
    ASSERT_TRUE(Until([&] { return !heard_.values.empty(); }));
    Frames(10);
    // Neither the string nor the 600 bytes came through; the good value did, and the link is up.
    EXPECT_EQ(heard_.values, std::vector<Bytes>{(Bytes{5, 1, 0, 7, 0xFF})});
    EXPECT_GE(radio_->droppedInputs(), 5u);
    EXPECT_EQ(heard_.disconnected, 0);
    Write({5, 1, 0, 7, 1, 0x41});
    EXPECT_TRUE(Until([&] { return fake_->writes(kA).size() == 1; }));
}

// Where bluetoothd hands over a socket per characteristic, values and writes go through them and
// not the bus; where it does not (an older one), over the bus, the same to the face.
TEST_F(BluezRadioTest, ValuesAndWritesGoThroughSocketsWhereBluetoothdHandsThemOver) {
    for (const bool sockets : {true, false}) {
        SCOPED_TRACE(sockets ? "sockets" : "bus");
        fake_bluez::FakeOptions o;
        o.noAcquire = !sockets;
        ConnectAndSubscribe(o);
        EXPECT_EQ(heard_.notification, engine::radio_status::kNotificationsOn);
        // A value, then what the face answers to it, twice: the second goes the same way.
        for (std::uint8_t i = 0; i < 2; ++i) {
            fake_->Notify(kA, {5, 1, 0, i, 0xFF});
            ASSERT_TRUE(Until([&] { return heard_.values.size() == i + 1u; }));
            EXPECT_EQ(heard_.values.back(), (Bytes{5, 1, 0, i, 0xFF}));
            Write({5, 1, 0, i, 1, 0x41});
            ASSERT_TRUE(Until([&] { return fake_->writeCount(kA) == i + 1u; }));
            EXPECT_EQ(fake_->writes(kA).back(), (Bytes{5, 1, 0, i, 1, 0x41}));
        }
        EXPECT_EQ(fake_->notifyAcquired(kA), sockets);
        EXPECT_EQ(fake_->writeAcquired(kA), sockets);
        EXPECT_TRUE(fake_->failures().empty()) << transcript_.str();
        // Hanging up lets go of the sockets, and the link.
        radio_->DisconnectPeripheral(kA, {});
        ASSERT_TRUE(Until([&] { return !fake_->notifyAcquired(kA) && !fake_->writeAcquired(kA); }));
        TearDown();
        heard_ = {};
    }
}

// What comes through a socket is as untrusted as the bus: a packet longer than a value is dropped
// and counted, and a socket bluetoothd closes under a live link leaves the values to the bus.
TEST_F(BluezRadioTest, ASocketsBadPacketIsDroppedAndAClosedOneFallsBackToTheBus) {
    ConnectAndSubscribe();
    ASSERT_TRUE(fake_->notifyAcquired(kA));
    const std::size_t dropped = radio_->droppedInputs();
    fake_->Notify(kA, Bytes(600, 0x5A));
    fake_->Notify(kA, {5, 1, 0, 1, 0xFF});
    ASSERT_TRUE(Until([&] { return !heard_.values.empty(); }));
    EXPECT_EQ(heard_.values, std::vector<Bytes>{(Bytes{5, 1, 0, 1, 0xFF})});
    EXPECT_EQ(radio_->droppedInputs(), dropped + 1);

    fake_->ReleaseNotify(kA);
    Frames(5);
    fake_->Notify(kA, {5, 1, 0, 2, 0xFF});
    ASSERT_TRUE(Until([&] { return heard_.values.size() == 2; }));
    EXPECT_EQ(heard_.values.back(), (Bytes{5, 1, 0, 2, 0xFF}));
    EXPECT_FALSE(fake_->notifyAcquired(kA));
    EXPECT_EQ(heard_.disconnected, 0);
}

// The face's last word before it hangs up reaches the dongle though bluetoothd reads the bus
// before the socket: the Disconnect waits until the socket has been read, whether the write went
// into a socket already held or waited for AcquireWrite's answer.
TEST_F(BluezRadioTest, TheLastWriteBeforeAHangUpGoesThoughBluetoothdReadsTheBusFirst) {
    for (const bool socketHeld : {true, false}) {
        SCOPED_TRACE(socketHeld ? "socket held" : "socket asked for");
        fake_bluez::FakeOptions o;
        o.socketsAfterBus = true;
        ConnectAndSubscribe(o);
        std::size_t writes = 0;
        if (socketHeld) {
            Write({5, 1, 0, 0, 1, 0x41});
            ASSERT_TRUE(Until([&] { return fake_->writeCount(kA) == 1; }));
            ASSERT_TRUE(fake_->writeAcquired(kA));
            ++writes;
        }
        Write({5, 1, 0, 1, 1, 0x41});
        radio_->DisconnectPeripheral(kA, {});
        ASSERT_TRUE(Until([&] { return fake_->sessionsEnded() == 1; }));
        EXPECT_EQ(fake_->writeCount(kA), writes + 1);
        EXPECT_EQ(fake_->writes(kA).back(), (Bytes{5, 1, 0, 1, 1, 0x41}));
        TearDown();
        heard_ = {};
    }
}

TEST_F(BluezRadioTest, AFloodIsDeliveredInOrderAFewHundredCallsAFrame) {
    StartFake({});
    BluezOptions options;
    options.maxCallsPerDelivery = 100;
    MakeRadio(options);
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    Connect(kA);
    ASSERT_TRUE(Until([&] { return heard_.characteristics.size() == 2; }));
    Subscribe(kA);
    ASSERT_TRUE(Until([&] { return !heard_.notification.empty(); }));
    maxCalls_ = 0;
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i) fake_->Notify(kA, {5, 1, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0xFF});
    ASSERT_TRUE(Until([&] { return heard_.values.size() == kCount; }, 20));
    EXPECT_LE(maxCalls_, 100u);
    for (int i = 0; i < kCount; ++i) {
        const auto& v = heard_.values[static_cast<std::size_t>(i)];
        ASSERT_EQ(v[2] << 8 | v[3], i);
    }
}

TEST_F(BluezRadioTest, ValuesBeforeStartNotifyAnswersArePassedOn) {
    fake_bluez::FakeOptions o;
    o.noAcquire = true;  // over a socket they wait in it for the answer
    o.startNotifyTime = 0.5;
    StartFake(o, "at 0 ping\nat 100 ping\n");
    MakeRadio();
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    Connect(kA);
    ASSERT_TRUE(Until([&] { return heard_.characteristics.size() == 2; }));
    Subscribe(kA);
    ASSERT_TRUE(Until([&] { return !heard_.values.empty(); }));
    EXPECT_TRUE(heard_.notification.empty());
    EXPECT_TRUE(Until([&] { return !heard_.notification.empty(); }));
}

TEST_F(BluezRadioTest, ASecondSearchDuringDiscoveryKeepsScanning) {
    StartFake({});
    MakeRadio();
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return fake_->discovering(); }));
    Scan();  // StartDiscovery again: org.bluez.Error.InProgress
    Frames(20);
    // The InProgress error is not taken as the end of the search, which was already running.
    EXPECT_TRUE(radio_->IsScanning());
    EXPECT_TRUE(heard_.statuses.empty());
    radio_->StopScan();
    EXPECT_TRUE(Until([&] { return !fake_->discovering(); }));
}

TEST_F(BluezRadioTest, ARepeatedSearchRestartsBluetoothStepByStep) {
    StartFake({});
    MakeRadio();
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    // Forgets the first search, so that the Found at the end has to come from the repeated one.
    heard_.discovered.clear();
    bool sawOff = false;
    Scan(false);
    ASSERT_TRUE(Until([&] {
        // The adapter is off only for a while in the middle, so this is sampled before each frame;
        // a check after the wait would find it on again.
        sawOff = sawOff || !fake_->powered();
        return heard_.statuses.size() == 5;
    }));
    EXPECT_EQ(heard_.statuses, (std::vector<std::string>{"StoppingScan", "DisablingBluetooth", "EnablingBluetooth",
                                                          "StartingDiscovery", "StartingSearch"}));
    EXPECT_TRUE(sawOff);
    EXPECT_TRUE(Until([&] { return Found(kA) && fake_->powered(); }));
}

// What bluetoothd announces between the restart's StartDiscovery and the search's start is not
// lost: it is reported as the search starts, not at the next change of its signal (the fake's
// come a second apart, so the frames after the start see none).
TEST_F(BluezRadioTest, DevicesAnnouncedWhileASearchRestartsAreReportedAsItStarts) {
    StartFake({});
    BluezOptions options;
    options.restartStepTime = 2;  // steps wide enough that the bus has routed the announcements, however busy
    MakeRadio(options);
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    heard_.discovered.clear();
    Scan(false);
    ASSERT_TRUE(Until([&] { return heard_.statuses.size() == 5; }, 15));
    Frames(3);
    EXPECT_TRUE(Found(kA));
    EXPECT_TRUE(Found(kB));
}

// A dongle whose services never resolve is let go in bluetoothd too, past the radio's deadline.
TEST_F(BluezRadioTest, AConnectionWhoseServicesNeverResolveIsClosedInBluetoothd) {
    fake_bluez::FakeOptions o;
    o.resolveTime = 1e6;
    StartFake(std::move(o));
    BluezOptions options;
    options.servicesTimeout = 2;
    MakeRadio(options);
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    Connect(kA);
    ASSERT_TRUE(Until([&] { return heard_.connected == 1; }));
    Frames(100);
    EXPECT_EQ(heard_.disconnected, 0) << "before its deadline";
    ASSERT_TRUE(Until([&] { return heard_.disconnected == 1 && fake_->sessionsEnded() == 1; }, 5));
    EXPECT_TRUE(heard_.services.empty());
}

TEST_F(BluezRadioTest, AWriteBeforeTheServicesResolveWaitsForThem) {
    fake_bluez::FakeOptions o;
    // Puts 0.5 s between the connection and its services. In that gap the radio has no
    // characteristic to write to yet.
    o.resolveTime = 0.5;
    StartFake(o);
    MakeRadio();
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    Connect(kA);
    ASSERT_TRUE(Until([&] { return heard_.connected == 1; }));
    // Confirms that the writes below really come before the services; otherwise the test would
    // show nothing about waiting.
    ASSERT_TRUE(heard_.characteristics.empty());
    Write({5, 0, 5, 1, 0, 0xEE});  // the face's first word on connecting
    Write({2});
    ASSERT_TRUE(Until([&] { return fake_->writes(kA).size() == 2; }));
    EXPECT_EQ(fake_->writes(kA)[0], (Bytes{5, 0, 5, 1, 0, 0xEE}));
    EXPECT_EQ(fake_->writes(kA)[1], Bytes{2});
    // Waiting writes are held, not counted as dropped.
    EXPECT_EQ(radio_->droppedWrites(), 0u);
}

// Over the bus (a bluetoothd that hands over no sockets) at most maxWritesInFlight wait for
// their answers, maxQueuedWrites behind them.
TEST_F(BluezRadioTest, WritesQueueInOrderAndAnOverflowDrops) {
    fake_bluez::FakeOptions o;
    o.noAcquire = true;
    StartFake(o);
    BluezOptions options;
    options.maxWritesInFlight = 2;
    options.maxQueuedWrites = 10;
    MakeRadio(options);
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    Connect(kA);
    ASSERT_TRUE(Until([&] { return heard_.characteristics.size() == 2; }));
    for (std::uint8_t i = 0; i < 20; ++i) Write({i});
    EXPECT_EQ(radio_->droppedWrites(), 8u);  // 2 on the bus, 10 waiting
    ASSERT_TRUE(Until([&] { return fake_->writes(kA).size() == 12; }));
    for (std::uint8_t i = 0; i < 12; ++i) EXPECT_EQ(fake_->writes(kA)[i], Bytes{i});
    Write(Bytes(600, 1));  // over what a characteristic carries
    EXPECT_EQ(radio_->droppedWrites(), 9u);
}

}  // namespace

// Among thousands of devices, more than the radio follows, the one it connects to still has its
// services and characteristics followed.
TEST_F(BluezRadioTest, AConnectionAmongThousandsOfDevicesFindsItsServices) {
    fake_bluez::FakeOptions o;
    o.dongles.push_back({"ZeltoDongleA01", kA, -50});
    for (int i = 0; i < 5000; ++i) {
        char address[32];
        std::snprintf(address, sizeof address, "CC:00:00:00:%02X:%02X", (i >> 8) & 0xFF, i & 0xFF);
        o.dongles.push_back({"Other" + std::to_string(i), address, -90});
    }
    StartFake(std::move(o));
    MakeRadio();
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }, 30));
    Connect(kA);
    ASSERT_TRUE(Until([&] { return heard_.characteristics.size() == 2; }, 30)) << heard_.services.size() << " services";
    EXPECT_EQ(heard_.connected, 1);
}

// A value of megabytes is dropped without being copied, and the link goes on.
TEST_F(BluezRadioTest, AValueOfMegabytesIsDroppedUncopiedAndTheLinkGoesOn) {
    fake_bluez::FakeOptions o;
    o.noAcquire = true;  // over the bus: a socket never takes a packet of megabytes
    ConnectAndSubscribe(o);
    const std::size_t dropped = radio_->droppedInputs();
    for (int i = 0; i < 3; ++i) fake_->Notify(kA, Bytes(8 << 20, 0x5A));
    fake_->Notify(kA, {5, 1, 0, 7, 0xFF});
    largestAllocation = 0;
    for (int i = 0; i < 500 && heard_.values.empty(); ++i) {
        fake_->Step();
        trackAllocations = true;
        radio_->DeliverMessages();
        trackAllocations = false;
        ::usleep(1000);
    }
    ASSERT_EQ(heard_.values.size(), 1u);
    EXPECT_EQ(heard_.values[0], (Bytes{5, 1, 0, 7, 0xFF}));
    EXPECT_EQ(radio_->droppedInputs(), dropped + 3);
    EXPECT_LT(largestAllocation, std::size_t{1} << 20);
}

// ---- the fake itself, as long runs and hostile options use it -----------------------------------

namespace {

// A soak writes millions of times: the fake counts them and keeps only the first few.
TEST_F(BluezRadioTest, TheFakeCountsAFacesWritesWithoutKeepingThem) {
    ConnectAndSubscribe();
    constexpr std::size_t kWrites = 10000;
    for (std::size_t i = 0; i < kWrites; ++i) {
        Write({5, 1, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 1, 0x41});
        // Within the radio's write queue, however slowly a loaded machine answers.
        if (i % 100 == 99) {
            ASSERT_TRUE(Until([&] { return fake_->writeCount(kA) + 1000 > i; }, 30));
        }
    }
    ASSERT_TRUE(Until([&] { return fake_->writeCount(kA) == kWrites; }, 30)) << fake_->writeCount(kA) << " " << radio_->droppedWrites();
    EXPECT_EQ(fake_->writes(kA).size(), fake_bluez::FakeBluez::kKeptWrites);
    EXPECT_EQ(radio_->droppedWrites(), 0u);
}

// A flood of many times the face's write queue comes as fast as the face answers: nothing is
// dropped, every ping is answered in order.
TEST_F(BluezRadioTest, TheFakesFloodNeverOutrunsTheFacesWriteQueue) {
    fake_bluez::FakeOptions o;
    o.floodAt = 0.1;
    o.floodCount = 3 * fake_bluez::kFaceWriteQueue;
    StartFake(std::move(o));
    MakeRadio();
    Initialize();
    Scan();
    ASSERT_TRUE(Until([&] { return Found(kA); }));
    Connect(kA);
    ASSERT_TRUE(Until([&] { return heard_.characteristics.size() == 2; }));
    // The face's answer to each ping: its header back, then the ping code's answer.
    radio_->SubscribeCharacteristicWithDeviceAddress(
        kA, engine::dongle::kServiceUUID, engine::dongle::kReadCharacteristicUUID, [](std::string_view, std::string_view) {},
        [this](std::string_view, std::string_view, std::span<const std::uint8_t> d) {
            if (d.size() == 5) Write({5, d[2], d[3], 5, 1, 0x41});
        });
    ASSERT_TRUE(Until([&] { return fake_->floodsAnswered() == 1 || !fake_->failures().empty(); }, 120));
    EXPECT_EQ(fake_->floodsAnswered(), 1) << transcript_.str().substr(0, 2000);
    EXPECT_TRUE(fake_->failures().empty());
    EXPECT_EQ(radio_->droppedWrites(), 0u);
}

// The fake's times count from the subscription over every round of a repeating scenario, so a
// long run can end with a drop at a chosen moment.
TEST_F(BluezRadioTest, TheFakesDropComesOnTimeInARepeatingScenario) {
    fake_bluez::FakeOptions o;
    o.dropAt = 2.05;
    ConnectAndSubscribe(std::move(o), "at 0.1 ping\nat 0.5 repeat\n");
    const double subscribed = now_;
    ASSERT_TRUE(Until([&] { return heard_.disconnected == 1; }, 5));
    EXPECT_NEAR(now_ - subscribed, 2.05, 0.2);
}

// The bus goes away under the fake (a test's teardown, a shutdown): what it then tells its
// clients fails, quietly, and never ends it.
TEST(FakeBluez, ABusThatGoesAwayNeverEndsTheFake) {
    auto bus = std::make_unique<testsupport::PrivateBus>();
    if (bus->address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    auto connection = sdbus::createSessionBusConnectionWithAddress(bus->address());
    std::ostringstream transcript;
    auto scenario = platform::radio::ParseScenario("at 1 ping\n");
    fake_bluez::FakeOptions options;
    options.dongles = {{"ZeltoDongleA01", kA, -50}};
    fake_bluez::FakeBluez fake(*connection, options, std::move(*scenario.value), transcript);
    std::string error;
    ASSERT_TRUE(fake.Start(error)) << error;
    bus.reset();
    ::usleep(100 * 1000);
    EXPECT_NO_THROW(fake.RemoveAdapter());
    EXPECT_NO_THROW(fake.PrintSummary());
}

}  // namespace
