#include "platform/web/WebPreferences.h"

#include <string>

#include "engine/Log.h"
#include "platform/web/WebBrowser.h"

namespace platform::web {

int WebPreferences::GetInt(std::string_view key, int defaultValue) { return zw_pref_get(std::string(key).c_str(), defaultValue); }

void WebPreferences::SetInt(std::string_view key, int value) {
    // Private windows and full storage refuse; the value then lasts only as long as the page.
    if (!zw_pref_set(std::string(key).c_str(), value)) {
        engine::Debug::LogWarning("The browser does not keep the preference " + std::string(key));
    }
}

void WebPreferences::DeleteAll() { zw_pref_clear(); }

}  // namespace platform::web
