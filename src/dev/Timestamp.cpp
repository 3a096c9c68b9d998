#include "dev/Timestamp.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <iomanip>
#include <sstream>

namespace Orbenix::Dev {

namespace {

std::string LocaleForm(const std::tm& utc, const std::locale& locale) {
    std::ostringstream out;
    out.imbue(locale);
    out << std::put_time(&utc, "%x %X");
    return out.str();
}

}  // namespace

std::locale UserLocale() {
    try {
        return std::locale("");
    } catch (const std::exception&) {
        return std::locale::classic();  // the environment names a locale this system lacks
    }
}

TimestampFormat::TimestampFormat(const std::locale& locale) : locale_(locale) {
    // A day and hour that no two fields share, so any form that differs from the C one shows it.
    std::tm probe{};
    probe.tm_year = 2024 - 1900;
    probe.tm_mon = 0;
    probe.tm_mday = 31;
    probe.tm_hour = 15;
    probe.tm_min = 4;
    probe.tm_sec = 5;
    probe.tm_wday = 3;
    probe.tm_yday = 30;
    fixed_ = LocaleForm(probe, locale_) == LocaleForm(probe, std::locale::classic());
}

std::string TimestampFormat::Format(std::chrono::system_clock::time_point when) const {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when));
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc)) return "--/--/---- --:--:--";  // a year beyond what tm can hold
    if (!fixed_) return LocaleForm(utc, locale_);
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace Orbenix::Dev
