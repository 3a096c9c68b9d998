/*
 * Feeds SessionRecorder the calls of a radio session and checks the file it leaves, both as exact
 * text and by parsing it back as a scenario. The fixture gives each test its own path and the
 * usual options, and reads the file afresh whenever Text or Body is called. The tests cover a
 * whole session, a second one that must be ignored, recordings cut short by a size limit, and
 * paths that cannot be opened.
 */
#include "platform/radio/record/SessionRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <csignal>
#include <sys/resource.h>

#include "platform/radio/Scenario.h"
#include "support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using platform::radio::SessionRecorder;
using Bytes = std::vector<std::uint8_t>;

class SessionRecorderTest : public ::testing::Test {
protected:
    // The test's name is part of the path, so that tests run at the same time in separate
    // processes do not write to one file.
    fs::path path = fs::temp_directory_path() /
                    ("zelto-record-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt");
    void TearDown() override { fs::remove(path); }

    SessionRecorder::Options Options() {
        SessionRecorder::Options o;
        o.path = path.string();
        o.appVersion = "1.2.3";
        o.radio = "loopback";
        return o;
    }
    std::string Text() const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The recording without its comment header.
    std::string Body() const {
        std::string out;
        std::istringstream in(Text());
        // getline takes the line end off and it is put back below, so a last line torn in its
        // middle would look whole here; it shows only in Text.
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("#", 0) != 0) out += line + "\n";
        }
        return out;
    }
};

// A session as the face lives it: it answers on connecting, a ping, a SYNC whose answer reads a
// sensor, and a packet it does not answer.
void PlaySession(SessionRecorder& r) {
    // The newline in the name must come out as \x0A, or it would break the line in two. Times are
    // written relative to this 10.0: 10.5 becomes 0.500, and 12.0004 becomes 2.000 with three
    // decimals.
    r.Subscribed("ZE:LT:00:00:00:07", "Zelto Dongle\n7", 10.0);
    r.Wrote(Bytes{0x02, 0x05, 0x01});
    r.Notified(Bytes{0x05, 0x01, 0x02, 0x07, 0xFE}, 10.5);
    r.Wrote(Bytes{0x02, 0x41, 0x01});
    r.Notified(Bytes{0x05, 0x04, 0x02, 0x07, 0xFC, 0xAA, 0xBB, 0xBC}, 11.25);
    r.Wrote(Bytes{0x06, 0x05, 0x01, 0x00, 0x02, 0x00, 0x40});
    r.Notified(Bytes{0x09, 0x01, 0x02, 0x07, 0xFC}, 12.0004);
    r.Ended();
}

// The answer's reply bytes after the header are readings: three header bytes stay exact.
void ReadingsAfterHeader(std::span<const std::uint8_t> request, std::span<const std::uint8_t>, std::span<bool> wild) {
    // Only requests with FC as their fifth byte have their answer masked. The answer 06 05 01 00
    // 02 00 40 keeps indexes 0 to 3 and is recorded as 06 05 01 00 .. .. .. unless the exact
    // option is on.
    if (request.size() > 4 && request[4] == 0xFC) {
        for (std::size_t i = 4; i < wild.size(); ++i) wild[i] = true;
    }
}

TEST_F(SessionRecorderTest, ASessionBecomesAScenarioOfStepsAndTheirAnswers) {
    struct Case {
        bool exact;
        const char* syncAnswer;
    } cases[] = {{false, "expect 06 05 01 00 .. .. ..\n"}, {true, "expect 06 05 01 00 02 00 40\n"}};
    for (const auto& c : cases) {
        auto options = Options();
        options.exact = c.exact;
        options.readingMask = ReadingsAfterHeader;
        {
            SessionRecorder r(options);
            std::string error;
            ASSERT_TRUE(r.Open(error)) << error;
            PlaySession(r);
        }
        EXPECT_EQ(Body(), std::string("name Zelto Dongle\\x0A7\n"
                                      "device ZE:LT:00:00:00:07\n"
                                      "expect 02 05 01\n"
                                      "at 0.500 notify 05 01 02 07 FE\n"
                                      "expect 02 41 01\n"
                                      "at 1.250 notify 05 04 02 07 FC AA BB BC\n") +
                              c.syncAnswer +
                              "at 2.000 notify 09 01 02 07 FC\n"
                              "expect nothing\n")
            << "exact " << c.exact;
        EXPECT_NE(Text().find("# A session recorded by zelto-face 1.2.3 on "), std::string::npos);

        // What was recorded is a scenario that a dongle can play back.
        const auto parsed = platform::radio::ParseScenario(Text());
        ASSERT_TRUE(parsed.value) << parsed.error.line << ": " << parsed.error.message;
        EXPECT_EQ(parsed.value->device, "ZE:LT:00:00:00:07");
        // The write before the first notification belongs to connecting; each of the three
        // notifications then opens a step, and the last, left unanswered, expects nothing.
        EXPECT_EQ(parsed.value->onConnect.size(), 1u);
        ASSERT_EQ(parsed.value->steps.size(), 3u);
        EXPECT_TRUE(parsed.value->steps[2].expects.at(0).nothing);
    }
}

TEST_F(SessionRecorderTest, OnlyTheFirstSessionIsRecorded) {
    SessionRecorder r(Options());
    std::string error;
    ASSERT_TRUE(r.Open(error));
    r.Subscribed("A", "first", 0);
    r.Notified(Bytes{1, 2, 3, 4}, 1);
    r.Ended();
    r.Subscribed("B", "second", 5);
    r.Notified(Bytes{5, 6, 7, 8}, 6);
    EXPECT_EQ(Body(), "name first\ndevice A\nat 1.000 notify 01 02 03 04\nexpect nothing\n");
}

// A file-size limit on this process while it lives (ulimit -f), with writes past it failing
// as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write fail with
        // EFBIG, which the recorder can report. It is set before the limit, and the destructor
        // lifts the limit before restoring the signal.
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        // The hard limit is kept as it was, since an unprivileged process could not raise it again
        // afterwards.
        const rlimit cap{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

TEST_F(SessionRecorderTest, ARecordingStoppedMidwayKeepsOnlyWholeLinesAndSaysSoOnce) {
    struct Case {
        const char* what;
        std::size_t maxBytes;
        rlim_t fileLimit;
        const char* reason;
    } cases[] = {
        {"its own size limit", 400, RLIM_INFINITY, "it reached its size limit of 400 bytes"},
#ifndef __EMSCRIPTEN__  // node's file system knows no file-size limit
        // 401 bytes lets the write of a line stop in its middle.
        {"a file-size limit", 1u << 20, 401, "writing failed: File too large"},
#endif
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        auto options = Options();
        options.maxBytes = c.maxBytes;
        SessionRecorder r(options);
        std::string error;
        ASSERT_TRUE(r.Open(error));
        {
            // The limit holds for the whole process, so it ends with this block, before the test
            // framework may have results to write to a file.
            FileSizeLimit limit(c.fileLimit);
            r.Subscribed("A", "n", 0);
            // A round is at least 47 bytes, 31 for the notification and 16 for the answer, so a
            // hundred of them pass either limit many times over and go on calling a recorder that
            // has stopped.
            for (int i = 0; i < 100; ++i) {
                r.Notified(Bytes{5, 1, 2, 7, 0xFE}, i);
                r.Wrote(Bytes{2, 0x41, 1});
            }
        }
        EXPECT_FALSE(r.recording()) << c.what;
        EXPECT_LE(fs::file_size(path), 401u) << c.what;
        const std::string text = Text();
        ASSERT_FALSE(text.empty()) << c.what;
        // Under the 401-byte limit part of a line can reach the file; the recorder has to take it
        // off again.
        EXPECT_EQ(text.back(), '\n') << c.what;
        std::vector<std::string> stops;
        for (const auto& t : log.texts()) {
            if (t.find("Recording stopped: ") != std::string::npos) stops.push_back(t);
        }
        ASSERT_EQ(stops.size(), 1u) << c.what;
        EXPECT_NE(stops[0].find(c.reason), std::string::npos) << stops[0];
        // What is left reads as a scenario.
        const auto parsed = platform::radio::ParseScenario(text);
        ASSERT_TRUE(parsed.value) << c.what;
        EXPECT_GT(parsed.value->steps.size(), 2u) << c.what;
    }
}

TEST_F(SessionRecorderTest, APathThatCannotTakeTheRecordingIsRefusedAtOnce) {
    // One path lies in a directory that does not exist, the other is itself a directory; the
    // refusal has to come from Open, before any session.
    for (const std::string& bad : {std::string("/nonexistent-dir/rec.txt"), fs::temp_directory_path().string()}) {
        auto options = Options();
        options.path = bad;
        SessionRecorder r(options);
        std::string error;
        EXPECT_FALSE(r.Open(error)) << bad;
        EXPECT_NE(error.find("cannot record to '" + bad + "'"), std::string::npos) << error;
    }
}

}  // namespace
