/*
 * Turns the face's current state into a line of JSON and appends it to a file through C stdio.
 * Line builds the text from the shared FaceState, the engine clock and the given face, and being
 * static it needs no open file. Write stores one such line; its first failure is latched, so later
 * calls write nothing and Close can still report the original error. Close also catches errors
 * that stay hidden until the buffer is flushed.
 */
#include "app/Trace.h"

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "ble/FaceState.h"
#include "engine/Time.h"

namespace app {
namespace {

using Orbenix::BleCommunication::FaceState;

// Seven significant digits hide the noise of a float widened to double: 0.1f comes out as 0.1, not
// 0.10000000149.
void Number(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";  // JSON has no NaN or infinity
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    out += buf;
}

// A null array becomes [], so the line stays valid JSON when a goal or colour has not been created
// yet. The cast makes a colour byte of 250 print as a number, not as a character.
template <typename Array>
void List(std::string& out, const Array* values) {
    out += '[';
    if (values) {
        bool first = true;
        for (auto v : *values) {
            if (!first) out += ',';
            first = false;
            Number(out, static_cast<double>(v));
        }
    }
    out += ']';
}

void Rotation(std::string& out, const char* name, const engine::GameObject& node, bool first) {
    if (!first) out += ',';
    out += '"';
    out += name;
    out += "\":[";
    const engine::Quat q = node.localRotation();
    Number(out, q.x);
    out += ',';
    Number(out, q.y);
    out += ',';
    Number(out, q.z);
    out += ',';
    Number(out, q.w);
    out += ']';
}

}  // namespace

Trace::~Trace() {
    if (file_) std::fclose(file_);
}

bool Trace::Open(const std::string& path, std::string& error) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // Kept for the message in Close; the file itself is opened by the path as given.
    path_ = ec ? path : absolute.string();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write trace file '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string Trace::Line(const Orbenix::Face::FaceScreen& face) {
    std::string out;
    out.reserve(1024);
    out += "{\"frame\":";
    out += std::to_string(engine::Time::frameCount());
    out += ",\"time\":";
    Number(out, engine::Time::timeAsDouble());
    out += ",\"emotions\":{";
    bool first = true;
    for (const auto& [key, weight] : FaceState::EmotionPoses) {
        if (!first) out += ',';
        first = false;
        out += '"' + std::to_string(key) + "\":";
        Number(out, weight);
    }
    out += "},\"focusLeft\":";
    List(out, FaceState::FocusGoalLeft().get());
    out += ",\"focusRight\":";
    List(out, FaceState::FocusGoalRight().get());
    out += ",\"colours\":{\"iris\":";
    List(out, FaceState::IrisColour().get());
    out += ",\"eyelid\":";
    List(out, FaceState::EyelidColour().get());
    out += ",\"eyeball\":";
    List(out, FaceState::EyeballColour().get());
    out += ",\"pupil\":";
    List(out, FaceState::PupilColour().get());
    out += "},\"clips\":{";
    first = true;
    const auto& animator = face.procAnim;
    // Labels and weights are paired by index, so the loop ends with the shorter list.
    for (std::size_t i = 0; i < animator.emots.size() && i < animator.clip_weights.size(); ++i) {
        if (!first) out += ',';
        first = false;
        out += '"' + animator.emots[i].Label + "\":";
        Number(out, animator.clip_weights[i].Value);
    }
    out += "},\"rotations\":{";
    const auto& rig = face.rig;
    Rotation(out, "r_eye", rig.r_eye, true);
    Rotation(out, "l_eye", rig.l_eye, false);
    Rotation(out, "r_upperLid", rig.r_upperLid, false);
    Rotation(out, "r_lowerLid", rig.r_lowerLid, false);
    Rotation(out, "l_upperLid", rig.l_upperLid, false);
    Rotation(out, "l_lowerLid", rig.l_lowerLid, false);
    out += "}}";
    return out;
}

void Trace::Write(const Orbenix::Face::FaceScreen& face) {
    if (!file_ || failed_) return;
    line_ = Line(face);
    line_ += '\n';
    // A short count means the line did not go out whole; errno is saved at once, before another
    // library call can change it.
    if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) {
        failed_ = true;
        failedErrno_ = errno;
    }
}

bool Trace::Close(std::string& error) {
    if (!file_) return true;
    // A full disk often shows only here, when the last buffered lines go out.
    const bool flushed = std::fflush(file_) == 0;
    if (!flushed && !failed_) failedErrno_ = errno;
    const bool closed = std::fclose(file_) == 0;
    // The close error counts when nothing failed earlier, so the message names the first cause.
    if (!closed && !failed_ && flushed) failedErrno_ = errno;
    // The stream is gone even when fclose fails, and the destructor must not close it a second
    // time.
    file_ = nullptr;
    if (failed_ || !flushed || !closed) {
        error = "cannot write trace file '" + path_ + "': " + (failedErrno_ ? std::strerror(failedErrno_) : "not written completely");
        return false;
    }
    return true;
}

}  // namespace app
