#pragma once
// What the scanner needs to know of the phone itself: the Android API level, for the wording of
// the Bluetooth dialog.

#include <string_view>

namespace Orbenix::Metrics {

class DeviceInfo {
public:
    // The number in the three characters after the first "-" of the operating system's
    // description ("... API-26 ..." gives 26; blanks around the digits are allowed). 0 when
    // there is no "-" or no number there, as on a desktop. Logs "API Level: " and the result at debug.
    static int GetAndroidAPILevel();
    static int AndroidAPILevelOf(std::string_view operatingSystem);  // the same, without the log
};

}  // namespace Orbenix::Metrics
