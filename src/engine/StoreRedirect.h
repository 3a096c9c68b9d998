#pragma once
// Sends the user to the app's page in the phone's app store.

#include <string_view>

namespace engine {

class StoreRedirect {
public:
    virtual ~StoreRedirect() = default;
    virtual void OpenStorePage(std::string_view storeLink) = 0;  // nothing comes back
};

}  // namespace engine
