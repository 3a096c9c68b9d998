#pragma once
// A store redirect that records the links it was asked to open.

#include <string>
#include <vector>

#include "engine/StoreRedirect.h"

namespace testsupport::fakes {

class FakeStoreRedirect : public engine::StoreRedirect {
public:
    void OpenStorePage(std::string_view storeLink) override { openedLinks.emplace_back(storeLink); }

    std::vector<std::string> openedLinks;
};

}  // namespace testsupport::fakes
