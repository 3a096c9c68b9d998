// The app run in-process, headless, as the binary would be.

#include "app/App.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/Build.h"
#include "platform/radio/Scenario.h"
#include "render/Frame.h"
#include "render/Png.h"

// Starting SDL's video with a display named makes SDL open libdbus, which keeps a buffer for
// the life of the process whatever SDL_Quit does; the leak checker would take it for ours.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the sanitizer's runtime looks for
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace app {
namespace {

namespace fs = std::filesystem;

// Fixture for whole runs of the app inside the test process. SetUp gives each test an empty folder
// and points the settings lookup into it, the test writes its input files there, and Run calls
// Main and hands back the exit status, stderr and stdout. Environment variables that a test sets
// itself are not undone by TearDown, so a test has to unset those that later ones must not see.
class AppRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Within one process each
        // test gets the same path, so the folder is removed before it is made again, and what a
        // killed run left under a reused id goes too.
        dir_ = fs::temp_directory_path() / ("zelto-app-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The runs read settings files from here, never the user's or the machine's.
        ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        ::setenv("ZELTO_FACE_SYSCONFDIR", Path("etc").c_str(), 1);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        engine::Build::ResetToDefaults();  // a run's --development or --development-host stays in the process
    }

    // Only joins the names: nothing is created or checked, so it serves as well for files that
    // must not exist.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Replaces a file that is already there. The stream does not create folders and its failure is
    // not reported, so a test makes subfolders such as config/zelto-face before it writes into
    // them.
    void WriteFile(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    // A file that cannot be opened reads as an empty string, the same as an empty file. Where the
    // difference matters, check that the file exists as well.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs the app; err gets what it wrote to stderr.
    int Run(std::vector<std::string> args, std::string* err = nullptr, AppPaths paths = {"", ZELTO_ASSETS_DIR}) {
        // The views point into the strings of args, which is taken by value and so lives until
        // Main has returned.
        std::vector<std::string_view> views(args.begin(), args.end());
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // Both captures have to be open before Main and be collected after it, since googletest
        // allows one capture of a stream at a time. The two streams are collected apart, so the
        // order between a line on stdout and one on stderr cannot be tested.
        const int rc = Main(views, paths);
        const std::string e = ::testing::internal::GetCapturedStderr();
        out_ = ::testing::internal::GetCapturedStdout();
        // Assigned, not appended: a test that passes the same string to several runs sees only the
        // last run's messages.
        if (err) *err = e;
        return rc;
    }

    fs::path dir_;
    std::string out_;  // what the last run wrote to standard output
};

TEST_F(AppRun, AHeadlessRunWritesItsFramesTheSoundsItPlayedAndATraceLinePerFrame) {
    // Keys 74 to 77 carry the iris colour, 20, 220, 60 and 255. The same four numbers are looked
    // for below, first as pixels of the last frame and then in the trace.
    WriteFile("scenario.txt", "at 0.1 sync write 74=20 75=220 76=60 77=255 90=3\n");
    const int rc = Run({"--headless", "--frames", "30", "--screenshot-every", "10", "--size", "320x180", "--out",
                        Path("out"), "--trace", Path("trace.jsonl"), "--scenario", Path("scenario.txt")});
    ASSERT_EQ(rc, 0);
    for (const char* name : {"frame_000010.png", "frame_000020.png", "frame_000030.png"}) {
        EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / name)) << name;
    }
    EXPECT_FALSE(fs::exists(dir_ / "out" / "frame_000005.png"));

    // The last frame shows the iris in the colour the scenario painted it.
    render::Frame frame;
    std::string error;
    ASSERT_TRUE(render::ReadPng(Path("out/frame_000030.png"), frame, &error)) << error;
    EXPECT_EQ(frame.width(), 320);
    EXPECT_EQ(frame.height(), 180);
    // Only pixels of exactly this colour count, so edges blended with what lies behind them do
    // not. The limit of 100 out of 320 x 180 = 57600 asks for a visible patch without fixing its
    // shape.
    int green = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const auto p = frame.At(x, y);
            if (p.r == 20 && p.g == 220 && p.b == 60) ++green;
        }
    }
    EXPECT_GT(green, 100) << "the painted iris should be visible";

    // The leading space and the newline make the name match only as the whole last word of a line.
    EXPECT_NE(ReadFile(Path("out/sounds.txt")).find(" boing\n"), std::string::npos);
    const std::string trace = ReadFile(Path("trace.jsonl"));
    // Counting line ends rather than lines also requires the last line to be finished.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 30);
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test; any other text gives npos.
    EXPECT_EQ(trace.rfind("{\"frame\":1,", 0), 0u);
    EXPECT_NE(trace.find("\"iris\":[20,220,60,255]"), std::string::npos);
}

TEST_F(AppRun, TheAppStartsOnItsMainScreenAndTheDemoDongleIsAnOption) {
    // Without a dongle the face waits behind the main screen: the trace's clips stay untouched.
    WriteFile("idle.txt", "# nothing but time\n");
    // No --headless here: the input script is what this run is given to play. Three seconds
    // outlast the two after which the demo dongle changes the pose, so the same search of the
    // trace can tell the two runs apart.
    ASSERT_EQ(Run({"--seconds", "3", "--size", "160x90", "--out", Path("shell"), "--trace", Path("shell.jsonl"),
                   "--input-script", Path("idle.txt")}),
              0);
    EXPECT_EQ(ReadFile(Path("shell.jsonl")).find("\"pose_angry\":1"), std::string::npos);

    // The demo dongle takes the face to the angry pose two seconds in.
    ASSERT_EQ(Run({"--headless", "--demo", "--seconds", "3", "--size", "160x90", "--out", Path("demo"), "--trace",
                   Path("demo.jsonl")}),
              0);
    EXPECT_NE(ReadFile(Path("demo.jsonl")).find("\"pose_angry\":1"), std::string::npos);
}

TEST_F(AppRun, WhatTheRadioQueuedAtQuitIsDeliveredBeforeTheRunEnds) {
    std::string err;
    ASSERT_EQ(Run({"--headless", "--seconds", "1", "--size", "160x90", "--out", Path("quit")}, &err), 0);
    // The message belongs to the radio's shutdown, so finding it in stderr shows that the queue
    // was still emptied after the last frame.
    EXPECT_NE(err.find("Successfully de-initialized bluetooth plugin"), std::string::npos) << err;
}

TEST_F(AppRun, AHeadlessDongleRunShowsTheFaceWithoutItsHelpUnlessAskedTo) {
    // The face's help card is opaque: its colour covers a good part of a frame where it shows.
    auto cardPixels = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> args{"--headless", "--demo", "--seconds", "2", "--size", "320x180", "--out", Path(out)};
        args.insert(args.end(), extra.begin(), extra.end());
        // The lambda returns a number, and googletest's ASSERT macros work only in functions
        // returning void, so failures in here are recorded with EXPECT and the count is still
        // returned.
        EXPECT_EQ(Run(args), 0);
        render::Frame frame;
        std::string error;
        // Two seconds at 30 frames a second end on frame 60, which is written without
        // --screenshot-every being asked for.
        EXPECT_TRUE(render::ReadPng(Path(out + "/frame_000060.png"), frame, &error)) << error;
        int card = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const auto p = frame.At(x, y);
                card += p.r == 28 && p.g == 31 && p.b == 41;
            }
        }
        return card;
    };
    EXPECT_EQ(cardPixels("seen", {}), 0);
    // A tenth of the picture is 5760 of 57600 pixels, so a few stray pixels of the card's colour
    // would not pass for the card.
    EXPECT_GT(cardPixels("first", {"--show-tours"}), 320 * 180 / 10);
}

TEST_F(AppRun, AHeadlessRunWithNothingToPlayTakesTheAppsOwnTour) {
    ASSERT_EQ(Run({"--headless", "--size", "320x180", "--out", Path("tour")}), 0);
    const std::string steps = ReadFile(Path("tour/steps.txt"));
    for (const char* step : {"main ", "preview ", "emotion1 ", "emotion3 ", "colour2 ", "back "}) {
        EXPECT_NE(steps.find(step), std::string::npos) << step;
    }
    // Every listed frame was written.
    std::istringstream lines(steps);
    // Each line is a name, a file and a free description. The two words are read first and getline
    // takes the rest, so spaces in the description do not shift the next line; the loop ends when
    // no further name and file can be read.
    for (std::string name, file, rest; lines >> name >> file && std::getline(lines, rest);) {
        EXPECT_TRUE(fs::is_regular_file(dir_ / "tour" / file)) << name << " " << file;
    }
    EXPECT_NE(ReadFile(Path("tour/tour.txt")).find("# step"), std::string::npos);
}

TEST_F(AppRun, ADisplayNamedButNotThereIsSaidOnceAndTheRunGoesOnHeadless) {
    // A stale $DISPLAY: an X display number nobody serves.
    int n = 99;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) ++n;
    // The search starts at 99 and goes up while a socket or a lock file exists for the number. If
    // only /tmp/.X99-lock is there, the display becomes :100.
    const std::string display = ":" + std::to_string(n);
    setenv("DISPLAY", display.c_str(), 1);
    // DISPLAY has to be the only display on offer: a Wayland display or a video driver forced
    // through SDL's variable could let the run open a window after all, or fail for another
    // reason.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    std::string err;
    const int rc = Run({"--frames", "15", "--size", "320x180", "--out", Path("stale")}, &err);
    // Done before the first ASSERT, which would leave the test at once and hand the dead display
    // on to the tests after it.
    unsetenv("DISPLAY");
    ASSERT_EQ(rc, 0) << err;
    const std::string line = "zelto-face: the display " + display + " cannot be opened";
    const auto at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    // The second search starts one character past the first hit, so it finds only a repeat. The
    // search for "running headless" starts at the hit itself and so also checks that this is said
    // no earlier than the display's failure.
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "said once";
    EXPECT_NE(err.find("running headless", at), std::string::npos) << err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "stale" / "frame_000015.png"));
}

TEST_F(AppRun, AKioskWithoutAWindowEndsWithFourAndNeverPlaysTheHeadlessTour) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string err;
    // Status 4 stands for a kiosk that has no display, while the same option together with
    // --headless gives 2, the status for a bad command line. Whoever starts the app can therefore
    // tell waiting for a display from correcting the call.
    EXPECT_EQ(Run({"--kiosk", "--radio", "host", "--frames", "15", "--out", Path("kiosk")}, &err), 4);
    EXPECT_NE(err.find("zelto-face: no display ($WAYLAND_DISPLAY and $DISPLAY are not set); a kiosk shows the face in a "
                       "window or not at all\n"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir_ / "kiosk")) << "nothing written";
    // Asking for no window at all is a mistake on the command line, not a display to wait for.
    EXPECT_EQ(Run({"--kiosk", "--headless"}, &err), 2);
    EXPECT_NE(err.find("--kiosk shows the face in a window: not with --headless"), std::string::npos) << err;
}

// A board set up through its files alone: the machine's makes it a kiosk on the host radio, a
// user's bad file is one line and takes nothing else away.
TEST_F(AppRun, TheSettingsFilesGiveWhatTheCommandLineDoesNot) {
    // With no display, a kiosk setting shows itself through status 4, so the test can see that the
    // machine's file was obeyed without opening a window.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    fs::create_directories(dir_ / "etc/zelto-face");
    fs::create_directories(dir_ / "config/zelto-face");
    WriteFile("etc/zelto-face/settings.txt", "radio = host\nwindow.kiosk = on\n");
    WriteFile("config/zelto-face/settings.txt", "window.rotate = sideways\n");
    std::string err;
    EXPECT_EQ(Run({"--print-radio"}, &err), 0);
    EXPECT_EQ(out_, "host\n");
    // The whole of stderr is compared, so the user's bad file may cost this one warning and
    // nothing more, while the radio from the machine's file still reaches stdout.
    EXPECT_EQ(err, "Warning: " + Path("config/zelto-face/settings.txt") +
                       ":1: window.rotate needs 0, 90, 180 or 270, not 'sideways'; that file is left out, the other "
                       "settings stand\n");
    // Nothing on this command line asks for a kiosk; the status comes from window.kiosk = on in
    // the machine's file. The next run adds --headless, which overrides that setting and ends with
    // 0.
    EXPECT_EQ(Run({"--frames", "5", "--out", Path("kiosk")}, &err), 4) << err;
    EXPECT_NE(err.find("a kiosk shows the face in a window or not at all"), std::string::npos) << err;
    // The command line's own choice stands over the file's.
    EXPECT_EQ(Run({"--headless", "--frames", "5", "--size", "64x36", "--out", Path("headless")}, &err), 0) << err;
    EXPECT_EQ(Run({"--print-radio", "--radio", "loopback"}, &err), 0);
    EXPECT_EQ(out_, "loopback\n");
    // This replaces the machine's file, so its kiosk setting is gone as well; the user's bad file
    // stays in place.
    WriteFile("etc/zelto-face/settings.txt", "radio = bluez\n");
    EXPECT_EQ(Run({"--print-radio", "--development-host"}, &err), 0);
    EXPECT_EQ(out_, "host\n") << "the development host has no radio, whatever a file says";
}

TEST_F(AppRun, AnInputScriptCanEndTheRunAndAFailedExpectationEndsItWithOne) {
    WriteFile("input.txt", "at 0.1 tap 100 100\nat 0.25 quit\n");
    // The last byte is wrong on purpose: the face answers this ping with 41. The run still ends
    // where the input script quits, but its status is 1 because of the failed expectation.
    WriteFile("scenario.txt", "at 0.1 ping\nexpect 05 01 01 05 01 42\n");
    std::string err;
    const int rc = Run({"--input-script", Path("input.txt"), "--scenario", Path("scenario.txt"), "--screenshot-every",
                        "1", "--size", "160x90", "--out", Path("out")},
                       &err);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("scenario line 2: expected 05 01 01 05 01 42, the face wrote 05 01 01 05 01 41"),
              std::string::npos)
        << err;
    std::size_t frames = 0;
    // The folder can hold other files than frames, so only the PNGs are counted; with a screenshot
    // every frame their number is the number of frames that ran.
    for (const auto& e : fs::directory_iterator(dir_ / "out")) frames += e.path().extension() == ".png";
    EXPECT_EQ(frames, 8u);  // the quit came in the eighth frame (0.267 s)
}

TEST_F(AppRun, AStepLineIsListedWhateverTheScriptsLineEndsAndByteOrderMark) {
    // The first text has a byte order mark and bare carriage returns, the second has CRLF. In both
    // the step at 0.1 s falls on the third frame, 3/30 s.
    for (const char* text : {"\xEF\xBB\xBF# step 0.1 first the first frame\rat 0.15 quit\r",
                             "# step 0.1 first the first frame\r\nat 0.15 quit\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        // Without this the second text could pass on the files the first one left behind.
        fs::remove_all(dir_ / "out");
        WriteFile("input.txt", text);
        ASSERT_EQ(Run({"--input-script", Path("input.txt"), "--size", "160x90", "--out", Path("out")}), 0);
        // The comparison is exact, so neither the mark nor a carriage return may end up in the
        // name or the description.
        EXPECT_EQ(ReadFile(Path("out/steps.txt")), "first frame_000003.png the first frame\n");
    }
}

TEST_F(AppRun, WithBluetoothOffTheAppAsksAndAnAnswerGivenUpFrontTurnsItOnAndSearches) {
    ::setenv("ZELTO_DONGLE_DIR", Path("dongles").c_str(), 1);
    std::string err;
    ASSERT_EQ(Run({"--headless", "--bluetooth-off", "--answer-dialogs", "Yes", "--seconds", "3", "--size", "160x90",
                   "--out", Path("out")},
                  &err),
              0);
    ::unsetenv("ZELTO_DONGLE_DIR");
    const auto asked = err.find("Dialog \"Bluetooth disabled!\"");
    const auto answered = err.find("Dialog \"Bluetooth disabled!\" answered Yes");
    const auto searching = err.find("Starting scan.");
    ASSERT_NE(asked, std::string::npos) << err;
    ASSERT_NE(answered, std::string::npos) << err;
    ASSERT_NE(searching, std::string::npos) << err;
    // The text searched for in asked is also the beginning of the answer's line. Had only the
    // answer been logged, both searches would give the same position and this would fail, so it
    // does prove a separate, earlier line for the question.
    EXPECT_LT(asked, answered);
    EXPECT_LT(answered, searching);
}

// A file-size limit, as `ulimit -f` sets one: a forked child runs the app with every file it
// writes capped at limit bytes. Returns the exit status (128 + the signal when one ended it);
// err gets its standard error.
int RunWithFileSizeLimit(const std::vector<std::string>& args, rlim_t limit, std::string& err) {
    // The variable hides the function of the same name, hence the :: on the call.
    int pipe[2];
    if (::pipe(pipe) != 0) return -1;
    // The limit holds for a whole process, and an unprivileged one cannot raise its hard limit
    // again, so it is set in a child and the test process keeps its own.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::dup2(pipe[1], 2);
        ::close(pipe[1]);
        if (std::FILE* null = std::freopen("/dev/null", "w", stdout); !null) ::_exit(120);
        // The limit applies to regular files, not to the pipe or /dev/null. A write past it raises
        // SIGXFSZ, which ends a process by default; only where that signal is ignored or handled
        // does the write fail with "File too large", the text the cases below expect.
        const rlimit cap{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        std::vector<std::string_view> views(args.begin(), args.end());
        // Main is called directly because Run captures the streams in temporary files, and those
        // would fall under the limit too.
        const int rc = Main(views, {"", ZELTO_ASSETS_DIR});
        // _exit skips the flushing of stdio buffers and the exit handlers copied from the parent,
        // so the buffers are flushed by hand and the child never returns into googletest.
        std::fflush(nullptr);
        ::_exit(rc);
    }
    ::close(pipe[1]);
    char buffer[4096];
    // The pipe is read to its end before waitpid: a child that wrote more than the pipe holds
    // would otherwise block while the parent waits for it. The end arrives only because the parent
    // has closed its own copy of the writing side.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by signal 25, for example, gives 153, which none of the cases below expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(AppRun, AnOutputThatCannotBeWrittenIsNamedOnceAndEndsTheRunWithThree) {
    // The first step falls on frame 3, the number in the expected message. The second is still to
    // come when that write fails, so a run that carried on would show itself by a further message
    // or a listed step.
    WriteFile("steps.txt", "# step 0.1 first the first frame\n# step 0.5 late the late frame\nat 0.6 quit\n");
    WriteFile("idle.txt", "# nothing but time\n");
    std::string pings;
    // One ping every 0.02 s, from 0.02 to 2 s, gives the recording enough lines to pass its 2048
    // bytes.
    for (int i = 1; i <= 100; ++i) pings += "at " + std::to_string(i * 0.02) + " ping\n";
    WriteFile("pings.txt", pings);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        rlim_t limit;
        std::string message;
        // Losing output that was asked for ends the run with 3. The recording and the debug log
        // set 0 instead, since the run outlives them.
        int status = 3;
    };
    const Case cases[] = {
        // A main screen at 640x360 is a PNG of many kilobytes: the first frame does not fit.
        {"a frame", {"--input-script", Path("steps.txt"), "--size", "640x360", "--out", Path("frames")}, 4096,
         "zelto-face: cannot write frame 3: "},
        // 90 trace lines of about a kilobyte each; the tiny frames fit.
        {"the trace", {"--input-script", Path("idle.txt"), "--seconds", "3", "--size", "16x9", "--out", Path("trace"),
          "--trace", Path("trace.jsonl")}, 8192,
         "zelto-face: cannot write trace file '" + Path("trace.jsonl") + "': File too large"},
        // The built-in tour's script is the largest of the small files.
        {"tour.txt", {"--headless", "--size", "16x9", "--out", Path("tour")}, 700,
         "zelto-face: cannot write " + Path("tour/tour.txt") + ": File too large"},
        // The recording and the debug log stop; the face goes on and ends as it would.
        {"the recording", {"--scenario", Path("pings.txt"), "--size", "16x9", "--out", Path("rec"),
          "--record", Path("rec.txt")}, 2048,
         "Recording stopped: " + Path("rec.txt") + ": writing failed: File too large", 0},
        {"the debug log", {"--development", "--radio", "host", "--input-script", Path("idle.txt"), "--seconds", "1",
          "--size", "16x9", "--out", Path("log")}, 1024, "The debug log file is off: cannot write to ", 0},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(RunWithFileSizeLimit(c.args, c.limit, err), c.status) << c.what << "\n" << err;
        const auto at = err.find(c.message);
        EXPECT_NE(at, std::string::npos) << c.what << "\n" << err;
        // If the message was not found, at + 1 wraps round to 0 and the search fails again, so a
        // message that never came is reported once, by the check above.
        EXPECT_EQ(err.find(c.message, at + 1), std::string::npos) << c.what << ": once";
    }
    // The steps whose frames never reached the folder are not listed, and no broken PNG is left.
    EXPECT_EQ(ReadFile(Path("frames/steps.txt")), "");
    // The iterator throws when the folder does not exist, so this also relies on the run having
    // created it before the write failed.
    for (const auto& e : fs::directory_iterator(dir_ / "frames")) EXPECT_NE(e.path().extension(), ".png") << e.path();
}

TEST_F(AppRun, BadInputIsRefusedWithOneLineAndExitStatusTwo) {
    // Each file with two lines has its mistake on the second, so the 2 in the expected message
    // proves that lines are counted.
    WriteFile("bad-settings.txt", "audio.volume = 0.5\nfocus.speed = quick\n");
    WriteFile("bad-scenario.txt", "at 1 ping\nat 2 sync write 300=1\n");
    WriteFile("bad-input.txt", "at 1 tap 10\n");
    WriteFile("bad-step.txt", "at 1 quit\n#step 2\n");
    fs::create_directories(dir_ / "config/zelto-face");
    // Files the cases read and then name as the target of --record. Their text is kept here to be
    // compared after the last case, which shows that no refused recording emptied or changed them.
    // The one under config is read by each run without being named, so it has to be valid or its
    // warning would spoil the exact comparison.
    const std::map<std::string, std::string> inputs = {{"scenario.txt", "at 1 ping\n"},
                                                       {"settings.txt", "audio.volume = 0.5\n"},
                                                       {"script.txt", "at 1 quit\n"},
                                                       {"config/zelto-face/settings.txt", "eyes.turnSpeed = 3\n"}};
    for (const auto& [name, text] : inputs) WriteFile(name, text);
    // A hard link is the same file under another name, so comparing paths would not reveal it; the
    // refusal has to go by the file's identity.
    fs::create_hard_link(dir_ / "settings.txt", dir_ / "settings-link.txt");
    struct Case {
        std::vector<std::string> args;
        std::string message;
        AppPaths paths{"", ZELTO_ASSETS_DIR};
    };
    // Each case expects status 2 and exactly this text on stderr, with nothing before or after it.
    // The size 0x100 is read as width 0 and height 100, not as a hexadecimal number, and a newline
    // in a file name is shown as \n so that the message stays on one line.
    const std::vector<Case> cases = {
        {{"--headless", "--nope"}, "zelto-face: unknown option '--nope' (see --help)\n"},
        {{"--headless", "--size", "0x100"},
         "zelto-face: --size 0x100 is out of range: width and height must be from 1 to 8192\n"},
        {{"--headless", "--settings", Path("missing.txt")},
         "zelto-face: cannot read settings file '" + Path("missing.txt") + "': no such file\n"},
        {{"--headless", "--settings", dir_.string()},
         "zelto-face: cannot read settings file '" + dir_.string() + "': not a regular file\n"},
        {{"--headless", "--settings", Path("bad-settings.txt")},
         "zelto-face: " + Path("bad-settings.txt") + ":2: focus.speed needs a number from 0.001 to 1000, not 'quick'\n"},
        {{"--headless", "--scenario", Path("bad-scenario.txt")},
         "zelto-face: " + Path("bad-scenario.txt") + ":2: key '300' is not a number from 0 to 127\n"},
        {{"--headless", "--input-script", Path("bad-input.txt")},
         "zelto-face: " + Path("bad-input.txt") + ":1: tap needs an x and a y in pixels\n"},
        {{"--headless", "--input-script", Path("bad-step.txt")},
         "zelto-face: " + Path("bad-step.txt") + ":2: a step line is '# step SECONDS NAME DESCRIPTION'\n"},
        // Reads that used to abort or hang end in the same one line.
        {{"--headless", "--settings", "/proc/self/mem"},
         "zelto-face: cannot read settings file '/proc/self/mem': read error (Input/output error)\n"},
        {{"--headless", "--scenario", "/dev/zero"}, "zelto-face: cannot read scenario file '/dev/zero': not a regular file\n"},
        {{"--headless", "--input-script", Path("no\nsuch.txt")},
         "zelto-face: cannot read input script \"" + Path("no\\nsuch.txt") + "\": no such file\n"},
        {{"--headless", "--frames", "1", "--record", Path("no-such-dir/session.txt")},
         "zelto-face: cannot record to '" + Path("no-such-dir/session.txt") + "': No such file or directory\n"},
        {{"--headless", "--frames", "1", "--record", dir_.string()},
         "zelto-face: cannot record to '" + dir_.string() + "': Is a directory\n"},
        // A recording never goes over a file the run reads, under any name, nor into a kernel knob.
        {{"--headless", "--frames", "1", "--scenario", Path("scenario.txt"), "--record", Path("scenario.txt")},
         "zelto-face: cannot record to '" + Path("scenario.txt") + "': it is the scenario file\n"},
        {{"--headless", "--frames", "1", "--settings", Path("settings.txt"), "--record", Path("settings-link.txt")},
         "zelto-face: cannot record to '" + Path("settings-link.txt") + "': it is the settings file\n"},
        {{"--headless", "--frames", "1", "--record", Path("config/zelto-face/settings.txt")},
         "zelto-face: cannot record to '" + Path("config/zelto-face/settings.txt") + "': it is the settings file\n"},
        {{"--headless", "--frames", "1", "--input-script", Path("script.txt"), "--record", Path("script.txt")},
         "zelto-face: cannot record to '" + Path("script.txt") + "': it is the input script\n"},
        {{"--headless", "--frames", "1", "--record", "/proc/self/comm"},
         "zelto-face: cannot record to '/proc/self/comm': a file of the kernel's, not a recording's\n"},
        {{"--headless"},
         "zelto-face: missing asset Clips/default.json (looked in " + Path("none") + ")\n",
         AppPaths{"", Path("none")}},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(Run(c.args, &err, c.paths), 2) << c.message;
        EXPECT_EQ(err, c.message);
    }
    for (const auto& [name, text] : inputs) EXPECT_EQ(ReadFile(Path(name)), text) << name;
}

TEST_F(AppRun, ARecordingOfAnySizeTheAppMakesReplays) {
    // As large as a recording grows by default (record.maxMiB); the start is what is checked here.
    std::string text = "at 0.5 ping\nexpect 05 01 01 05 01 41\n";
    // Each comment line is 1003 bytes long. The loop adds one only while the text is shorter than
    // 67108864 - 1003 bytes, so the file ends up less than one such line short of 64 MiB and never
    // reaches it.
    const std::string comment = "# " + std::string(1000, '-') + "\n";
    while (text.size() < (64u << 20) - comment.size()) text += comment;
    WriteFile("long.txt", text);
    std::string err;
    // Status 0 says more than that the file was accepted: an expectation that was not met would
    // give 1, so the ping at its start was played and answered.
    EXPECT_EQ(Run({"--headless", "--seconds", "1", "--size", "16x9", "--out", Path("out"),
                   "--scenario", Path("long.txt")},
                  &err),
              0)
        << err;
}

TEST_F(AppRun, ARecordingOfAScriptedDongleKeepsItsNameAndAddress) {
    // In the file this reads \x231: the escape takes two hexadecimal digits, so 23 becomes # and
    // the 1 is an ordinary character. The two spaces before "robot" must survive as well.
    WriteFile("named.txt", "name Zelto \\x231  robot\ndevice AB:CD:EF:01:02:03\nat 0.1 ping\n");
    std::string err;
    ASSERT_EQ(Run({"--headless", "--seconds", "1", "--size", "16x9", "--out", Path("out"), "--scenario", Path("named.txt"),
                   "--record", Path("rec.txt")},
                  &err),
              0)
        << err;
    // The recording is parsed rather than compared as text, so it may escape the name in its own
    // way as long as reading it gives the same name and address.
    const auto replayed = platform::radio::ParseScenario(ReadFile(Path("rec.txt")));
    ASSERT_TRUE(replayed.value) << replayed.error.message;
    EXPECT_EQ(replayed.value->name, "Zelto #1  robot");
    EXPECT_EQ(replayed.value->device, "AB:CD:EF:01:02:03");
}

// What a file holds reaches the exit line written out and cut short, never raw or whole.
TEST_F(AppRun, TheExitLineShowsAnyValueAsOneBoundedPrintableLine) {
    const fs::path assets = dir_ / "assets";
    fs::copy(ZELTO_ASSETS_DIR, assets, fs::copy_options::recursive);
    std::string clip = ReadFile((assets / "Clips/default.json").string());
    // The nine characters are the word and its two quotes. The new text holds JSON escapes, so the
    // file stays valid and the escape character, the NUL and the newline appear only once the app
    // has decoded it.
    clip.replace(clip.find("\"default\""), 9, "\"\\u001b[2J\\u0000\\nError: forged\"");
    { std::ofstream(assets / "Clips/default.json") << clip; }
    WriteFile("font.txt", "font.file = " + std::string(3'000'000, 'f') + "\n");
    struct Case {
        std::vector<std::string> args;
        AppPaths paths;
        std::string ending;
    } cases[] = {
        {{"--headless"}, {"", assets.string()}, "named '\\x1B[2J\\x00\\nError: forged', the file says 'default'\n"},
        {{"--headless", "--settings", Path("font.txt")}, {"", ZELTO_ASSETS_DIR}, "... (3000000 bytes): no such file\n"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(Run(c.args, &err, c.paths), 2);
        // Only the ending is fixed, and on failure just 300 characters are printed, so a message
        // that was not cut short cannot flood the test's output.
        EXPECT_TRUE(err.ends_with(c.ending)) << err.substr(0, 300);
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);) {
            // The length is given because the string contains a NUL, at which a plain C string
            // would stop.
            EXPECT_EQ(line.find_first_of(std::string("\x1B\0", 2)), std::string::npos) << line;
            EXPECT_LT(line.size(), 1000u);
        }
    }
}

TEST_F(AppRun, AMissingSoundIsNamed) {
    // A copy of the assets without one sound.
    const fs::path assets = dir_ / "assets";
    // The copies below create Clips and Sounds themselves but not the folder above them.
    fs::create_directories(assets);
    fs::copy(ZELTO_ASSETS_DIR "/Clips", assets / "Clips", fs::copy_options::recursive);
    fs::copy(ZELTO_ASSETS_DIR "/Sounds", assets / "Sounds", fs::copy_options::recursive);
    fs::remove(assets / "Sounds" / "woof.wav");
    std::string err;
    EXPECT_EQ(Run({"--headless"}, &err, AppPaths{"", assets.string()}), 2);
    // Here the folder is found and one file in it is not, so the sound is named with the folder it
    // was expected in, and the run ends before a frame is drawn.
    EXPECT_EQ(err, "zelto-face: missing asset Sounds/woof.wav (in " + assets.string() + ")\n");
}

}  // namespace
}  // namespace app
