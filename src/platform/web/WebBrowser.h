#pragma once
// What the page's script (library_web.js) gives the web backends. These are the only calls
// from C++ into the browser; each returns at once.

#include <cstdint>

extern "C" {
void zw_canvas_size(int* widthHeight);  // the canvas's size in device pixels
void zw_canvas_present(const std::uint8_t* rgba, int width, int height, const int* rects, int count);
int zw_input_next(void* event, char* key, int keyCapacity);  // 0: no event waiting
double zw_now();                                              // seconds, the page's clock
int zw_open_url(const char* url);                             // 0: not a web link, not opened
void zw_keep_awake(int on);
void zw_user_agent(char* out, int capacity);
int zw_pref_get(const char* key, int fallback);
int zw_pref_set(const char* key, int value);
void zw_pref_clear();
int zw_log_append(const char* name, const char* text, int truncate, int maxChars);
void zw_sensors_read(void* readings);
void zw_location_start();
void zw_location_stop();
void zw_vibrate(int milliseconds);
void zw_audio_play(int source, const float* samples, int count, int sampleRate, float volume);
void zw_audio_stop(int source);
int zw_audio_playing(int source);
}

namespace platform::web {

// One input event as zw_input_next writes it.
struct BrowserEvent {
    enum Kind : std::int32_t { None, PointerDown, PointerMove, PointerUp, PointerCancel, KeyDown, KeyUp, Wheel, Hidden, Focus };
    std::int32_t kind = None;
    std::int32_t id = 0;     // pointer id; Hidden/Focus: 1 or 0
    float x = 0, y = 0;      // device pixels from the bottom-left; Wheel: notches
    std::int32_t button = 0; // mouse button of a press
};

// What zw_sensors_read writes, field for field.
struct BrowserReadings {
    float accel[3];
    float user[3];
    float heading;        // degrees from north; < 0 when the browser gives none
    float battery;        // 0..1; < 0 unknown
    std::int32_t batteryStatus;
    std::int32_t orientation;
    std::int32_t locationStatus;
    float latitude, longitude, altitude;
};

}  // namespace platform::web
