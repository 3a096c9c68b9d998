#pragma once
// The date and time that starts each line of the development log: UTC, in the general
// date-and-time form of the user's locale (its own date form, a space, its own time form).
// The C (POSIX) locale's own form has a two-digit year, so it, and any locale whose form is
// the same, gets a fixed one instead:
//     MM/DD/YYYY HH:MM:SS      (24-hour clock, two digits each, four for the year)
// for example "01/31/2024 15:04:05".

#include <chrono>
#include <locale>
#include <string>

namespace Orbenix::Dev {

// The locale the user's environment names (LC_ALL, LC_TIME, LANG); the C locale when it names
// none, or one that is not installed.
std::locale UserLocale();

class TimestampFormat {
public:
    TimestampFormat() : TimestampFormat(UserLocale()) {}
    explicit TimestampFormat(const std::locale& locale);

    std::string Format(std::chrono::system_clock::time_point when) const;
    bool usesFixedForm() const { return fixed_; }

private:
    std::locale locale_;
    bool fixed_;
};

}  // namespace Orbenix::Dev
