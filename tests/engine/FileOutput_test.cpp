// The text writer over any file stream, UTF-8 clean-up, and the stand-in that refuses.

#include "engine/FileOutput.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes/FakeFileOutput.h"

namespace {

// The number of replacement marks is part of the contract. A good beginning that is cut short
// counts as one part, so E2 82 before "x" gives one mark. In ED A0 80 the second byte is out of
// range after ED, so the lead stands alone and the two bytes after it are strays: three marks.
TEST(AppendUtf8, KeepsUtf8AndReplacesEachIllFormedPart) {
    // U+FFFD, the replacement character, written out as UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + fffd + "b"},                       // never a UTF-8 byte
        {"\x80\x80", fffd + fffd},                             // stray continuation bytes, one each
        {"\xC0\xAF", fffd + fffd},                             // overlong '/'
        {"\xE0\x80\xAF", fffd + fffd + fffd},                  // overlong, second byte out of range
        {"\xED\xA0\x80", fffd + fffd + fffd},                  // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},       // above U+10FFFF
        {"\xE2\x82" "x", fffd + "x"},                          // cut short: lead and its good byte as one
        {"end\xF0\x9F\x98", "end" + fffd},                     // cut short by the end of the text
    };
    for (const Case& c : cases) {
        // Starts non-empty to show that the text is appended and what was there before is kept.
        std::string out = ">";
        engine::AppendUtf8(out, c.in);
        EXPECT_EQ(out, ">" + c.out) << "input of " << c.in.size() << " bytes";
    }
}

TEST(StreamWriter, WritesEachLineWholeWithItsLineEndAndFlushes) {
    testsupport::fakes::FakeFileOutput files;
    std::string error;
    ASSERT_TRUE(files.CreateDirectory("d", error));
    auto stream = files.Open("d/f.txt", engine::FileMode::CreateOrTruncate, error);
    ASSERT_TRUE(stream);
    engine::StreamWriter writer(*stream);
    EXPECT_TRUE(writer.WriteLine("one"));
    // The inner line break passes through as it is, and one line end is added after the whole
    // text.
    EXPECT_TRUE(writer.WriteLine("two\nlines"));
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ(files.files["d/f.txt"].content, "one\ntwo\nlines\n");
    // All 14 bytes must have been flushed, not just written: 4 for "one", 4 for "two" and 6 for
    // "lines", line ends included.
    EXPECT_EQ(files.files["d/f.txt"].flushed, files.files["d/f.txt"].content.size());

    writer.Close();
    EXPECT_FALSE(writer.WriteLine("after close"));
    EXPECT_EQ(files.files["d/f.txt"].content, "one\ntwo\nlines\n");
}

TEST(StreamWriter, ReportsAFailingWrite) {
    testsupport::fakes::FakeFileOutput files;
    std::string error;
    ASSERT_TRUE(files.CreateDirectory("d", error));
    auto stream = files.Open("d/f.txt", engine::FileMode::CreateOrTruncate, error);
    engine::StreamWriter writer(*stream);
    // Set after Open, so that it is the write that meets the failure.
    files.failWrite = true;
    EXPECT_FALSE(writer.WriteLine("lost"));
    // The reason stays readable on the writer after the call has returned false.
    EXPECT_EQ(writer.error(), "No space left on device");
}

TEST(FileOutputStandIn, RefusesWithAReason) {
    std::string error;
    EXPECT_FALSE(engine::Platform::fileOutput().CreateDirectory("/tmp", error));
    EXPECT_EQ(engine::Platform::fileOutput().Open("/tmp/x", engine::FileMode::Append, error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
