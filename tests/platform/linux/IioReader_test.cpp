/*
 * Checks how sysfs text files become an acceleration in g and a magnetic direction, and what a
 * reader gives when files are bad or a device vanishes. The reader tests build a FakeIioTree, put
 * an IioReader with a RateLimitedLog on its root, and compare the result through ExpectVec or
 * count warnings in a LogCapture. Where time matters, the log's clock reads a local `now` that the
 * test moves by hand, which also decides when a lost device is looked for again. The number and
 * matrix parsers are tested directly at the end.
 */
#include "platform/linux/IioReader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FakeIioTree.h"
#include "support/LogCapture.h"

namespace {

using platform::linuxbackend::IioReader;
using platform::linuxbackend::ParseMountMatrix;
using platform::linuxbackend::ParseSysfsNumber;
using platform::linuxbackend::RateLimitedLog;
using testsupport::FakeIioTree;

// 100 raw counts = 1 g.
const std::string kCentiG = "0.0980665";

void ExpectVec(const std::optional<engine::Vec3>& v, float x, float y, float z) {
    // ASSERT leaves this helper when there is no value, so the lines below never dereference an
    // empty optional.
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(v->x, x, 1e-5);
    EXPECT_NEAR(v->y, y, 1e-5);
    EXPECT_NEAR(v->z, z, 1e-5);
}

TEST(IioReader, ConvertsRawValuesToStandardGravitiesInTheDeviceAxes) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> extraFiles;
        float x, y, z;
    };
    // Raw 100, 200, -300 with 100 counts a g.
    const Case cases[] = {
        {"shared scale, no offset, no matrix", {}, 1, 2, -3},
        {"shared offset", {{"in_accel_offset", "-100"}}, 0, 1, -4},
        {"per-axis offset before the shared one", {{"in_accel_offset", "-100"}, {"in_accel_z_offset", "300"}}, 0, 1, 0},
        {"per-axis scale before the shared one", {{"in_accel_y_scale", "0.0490332"}}, 1, 1, -3},
        {"mount matrix swaps x and y and turns z", {{"in_accel_mount_matrix", "0, 1, 0; 1, 0, 0; 0, 0, -1\n"}}, 2, 1, 3},
        {"device-wide mount matrix", {{"mount_matrix", "-1, 0, 0; 0, 1, 0; 0, 0, 1"}}, -1, 2, -3},
        {"decimal matrix entries", {{"in_accel_mount_matrix", "0.5, 0, 0; 0, 1, 0; 0, 0, 1"}}, 0.5f, 2, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case keeps one case's extra files from changing the next.
        FakeIioTree tree;
        tree.Device("iio:device0", "accel", 100, 200, -300, kCentiG);
        for (const auto& [file, text] : c.extraFiles) tree.Write("iio:device0", file, text);
        RateLimitedLog log;
        IioReader reader(tree.root(), log);
        ExpectVec(reader.ReadAcceleration(), c.x, c.y, c.z);
    }
}

TEST(IioReader, FindsEachKindOfDeviceAmongOthers) {
    FakeIioTree tree;
    // A device folder with neither kind of axis file must be passed over, not end the search.
    tree.Write("iio:device0", "in_illuminance_raw", "12\n");      // a light sensor
    tree.Device("iio:device1", "magn", 20, -30, 40, "");           // no scale: the direction is enough
    tree.Device("iio:device2", "accel", 0, 0, -100, kCentiG);
    tree.Write("trigger0", "in_accel_x_raw", "1\n");               // not a device folder
    RateLimitedLog log;
    IioReader reader(tree.root(), log);
    EXPECT_TRUE(reader.HasAccelerometer());
    ExpectVec(reader.ReadAcceleration(), 0, 0, -1);
    // Without a scale file the raw counts come back unchanged, whereas an accelerometer without
    // one gives no reading.
    ExpectVec(reader.ReadMagneticField(), 20, -30, 40);
}

TEST(IioReader, BadFilesMakeTheReadingUnknownWithOneLogLine) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;  // nullptr: the file is removed
    };
    // Each case spoils one file of a device that is otherwise good. "nan" is listed because the
    // standard number parsers accept it, yet it is no usable offset.
    const Case cases[] = {
        {"raw value not a number", "in_accel_y_raw", "abc\n"},
        {"raw value empty", "in_accel_x_raw", ""},
        {"raw value with trailing garbage", "in_accel_z_raw", "12 13\n"},
        {"scale not a number", "in_accel_scale", "0.01x\n"},
        {"no scale at all", "in_accel_scale", nullptr},
        {"offset not a number", "in_accel_offset", "nan\n"},
        {"mount matrix short of a row", "in_accel_mount_matrix", "1, 0, 0; 0, 1, 0\n"},
        {"mount matrix with words", "in_accel_mount_matrix", "1, 0, 0; 0, one, 0; 0, 0, 1\n"},
        {"raw value missing", "in_accel_z_raw", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeIioTree tree;
        tree.Device("iio:device0", "accel", 1, 2, 3, kCentiG);
        // An empty text still writes a file, so only nullptr tests a missing one.
        if (c.text) {
            tree.Write("iio:device0", c.file, c.text);
        } else {
            tree.Remove("iio:device0", c.file);
        }
        testsupport::LogCapture logged;
        double now = 0;
        RateLimitedLog log([&] { return now; });
        IioReader reader(tree.root(), log);
        // The reads fall at 0, 2, 4, 6 and 8 seconds, far enough apart for the device to be looked
        // for anew each time, and still only one line is logged.
        for (int frame = 0; frame < 5; ++frame, now += 2) EXPECT_FALSE(reader.ReadAcceleration().has_value());
        EXPECT_EQ(logged.Count(engine::LogType::Warning), 1u);
    }
}

TEST(IioReader, AVanishedDeviceIsUnknownUntilItComesBack) {
    FakeIioTree tree;
    tree.Device("iio:device3", "accel", 0, -100, 0, kCentiG);
    testsupport::LogCapture logged;
    double now = 0;
    // The clock stands at 0 through the first loss, so two failed reads give one line. The second
    // loss comes at 21, past the interval of 10.
    RateLimitedLog log([&] { return now; }, 10);
    IioReader reader(tree.root(), log);
    ExpectVec(reader.ReadAcceleration(), 0, -1, 0);

    tree.Remove("iio:device3");  // unplugged
    EXPECT_FALSE(reader.ReadAcceleration().has_value());
    EXPECT_FALSE(reader.ReadAcceleration().has_value());
    EXPECT_EQ(logged.Count(engine::LogType::Warning), 1u);
    EXPECT_TRUE(logged.Contains("iio:device3"));

    // Plugged in again under another number, with another reading.
    tree.Device("iio:device4", "accel", 100, 0, 0, kCentiG);
    // The clock has not moved since the failed search, so the new folder is not seen yet; at
    // exactly one second it is.
    EXPECT_FALSE(reader.ReadAcceleration().has_value()) << "looked for again at most once a second";
    now += 1;
    ExpectVec(reader.ReadAcceleration(), 1, 0, 0);

    // Good in between, so vanishing again is news, once the interval has passed.
    now += 20;
    tree.Remove("iio:device4");
    EXPECT_FALSE(reader.ReadAcceleration().has_value());
    EXPECT_EQ(logged.Count(engine::LogType::Warning), 2u);
}

TEST(IioReader, ParsesSysfsNumbersAndMatrices) {
    EXPECT_EQ(ParseSysfsNumber("-1234\n"), -1234.0);
    EXPECT_EQ(ParseSysfsNumber(" 0.009576 "), 0.009576);
    // Among these, 1e999 overflows a double, 1,5 has a decimal comma, and inf is refused although
    // standard parsers take it.
    for (const char* bad : {"", "\n", "+1", "1e999", "0x10", "1,5", "inf", "12abc"}) {
        EXPECT_FALSE(ParseSysfsNumber(bad).has_value()) << bad;
    }
    const auto m = ParseMountMatrix("0, -1, 0; 1, 0, 0; 0, 0, 1\n");
    ASSERT_TRUE(m.has_value());
    // The nine entries are stored row by row, in the order of the text.
    EXPECT_EQ(*m, (std::array<double, 9>{0, -1, 0, 1, 0, 0, 0, 0, 1}));
    // In turn: empty, a fourth row, a short row, a long row, and spaces where commas belong.
    for (const char* bad : {"", "1, 0, 0; 0, 1, 0; 0, 0, 1; 0, 0, 0", "1, 0; 0, 1, 0; 0, 0, 1", "1, 0, 0, 0; 0, 1, 0; 0, 0, 1",
                            "1 0 0; 0 1 0; 0 0 1"}) {
        EXPECT_FALSE(ParseMountMatrix(bad).has_value()) << bad;
    }
}

}  // namespace
