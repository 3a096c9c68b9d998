// Which links the desktop hands on to the system's opener.

#include "platform/sdl/UrlOpener.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::sdl {
namespace {

TEST(UrlOpener, OnlyPlainWebAndMailLinksAreHandedOn) {
    struct Case {
        std::string url;
        std::string refusal;
    };
    const Case cases[] = {
        {"https://store.zelto.example/face", ""},
        {"HTTP://zelto.example/?q=1#top", ""},
        {"mailto:support@zelto.example", ""},
        {"", "the link is empty"},
        {"file:///etc/passwd", "only http, https and mailto links are opened"},
        {"--help", "only http, https and mailto links are opened"},
        {"javascript:alert(1)", "only http, https and mailto links are opened"},
        {"https://", "only http, https and mailto links are opened"},
        {"https://zelto.example/a b", "the link holds a space, a control or a non-ASCII character"},
        {"https://zelto.example/\n--x", "the link holds a space, a control or a non-ASCII character"},
        {"https://zelto.example/\xC3\xA9", "the link holds a space, a control or a non-ASCII character"},
        {"https://zelto.example/" + std::string(2048, 'a'), "the link is longer than 2048 characters"},
    };
    for (const auto& c : cases) {
        // The overlong link is 22 + 2048 = 2070 characters, so only its first 60 go into a failure
        // message.
        EXPECT_EQ(UrlRefusal(c.url), c.refusal) << c.url.substr(0, 60);
    }
}

}  // namespace
}  // namespace platform::sdl
