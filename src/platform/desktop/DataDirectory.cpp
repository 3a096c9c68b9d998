#include "platform/desktop/DataDirectory.h"

#include <cstdlib>
#include <string>

namespace platform::desktop {

namespace {

// Without SDL's organisation folder ("Zelto/"): this is the fallback, not SDL's preference path.
constexpr const char* kAppDirectory = "zelto-face";

// Unset and empty mean the same: shells and launchers often export a variable as "".
const char* Lookup(const EnvironmentLookup& getenv, const char* name) {
    if (!getenv) return nullptr;
    const char* value = getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// A relative base would move the data with the working directory, so it counts as unset
// (the XDG base-directory rules say the same for XDG_DATA_HOME).
const char* LookupAbsolute(const EnvironmentLookup& getenv, const char* name) {
    const char* value = Lookup(getenv, name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// Callers join file names on with '/', so a trailing or doubled one would show up in every path.
std::filesystem::path Tidy(const std::filesystem::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::filesystem::path DataDirectory() {
    return DataDirectory([](const char* name) -> const char* { return std::getenv(name); });
}

std::filesystem::path DataDirectory(const EnvironmentLookup& getenv) {
    // An explicit choice is taken as given, relative or not: it is how tests and portable
    // installs point the app somewhere on purpose.
    if (const char* chosen = Lookup(getenv, "ZELTO_FACE_DATA_DIR")) return Tidy(chosen);
    if (const char* xdg = LookupAbsolute(getenv, "XDG_DATA_HOME")) return Tidy(std::filesystem::path(xdg) / kAppDirectory);
    if (const char* home = LookupAbsolute(getenv, "HOME"))
        return Tidy(std::filesystem::path(home) / ".local/share" / kAppDirectory);
    // Last resort, so the app still runs; the data may not survive a reboot. TMPDIR is read
    // through getenv rather than temp_directory_path() so the answer depends on getenv alone.
    const char* temp = LookupAbsolute(getenv, "TMPDIR");
    return Tidy(std::filesystem::path(temp != nullptr ? temp : "/tmp") / kAppDirectory);
}

}  // namespace platform::desktop
