/*
 * Sends lines through SDL's logger and provokes one from ALSA, then looks for them in the captured
 * engine log. RouteLibraryLogs has to run first, and its argument decides whether SDL's more
 * detailed lines come through as well.
 */
#include "platform/sdl/SdlLogRouting.h"

#include <SDL.h>
#include <gtest/gtest.h>

#if ZELTO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include "support/LogCapture.h"

namespace {

// Text and level have to match on the same message, so a line that arrived at another level does
// not count.
bool LoggedAtDebug(const testsupport::LogCapture& log, const std::string& fragment) {
    for (const auto& m : log.messages()) {
        if (m.type == engine::LogType::Debug && m.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}

// The libraries' own lines reach our log at Debug, where the stderr sink's default level drops them.
TEST(SdlLogRouting, SdlAndAlsaLinesArriveAtDebug) {
    platform::sdl::RouteLibraryLogs();
    testsupport::LogCapture log;
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "no window %d", 7);
    EXPECT_TRUE(LoggedAtDebug(log, "SDL: no window 7"));
    SDL_LogDebug(SDL_LOG_CATEGORY_AUDIO, "opened");
    EXPECT_FALSE(LoggedAtDebug(log, "opened")) << "SDL's own defaults hold back its detail";
    platform::sdl::RouteLibraryLogs(true);
    SDL_LogDebug(SDL_LOG_CATEGORY_AUDIO, "opened");
    EXPECT_TRUE(LoggedAtDebug(log, "SDL audio: opened")) << "debugging asks SDL for everything";
    // SDL's log priorities are process-wide, so debugging is switched off again for whatever runs
    // next.
    platform::sdl::RouteLibraryLogs(false);
#if ZELTO_HAVE_ALSA
    snd_pcm_t* pcm = nullptr;
    // The open has to fail, which makes libasound report an error and leaves no handle to close.
    ASSERT_LT(snd_pcm_open(&pcm, "zelto_no_such_pcm", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK), 0);
    EXPECT_TRUE(LoggedAtDebug(log, "ALSA ")) << "libasound names the unknown device through our handler";
#endif
    // The SDL line sent as a warning is covered too: its own severity must not carry over.
    for (const auto& m : log.messages()) EXPECT_EQ(m.type, engine::LogType::Debug) << m.text;
}

}  // namespace
