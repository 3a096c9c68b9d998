/*
 * Finds the Android API level by parsing the text after the first dash of the system description;
 * a result of 0 stands for every kind of failure.
 */
#include "metrics/DeviceInfo.h"

#include <charconv>
#include <string>

#include "engine/Log.h"
#include "engine/SystemInfo.h"

namespace Orbenix::Metrics {

int DeviceInfo::AndroidAPILevelOf(std::string_view os) {
    const auto dash = os.find('-');
    if (dash == std::string_view::npos) return 0;
    // substr stops at the end of the text, so a dash in last place leaves no digits.
    std::string_view digits = os.substr(dash + 1, 3);
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    int level = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    // The number must fill the trimmed text: "9 x" stops after the 9 and gives 0.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || level < 0) return 0;
    return level;
}

int DeviceInfo::GetAndroidAPILevel() {
    const int level = AndroidAPILevelOf(engine::SystemInfo::operatingSystem());
    engine::Debug::LogDebug("API Level: " + std::to_string(level));  // a phone's detail, not an event
    return level;
}

}  // namespace Orbenix::Metrics
