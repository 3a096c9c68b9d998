/*
 * Checks how settings files and the command line combine into one run's options and tunables,
 * using real files in a temporary folder. A test writes the files, Load parses the arguments and
 * lays the files under them, and the test reads the outcome, the warnings or the error. Precedence
 * rises from the system's file to the user's, then the file named by --settings, then the command
 * line. PrintSettings is checked too, both for the source it names beside a key and for being
 * readable as a settings file again.
 */
#include "app/SettingsFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/Settings.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and two default places inside it, so the settings of the machine
// running the tests play no part.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("zelto-settings-test-" + std::to_string(::getpid()));
        // A run that was cut short may have left a folder under the same id; its files would count
        // as settings here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Order matters: the system's file comes first and the user's second, and the later one
        // wins. Neither file exists until a test writes it.
        places_ = {dir_ / "etc.txt", dir_ / "user.txt"};
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The stream is a temporary, so it is flushed and closed when the statement ends and a Load on
    // the next line sees the whole text. Writing a name again replaces its content.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    // Returns a new string. Passed straight into Load's list of views, it lives until that full
    // expression ends, which is long enough for the parse and the load.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // The command line, then the files over its defaults; false when either is refused.
    bool Load(std::vector<std::string_view> args, Options& o, LoadedSettings& loaded, std::string& error) const {
        const CommandLineParse parsed = ParseCommandLine(args);
        if (!parsed.options) {
            error = parsed.error;
            return false;
        }
        // The whole of o is replaced, so nothing from an earlier Load remains in it when a test
        // uses the same variable again.
        o = *parsed.options;
        return LoadSettings(o, places_, loaded, error);
    }

    // The "# from:" line --print-settings gives key.
    static std::string From(const std::string& printed, const std::string& key) {
        // The newline and the ' =' fix both ends of the key: 'radio' does not match the line for
        // 'radio.adapter'.
        const auto at = printed.find("\n" + key + " =");
        // A missing key comes back as readable text, so the comparison fails with the key's name
        // in the message.
        if (at == std::string::npos) return "(no " + key + ")";
        // Searches backwards from the key, so the nearest source line above it is the one taken.
        const auto from = printed.rfind("# from: ", at);
        // 8 is the length of '# from: '. For '# from: default' right above 'focus.speed =' the cut
        // runs from after that prefix up to the newline before the key, giving 'default'.
        return printed.substr(from + 8, at - from - 8);
    }

    fs::path dir_;
    platform::desktop::SettingsPlaces places_;
};

TEST_F(SettingsFiles, EachFileOverTheOneBeforeAndTheCommandLineOverAll) {
    Write("etc.txt",
          "window.rotate = 90\nradio = bluez\nradio.adapter = hci1\naudio.volume = 0.5\neyes.turnSpeed = 3\nfps = 20\n");
    Write("user.txt", "window.rotate = 180\naudio.volume = 0.25\nwindow.kiosk = on\ncontrol = /run/face/control\n");
    Write("more.txt", "window.rotate = 270\nfps = 25\n");
    Options o;
    LoadedSettings loaded;
    std::string error;
    ASSERT_TRUE(Load({"--settings", Path("more.txt"), "--fps", "60", "--size", "320x180"}, o, loaded, error)) << error;
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_EQ(o.rowOptions.value("--rotate"), "270");
    EXPECT_EQ(o.radio, "bluez");
    EXPECT_EQ(o.rowOptions.value("--adapter"), "hci1");
    EXPECT_TRUE(o.rowOptions.has("--kiosk"));
    EXPECT_EQ(o.controlPath, "/run/face/control");
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(o.width, 320);
    // 0.25 has an exact binary form, so plain equality is sound here.
    EXPECT_EQ(loaded.tunables.volume, 0.25f);
    EXPECT_EQ(loaded.tunables.eyeTurnSpeed, 3);

    const std::string printed = PrintSettings(o, loaded);
    const std::string etc = "the system's file '" + Path("etc.txt") + "'";
    const std::string user = "the user's file '" + Path("user.txt") + "'";
    EXPECT_EQ(From(printed, "radio"), etc);
    EXPECT_EQ(From(printed, "eyes.turnSpeed"), etc);
    EXPECT_EQ(From(printed, "audio.volume"), user);
    EXPECT_EQ(From(printed, "window.kiosk"), user);
    EXPECT_EQ(From(printed, "window.rotate"), "--settings '" + Path("more.txt") + "'");
    EXPECT_EQ(From(printed, "fps"), "the command line (--fps 60)");
    EXPECT_EQ(From(printed, "window.size"), "the command line (--size 320x180)");
    EXPECT_EQ(From(printed, "focus.speed"), "default");
    EXPECT_EQ(From(printed, "window.hideCursor"), "default");

    // What it prints is a settings file that gives this run's settings again.
    const auto again = ReadSettingsText(printed, shell::ShellTunables{}, AppOptionKeys());
    ASSERT_TRUE(again) << again.error.line << ": " << again.error.message;
    // The reading starts from default tunables, so the values that differ from the defaults can
    // have come only from the printed text.
    EXPECT_EQ(again.value->tunables, loaded.tunables);
    EXPECT_EQ(again.value->options.at("window.rotate"), "270");
    EXPECT_EQ(again.value->options.at("fps"), "60");
    EXPECT_EQ(again.value->options.at("window.kiosk"), "on");
    EXPECT_EQ(again.value->options.at("radio.adapter"), "hci1");

    // Whatever the command line, the print reads back, a scenario's radio too.
    for (std::vector<std::string_view> args : {std::vector<std::string_view>{"--radio", "script:s.txt", "--quiet"},
                                               {"--demo", "--headless"},
                                               {"--scenario", "s.txt", "--kiosk"}}) {
        // The two files are still in place, so these arguments also have to displace the 'radio =
        // bluez' in the system's file before the result is printed.
        ASSERT_TRUE(Load(args, o, loaded, error)) << error;
        const auto read = ReadSettingsText(PrintSettings(o, loaded), shell::ShellTunables{}, AppOptionKeys());
        EXPECT_TRUE(read) << args[0] << ": " << read.error.line << ": " << read.error.message;
    }
}

TEST_F(SettingsFiles, MissingDefaultFilesAreSilentAndABadOneIsLeftOutWithOneLine) {
    Options o;
    LoadedSettings loaded;
    std::string error;
    ASSERT_TRUE(Load({}, o, loaded, error)) << error;
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_EQ(loaded.tunables, shell::ShellTunables{});
    // The search text is the common start of the sources for both default files and the command
    // line, so none of them may be named when nothing was given.
    EXPECT_EQ(PrintSettings(o, loaded).find("# from: the"), std::string::npos);

    // A bad line leaves its whole file out; the other file still counts.
    Write("etc.txt", "audio.volume = 0.5\nwindow.rotate = 90\n");
    // The good first line matters: eyes.turnSpeed must stay at its default, which shows that the
    // file is dropped whole and not just from the bad line on.
    Write("user.txt", "eyes.turnSpeed = 4\nwindow.rotate = 45\n");
    ASSERT_TRUE(Load({}, o, loaded, error)) << error;
    ASSERT_EQ(loaded.warnings.size(), 1u);
    EXPECT_EQ(loaded.warnings[0], Path("user.txt") +
                                      ":2: window.rotate needs 0, 90, 180 or 270, not '45'; that file is "
                                      "left out, the other settings stand");
    EXPECT_EQ(o.rowOptions.value("--rotate"), "90");
    EXPECT_EQ(loaded.tunables.volume, 0.5f);
    EXPECT_EQ(loaded.tunables.eyeTurnSpeed, shell::ShellTunables{}.eyeTurnSpeed);

    // So is one that cannot be read.
    fs::remove(dir_ / "etc.txt");
    // A folder in the file's place exists but can't be read as settings, which sets it apart from
    // a missing file.
    fs::create_directory(dir_ / "etc.txt");
    Write("user.txt", "eyes.turnSpeed = 4\n");
    ASSERT_TRUE(Load({}, o, loaded, error)) << error;
    // Still one warning although loaded is reused: the line from the previous load must not
    // linger.
    ASSERT_EQ(loaded.warnings.size(), 1u);
    EXPECT_EQ(loaded.warnings[0], "cannot read settings file '" + Path("etc.txt") +
                                      "': not a regular file; that file is left out, the other settings stand");
    EXPECT_EQ(loaded.tunables.eyeTurnSpeed, 4);

    // A path through a file is only missing; one behind a folder this user may not enter is
    // unreadable, and said so (root enters every folder).
    places_ = {dir_ / "user.txt" / "settings.txt", dir_ / "locked" / "settings.txt"};
    fs::create_directory(dir_ / "locked");
    Write("locked/settings.txt", "fps = 20\n");
    fs::permissions(dir_ / "locked", fs::perms::none);
    ASSERT_TRUE(Load({}, o, loaded, error)) << error;
    // Access is given back right after the load, because TearDown has to get into the folder to
    // delete the file in it.
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    EXPECT_EQ(loaded.files[0].state, "not there");
    if (::geteuid() != 0) {
        ASSERT_EQ(loaded.warnings.size(), 1u);
        EXPECT_NE(loaded.warnings[0].find("cannot read settings file '" + Path("locked/settings.txt") + "'"), std::string::npos)
            << loaded.warnings[0];
    }
    places_ = {dir_ / "etc.txt", dir_ / "user.txt"};

    // The file the command line names is no default: a bad one ends the run.
    Write("more.txt", "fps = 0\n");
    EXPECT_FALSE(Load({"--settings", Path("more.txt")}, o, loaded, error));
    EXPECT_EQ(error, Path("more.txt") + ":1: fps needs a whole number from 1 to 240, not '0'");
    // A missing default file passes without a word, but a missing file that was asked for by name
    // is an error.
    EXPECT_FALSE(Load({"--settings", Path("none.txt")}, o, loaded, error));
    EXPECT_EQ(error, "cannot read settings file '" + Path("none.txt") + "': no such file");
}

// A file's key gives way to the options that take its place as well as to its own, and the
// radio and the demo dongle are one choice, the later file's.
TEST_F(SettingsFiles, TheOptionsThatTakeAKeysPlaceWinOverIt) {
    struct Case {
        const char* etc;
        const char* user;
        std::vector<std::string_view> args;
        bool demo;
        std::optional<std::string> radio;
        bool kiosk;
        engine::LogLevel level;
    };
    using L = engine::LogLevel;
    // Where a file's radio and the demo meet, the loser is cleared: 'radio = bluez' under --demo
    // leaves radio unset. 'radio = auto' makes no choice, so start.demo in the same file stands.
    // Kiosk gives way to --headless and to --input-script, and a later 'off' cancels an earlier
    // 'on'.
    const Case cases[] = {
        {"radio = bluez", "", {"--demo"}, true, std::nullopt, false, L::Info},
        {"radio = bluez", "", {"--scenario", "s.txt"}, false, std::nullopt, false, L::Info},
        {"start.demo = on", "", {"--radio", "loopback"}, false, "loopback", false, L::Info},
        {"start.demo = on", "radio = bluez", {}, false, "bluez", false, L::Info},
        {"radio = bluez", "start.demo = on", {}, true, std::nullopt, false, L::Info},
        {"start.demo = on\nradio = auto", "", {}, true, std::nullopt, false, L::Info},
        {"window.kiosk = on", "", {"--headless"}, false, std::nullopt, false, L::Info},
        {"window.kiosk = on", "", {"--input-script", "i.txt"}, false, std::nullopt, false, L::Info},
        {"window.kiosk = on", "window.kiosk = off", {}, false, std::nullopt, false, L::Info},
        {"log.level = debug", "", {"--quiet"}, false, std::nullopt, false, L::Error},
        {"log.level = debug", "", {}, false, std::nullopt, false, L::Debug},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.etc) + " | " + c.user);
        // Both files are written in each round, even when empty, so the previous row's settings
        // can't leak into this one.
        Write("etc.txt", c.etc);
        Write("user.txt", c.user);
        Options o;
        LoadedSettings loaded;
        std::string error;
        ASSERT_TRUE(Load(c.args, o, loaded, error)) << error;
        EXPECT_EQ(o.demo, c.demo);
        // An unset radio must equal nullopt; an empty string or a leftover 'bluez' would fail.
        EXPECT_EQ(o.radio, c.radio);
        EXPECT_EQ(o.rowOptions.has("--kiosk"), c.kiosk);
        EXPECT_EQ(o.logLevel, c.level);
    }
}

}  // namespace
}  // namespace app
