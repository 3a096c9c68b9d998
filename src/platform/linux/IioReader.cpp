/*
 * Turns sysfs text into scaled, rotated three-axis readings. Read() calls Find() while its Device
 * is not found; Find() stores the raw file paths, scale, offset and matrix there, so later reads
 * open just the three raw files. ReadSmallFile() fetches the text and ParseSysfsNumber() checks
 * it, both while finding and while reading. The accelerometer and the magnetometer each have their
 * own Device, so losing one leaves the other alone. A raw file that cannot be read clears the
 * Device, which sends the next reads back through Find() at a limited rate.
 */
#include "platform/linux/IioReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "engine/NumberText.h"

namespace platform::linuxbackend {
namespace {

constexpr double kLookAgainSeconds = 1;
constexpr const char* kAxes[3] = {"x", "y", "z"};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A small sysfs file into `buffer`, without the heap: sysfs values are a line of text.
enum class FileRead { Ok, Missing, Failed };
// On Ok, `text` points into `buffer` and holds until the buffer is filled again; on the other
// results it is left untouched. Only ENOENT counts as Missing, so a file that exists but cannot be
// opened is reported instead of being passed over as absent.
FileRead ReadSmallFile(const char* path, char (&buffer)[256], std::string_view& text) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    std::size_t used = 0;
    while (used < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + used, sizeof buffer - used);
        if (n < 0) {
            // A signal interrupted the read before any data came; nothing is lost by trying again.
            if (errno == EINTR) continue;
            ::close(fd);
            return FileRead::Failed;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The loop ended without seeing the end of the file, so the text may be cut off. The longest
    // value accepted is therefore 255 bytes.
    if (used == sizeof buffer) return FileRead::Failed;  // not a sysfs value
    text = std::string_view(buffer, used);
    return FileRead::Ok;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

// A leading plus, an infinity and a NaN all give nothing, so callers can do arithmetic on the
// result without checking it for finiteness again.
std::optional<double> ParseSysfsNumber(std::string_view text) {
    text = Trim(text);
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto value = engine::ParseNumber(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Cuts one row at a time off the front of `text`, then one cell at a time off the row, filling the
// array row by row: row 1, column 2 lands in m[5].
std::optional<std::array<double, 9>> ParseMountMatrix(std::string_view text) {
    std::array<double, 9> m{};
    text = Trim(text);
    for (int row = 0; row < 3; ++row) {
        const std::size_t semi = text.find(';');
        // A semicolon must follow rows 0 and 1 and must not follow row 2, so one test refuses both
        // too few and too many rows. "1,0,0;0,1,0" fails at row 1, where no semicolon is left.
        if ((row < 2) != (semi != std::string_view::npos)) return std::nullopt;
        std::string_view rowText = row < 2 ? text.substr(0, semi) : text;
        if (row < 2) text.remove_prefix(semi + 1);
        for (int col = 0; col < 3; ++col) {
            const std::size_t comma = rowText.find(',');
            // The same rule for commas: a row of two cells fails at column 1, a row of four at
            // column 2.
            if ((col < 2) != (comma != std::string_view::npos)) return std::nullopt;
            const auto value = ParseSysfsNumber(col < 2 ? rowText.substr(0, comma) : rowText);
            if (!value) return std::nullopt;
            m[static_cast<std::size_t>(row * 3 + col)] = *value;
            if (col < 2) rowText.remove_prefix(comma + 1);
        }
    }
    return m;
}

IioReader::IioReader(std::string root, RateLimitedLog& log) : root_(std::move(root)), log_(log) {}

// Starts by clearing `device`, including its lookedAt, and fills it only when a candidate passes
// every check. A caller that limits how often it looks must set lookedAt after this returns.
bool IioReader::Find(const char* type, Device& device, std::string& problem) {
    device = Device{};
    std::vector<std::string> candidates;
    if (DIR* dir = ::opendir(root_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name.starts_with("iio:device")) candidates.emplace_back(name);
        }
        ::closedir(dir);
    } else {
        problem = "no IIO devices under " + root_;
        return false;
    }
    // readdir() promises no order, so sorting keeps the choice the same from run to run. The order
    // is that of text: iio:device10 comes before iio:device2.
    std::sort(candidates.begin(), candidates.end());
    const std::string prefix = std::string("in_") + type + "_";
    // The answer if no candidate has this type. A candidate that is rejected below overwrites it
    // with its own complaint, and the last one rejected is what the caller sees.
    problem = std::string("no IIO ") + (std::string_view(type) == "accel" ? "accelerometer" : "magnetometer") + " under " + root_;
    char buffer[256];
    std::string_view text;
    for (const std::string& candidate : candidates) {
        const std::string dir = root_ + "/" + candidate + "/";
        if (!Exists(dir + prefix + "x_raw")) continue;
        Device d;
        d.name = candidate;
        if (ReadSmallFile((dir + "name").c_str(), buffer, text) == FileRead::Ok) d.name = std::string(Trim(text)) + " (" + candidate + ")";
        bool usable = true;
        for (std::size_t axis = 0; axis < 3 && usable; ++axis) {
            d.rawPaths[axis] = dir + prefix + kAxes[axis] + "_raw";
            // The per-axis value first, then the shared one.
            for (const char* what : {"scale", "offset"}) {
                std::optional<double> value;
                bool present = false;
                // The first file that exists decides. A per-axis file with bad text rejects the
                // device and does not fall back to the shared file, which could hide a wrong
                // calibration.
                for (const std::string& file : {dir + prefix + kAxes[axis] + "_" + what, dir + prefix + what}) {
                    const FileRead r = ReadSmallFile(file.c_str(), buffer, text);
                    if (r == FileRead::Missing) continue;
                    present = true;
                    if (r == FileRead::Ok) value = ParseSysfsNumber(text);
                    if (!value) problem = d.name + ": " + file + " is not a number";
                    break;
                }
                const bool isScale = std::string_view(what) == "scale";
                if (!present) {
                    // Without a scale only the direction is known: enough for a compass, not for g.
                    if (isScale && std::string_view(type) == "accel") {
                        problem = d.name + ": no " + prefix + "scale";
                        usable = false;
                    }
                    // Neutral values for (raw + offset) * scale. For an accelerometer without a
                    // scale, `usable` is already false and the 1.0 is never stored.
                    value = isScale ? 1.0 : 0.0;
                }
                if (!value) usable = false;
                if (usable) (isScale ? d.scale : d.offset)[axis] = *value;
            }
        }
        if (!usable) continue;
        // Only a missing file leads on to the next name; one that is present but malformed rejects
        // the candidate. With none of the three, the identity from Device's initialiser stays.
        for (const std::string& file : {dir + prefix + "mount_matrix", dir + "in_mount_matrix", dir + "mount_matrix"}) {
            const FileRead r = ReadSmallFile(file.c_str(), buffer, text);
            if (r == FileRead::Missing) continue;
            const auto m = r == FileRead::Ok ? ParseMountMatrix(text) : std::nullopt;
            if (!m) {
                problem = d.name + ": " + file + " is not a mount matrix";
                usable = false;
            } else {
                d.matrix = *m;
            }
            break;
        }
        if (!usable) continue;
        d.found = true;
        device = std::move(d);
        return true;
    }
    return false;
}

// Gives a complete vector or nothing: one bad axis drops the whole reading, so axes from different
// moments of success are never mixed.
std::optional<engine::Vec3> IioReader::Read(const char* type, Reading reading, Device& device, double unitsPerValue) {
    if (!device.found) {
        const double now = log_.Now();
        // A failed look at second 10 keeps further calls from scanning the directory until second
        // 11. The first call gets through because lookedAt starts at -1e300.
        if (now - device.lookedAt < kLookAgainSeconds) return std::nullopt;
        std::string problem;
        const bool found = Find(type, device, problem);
        // Has to come after Find(), which resets lookedAt along with the rest of the Device.
        device.lookedAt = now;
        if (!found) {
            log_.Problem(reading, problem);
            return std::nullopt;
        }
    }
    char buffer[256];
    std::string_view text;
    std::array<double, 3> v{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const FileRead r = ReadSmallFile(device.rawPaths[axis].c_str(), buffer, text);
        const auto raw = r == FileRead::Ok ? ParseSysfsNumber(text) : std::nullopt;
        if (!raw) {
            // Text that is not a number keeps the device, and the next call simply reads it again.
            // A file that cannot be read drops the device below.
            if (r == FileRead::Ok) {
                log_.Problem(reading, device.name + ": " + device.rawPaths[axis] + " is not a number");
            } else {
                // Gone (unplugged, driver unbound): look for it, or another, again later.
                log_.Problem(reading, device.name + ": cannot read " + device.rawPaths[axis] + "; looking for the device again");
                // The fresh Device would carry lookedAt = -1e300 and be searched for on the very
                // next call, so the current time is put back after the reset.
                const double lookedAt = log_.Now();
                device = Device{};
                device.lookedAt = lookedAt;
            }
            return std::nullopt;
        }
        // With raw 100, offset 0 and scale 0.0980665, the acceleration is 9.80665 m/s^2, and
        // dividing by kStandardGravity gives 1 g.
        v[axis] = (*raw + device.offset[axis]) * device.scale[axis] / unitsPerValue;
    }
    const auto& m = device.matrix;
    // Each row of the matrix gives one output axis. With 0, -1, 0; 1, 0, 0; 0, 0, 1 a vector of 1,
    // 0, 0 becomes 0, 1, 0.
    const double x = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
    const double y = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
    const double z = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
    // Finite inputs can still overflow in the products above. The 1e30 limit also keeps the
    // conversion to float within its range, which ends near 3.4e38.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || std::abs(x) > 1e30 || std::abs(y) > 1e30 ||
        std::abs(z) > 1e30) {
        log_.Problem(reading, device.name + ": reading out of range");
        return std::nullopt;
    }
    log_.Fine(reading);
    return engine::Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

std::optional<engine::Vec3> IioReader::ReadAcceleration() { return Read("accel", Reading::Accelerometer, accel_, kStandardGravity); }

std::optional<engine::Vec3> IioReader::ReadMagneticField() { return Read("magn", Reading::Magnetometer, magn_, 1.0); }

// Answers from the stored Device when there is one, without touching sysfs. Otherwise it scans at
// once, ignoring the one-second wait, and discards the problem text, so asking writes no log line.
bool IioReader::HasAccelerometer() {
    if (accel_.found) return true;
    std::string problem;
    return Find("accel", accel_, problem);
}

}  // namespace platform::linuxbackend
