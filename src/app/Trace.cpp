/*
 * Writes the face's state as text, one JSON object per line, for each frame handed to it. Open
 * must succeed before Write has any effect. Write asks Line for the frame's text, which gathers
 * the values from FaceState, the animator and the rig into an ordered JSON tree and prints it
 * through WriteJson. The first failed write is remembered and stops later ones, so that Close can
 * report it with the error number it had.
 */
#include "app/Trace.h"

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "ble/FaceState.h"
#include "engine/Time.h"

namespace app {
namespace {

using Orbenix::BleCommunication::FaceState;
using Json = nlohmann::ordered_json;

template <typename Array>
Json List(const Array* values) {
    // Starts as an array, so a null pointer gives [] rather than null.
    Json out = Json::array();
    if (values) {
        // The cast puts byte and float elements alike on WriteJson's float branch, where 250
        // prints as 250 and 0.5 as 0.5.
        for (auto v : *values) out.push_back(static_cast<double>(v));
    }
    return out;
}

Json Rotation(const engine::GameObject& node) {
    const engine::Quat q = node.localRotation();
    return Json::array({q.x, q.y, q.z, q.w});
}

// The library writes a double with round-trip digits that are not always the fewest
// (0.2758187 comes out 0.27581870000000003); a trace line keeps the seven significant digits it
// has always had, and a whole weight reads 1, not 1.0. So the line is written by this walk, the
// library escaping every key and string (a label that is not UTF-8 gets the replacement character).
void WriteJson(std::string& out, const Json& value) {
    constexpr auto kReplace = Json::error_handler_t::replace;
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (it != value.begin()) out += ',';
                // An object key goes through the library as a string value of its own, which
                // quotes and escapes it.
                out += Json(it.key()).dump(-1, ' ', false, kReplace);
                out += ':';
                WriteJson(out, it.value());
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (it != value.begin()) out += ',';
                WriteJson(out, *it);
            }
            out += ']';
            break;
        }
        case Json::value_t::number_float: {
            const double v = value.get<double>();
            if (!std::isfinite(v)) {
                out += "null";  // JSON has no NaN or infinity
                break;
            }
            char digits[32];
            // The longest result, such as -1.234567e-308, has 14 characters, so the buffer has
            // room to spare.
            std::snprintf(digits, sizeof digits, "%.7g", v);
            out += digits;
            break;
        }
        default:
            out += value.dump(-1, ' ', false, kReplace);
            break;
    }
}

}  // namespace

Trace::~Trace() {
    if (file_) std::fclose(file_);
}

bool Trace::Open(const std::string& path, std::string& error) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // Close names the file by this absolute path; the path as given stands in when it cannot be
    // resolved.
    path_ = ec ? path : absolute.string();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write trace file '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string Trace::Line(const Orbenix::Face::FaceScreen& face) {
    Json emotions = Json::object();
    // JSON keys are strings, so key 46 is written as "46".
    for (const auto& [key, weight] : FaceState::EmotionPoses) emotions[std::to_string(key)] = static_cast<double>(weight);
    Json clips = Json::object();
    const auto& animator = face.procAnim;
    // Stops at the shorter of the two lists, so a clip without a weight is left out.
    for (std::size_t i = 0; i < animator.emots.size() && i < animator.clip_weights.size(); ++i) {
        clips[animator.emots[i].Label] = static_cast<double>(animator.clip_weights[i].Value);
    }
    const auto& rig = face.rig;
    // The ordered JSON type keeps the members in the order listed here, which keeps lines
    // comparable from frame to frame.
    const Json line = {
        {"frame", engine::Time::frameCount()},
        {"time", engine::Time::timeAsDouble()},
        {"emotions", std::move(emotions)},
        {"focusLeft", List(FaceState::FocusGoalLeft().get())},
        {"focusRight", List(FaceState::FocusGoalRight().get())},
        {"colours",
         {{"iris", List(FaceState::IrisColour().get())},
          {"eyelid", List(FaceState::EyelidColour().get())},
          {"eyeball", List(FaceState::EyeballColour().get())},
          {"pupil", List(FaceState::PupilColour().get())}}},
        {"clips", std::move(clips)},
        {"rotations",
         {{"r_eye", Rotation(rig.r_eye)},
          {"l_eye", Rotation(rig.l_eye)},
          {"r_upperLid", Rotation(rig.r_upperLid)},
          {"r_lowerLid", Rotation(rig.r_lowerLid)},
          {"l_upperLid", Rotation(rig.l_upperLid)},
          {"l_lowerLid", Rotation(rig.l_lowerLid)}}},
    };
    std::string out;
    out.reserve(1024);
    WriteJson(out, line);
    return out;
}

void Trace::Write(const Orbenix::Face::FaceScreen& face) {
    // After one failure nothing more is written, so the file does not go on after a gap.
    if (!file_ || failed_) return;
    line_ = Line(face);
    line_ += '\n';
    // The stream is buffered, so a full count here does not yet mean that the bytes are on the
    // disk.
    if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) {
        failed_ = true;
        failedErrno_ = errno;
    }
}

bool Trace::Close(std::string& error) {
    if (!file_) return true;
    // A full disk often shows only here, when the last buffered lines go out.
    const bool flushed = std::fflush(file_) == 0;
    // An earlier failure keeps its own error number; the flush's is taken only when it is the
    // first.
    if (!flushed && !failed_) failedErrno_ = errno;
    const bool closed = std::fclose(file_) == 0;
    if (!closed && !failed_ && flushed) failedErrno_ = errno;
    // A stream may not be used after fclose, even a failed one; the null also keeps the destructor
    // from closing it again.
    file_ = nullptr;
    if (failed_ || !flushed || !closed) {
        error = "cannot write trace file '" + path_ + "': " + (failedErrno_ ? std::strerror(failedErrno_) : "not written completely");
        return false;
    }
    return true;
}

}  // namespace app
