/*
 * Passes the radio's requests to the page's script through C functions and converts the types on
 * the way: flags to integers, strings to NUL-ended text, spans to a pointer and a length. Answers
 * are pulled one at a time by Next into buffers owned by the object, and the event handed out only
 * points into them.
 */
#include "platform/radio/web/browser/BrowserBluetoothPage.h"

#include <algorithm>

extern "C" {
int zw_bt_available();
void zw_bt_scan(int on);
void zw_bt_chooser_areas(const int* rects, int count);
void zw_bt_connect(const char* id);
void zw_bt_subscribe(const char* id, const char* uuid);
int zw_bt_write(const char* id, const char* uuid, const std::uint8_t* data, int length);
void zw_bt_disconnect(const char* id);
int zw_bt_next(int* kind, char* a, char* b, char* c, int capacity, int* number, std::uint8_t* data, int dataCapacity);
int zw_bt_dropped();
}

namespace platform::radio::web {
namespace {

// A UUID as the script takes it: NUL-ended, from a fixed buffer, so a write allocates nothing.
struct Uuid {
    explicit Uuid(std::string_view s) {
        // Keeps at most 39 characters and the NUL; a full UUID in its usual 36-character form
        // fits.
        const std::size_t n = std::min(s.size(), sizeof text - 1);
        std::copy_n(s.begin(), n, text);
        text[n] = '\0';
    }
    char text[40] = {};
};

}  // namespace

// Parentheses give 512 zero bytes; braces would make a single element of that value. The size is
// also the capacity Next tells the script.
BrowserBluetoothPage::BrowserBluetoothPage() : value_(kMaxValue) {}

bool BrowserBluetoothPage::Available() { return zw_bt_available() != 0; }
void BrowserBluetoothPage::Scan(bool on) { zw_bt_scan(on ? 1 : 0); }
void BrowserBluetoothPage::ChooserAreas(std::span<const int> rects) {
    // The script counts areas, not integers: 8 values make 2 areas, and an incomplete group of
    // four at the end is left out.
    zw_bt_chooser_areas(rects.data(), static_cast<int>(rects.size() / 4));
}
void BrowserBluetoothPage::Connect(const std::string& address) { zw_bt_connect(address.c_str()); }
void BrowserBluetoothPage::Subscribe(const std::string& address, std::string_view uuid) {
    // The temporary lives until the end of the full expression, so its text is valid throughout
    // the call.
    zw_bt_subscribe(address.c_str(), Uuid(uuid).text);
}
bool BrowserBluetoothPage::Write(const std::string& address, std::string_view uuid, std::span<const std::uint8_t> data) {
    return zw_bt_write(address.c_str(), Uuid(uuid).text, data.data(), static_cast<int>(data.size())) != 0;
}
void BrowserBluetoothPage::Disconnect(const std::string& address) { zw_bt_disconnect(address.c_str()); }
int BrowserBluetoothPage::TakeDroppedCount() { return zw_bt_dropped(); }

bool BrowserBluetoothPage::Next(Event& event) {
    int kind = 0, number = 0;
    const int n = zw_bt_next(&kind, a_.data(), b_.data(), c_.data(), kText, &number, value_.data(),
                             static_cast<int>(value_.size()));
    // The result is a byte count when not negative; -1 means nothing waits, and -2 an event whose
    // value did not fit.
    if (n == -1) return false;
    // Resets everything the last event left behind, in particular a value span that a shorter or
    // empty answer would not overwrite.
    event = Event{};
    event.kind = kind;
    // These views end at the first NUL and point into the member buffers, which the next call
    // overwrites; a caller that keeps the text must copy it.
    event.address = a_.data();
    event.first = b_.data();
    event.second = c_.data();
    event.rssi = number;
    event.tooLong = n == -2;
    if (n > 0) event.value = std::span<const std::uint8_t>(value_.data(), static_cast<std::size_t>(n));
    return true;
}

}  // namespace platform::radio::web
