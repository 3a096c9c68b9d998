/*
 * Keeps both strings in one function-local static, built on first use, so a setter works even
 * during static initialisation. Getters return views into them, which a later set of the same
 * string can leave dangling.
 */
#include "engine/SystemInfo.h"

namespace engine::SystemInfo {
namespace {
struct Values {
    std::string operatingSystem, appVersion;
};
Values& values() {
    static Values v;
    return v;
}
}  // namespace

std::string_view operatingSystem() { return values().operatingSystem; }
void SetOperatingSystem(std::string description) { values().operatingSystem = std::move(description); }
std::string_view appVersion() { return values().appVersion; }
void SetAppVersion(std::string version) { values().appVersion = std::move(version); }

}  // namespace engine::SystemInfo
