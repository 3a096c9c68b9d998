/*
 * Checks the frame format from both sides: messages go through Encode and Decode and must come
 * back equal, oversized ones must be refused by Encode, and broken bodies must be refused by
 * Decode with a telling error. Encode produces a frame with its header while Decode takes the body
 * alone, so BodyOf sits between them.
 */
#include "platform/radio/loopback/Wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform::radio::loopback;

// The span borrows from frame, which has to outlive it and hold at least kFrameHeader bytes.
std::span<const std::uint8_t> BodyOf(const std::vector<std::uint8_t>& frame) {
    return std::span<const std::uint8_t>(frame).subspan(kFrameHeader);
}

TEST(Wire, EveryMessageComesBackAsItWasSent) {
    const std::vector<std::uint8_t> data{0x05, 0x01, 0x02, 0x07, 0xFF};
    const std::vector<Message> messages{
        Message::Probe(),
        Message::Connect(),
        Message::Connected(),
        Message::Advertisement("ZeltoDongleABC", "C1:02:03:04:05:06", -67),
        Message::Service("0000fa00-0000-1000-8000-00805f9b34fb"),
        Message::Characteristic("fa00", "fa01"),
        Message::Subscribe("fa00", "fa01"),
        Message::NotifyState("fa01", "Notifications on"),
        Message::Notify("fa01", data),
        Message::Write("fa00", "fa02", data),
    };
    for (const auto& m : messages) {
        SCOPED_TRACE(std::string(FrameTypeName(m.type)));
        std::vector<std::uint8_t> frame;
        ASSERT_TRUE(Encode(m, frame));
        // The length is big-endian and counts the body without the header: 00 00 01 02 means 258
        // bytes follow.
        const std::size_t declared = (std::size_t{frame[0]} << 24) | (std::size_t{frame[1]} << 16) |
                                     (std::size_t{frame[2]} << 8) | frame[3];
        EXPECT_EQ(declared, frame.size() - kFrameHeader);
        std::string error;
        auto back = Decode(BodyOf(frame), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->type, m.type);
        EXPECT_EQ(back->first, m.first);
        EXPECT_EQ(back->second, m.second);
        EXPECT_EQ(std::vector<std::uint8_t>(back->data.begin(), back->data.end()),
                  std::vector<std::uint8_t>(m.data.begin(), m.data.end()));
        EXPECT_EQ(back->rssi, m.rssi);
    }
}

TEST(Wire, WhatCannotBeSentIsRefusedWhole) {
    std::vector<std::uint8_t> frame{0xAA};
    const std::vector<std::uint8_t> tooLong(kMaxValue + 1, 0);
    EXPECT_FALSE(Encode(Message::Notify("fa01", tooLong), frame));
    EXPECT_FALSE(Encode(Message::Service(std::string(256, 'x')), frame));
    // The byte put there beforehand is still alone, so a refused Encode neither clears the buffer
    // nor leaves part of a frame in it.
    EXPECT_EQ(frame, std::vector<std::uint8_t>{0xAA});
}

TEST(Wire, MalformedBodiesAreNamedNotDecoded) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> body;
        const char* error;
    };
    // The lengths inside the bodies are what is wrong. 0x83 0x05 promises five characters and two
    // follow; 0x86 0x00 0x00 0x03 has an empty text, then promises three bytes and one follows;
    // 0x86 0x00 0x02 0x01 declares 513 bytes.
    const std::vector<Case> cases{
        {"empty", {}, "empty frame"},
        {"unknown type", {0x42}, "unknown frame type 0x42"},
        {"text longer than the body", {0x83, 0x05, 'f', 'a'}, "service frame of 4 bytes"},
        {"bytes cut short", {0x86, 0x00, 0x00, 0x03, 0x01}, "notify frame of 5 bytes"},
        {"bytes over a value", {0x86, 0x00, 0x02, 0x01}, "notify frame"},
        {"a trailing byte", {0x82, 0x00}, "connected frame of 2 bytes"},
        {"advertisement without its signal", {0x81, 0x00, 0x00}, "advertisement frame"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Decode(c.body, error)) << c.what;
        // Matched as a fragment, so an error may say more than the case lists.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
