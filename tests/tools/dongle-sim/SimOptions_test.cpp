/*
 * Hands argument lists to ParseSimOptions and checks what comes back: options when the list is
 * good, or no options and an error text that names the trouble. The tests assert that options is
 * there before reading it, and print the error if it is not.
 */
#include "SimOptions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/radio/loopback/DongleDirectory.h"

namespace {

using namespace dongle_sim;

// The list holds the arguments alone, with no program name in front, so an empty list means the
// defaults.
SimOptionsParse Parse(std::vector<std::string_view> args) { return ParseSimOptions(args); }

TEST(SimOptions, TheDefaultDongleIsNamedAfterItsSuffixWithAnAddressOfItsOwn) {
    auto plain = Parse({});
    ASSERT_TRUE(plain.options);
    EXPECT_EQ(plain.options->dongle.name, "ZeltoDongleSIM");
    EXPECT_TRUE(plain.options->dongle.address.empty());  // made from the name when serving
    EXPECT_TRUE(plain.options->dongle.dongleService);

    // Values are given both as a separate argument and after an equals sign, since both forms must
    // work.
    auto second = Parse({"--suffix", "TWO", "--rssi=-75", "--steady-rssi", "--sessions", "2"});
    ASSERT_TRUE(second.options) << second.error;
    EXPECT_EQ(second.options->dongle.name, "ZeltoDongleTWO");
    EXPECT_EQ(second.options->dongle.rssi, -75);
    EXPECT_FALSE(second.options->dongle.varyRssi);
    EXPECT_EQ(second.options->sessions, 2);
}

TEST(SimOptions, MisbehaviourAndExtraServicesAreReadFromTheirShortForms) {
    auto p = Parse({"--misbehave", "drop@5", "--misbehave=flood@1.5:2000", "--misbehave", "half-frame@0",
                    "--service", "180f=2a19", "--service", "1800", "--no-dongle-service"});
    ASSERT_TRUE(p.options) << p.error;
    const auto& m = p.options->dongle.misbehaviours;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].kind, Misbehaviour::Kind::Drop);
    EXPECT_EQ(m[0].at, 5);
    EXPECT_EQ(m[1].kind, Misbehaviour::Kind::Flood);
    EXPECT_EQ(m[1].at, 1.5);
    EXPECT_EQ(m[1].count, 2000);
    EXPECT_EQ(m[2].kind, Misbehaviour::Kind::HalfFrame);
    const auto& s = p.options->dongle.extraServices;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].uuid, "180f");
    EXPECT_EQ(s[0].characteristics, std::vector<std::string>{"2a19"});
    // "1800" has no equals sign, which makes it a service without characteristics.
    EXPECT_TRUE(s[1].characteristics.empty());
    EXPECT_FALSE(p.options->dongle.dongleService);
}

TEST(SimOptions, BluezRadioTakesItsBus) {
    auto p = Parse({"--radio", "bluez", "--bus=unix:path=/tmp/bus"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_TRUE(p.options->bluez);
    // The value has an equals sign of its own, so the argument may be split only at the first one.
    EXPECT_EQ(p.options->bus, "unix:path=/tmp/bus");
    EXPECT_FALSE(Parse({}).options->bluez);
}

TEST(SimOptions, BadArgumentsAreNamed) {
    struct Case {
        std::vector<std::string_view> args;
        const char* error;
    };
    // The texts are fragments that the message must contain, so its wording may change around
    // them. The last three cases use options that are valid by themselves but belong to the other
    // radio.
    const std::vector<Case> cases{
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"--name"}, "--name needs a value"},
        {{"--name", "A", "--suffix", "B"}, "cannot both"},
        {{"--address", "12:34"}, "--address '12:34'"},
        {{"--rssi", "loud"}, "--rssi 'loud'"},
        {{"--misbehave", "drop"}, "KIND@SECONDS"},
        {{"--misbehave", "drop@1:5"}, "only a flood takes a count"},
        {{"--misbehave", "flood@1:0"}, "flood count"},
        {{"--service", "not/a/uuid"}, "is not a UUID"},
        {{"--sessions", "0"}, "--sessions '0'"},
        {{"--name", "bad\nname"}, "control characters"},
        {{"--radio", "wifi"}, "--radio needs loopback or bluez"},
        {{"--bus", "unix:path=/x"}, "--bus is for --radio bluez"},
        {{"--radio", "bluez", "--misbehave", "drop@1"}, "--misbehave is for --radio loopback"},
        {{"--radio", "bluez", "--dir", "/tmp"}, "--dir is for --radio loopback"},
    };
    for (const auto& c : cases) {
        auto p = Parse(c.args);
        EXPECT_FALSE(p.options) << c.error;
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
}

}  // namespace
