/*
 * Gathers what a run needs from disk: an optional scenario, an optional input script and the asset
 * folder, in that order, stopping at the first fault with a one-line error. The folder search
 * probes each candidate for a single clip, and the folder it picks is then checked for every clip
 * and sound. After a false return the Inputs may be partly filled.
 */
#include "app/Inputs.h"

#include <system_error>
#include <vector>

#include "ble/FaceState.h"
#include "engine/TextLines.h"
#include "face/EmotionClips.h"
#include "platform/files/PosixUserFiles.h"
#include "platform/radio/DemoScenario.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The asset directory: an installed app's (beside its binary), else the build tree's.
std::optional<fs::path> FindAssets(const AppPaths& paths, std::vector<std::string>& tried) {
    std::vector<fs::path> candidates;
    std::error_code ec;
    // Links are resolved first, so a link to the binary still leads to the folder it is installed
    // in. The error_code overload reports failure through ec instead of throwing.
    const fs::path exe = fs::weakly_canonical(fs::path(paths.executable), ec);
    // Two parents up from the binary: /opt/x/bin/app gives /opt/x/share/zelto-face/assets.
    if (!ec && exe.has_parent_path()) candidates.push_back(exe.parent_path().parent_path() / "share/zelto-face/assets");
    if (!paths.buildAssetsDir.empty()) candidates.emplace_back(paths.buildAssetsDir);
    for (const auto& dir : candidates) {
        // Recorded before the test, so the error can list the folders that failed.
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

bool ReadInputs(const Options& o, const AppPaths& paths, Inputs& in, std::string& error) {
    platform::files::PosixUserFiles userFiles;
    if (o.demo || o.scenarioFile) {
        std::string scenarioText(platform::radio::DemoScenarioText());
        if (o.scenarioFile) {
            if (!userFiles.Read(*o.scenarioFile, "scenario file", scenarioText, error, engine::kMaxScenarioFileSize)) return false;
            // Set before parsing, so a syntax error names this file and not the built-in demo.
            in.scenarioName = *o.scenarioFile;
        }
        platform::radio::ScenarioParse parsed = platform::radio::ParseScenario(scenarioText);
        if (!parsed) {
            error = engine::FormatTextError(in.scenarioName, parsed.error);
            return false;
        }
        in.scenario = std::move(parsed.value);
    }
    if (o.inputScript) {
        if (!userFiles.Read(*o.inputScript, "input script", in.inputScriptText, error)) return false;
        auto script = platform::headless::ParseInputScript(in.inputScriptText);
        if (!script) {
            error = engine::FormatTextError(*o.inputScript, script.error);
            return false;
        }
        in.inputScript = std::move(script.value);
    }

    std::vector<std::string> tried;
    const std::optional<fs::path> assetsDir = FindAssets(paths, tried);
    if (!assetsDir) {
        std::string where;
        // Stays empty when the executable path has no parent and no build folder is given; the
        // message then says "no folder".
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
