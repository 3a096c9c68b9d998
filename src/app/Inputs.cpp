#include "app/Inputs.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "app/DemoScenario.h"
#include "app/Settings.h"
#include "ble/FaceState.h"
#include "face/EmotionClips.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxUserFile = 4u * 1024u * 1024u;  // scripts and settings are small texts

// The asset directory: an installed app's (beside its binary), else the build tree's.
std::optional<fs::path> FindAssets(const AppPaths& paths, std::vector<std::string>& tried) {
    std::vector<fs::path> candidates;
    std::error_code ec;
    const fs::path exe = fs::weakly_canonical(fs::path(paths.executable), ec);
    if (!ec && exe.has_parent_path()) candidates.push_back(exe.parent_path().parent_path() / "share/zelto-face/assets");
    if (!paths.buildAssetsDir.empty()) candidates.emplace_back(paths.buildAssetsDir);
    for (const auto& dir : candidates) {
        tried.push_back(dir.string());
        if (fs::is_regular_file(dir / Orbenix::Face::EmotionClips::PathOf(Orbenix::Face::EmotionClips::Labels[0]), ec)) {
            return dir;
        }
    }
    return std::nullopt;
}

// The first asset the face needs that is not there, or nothing.
std::optional<std::string> MissingAsset(const fs::path& root) {
    std::error_code ec;
    for (std::string_view label : Orbenix::Face::EmotionClips::Labels) {
        const std::string path = Orbenix::Face::EmotionClips::PathOf(label);
        if (!fs::is_regular_file(root / path, ec)) return path;
    }
    for (const auto& [id, name] : Orbenix::BleCommunication::FaceState::SOUNDS) {
        const std::string path = "Sounds/" + std::string(name) + ".wav";
        if (!fs::is_regular_file(root / path, ec)) return path;
    }
    return std::nullopt;
}

}  // namespace

bool ReadUserFile(const std::string& path, std::string_view what, std::string& text, std::string& error) {
    const std::string prefix = "cannot read " + std::string(what) + " '" + path + "': ";
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        error = prefix + "no such file";
        return false;
    }
    if (ec) {
        error = prefix + ec.message();
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = prefix + "not a regular file";
        return false;
    }
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxUserFile) {
        error = prefix + (ec ? ec.message() : "larger than 4 MiB");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = prefix + "it cannot be opened";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = prefix + "read error";
        return false;
    }
    return true;
}

bool ReadInputs(const Options& o, const AppPaths& paths, Inputs& in, std::string& error) {
    std::string text;
    if (o.settingsFile) {
        if (!ReadUserFile(*o.settingsFile, "settings file", text, error)) return false;
        SettingsParse s = ParseSettings(text);
        if (!s.settings) {
            error = *o.settingsFile + (s.line > 0 ? ":" + std::to_string(s.line) : std::string()) + ": " + s.message;
            return false;
        }
        in.settings = std::move(*s.settings);
    }
    if (o.demo || o.scenarioFile) {
        std::string scenarioText(DemoScenarioText());
        if (o.scenarioFile) {
            if (!ReadUserFile(*o.scenarioFile, "scenario file", scenarioText, error)) return false;
            in.scenarioName = *o.scenarioFile;
        }
        platform::radio::ScenarioParse parsed = platform::radio::ParseScenario(scenarioText);
        if (!parsed.scenario) {
            error = in.scenarioName + ":" + std::to_string(parsed.error.line) + ": " + parsed.error.message;
            return false;
        }
        in.scenario = std::move(parsed.scenario);
    }
    if (o.inputScript) {
        if (!ReadUserFile(*o.inputScript, "input script", in.inputScriptText, error)) return false;
        auto script = platform::headless::ParseInputScript(in.inputScriptText);
        if (!script.script) {
            error = *o.inputScript + ":" + std::to_string(script.line) + ": " + script.message;
            return false;
        }
        in.inputScript = std::move(script.script);
    }

    std::vector<std::string> tried;
    const std::optional<fs::path> assetsDir = FindAssets(paths, tried);
    if (!assetsDir) {
        std::string where;
        for (const auto& t : tried) where += (where.empty() ? "" : ", ") + t;
        error = "missing asset " + Orbenix::Face::EmotionClips::PathOf(Orbenix::Face::EmotionClips::Labels[0]) +
                " (looked in " + (where.empty() ? std::string("no folder") : where) + ")";
        return false;
    }
    if (auto missing = MissingAsset(*assetsDir)) {
        error = "missing asset " + *missing + " (in " + assetsDir->string() + ")";
        return false;
    }
    in.assetsDir = *assetsDir;
    return true;
}


}  // namespace app
