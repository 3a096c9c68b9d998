// The sensor proxy and GeoClue2 clients against zelto-fake-sensors on a private bus.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "FakeIioTree.h"
#include "support/PrivateBus.h"
#include "platform/linux/LinuxSensors.h"
#include "support/LogCapture.h"

#ifndef ZELTO_FAKE_SENSORS
#error "ZELTO_FAKE_SENSORS: the path of zelto-fake-sensors"
#endif

namespace {

using engine::LocationServiceStatus;
using engine::ScreenOrientation;
using platform::linuxbackend::LinuxSensorOptions;
using platform::linuxbackend::LinuxSensors;

// Each test gets its own bus daemon and an empty device tree; Serve puts the fake services on that
// bus, and Sensors builds the client under test over both. Members are destroyed in reverse order,
// so the fake goes before the bus it talks to, and the tree, which holds its output file, goes
// last.
class DbusSensors : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = std::make_unique<testsupport::PrivateBus>();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an
        // empty address.
        ASSERT_FALSE(bus_->address().empty()) << "dbus-daemon did not start";
    }
    void Serve(std::vector<std::string> args) {
        // args is a copy, so putting the program and bus address in front leaves the caller's case
        // table as it was.
        args.insert(args.begin(), {ZELTO_FAKE_SENSORS, "--bus", bus_->address()});
        fakeOut = tree.root() + "/fake.txt";
        ASSERT_TRUE(fake_.Start(args, fakeOut));
        // The fake runs in its own process; waiting for this text keeps the client from looking
        // for services that are not up yet.
        ASSERT_TRUE(testsupport::WaitForText(fakeOut, "ready\n"));
    }
    std::unique_ptr<LinuxSensors> Sensors() {
        LinuxSensorOptions o;
        o.iioRoot = tree.root();
        o.busAddress = bus_->address();
        o.desktopId = "zelto-face-test";
        // The clock reads the fixture's `now` through `this`, so a test can move time for a client
        // that already exists. The client must not outlive the fixture.
        o.clock = [this] { return now; };
        return std::make_unique<LinuxSensors>(o);
    }
    // Frames until `done` or a few seconds, as the app's loop would run them.
    static bool Frames(LinuxSensors& sensors, const std::function<bool()>& done) {
        // Real time, not `now`: bus replies arrive from another process while the log's clock
        // stands still. Messages are delivered before `done` is asked, so the condition sees at
        // least one frame.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            sensors.DeliverMessages();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    testsupport::FakeIioTree tree;
    double now = 0;  // the log's clock: lines come again only when a test moves it on
    std::string fakeOut;
    std::unique_ptr<testsupport::PrivateBus> bus_;
    testsupport::ChildProcess fake_;
};

TEST_F(DbusSensors, OrientationFollowsTheSensorProxy) {
    // The tree has no device here, so both orientations can only come from the proxy: left-up at
    // first, bottom-up after 0.3 seconds.
    Serve({"--orientation", "left-up", "--orientation-then", "0.3", "bottom-up"});
    auto sensors = Sensors();
    EXPECT_TRUE(Frames(*sensors, [&] { return sensors->GetScreenOrientation() == ScreenOrientation::LandscapeRight; }));
    EXPECT_TRUE(Frames(*sensors, [&] { return sensors->GetScreenOrientation() == ScreenOrientation::PortraitUpsideDown; }))
        << "a PropertiesChanged signal is followed";
}

TEST_F(DbusSensors, WithoutAProxyTheAccelerometerTells) {
    struct Case {
        std::vector<std::string> args;
        std::size_t warnings;
        const char* what;
    };
    const Case cases[] = {
        {{"--no-proxy"}, 1, "no proxy on the bus"},
        {{"--no-accelerometer"}, 1, "a proxy without an accelerometer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one bus, so the previous fake must be gone before the next one starts on
        // it.
        fake_.Stop();
        Serve(c.args);
        // Raw -100 times 0.0980665 is -9.80665 m/s², which is -1 g along x and so LandscapeLeft.
        tree.Device("iio:device0", "accel", -100, 0, 0, "0.0980665");  // right edge up
        // Capturing starts before the client is built, so warnings from its constructor count too.
        testsupport::LogCapture logged;
        auto sensors = Sensors();
        // The warning marks the point where the client has given up on the proxy; only then is the
        // accelerometer's answer checked.
        EXPECT_TRUE(Frames(*sensors, [&] { return logged.Count(engine::LogType::Warning) > 0; }));
        EXPECT_EQ(sensors->GetScreenOrientation(), ScreenOrientation::LandscapeLeft);
        EXPECT_EQ(logged.Count(engine::LogType::Warning), c.warnings);
    }
}

TEST_F(DbusSensors, AnOrientationOfTheWrongTypeIsUnknown) {
    Serve({"--orientation-wrong-type"});
    // This accelerometer alone would give Portrait. Unknown below therefore shows that a proxy
    // answering with a bad type is not replaced by the accelerometer, unlike a missing one.
    tree.Device("iio:device0", "accel", 0, -100, 0, "0.0980665");
    testsupport::LogCapture logged;
    auto sensors = Sensors();
    EXPECT_TRUE(Frames(*sensors, [&] { return logged.Contains("AccelerometerOrientation"); }));
    // More frames after the warning show that the orientation stays Unknown and that the line is
    // not written again.
    for (int i = 0; i < 10; ++i) {
        sensors->DeliverMessages();
        EXPECT_EQ(sensors->GetScreenOrientation(), ScreenOrientation::Unknown);
    }
    EXPECT_EQ(logged.Count(engine::LogType::Warning), 1u);
}

TEST_F(DbusSensors, LocationRunsWithTheServicesFix) {
    // These three values are exact in binary, so the float comparisons below need no tolerance.
    Serve({"--latitude", "-33.25", "--longitude", "151.5", "--altitude", "12.5"});
    auto sensors = Sensors();
    EXPECT_EQ(sensors->LocationStatus(), LocationServiceStatus::Stopped);
    sensors->StartLocation();
    // No frame has run since StartLocation; Running can only come once DeliverMessages has handled
    // the service's replies.
    EXPECT_EQ(sensors->LocationStatus(), LocationServiceStatus::Initializing);
    ASSERT_TRUE(Frames(*sensors, [&] { return sensors->LocationStatus() == LocationServiceStatus::Running; }));
    EXPECT_EQ(sensors->LastLocation().latitude, -33.25f);
    EXPECT_EQ(sensors->LastLocation().longitude, 151.5f);
    EXPECT_EQ(sensors->LastLocation().altitude, 12.5f);
    std::string out;
    // The fake's output shows what the client really asked for, including the desktop id set in
    // Sensors().
    ASSERT_TRUE(testsupport::WaitForText(fakeOut, "Start ", &out));
    EXPECT_NE(out.find("Start DesktopId=zelto-face-test RequestedAccuracyLevel=8"), std::string::npos) << out;

    sensors->StopLocation();
    EXPECT_EQ(sensors->LocationStatus(), LocationServiceStatus::Stopped);
}

TEST_F(DbusSensors, LocationFailsWithOneLogLine) {
    struct Case {
        std::vector<std::string> args;
        const char* logged;
    };
    const Case cases[] = {
        {{"--location", "denied"}, "AccessDenied"},
        {{"--location", "none"}, "no location service"},
        {{"--location", "wrong-type"}, "wrong type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        fake_.Stop();
        Serve(c.args);
        testsupport::LogCapture logged;
        auto sensors = Sensors();
        // The link asks again at every packet; each start fails the same way.
        for (int attempt = 0; attempt < 3; ++attempt) {
            sensors->StartLocation();
            ASSERT_TRUE(Frames(*sensors, [&] { return sensors->LocationStatus() == LocationServiceStatus::Failed; }));
        }
        EXPECT_TRUE(logged.Contains(c.logged));
        std::size_t locationLines = 0;
        // Leaving out the first letter matches both "Location" and "location". Each comparison
        // adds 0 or 1, and warnings about other things are not counted.
        for (const auto& m : logged.messages()) locationLines += m.type == engine::LogType::Warning && m.text.find("ocation") != std::string::npos;
        EXPECT_EQ(locationLines, 1u);
    }
}

TEST_F(DbusSensors, ServicesLeavingTheBusLeaveNoOldValues) {
    // The accelerometer says LandscapeLeft and the proxy LandscapeRight, so each check below tells
    // which source was used.
    tree.Device("iio:device0", "accel", -100, 0, 0, "0.0980665");  // right edge up
    Serve({"--orientation", "left-up"});
    testsupport::LogCapture logged;
    auto sensors = Sensors();
    sensors->StartLocation();
    // Both services must be in use before they are stopped, or there would be no old value to
    // lose.
    ASSERT_TRUE(Frames(*sensors, [&] {
        return sensors->GetScreenOrientation() == ScreenOrientation::LandscapeRight &&
               sensors->LocationStatus() == LocationServiceStatus::Running;
    }));

    fake_.Stop();  // both services gone
    EXPECT_TRUE(Frames(*sensors, [&] { return sensors->LocationStatus() == LocationServiceStatus::Failed; }));
    EXPECT_TRUE(Frames(*sensors, [&] { return sensors->GetScreenOrientation() == ScreenOrientation::LandscapeLeft; }))
        << "the accelerometer's orientation, not the proxy's last one";
    EXPECT_TRUE(logged.Contains("GeoClue2 left the bus"));
    EXPECT_TRUE(logged.Contains("the sensor proxy left the bus"));

    // The same client finds the proxy again through its frames alone and prefers it to the
    // accelerometer once more; location is started again by the test.
    Serve({"--orientation", "bottom-up"});  // back again
    EXPECT_TRUE(Frames(*sensors, [&] { return sensors->GetScreenOrientation() == ScreenOrientation::PortraitUpsideDown; }));
    sensors->StartLocation();
    EXPECT_TRUE(Frames(*sensors, [&] { return sensors->LocationStatus() == LocationServiceStatus::Running; }));

    // Moving the log's clock on lets lines that were already written come again, so the loss of
    // the bus can be counted.
    now += 60;
    bus_.reset();  // the bus itself goes
    // No frame has run since the bus went, so this drops only earlier warnings and the count of 2
    // at the end covers the lost bus alone.
    logged.Clear();
    EXPECT_TRUE(Frames(*sensors, [&] { return !sensors->busConnected(); }));
    EXPECT_EQ(sensors->LocationStatus(), LocationServiceStatus::Failed);
    now += 60;
    sensors->StartLocation();
    EXPECT_EQ(sensors->LocationStatus(), LocationServiceStatus::Failed);
    // With no proxy reachable, the orientation is the accelerometer's again.
    EXPECT_EQ(sensors->GetScreenOrientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(logged.Count(engine::LogType::Warning), 2u) << "the connection, then the location";
}

// Without the fixture there is neither a bus daemon nor a device tree, so the constructor itself
// must cope with a failed connection. The missing device folder leaves no second source, hence
// Unknown.
TEST(LinuxSensorsBus, AnUnreachableBusIsOneLogLine) {
    testsupport::LogCapture logged;
    LinuxSensorOptions o;
    o.iioRoot = "/nonexistent";
    o.busAddress = "unix:path=/nonexistent/bus";
    LinuxSensors sensors(o);
    EXPECT_FALSE(sensors.busConnected());
    sensors.StartLocation();
    sensors.DeliverMessages();
    EXPECT_EQ(sensors.LocationStatus(), LocationServiceStatus::Failed);
    EXPECT_EQ(sensors.GetScreenOrientation(), ScreenOrientation::Unknown);
    EXPECT_TRUE(logged.Contains("cannot reach the bus"));
}

}  // namespace
