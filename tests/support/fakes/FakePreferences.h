#pragma once
// Preferences kept in memory, which a test can read back.

#include <map>
#include <string>

#include "engine/Preferences.h"

namespace testsupport::fakes {

class FakePreferences : public engine::Preferences {
public:
    int GetInt(std::string_view key, int defaultValue) override {
        auto it = values.find(std::string(key));
        return it == values.end() ? defaultValue : it->second;
    }
    void SetInt(std::string_view key, int value) override { values[std::string(key)] = value; }
    void DeleteAll() override { values.clear(); }

    std::map<std::string, int, std::less<>> values;  // what is stored now
};

}  // namespace testsupport::fakes
