/*
 * Forwards the app's host requests to the page's script; a quit is only recorded and logged.
 */
#include "platform/web/WebHost.h"

#include "engine/Log.h"
#include "engine/TextLines.h"
#include "platform/web/WebBrowser.h"

namespace platform::web {

void WebHost::SetKeepAwake(bool keepAwake) { zw_keep_awake(keepAwake ? 1 : 0); }

void WebHost::Quit() {
    quitRequested_ = true;
    engine::Debug::Log("A page cannot close itself; close the tab or go back to leave the face.");
}

void WebHost::OpenURL(std::string_view url) {
    // The view need not end in a null, which the C call needs, so it is copied.
    const std::string link(url);
    if (!zw_open_url(link.c_str())) engine::Debug::LogWarning("Not a web link, not opened: " + engine::Printable(link));
}

}  // namespace platform::web
