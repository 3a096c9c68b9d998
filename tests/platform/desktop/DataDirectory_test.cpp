/*
 * Checks which folder is chosen for the program's data. The lookup of variables is passed in as a
 * function, so most cases run on a map and leave the real environment alone; one test covers the
 * default lookup. The override is used as the folder itself, while the other sources get a
 * subfolder of their own.
 */
#include "platform/desktop/DataDirectory.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::desktop::DataDirectory;
using Environment = std::map<std::string, std::string>;

// Answers like getenv: null for an unset name, which differs from a variable set to an empty
// string. The pointer refers into env and holds only while the map is unchanged.
const char* Find(const Environment& env, const char* name) {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
}

TEST(DataDirectory, FollowsTheEnvironmentInOrderOfPreference) {
    struct Case {
        const char* name;
        Environment env;
        std::string expected;
    };
    const Environment all = {{"ZELTO_FACE_DATA_DIR", "/data/zf"}, {"XDG_DATA_HOME", "/xdg"},
                             {"HOME", "/home/u"}, {"TMPDIR", "/scratch"}};
    // The order is override, XDG_DATA_HOME, HOME, TMPDIR, then /tmp. Empty values are passed over,
    // and so are relative XDG and HOME paths; only the override may be relative.
    const std::vector<Case> cases = {
        {"override wins", all, "/data/zf"},
        {"override loses its trailing slash", {{"ZELTO_FACE_DATA_DIR", "/data/zf//"}}, "/data/zf"},
        {"relative override taken as given", {{"ZELTO_FACE_DATA_DIR", "portable"}, {"HOME", "/home/u"}}, "portable"},
        {"empty override ignored", {{"ZELTO_FACE_DATA_DIR", ""}, {"XDG_DATA_HOME", "/xdg"}}, "/xdg/zelto-face"},
        {"xdg", {{"XDG_DATA_HOME", "/xdg/"}, {"HOME", "/home/u"}}, "/xdg/zelto-face"},
        {"relative xdg ignored", {{"XDG_DATA_HOME", "xdg"}, {"HOME", "/home/u"}}, "/home/u/.local/share/zelto-face"},
        {"empty xdg ignored", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u/"}}, "/home/u/.local/share/zelto-face"},
        {"home", {{"HOME", "/home/u"}}, "/home/u/.local/share/zelto-face"},
        {"relative home falls back to temp", {{"HOME", "u"}, {"TMPDIR", "/scratch"}}, "/scratch/zelto-face"},
        {"empty home falls back to temp", {{"HOME", ""}, {"TMPDIR", "/scratch/"}}, "/scratch/zelto-face"},
        {"nothing at all", {}, "/tmp/zelto-face"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataDirectory([&](const char* name) { return Find(c.env, name); }).string(), c.expected);
    }
}

TEST(DataDirectory, ReadsTheProcessEnvironment) {
    const char* previous = std::getenv("ZELTO_FACE_DATA_DIR");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("ZELTO_FACE_DATA_DIR", "/from/the/process", 1);
    std::string seen = DataDirectory().string();
    // The old value is put back before the check, and a variable that was unset is removed again,
    // not left empty.
    if (saved) ::setenv("ZELTO_FACE_DATA_DIR", saved->c_str(), 1);
    else ::unsetenv("ZELTO_FACE_DATA_DIR");
    EXPECT_EQ(seen, "/from/the/process");
}

}  // namespace
