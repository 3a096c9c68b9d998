#pragma once
// A fake /sys/bus/iio/devices in a temporary folder: devices are folders of small text files.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class FakeIioTree {
public:
    FakeIioTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelto-iio-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~FakeIioTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    FakeIioTree(const FakeIioTree&) = delete;
    FakeIioTree& operator=(const FakeIioTree&) = delete;

    const std::string& root() const { return root_; }

    // Writes root/<device>/<file>, making the device's folder.
    void Write(const std::string& device, const std::string& file, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(root_) / device);
        std::ofstream(std::filesystem::path(root_) / device / file, std::ios::trunc) << text;
    }
    void Remove(const std::string& device, const std::string& file = {}) {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(root_) / device / file, ec);
    }
    // A device of `type` ("accel" or "magn") with raw values and a shared scale.
    void Device(const std::string& device, const std::string& type, int x, int y, int z, const std::string& scale,
                const std::string& name = "fake") {
        Write(device, "name", name + "\n");
        Write(device, "in_" + type + "_x_raw", std::to_string(x) + "\n");
        Write(device, "in_" + type + "_y_raw", std::to_string(y) + "\n");
        Write(device, "in_" + type + "_z_raw", std::to_string(z) + "\n");
        if (!scale.empty()) Write(device, "in_" + type + "_scale", scale + "\n");
    }

private:
    std::string root_;
};

}  // namespace testsupport
