#pragma once
// Preferences in the browser's localStorage, under keys of their own ("zelto-face.<key>").

#include "engine/Preferences.h"

namespace platform::web {

class WebPreferences final : public engine::Preferences {
public:
    int GetInt(std::string_view key, int defaultValue) override;
    void SetInt(std::string_view key, int value) override;
    void DeleteAll() override;
};

}  // namespace platform::web
