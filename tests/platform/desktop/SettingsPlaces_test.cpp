/*
 * Feeds a table of made-up environments to DefaultSettingsPlaces and compares the system-wide and
 * per-user paths it returns. The lookup it is given is a lambda over a map, so the real
 * environment of the test process is not what the cases read.
 */
#include "platform/desktop/SettingsPlaces.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::desktop::DefaultSettingsPlaces;
using Environment = std::map<std::string, std::string>;

TEST(SettingsPlaces, FollowTheEnvironmentAsTheXdgRulesSay) {
    struct Case {
        const char* name;
        Environment env;
        std::string system, user;
    };
    const std::vector<Case> cases = {
        {"nothing set", {}, "/etc/zelto-face/settings.txt", ""},
        {"home", {{"HOME", "/home/u"}}, "/etc/zelto-face/settings.txt", "/home/u/.config/zelto-face/settings.txt"},
        {"xdg over home",
         {{"XDG_CONFIG_HOME", "/conf/"}, {"HOME", "/home/u"}},
         "/etc/zelto-face/settings.txt",
         "/conf/zelto-face/settings.txt"},
        {"relative xdg ignored",
         {{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/u"}},
         "/etc/zelto-face/settings.txt",
         "/home/u/.config/zelto-face/settings.txt"},
        {"empty xdg ignored",
         {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
         "/etc/zelto-face/settings.txt",
         "/home/u/.config/zelto-face/settings.txt"},
        {"relative home: no user file", {{"HOME", "u"}}, "/etc/zelto-face/settings.txt", ""},
        {"another sysconfdir", {{"ZELTO_FACE_SYSCONFDIR", "/opt/etc"}}, "/opt/etc/zelto-face/settings.txt", ""},
        {"empty sysconfdir ignored", {{"ZELTO_FACE_SYSCONFDIR", ""}}, "/etc/zelto-face/settings.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As with getenv, a null pointer means unset and "" means set but empty, so the table can
        // tell the two apart. The pointer belongs to the case's own map, which outlives the call.
        const auto places = DefaultSettingsPlaces([&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        // A default path has the string "", which is how a case says that there is no user file.
        EXPECT_EQ(places.system.string(), c.system);
        EXPECT_EQ(places.user.string(), c.user);
    }
}

}  // namespace
