/*
 * Appends each link, repeats included, to the list openedUrls() returns, then logs it.
 */
#include "platform/headless/HeadlessHost.h"

#include "engine/Log.h"

namespace platform::headless {

void HeadlessHost::OpenURL(std::string_view url) {
    openedUrls_.emplace_back(url);
    engine::Debug::Log("Would open " + std::string(url) + " (headless: no browser)");
}

}  // namespace platform::headless
