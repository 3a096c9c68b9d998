/*
 * Checks the location readings and the starting and stopping of the service against a fake sensor
 * backend. The readings depend on the service's status: only a running service passes on the
 * sensor's position, otherwise fixed lowest values come back.
 */
#include "metrics/LocationMonitor.h"

#include <gtest/gtest.h>

#include "engine/Backends.h"
#include "support/fakes/FakeSensors.h"

namespace {

using engine::LocationServiceStatus;
using Orbenix::Metrics::LocationMonitor;

class LocationMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        sensors.location = {52.5f, 13.25f, 34.0f};
    }
    testsupport::fakes::FakeSensors sensors;
    // Declared after sensors, so it is destroyed first and the installed backend never points at a
    // dead fake.
    engine::ScopedBackends installed{{.sensors = &sensors}};
};

TEST_F(LocationMonitorTest, WithoutARunningServiceTheReadingsAreTheRangeBottoms) {
    for (auto status : {LocationServiceStatus::Stopped, LocationServiceStatus::Initializing,
                        LocationServiceStatus::Failed}) {
        sensors.locationStatus = status;
        EXPECT_FALSE(LocationMonitor::IsServiceRunning());
        // The fake holds a real position all along, so these values prove that the status is
        // checked before the sensor's reading is used.
        EXPECT_EQ(LocationMonitor::Latitude(), -90.0f);
        EXPECT_EQ(LocationMonitor::Longitude(), -180.0f);
        EXPECT_EQ(LocationMonitor::Altitude(), -11000.0f);
    }
    sensors.locationStatus = LocationServiceStatus::Running;
    EXPECT_TRUE(LocationMonitor::IsServiceRunning());
    EXPECT_EQ(LocationMonitor::Latitude(), 52.5f);
    EXPECT_EQ(LocationMonitor::Longitude(), 13.25f);
    EXPECT_EQ(LocationMonitor::Altitude(), 34.0f);
}

TEST_F(LocationMonitorTest, StartsOnlyAStoppedOrFailedService) {
    struct Case {
        LocationServiceStatus before;
        int starts;
    };
    const Case cases[] = {
        {LocationServiceStatus::Stopped, 1},
        {LocationServiceStatus::Failed, 1},
        {LocationServiceStatus::Initializing, 0},
        {LocationServiceStatus::Running, 0},
    };
    // The fake counts starts; clearing the count for each status keeps one case from adding to the
    // next.
    for (const Case& c : cases) {
        sensors.locationStatus = c.before;
        sensors.locationStarts = 0;
        LocationMonitor::StartLocationServices();
        EXPECT_EQ(sensors.locationStarts, c.starts) << static_cast<int>(c.before);
    }
    LocationMonitor::StopLocationServices();
    EXPECT_EQ(sensors.locationStatus, LocationServiceStatus::Stopped);
}

}  // namespace
