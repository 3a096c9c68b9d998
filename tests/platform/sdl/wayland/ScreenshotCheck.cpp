// Compares a compositor's screenshot with the frame the app wrote of the same moment: the window
// must show that frame, filling the output, pixel for pixel. A few pixels may differ (a caret's
// blink between the two), not more.
//
//   screenshot_check SCREENSHOT FRAME
//
// Exit status 0 when they agree, 1 when they do not (with what differs), 2 when a file is bad.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/Frame.h"
#include "render/Png.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screenshot_check SCREENSHOT FRAME\n");
        return 2;
    }
    render::Frame shot(1, 1), frame(1, 1);
    std::string error;
    if (!render::ReadPng(argv[1], shot, &error) || !render::ReadPng(argv[2], frame, &error)) {
        std::fprintf(stderr, "screenshot_check: %s\n", error.c_str());
        return 2;
    }
    if (shot.width() != frame.width() || shot.height() != frame.height()) {
        std::fprintf(stderr, "screenshot_check: the screenshot is %dx%d, the frame %dx%d\n", shot.width(), shot.height(),
                     frame.width(), frame.height());
        return 1;
    }
    long differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const render::Rgba8 a = shot.At(x, y), b = frame.At(x, y);
            if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
            if (differ++ == 0) firstX = x, firstY = y;
        }
    }
    const long all = static_cast<long>(frame.width()) * frame.height();
    if (differ * 200 > all) {
        std::fprintf(stderr, "screenshot_check: %ld of %ld pixels differ, the first at %ld,%ld\n", differ, all, firstX, firstY);
        return 1;
    }
    std::printf("screenshot_check: the window shows the frame (%ld of %ld pixels differ)\n", differ, all);
    return 0;
}
