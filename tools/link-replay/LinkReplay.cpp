#include "tools/link-replay/LinkReplay.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "ble/FaceState.h"
#include "ble/HexText.h"
#include "engine/Input.h"
#include "engine/NumberText.h"

namespace zelto::tools {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words are views into text, not copies. HandleLine and Run subtract data pointers to find
// where the rest of the line begins, so the words must keep pointing into the same buffer.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::optional<float> ParseFloat(std::string_view word) { return engine::ParseNumber<float>(word); }

std::optional<long> ParseInteger(std::string_view word) {
    long value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// ---- JSON for `state`.

void Number(std::string& json, double value) {
    if (!std::isfinite(value)) {
        json += "null";
        return;
    }
    char digits[32];
    // Shortest text that reads back as the same double: exact for every float, too.
    const auto result = engine::WriteNumber(digits, digits + sizeof digits, value);
    json.append(digits, result.ptr);
}

void String(std::string& json, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    json += '"';
    for (char c : text) {
        // char may be signed; unconverted, the bytes of UTF-8 text would be negative and pass for
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (u < 0x20) {
            json += "\\u00";
            json += kHex[u >> 4];
            json += kHex[u & 0x0F];
        } else {
            json += c;
        }
    }
    json += '"';
}

// A missing array is written as null and an empty one as [], so the reader can tell them apart.
template <typename Array>
void List(std::string& json, const std::shared_ptr<Array>& array) {
    if (!array) {
        json += "null";
        return;
    }
    json += '[';
    for (std::size_t i = 0; i < array->size(); ++i) {
        if (i) json += ',';
        Number(json, static_cast<double>((*array)[i]));
    }
    json += ']';
}

// Writes the opening brace when made and the closing one when destroyed, so its scope must end
// before anything is written after the object. Key adds the comma from the second key on and
// returns the buffer, to which the caller has to append exactly one value.
class JsonObject {
public:
    explicit JsonObject(std::string& json) : json_(json) { json_ += '{'; }
    ~JsonObject() { json_ += '}'; }
    std::string& Key(std::string_view name) {
        if (!first_) json_ += ',';
        first_ = false;
        String(json_, name);
        json_ += ':';
        return json_;
    }

private:
    std::string& json_;
    bool first_ = true;
};

}  // namespace

// Sets up a connected link with known readings. CompleteConnection comes after TryConnect because
// it finishes the attempt that call began. FaceState is reset last, so the script starts from a
// reset face whatever connecting did to it.
LinkReplay::LinkReplay(std::ostream& out, std::ostream& err) : out_(out), err_(err) {
    sensors_.batteryLevel = 1;
    sensors_.batteryStatus = engine::BatteryStatus::Discharging;
    sensors_.orientation = engine::ScreenOrientation::Portrait;
    sensors_.trueHeading = 0;
    sensors_.acceleration = {0, 0, -1};
    sensors_.userAcceleration = {0, 0, 0};
    sensors_.locationStatus = engine::LocationServiceStatus::Stopped;
    engine::Input::ClearTouches();
    engine::Screen::SetSize(1080, 2340);

    link_ = &scene_.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
    link_->TryConnect("ZeltoDongleReplay", kDongleAddress);
    radio_.CompleteConnection(FaceState::DONGLE_SERVICE_UUID,
                              {FaceState::DONGLE_READ_CHARACTERISTIC_UUID, FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID});
    radio_.writes.clear();  // the greeting is not one of the script's answers
    instructionsChange_ = CentralZeltoScript::OnInstructionsChange.Connect([this] { ++instructionChanges_; });
    FaceState::ResetState();
}

LinkReplay::~LinkReplay() {
    // The event is static and its handler uses this, so the handler is removed before the members
    // it counts in are gone.
    instructionsChange_.Reset();
}

bool LinkReplay::HandleLine(std::string_view line, int lineNumber) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) return true;
    // For "notify 05-01 02" the first word ends at 6, so the rest is " 05-01 02". Notify needs
    // that text itself; the other commands use the words.
    const std::size_t restStart = static_cast<std::size_t>(words[0].data() + words[0].size() - line.data());
    const std::string problem = Run(words, line.substr(restStart));
    if (problem.empty()) return true;
    err_ << "error: " << lineNumber << ": " << problem << '\n';
    return false;
}

std::string LinkReplay::Run(const std::vector<std::string_view>& words, std::string_view rest) {
    const std::string_view command = words[0];
    if (command == "at" || command == "after") {
        // A scenario's step: its time does not matter offline, its packet does.
        if (words.size() < 3) return Quoted(command) + " needs a time and a step";
        const auto t = engine::ParseNumber(words[1]);
        if (!t || !(*t >= 0)) {
            return Quoted(command) + ": " + Quoted(words[1]) + " is not a time";
        }
        if (words[2] != "notify") return "only notify steps can be played offline, not " + Quoted(words[2]);
        return Notify(rest.substr(static_cast<std::size_t>(words[2].data() + words[2].size() - rest.data())));
    }
    if (command == "name" || command == "device" || command == "from") return {};  // a scenario's headers
    if (command == "expect") return Expect(words);
    if (command == "notify") return Notify(rest);
    if (command == "sensor") return Sensor(words);
    if (command == "reset" || command == "state") {
        if (words.size() != 1) return Quoted(command) + " takes no arguments";
        if (command == "reset") {
            FaceState::ResetState();
        } else {
            PrintState();
        }
        return {};
    }
    return "unknown command " + Quoted(command);
}

// Compares the next recorded write of the last notify with the given bytes; a comparison moves one
// write on whether it matches or not. "expect 05 .. 02" accepts 05 FF 02 but not 05 02, since a
// ".." still stands for one byte.
std::string LinkReplay::Expect(const std::vector<std::string_view>& words) {
    // Before the first notify there is nothing to compare with, so an expectation passes.
    if (!notified_) return {};
    if (words.size() == 2 && words[1] == "nothing") {
        // Looks at the whole list, so it fails after a notify that wrote anything, even if earlier
        // expects matched it.
        if (radio_.writes.empty()) return {};
        return "expect nothing: the link wrote " + Orbenix::BleCommunication::ToHexText(radio_.writes.front());
    }
    if (words.size() < 2) return "expect needs bytes or \"nothing\"";
    if (expectsMet_ >= radio_.writes.size()) return "expect: the link wrote nothing more for the step above";
    const std::vector<std::uint8_t>& written = radio_.writes[expectsMet_++];
    bool same = written.size() == words.size() - 1;
    for (std::size_t i = 1; same && i < words.size(); ++i) {
        const std::string_view b = words[i];
        if (b == "..") continue;
        if (b.size() != 2 || HexDigit(b[0]) < 0 || HexDigit(b[1]) < 0) return "expect: " + Quoted(b) + " is not a byte";
        same = written[i - 1] == HexDigit(b[0]) * 16 + HexDigit(b[1]);
    }
    if (same) return {};
    std::string wanted;
    for (std::size_t i = 1; i < words.size(); ++i) wanted += (i > 1 ? " " : "") + std::string(words[i]);
    return "expect " + wanted + ": the link wrote " + Orbenix::BleCommunication::ToHexText(written);
}

// Parses the complete line before touching any state, so a malformed one leaves the previous
// notify's writes in place for Expect. Results are read right after the callback returns, so the
// printed line holds what the link did during that call.
std::string LinkReplay::Notify(std::string_view bytesText) {
    std::vector<std::uint8_t> bytes;
    for (std::string_view word : Words(bytesText)) {
        // Pairs are joined by "-" inside a word: 05-01-02 as well as 05 01 02.
        std::size_t i = 0;
        // "05-01-02" gives 05, 01 and then 02, for which no dash is left. A trailing dash, as in
        // "05-", gives an empty pair and is refused.
        while (true) {
            const std::size_t dash = word.find('-', i);
            const std::string_view pair = word.substr(i, dash == std::string_view::npos ? std::string_view::npos : dash - i);
            if (pair.size() != 2 || HexDigit(pair[0]) < 0 || HexDigit(pair[1]) < 0) {
                return "notify: " + Quoted(pair) + " is not a pair of hexadecimal digits";
            }
            bytes.push_back(static_cast<std::uint8_t>(HexDigit(pair[0]) * 16 + HexDigit(pair[1])));
            if (dash == std::string_view::npos) break;
            i = dash + 1;
        }
    }
    if (bytes.empty()) return "notify needs at least one byte";

    // Expect matches against this notification alone, so the list, its position and the flag are
    // set before the link runs.
    radio_.writes.clear();
    notified_ = true;
    expectsMet_ = 0;
    const int changesBefore = instructionChanges_;
    const int storeBefore = store_.pagesOpened;
    const int vibrationsBefore = sensors_.vibrations;
    link_->CharacteristicUpdateCallback(kDongleAddress, FaceState::DONGLE_READ_CHARACTERISTIC_UUID, bytes);

    std::string sent;
    for (const auto& write : radio_.writes) {
        if (!sent.empty()) sent += ' ';
        sent += Orbenix::BleCommunication::ToHexText(write);
    }
    out_ << "sent=" << (sent.empty() ? "none" : sent)
         << " changed=" << (instructionChanges_ != changesBefore ? "yes" : "no")
         << " store=" << (store_.pagesOpened != storeBefore ? "yes" : "no")
         << " vibrate=" << (sensors_.vibrations - vibrationsBefore) << '\n';
    return {};
}

std::string LinkReplay::Sensor(const std::vector<std::string_view>& words) {
    if (words.size() < 2) return "sensor needs a kind";
    const std::string_view kind = words[1];
    const auto argumentCount = [&](std::size_t n) { return words.size() == 2 + n; };
    const auto wrongCount = [&](const char* usage) { return "usage: sensor " + std::string(usage); };

    if (kind == "battery") {
        if (!argumentCount(1)) return wrongCount("battery <level 0..1, or -1>");
        const auto level = ParseFloat(words[2]);
        if (!level || !((*level >= 0 && *level <= 1) || *level == -1)) {
            return "battery level " + Quoted(words[2]) + " is neither 0..1 nor -1";
        }
        sensors_.batteryLevel = *level;
    } else if (kind == "battery-status" || kind == "orientation") {
        const long top = kind == "orientation" ? 5 : 4;
        if (!argumentCount(1)) return wrongCount(top == 5 ? "orientation <0..5>" : "battery-status <0..4>");
        const auto code = ParseInteger(words[2]);
        if (!code || *code < 0 || *code > top) {
            return std::string(kind) + " " + Quoted(words[2]) + " is not a code 0.." + std::to_string(top);
        }
        if (top == 5) {
            sensors_.orientation = static_cast<engine::ScreenOrientation>(*code);
        } else {
            sensors_.batteryStatus = static_cast<engine::BatteryStatus>(*code);
        }
    } else if (kind == "compass") {
        if (!argumentCount(1)) return wrongCount("compass <degrees>");
        const auto degrees = ParseFloat(words[2]);
        if (!degrees) return "compass " + Quoted(words[2]) + " is not a number";
        sensors_.trueHeading = *degrees;
    } else if (kind == "accel" || kind == "user-accel") {
        if (!argumentCount(3)) return wrongCount(kind == "accel" ? "accel <x> <y> <z>" : "user-accel <x> <y> <z>");
        float axes[3];
        for (std::size_t a = 0; a < 3; ++a) {
            const auto value = ParseFloat(words[2 + a]);
            if (!value) return std::string(kind) + " " + Quoted(words[2 + a]) + " is not a number";
            axes[a] = *value;
        }
        (kind == "accel" ? sensors_.acceleration : sensors_.userAcceleration) = {axes[0], axes[1], axes[2]};
    } else if (kind == "touch") {
        if (!argumentCount(5)) return wrongCount("touch <count> <x px> <y px> <pressure> <largest pressure>");
        const auto count = ParseInteger(words[2]);
        if (!count || *count < 0 || *count > static_cast<long>(engine::Input::kMaxTouches)) {
            return "touch count " + Quoted(words[2]) + " is not 0.." + std::to_string(engine::Input::kMaxTouches);
        }
        float figures[4];
        for (std::size_t f = 0; f < 4; ++f) {
            const auto value = ParseFloat(words[3 + f]);
            if (!value) return "touch " + Quoted(words[3 + f]) + " is not a number";
            figures[f] = *value;
        }
        engine::Touch touches[engine::Input::kMaxTouches];
        touches[0].position = {figures[0], figures[1]};
        touches[0].pressure = figures[2];
        touches[0].maximumPossiblePressure = figures[3];
        engine::Input::SetTouches(touches, static_cast<std::size_t>(*count));
    } else if (kind == "screen") {
        if (!argumentCount(2)) return wrongCount("screen <width px> <height px>");
        const auto width = ParseInteger(words[2]);
        const auto height = ParseInteger(words[3]);
        if (!width || !height || *width <= 0 || *height <= 0 || *width > 1000000 || *height > 1000000) {
            return "screen size " + Quoted(words[2]) + " x " + Quoted(words[3]) + " is not two positive pixel counts";
        }
        engine::Screen::SetSize(static_cast<int>(*width), static_cast<int>(*height));
    } else if (kind == "location") {
        if (words.size() == 3 && words[2] == "stopped") {
            sensors_.locationStatus = engine::LocationServiceStatus::Stopped;
        } else if (words.size() == 6 && words[2] == "running") {
            float fix[3];
            for (std::size_t f = 0; f < 3; ++f) {
                const auto value = ParseFloat(words[3 + f]);
                if (!value) return "location " + Quoted(words[3 + f]) + " is not a number";
                fix[f] = *value;
            }
            sensors_.locationStatus = engine::LocationServiceStatus::Running;
            sensors_.location = {fix[0], fix[1], fix[2]};
        } else {
            return wrongCount("location stopped | location running <lat> <lon> <alt>");
        }
    } else {
        return "unknown sensor " + Quoted(kind);
    }
    return {};
}

// Key writes the name and returns the same buffer, and as an argument it is evaluated before the
// called function appends the value, so name and value land in order.
void LinkReplay::PrintState() {
    using FS = FaceState;
    std::string json;
    {
        JsonObject o(json);
        String(o.Key("SerialNumber"), FS::SerialNumber);
        Number(o.Key("Type"), FS::Type);
        Number(o.Key("FirmwareVersion"), FS::FirmwareVersion());
        Number(o.Key("HardwareVersion"), FS::HardwareVersion());
        Number(o.Key("RadioChannel"), FS::RadioChannel());
        Number(o.Key("RadioID"), FS::RadioID());
        Number(o.Key("BootMode"), FS::BootMode());
        String(o.Key("ModuleName"), FS::ModuleName());
        Number(o.Key("ResetCount"), FS::ResetCount());
        Number(o.Key("OnTime"), FS::OnTime());
        Number(o.Key("ButtonPressTime"), FS::ButtonPressTime());
        Number(o.Key("VccRangeErrors"), FS::VccRangeErrors());
        Number(o.Key("NrfSpiErrors"), FS::NrfSpiErrors());
        Number(o.Key("CommFail"), FS::CommFail());
        Number(o.Key("BatteryLevel"), FS::BatteryLevel());
        Number(o.Key("FaceStatus"), FS::FaceStatus());
        List(o.Key("IrisColour"), FS::IrisColour());
        List(o.Key("EyelidColour"), FS::EyelidColour());
        List(o.Key("EyeballColour"), FS::EyeballColour());
        List(o.Key("PupilColour"), FS::PupilColour());
        List(o.Key("FocusGoalLeft"), FS::FocusGoalLeft());
        List(o.Key("FocusGoalRight"), FS::FocusGoalRight());
        Number(o.Key("ManualBlinkLeft"), FS::ManualBlinkLeft());
        Number(o.Key("ManualBlinkRight"), FS::ManualBlinkRight());
        Number(o.Key("SoundToPlay"), FS::SoundToPlay);
        Number(o.Key("VibrationDuration"), FS::VibrationDuration);
        {
            // This scope closes the nested object before the next outer key is written. JSON keys
            // are strings, so the address goes through to_string.
            JsonObject poses(o.Key("EmotionPoses"));
            for (const auto& [address, weight] : FS::EmotionPoses) Number(poses.Key(std::to_string(address)), weight);
        }
        {
            JsonObject sounds(o.Key("SOUNDS"));
            for (const auto& [id, clip] : FS::SOUNDS) String(sounds.Key(std::to_string(id)), clip);
        }
    }
    out_ << json << '\n';
}

}  // namespace zelto::tools
