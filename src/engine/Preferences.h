#pragma once
// Persistent integer preferences, kept across runs of the app.

#include <string_view>

namespace engine {

class Preferences {
public:
    virtual ~Preferences() = default;
    virtual int GetInt(std::string_view key, int defaultValue) = 0;  // the stored value, or defaultValue
    virtual void SetInt(std::string_view key, int value) = 0;        // stores and keeps it
    virtual void DeleteAll() = 0;                                    // forgets every key
};

}  // namespace engine
