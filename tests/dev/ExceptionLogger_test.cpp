/*
 * Checks the log file from its first entry to its closing, mostly on in-memory files with a
 * stopped clock and at the end on a real disk. Entries reach the logger by direct calls or through
 * the runtime log hook, and the first one opens the file. Losing focus, quitting or destroying the
 * object closes it, and a later entry opens it again. A failure switches the file off until
 * StartDebugging is called. The build flavour is global state, so it is set before a logger is
 * added and reset after each test.
 */
#include "dev/ExceptionLogger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/Build.h"
#include "engine/Log.h"
#include "engine/Backends.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "support/fakes/FakeFileOutput.h"
#include "support/fakes/FakeHost.h"
#include "platform/files/FileOutputBackend.h"
#include "support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using engine::LogType;
using Orbenix::Dev::ExceptionLogger;
using Orbenix::Dev::TimestampFormat;

constexpr const char* kFile = "/data/Debug/debug.txt";
constexpr const char* kStamp = "01/31/2024 15:04:05";

// The expected file line: the stopped clock's stamp, a colon and a space, then the message.
std::string Line(const std::string& message) { return std::string(kStamp) + ": " + message; }

// A development build with the data directory "/data" on in-memory files and a stopped clock.
class ExceptionLoggerTest : public ::testing::Test {
protected:
    ExceptionLoggerTest() {
        engine::Build::SetDevelopment(true);
        host.dataPath = "/data";
    }
    ~ExceptionLoggerTest() override { engine::Build::ResetToDefaults(); }

    // Added after the flavour is chosen, as the layout would.
    ExceptionLogger& AddLogger(bool listen = true) {
        auto& logger = scene.CreateObject("Diagnostics").AddComponent<ExceptionLogger>();
        logger.listenToRuntimeLog = listen;
        // The classic locale gives the fixed form that kStamp is written in, whatever the
        // machine's own locale is.
        logger.timestampFormat = TimestampFormat{std::locale::classic()};
        logger.clock = [] {
            using namespace std::chrono;
            return sys_days{year{2024} / January / 31} + hours{15} + minutes{4} + seconds{5};
        };
        return logger;
    }
    // Relies on each step moving the real time forward. It goes in half seconds, so the time
    // reached can lie up to 0.5 s past the one asked for.
    void StepTo(float seconds) {
        while (engine::Time::realtimeSinceStartup() < seconds) scene.Step(0.5f);
    }
    std::vector<std::string> FileLines() const { return files.Lines(kFile); }

    testsupport::fakes::FakeHost host;
    testsupport::fakes::FakeFileOutput files;
    engine::ScopedBackends backends{{.host = &host, .fileOutput = &files}};
    // Declared last and so destroyed first, which lets the logger close its file while the
    // backends and the fake files still exist.
    engine::Scene scene;
};

TEST_F(ExceptionLoggerTest, FirstWriteOfTheRunStartsTheFileAfresh) {
    files.directories.insert("/data/Debug");
    // Content from an earlier run, which must be gone after the first write.
    files.files[kFile].content = "a line of the last run\n";
    ExceptionLogger& logger = AddLogger(false);
    EXPECT_EQ(files.opens.size(), 0u);  // nothing happens before the first entry

    StepTo(1);
    logger.Log("hello");

    EXPECT_EQ(FileLines(), (std::vector<std::string>{Line("Debug started."), Line("hello")}));
    ASSERT_EQ(files.opens.size(), 1u);
    EXPECT_EQ(files.opens[0].mode, engine::FileMode::CreateOrTruncate);
    // Everything written has been flushed too, so an app that stops abruptly would not lose its
    // last entry in a buffer.
    EXPECT_EQ(files.files[kFile].flushed, files.files[kFile].content.size());
    // The folder is asked for even though it already exists.
    EXPECT_EQ(files.createDirectoryCalls, (std::vector<std::string>{"/data/Debug"}));
}

TEST_F(ExceptionLoggerTest, AfterAFocusLossALaterWriteAppendsTheRestartWarning) {
    ExceptionLogger& logger = AddLogger(false);
    logger.Log("before");
    scene.SendApplicationFocus(false);
    EXPECT_EQ(files.openStreams, 0);
    scene.SendApplicationFocus(true);
    EXPECT_EQ(files.openStreams, 0);  // regaining focus leaves it closed

    // The time matters here: this reopening at 10.5 s appends with a warning, while reopenings at
    // time 0 in other tests start the file again with its start line.
    StepTo(10.5f);
    logger.Log("after");

    EXPECT_EQ(FileLines(), (std::vector<std::string>{Line("Debug started."), Line("before"),
                                                     Line("<warning>App was restarted.</warning>"), Line("after")}));
    ASSERT_EQ(files.opens.size(), 2u);
    EXPECT_EQ(files.opens[1].mode, engine::FileMode::Append);
}

TEST_F(ExceptionLoggerTest, QuitAndDestroyCloseTheFile) {
    ExceptionLogger& logger = AddLogger(false);
    logger.Log("one");
    scene.SendApplicationQuit();
    EXPECT_EQ(files.openStreams, 0);

    // Quitting closes the file but does not switch the logger off, so another entry opens it
    // again. That gives the destruction below an open stream to close.
    logger.Log("two");
    EXPECT_EQ(files.openStreams, 1);
    scene.Destroy(logger.gameObject());
    scene.Step(0.1f);
    EXPECT_EQ(files.openStreams, 0);
}

TEST_F(ExceptionLoggerTest, StartDebuggingFromAControlReopensTheFile) {
    ExceptionLogger& logger = AddLogger(false);
    logger.StartDebugging();
    logger.StartDebugging();
    // The second call closes the first stream before opening its own: two opens, one stream left.
    // The start line appears once because the second open empties the file.
    EXPECT_EQ(files.opens.size(), 2u);
    EXPECT_EQ(files.openStreams, 1);
    EXPECT_EQ(FileLines(), (std::vector<std::string>{Line("Debug started.")}));
}

TEST_F(ExceptionLoggerTest, EachKindOfMessageHasItsForm) {
    ExceptionLogger& logger = AddLogger(false);
    struct Case {
        LogType type;
        const char* condition;
        const char* stackTrace;
        const char* written;
    };
    // Condition and stack trace are joined by "; ", which stays when the trace is empty, as in
    // "odd; ". A plain message gets no tag and its {0} is not filled in. An assert still writes a
    // line, with nothing after the stamp.
    const Case cases[] = {
        {LogType::Error, "bad", "at A\nat B", "<error>bad; at A\nat B</error>"},
        {LogType::Warning, "odd", "", "<warning>odd; </warning>"},
        {LogType::Log, "plain {0}", "at C", "plain {0}; at C"},
        {LogType::Exception, "thrown", "at D", "<exception>thrown; at D</exception>"},
        {LogType::Assert, "ignored", "at E", ""},
    };
    for (const Case& c : cases) {
        files.files.clear();
        // With the stream closed, the next entry has to open the file again, so each case begins
        // with a fresh start line.
        logger.StopStreams();
        logger.LogDebug(c.condition, c.stackTrace, c.type);
        EXPECT_EQ(files.files[kFile].content, Line("Debug started.") + "\n" + Line(c.written) + "\n")
            << engine::LogTypeName(c.type);
    }
}

TEST_F(ExceptionLoggerTest, ParametersFillPlaceholdersAndNoParametersLeaveBracesAlone) {
    ExceptionLogger& logger = AddLogger(false);
    logger.Log("{0} of {1} {{kept}}", {3, "four"});
    // Without parameters the text is not parsed at all, so doubled braces stay doubled and even
    // the unclosed {x does no harm.
    logger.Log("{0} {1} {{kept}} {x");
    EXPECT_EQ(FileLines(), (std::vector<std::string>{Line("Debug started."), Line("3 of four {kept}"),
                                                     Line("{0} {1} {{kept}} {x")}));
}

TEST_F(ExceptionLoggerTest, PlaceholdersThatDoNotFitLeaveTheMessageAsItIsWithAWarning) {
    // Listening is on so that the logger also hears the warning it raises itself while handling
    // the entry.
    ExceptionLogger& logger = AddLogger(true);
    testsupport::LogCapture log;
    logger.Log("{0} and {1}", {"only one"});

    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].type, LogType::Warning);
    EXPECT_NE(log.messages()[0].text.find("{0} and {1}"), std::string::npos);
    const std::vector<std::string> lines = FileLines();
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 matches only at the beginning, so this is a prefix test. The warning
    // is raised before the entry is written and therefore takes the line above it.
    EXPECT_EQ(lines[1].rfind(Line("<warning>The log entry"), 0), 0u);  // heard on the hook, before the entry
    EXPECT_EQ(lines[2], Line("{0} and {1}"));
}

TEST_F(ExceptionLoggerTest, ListensToTheRuntimeLogWhileEnabled) {
    ExceptionLogger& logger = AddLogger(true);
    engine::Debug::LogError("boom");
    // Disabling stops the hook: the second error leaves no line, though the file already exists.
    logger.SetEnabled(false);
    engine::Debug::LogError("not heard");
    EXPECT_EQ(FileLines(), (std::vector<std::string>{Line("Debug started."), Line("<error>boom; </error>")}));
}

TEST_F(ExceptionLoggerTest, ReleaseBuildsMakeNoFolderAndNoFileWhileTheDevelopmentHostDoes) {
    for (bool developmentHost : {false, true}) {
        engine::Build::SetDevelopment(false);
        engine::Build::SetDevelopmentHost(developmentHost);
        testsupport::fakes::FakeFileOutput output;  // outlives the scene, whose logger closes its file last
        engine::ScopedBackends onOutput({.host = &host, .fileOutput = &output});
        engine::Scene fresh;
        auto& logger = fresh.CreateObject("Diagnostics").AddComponent<ExceptionLogger>();
        // Three ways in are tried: an explicit start, the runtime log and a direct call. A release
        // build must ignore all of them.
        logger.StartDebugging();
        engine::Debug::LogWarning("heard only by the development host");
        logger.Log("direct {0}", {1});
        if (developmentHost) {
            // The start line, the warning and the direct entry.
            EXPECT_EQ(output.Lines("/data/Debug/debug.txt").size(), 3u);
        } else {
            EXPECT_TRUE(output.createDirectoryCalls.empty());
            EXPECT_TRUE(output.opens.empty());
        }
    }
}

// Whatever stops the file, one error line says why, the file stays off and nothing is retried
// until a control asks for it again.
TEST_F(ExceptionLoggerTest, AFileThatCannotBeWrittenIsSwitchedOffWithOneLine) {
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*breakIt)(testsupport::fakes::FakeFileOutput&, testsupport::fakes::FakeHost&);
        const char* reason;
    };
    const Case cases[] = {
        {"folder", [](auto& f, auto&) { f.failCreateDirectory = true; },
         "cannot make the folder '/data/Debug': Permission denied"},
        {"open", [](auto& f, auto&) { f.failOpen = true; }, "cannot open '/data/Debug/debug.txt': Permission denied"},
        {"write", [](auto& f, auto&) { f.failWrite = true; },
         "cannot write to '/data/Debug/debug.txt': No space left on device"},
        {"no data directory", [](auto&, auto& h) { h.dataPath.clear(); }, "the app has no data directory"},
    };
    for (const Case& c : cases) {
        // A new fake drops the failure flags, the files and the recorded opens of the previous
        // case.
        files = testsupport::fakes::FakeFileOutput{};
        host.dataPath = "/data";
        c.breakIt(files, host);
        // A logger that has switched itself off stays off, so each case gets its own scene and
        // logger.
        engine::Scene fresh;
        auto& logger = fresh.CreateObject("Diagnostics").AddComponent<ExceptionLogger>();
        testsupport::LogCapture log;

        engine::Debug::Log("first");
        engine::Debug::Log("second");
        logger.Log("third");

        ASSERT_EQ(log.Count(LogType::Error), 1u) << c.name;
        EXPECT_TRUE(log.Contains(std::string("The debug log file is off: ") + c.reason)) << c.name;
        // The two plain messages and the one error. The direct entry adds nothing, as the file is
        // off by then.
        EXPECT_EQ(log.messages().size(), 3u) << c.name;
        EXPECT_TRUE(logger.isSwitchedOff()) << c.name;
        // At most one open, since a case may fail before it gets as far as opening the file.
        EXPECT_LE(files.opens.size(), 1u) << c.name;
        EXPECT_EQ(files.openStreams, 0) << c.name;

        files.failCreateDirectory = files.failOpen = files.failWrite = false;
        host.dataPath = "/data";
        // Clearing the cause is not enough by itself; this call is what switches the file on
        // again.
        logger.StartDebugging();
        logger.Log("back");
        EXPECT_FALSE(logger.isSwitchedOff()) << c.name;
        // This logger runs on the real clock, so the 19 characters of the stamp are skipped and
        // the rest is compared.
        EXPECT_EQ(files.Lines(kFile).back().substr(std::string(kStamp).size()), ": back") << c.name;
    }
}

// The app's own files, end to end: a development run leaves Debug/debug.txt under its data
// directory, and one that cannot write there says so once and goes on.
class ExceptionLoggerOnDiskTest : public ::testing::Test {
protected:
    ExceptionLoggerOnDiskTest() {
        std::string pattern = (fs::temp_directory_path() / "zelto-dev-log-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer and not a constant.
        root = mkdtemp(pattern.data());
        engine::Build::SetDevelopment(true);
    }
    ~ExceptionLoggerOnDiskTest() override {
        engine::Build::ResetToDefaults();
        std::error_code ec;
        // The overload with an error code does not throw, which a destructor must not do.
        fs::remove_all(root, ec);
    }

    fs::path root;
    testsupport::fakes::FakeHost host;
    platform::files::FileOutputBackend files;
    engine::ScopedBackends backends{{.host = &host, .fileOutput = &files}};
};

TEST_F(ExceptionLoggerOnDiskTest, ADevelopmentRunKeepsItsLogFile) {
    // The data folder does not exist yet, so the logger has to make it as well as the Debug folder
    // inside it.
    host.dataPath = (root / "data").string();
    {
        // The inner scope destroys the scene, and with it the logger, so the file is closed before
        // it is read below.
        engine::Scene scene;
        scene.CreateObject("Diagnostics").AddComponent<ExceptionLogger>();
        // The first word ends in a valid two-byte UTF-8 character. The lone byte FF is never valid
        // UTF-8 and must come out as the replacement character, bytes EF BF BD.
        engine::Debug::LogWarning("caf\xC3\xA9 \xFF");
        scene.Step(0.1f);
    }
    std::ifstream in(root / "data/Debug/debug.txt", std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t firstEnd = content.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    // The stamp comes from the real clock here, so only the ends of the lines are compared.
    EXPECT_TRUE(content.substr(0, firstEnd).ends_with(": Debug started."));
    EXPECT_TRUE(content.ends_with(": <warning>caf\xC3\xA9 \xEF\xBF\xBD; </warning>\n")) << content;
}

TEST_F(ExceptionLoggerOnDiskTest, AnUnwritableDataDirectoryCostsOneLineAndNothingElse) {
    // A regular file stands where a parent folder would be needed. Unlike missing permissions,
    // this stops even a privileged user from making the folder.
    std::ofstream(root / "not-a-folder") << "x";
    host.dataPath = (root / "not-a-folder/data").string();
    engine::Scene scene;
    auto& logger = scene.CreateObject("Diagnostics").AddComponent<ExceptionLogger>();
    testsupport::LogCapture log;

    // Each frame logs a message that would go to the file, so a retry or a repeated complaint
    // would show up as further errors.
    for (int i = 0; i < 3; ++i) {
        engine::Debug::Log("frame");
        scene.Step(0.1f);
    }

    EXPECT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_TRUE(log.Contains("The debug log file is off: cannot make the folder"));
    EXPECT_TRUE(logger.isSwitchedOff());
    EXPECT_FALSE(fs::exists(root / "not-a-folder/data"));
}

}  // namespace
