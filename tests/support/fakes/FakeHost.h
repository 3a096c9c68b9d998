/*
 * SetKeepAwake and SetTargetFrameRate keep just the last value given, while quits are counted and
 * URLs are appended in call order, so a test drives the app first and reads the public fields
 * afterwards.
 */
#pragma once
// A host that records what the app asked of it.

#include <string>
#include <vector>

#include "engine/Host.h"

namespace testsupport::fakes {

class FakeHost : public engine::Host {
public:
    std::string PersistentDataPath() override { return dataPath; }
    void SetKeepAwake(bool value) override { keepAwake = value; }
    void SetTargetFrameRate(int fps) override { targetFrameRate = fps; }
    void Quit() override { ++quitCalls; }
    void OpenURL(std::string_view url) override { openedUrls.emplace_back(url); }

    std::string dataPath = "/nonexistent/zelto-face";
    bool keepAwake = false;
    // Stays at -1 until SetTargetFrameRate is first called.
    int targetFrameRate = -1;
    int quitCalls = 0;
    std::vector<std::string> openedUrls;
};

}  // namespace testsupport::fakes
