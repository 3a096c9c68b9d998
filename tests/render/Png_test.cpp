/*
 * Sends small frames through the PNG writer, encoder and reader and compares what comes back byte
 * by byte or pixel by pixel. WritePng and ReadPng meet through files in the test temp directory,
 * while EncodePng fills a vector, so the file and the in-memory bytes can be compared. Failure
 * cases look at three things together: the false return, the path inside the error text, and the
 * frame's old pixels.
 */
#include "render/Png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using render::Frame;
using render::Rgba8;

TEST(Png, WritesWhatItReadsBack) {
    // Unequal sides and a different formula per channel make swapped axes, swapped channels or
    // dropped alpha show up. The largest products, 6 * 30 = 180 and 4 * 50 = 200, still fit a
    // byte.
    Frame f(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            f.Set(x, y, {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 50), 200, static_cast<std::uint8_t>(255 - x)});
    const std::string path = ::testing::TempDir() + "roundtrip.png";
    std::string error;
    ASSERT_TRUE(render::WritePng(f, path, &error)) << error;
    // Starts at the wrong size, so the size checks below pass only if ReadPng resizes the frame.
    Frame back(1, 1);
    ASSERT_TRUE(render::ReadPng(path, back, &error)) << error;
    ASSERT_EQ(back.width(), 7);
    ASSERT_EQ(back.height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(back.At(x, y), f.At(x, y)) << x << ", " << y;

    std::vector<std::uint8_t> encoded;
    ASSERT_TRUE(render::EncodePng(f, encoded, &error)) << error;
    // The size test comes first, so a short vector fails the expectation instead of being indexed
    // past its end.
    EXPECT_EQ(encoded.size() > 8 && encoded[1] == 'P' && encoded[2] == 'N' && encoded[3] == 'G', true);
}

TEST(Png, BothSpeedsAreLosslessAndGiveTheSameBytesEachTime) {
    Frame f(300, 200);
    f.Clear({20, 20, 120, 255});
    // Flat bands stay above and below these busy rows, giving the encoder both kinds of content.
    // The red byte wraps: x = 299 stores 43.
    for (int y = 50; y < 150; ++y)
        for (int x = 0; x < 300; ++x) f.Set(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, static_cast<std::uint8_t>(x ^ y)});
    for (auto speed : {render::PngSpeed::Small, render::PngSpeed::Fast}) {
        std::vector<std::uint8_t> once, again;
        std::string error;
        ASSERT_TRUE(render::EncodePng(f, once, &error, speed)) << error;
        ASSERT_TRUE(render::EncodePng(f, again, &error, speed)) << error;
        EXPECT_EQ(once, again);
        const std::string path = ::testing::TempDir() + "speed.png";
        ASSERT_TRUE(render::WritePng(f, path, &error, speed)) << error;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses round the first iterator keep this from being parsed as a function
        // declaration.
        const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(file, once) << "the file holds what the encoder gives";
        Frame back(1, 1);
        ASSERT_TRUE(render::ReadPng(path, back, &error)) << error;
        ASSERT_EQ(std::memcmp(back.bytes(), f.bytes(), f.byteCount()), 0);
    }
}

TEST(Png, FailuresSayWhatAndWhere) {
    const std::string garbage = ::testing::TempDir() + "garbage.png";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ReadPng opens the file.
    std::ofstream(garbage) << "not a picture at all";
    const struct {
        const char* what;
        std::string path;
        bool write;
    } cases[] = {
        {"a folder that does not exist", "/nonexistent/dir/frame.png", true},
        {"a missing file", "/nonexistent/dir/frame.png", false},
        {"a file that is not a PNG", garbage, false},
    };
    for (const auto& c : cases) {
        std::string error;
        Frame f(4, 4);
        // A colour unlike a cleared or default pixel, so the check at (0, 0) notices a failed read
        // that touched the frame.
        f.Clear({1, 2, 3, 255});
        const bool ok = c.write ? render::WritePng(f, c.path, &error) : render::ReadPng(c.path, f, &error);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(f.At(0, 0), (Rgba8{1, 2, 3, 255})) << c.what << ": the frame is left alone";
    }
    std::string error;
    Frame empty(0, 0);
    EXPECT_FALSE(render::WritePng(empty, ::testing::TempDir() + "empty.png", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
