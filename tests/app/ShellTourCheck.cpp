// Looks at the frames of an end-to-end run of the app (tests/app/shell-tour.txt on a 640x360
// screen, default settings): the main screen, preview mode with its label, three different
// moods, two iris colours, and the main screen again.
//
//   shell_tour_check OUT_DIR TRACE_FILE
//
// OUT_DIR holds the run's frames and steps.txt; TRACE_FILE is the run's --trace. Exit status 0
// when every step looks right, 1 with one line per fault, 2 when the run's files are missing.
// A step is judged on its own frame and the frames written in the 0.4 s after it, so a blink
// caught in one frame does not hide the eyes.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "render/Frame.h"
#include "render/Png.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWindow = 12;  // frames after a step that count for it
// The default settings' preview colours after the amber start colour.
constexpr render::Rgba8 kBlueIris{26, 140, 255, 255};
constexpr render::Rgba8 kGreenIris{51, 204, 89, 255};

int faults = 0;
void Fault(const std::string& message) {
    std::fprintf(stderr, "shell_tour_check: %s\n", message.c_str());
    ++faults;
}

struct Region {
    double x0, y0, x1, y1;  // shares of the frame, from the top-left
};
constexpr Region kAll{0, 0, 1, 1};

int Count(const render::Frame& f, const std::function<bool(render::Rgba8)>& wanted, Region r = kAll) {
    int n = 0;
    for (int y = static_cast<int>(r.y0 * f.height()); y < static_cast<int>(r.y1 * f.height()); ++y) {
        for (int x = static_cast<int>(r.x0 * f.width()); x < static_cast<int>(r.x1 * f.width()); ++x) {
            if (wanted(f.At(x, y))) ++n;
        }
    }
    return n;
}

bool Exactly(render::Rgba8 p, render::Rgba8 c) { return p.r == c.r && p.g == c.g && p.b == c.b; }
bool White(render::Rgba8 p) { return p.r == 255 && p.g == 255 && p.b == 255; }
bool Accent(render::Rgba8 p) { return std::abs(p.r - 250) < 24 && std::abs(p.g - 150) < 30 && p.b < 60; }

int Differing(const render::Frame& a, const render::Frame& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const auto p = a.At(x, y), q = b.At(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 90) ++n;
        }
    }
    return n;
}

class Run {
public:
    explicit Run(fs::path dir) : dir_(std::move(dir)) {
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("frame_", 0) == 0 && e.path().extension() == ".png") written_.push_back(std::stoi(name.substr(6, 6)));
        }
    }

    std::optional<render::Frame> Load(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", n);
        render::Frame f;
        std::string error;
        if (!render::ReadPng((dir_ / name).string(), f, &error)) return std::nullopt;
        return f;
    }
    // The frames that count for a step at frame n.
    std::vector<render::Frame> Window(int n) const {
        std::vector<render::Frame> out;
        for (int k : written_) {
            if (k >= n && k <= n + kWindow) {
                if (auto f = Load(k)) out.push_back(std::move(*f));
            }
        }
        return out;
    }
    // Of a step's frames, the one with the eyes most open (most eyeball showing).
    std::optional<render::Frame> MostOpen(int n) const {
        std::optional<render::Frame> best;
        int bestWhite = -1;
        for (auto& f : Window(n)) {
            const int w = Count(f, White);
            if (w > bestWhite) {
                bestWhite = w;
                best = std::move(f);
            }
        }
        return best;
    }

private:
    fs::path dir_;
    std::vector<int> written_;
};

// The clip with the largest weight in a trace line.
std::string DominantClip(const std::string& line) {
    const auto start = line.find("\"clips\":{");
    if (start == std::string::npos) return {};
    const auto end = line.find('}', start);
    std::string best;
    double bestWeight = -1;
    std::size_t at = start + 9;
    while (at < end) {
        const auto q0 = line.find('"', at), q1 = line.find('"', q0 + 1);
        if (q0 >= end || q1 >= end) break;
        const auto colon = line.find(':', q1);
        const double w = std::strtod(line.c_str() + colon + 1, nullptr);
        if (w > bestWeight) {
            bestWeight = w;
            best = line.substr(q0 + 1, q1 - q0 - 1);
        }
        at = line.find(',', colon);
        if (at == std::string::npos) break;
        ++at;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: shell_tour_check OUT_DIR TRACE_FILE\n");
        return 2;
    }
    const fs::path dir = argv[1];
    std::ifstream stepsFile(dir / "steps.txt");
    std::ifstream traceFile(argv[2]);
    if (!stepsFile || !traceFile) {
        std::fprintf(stderr, "shell_tour_check: %s/steps.txt or %s is missing\n", argv[1], argv[2]);
        return 2;
    }
    std::map<std::string, int> steps;
    for (std::string line; std::getline(stepsFile, line);) {
        std::istringstream words(line);
        std::string name, file;
        words >> name >> file;
        if (file.size() >= 12) steps[name] = std::stoi(file.substr(6, 6));
    }
    std::vector<std::string> trace;
    for (std::string line; std::getline(traceFile, line);) trace.push_back(line);

    const Run run(dir);
    auto frameOf = [&](const char* step) -> std::optional<int> {
        const auto it = steps.find(step);
        if (it == steps.end()) {
            Fault(std::string("no step '") + step + "' in steps.txt");
            return std::nullopt;
        }
        return it->second;
    };

    // The main screen: its orange title at the top left, no face.
    for (const char* step : {"main", "back"}) {
        const auto n = frameOf(step);
        if (!n) continue;
        const auto f = run.Load(*n);
        if (!f) {
            Fault(std::string(step) + ": its frame is missing");
            continue;
        }
        const int pixels = f->width() * f->height();
        if (Count(*f, Accent, {0, 0, 0.5, 0.2}) < 200) Fault(std::string(step) + ": no title at the top left");
        if (Count(*f, White) > pixels / 200) Fault(std::string(step) + ": the face is showing on the main screen");
    }

    // Preview mode: the face, and the orange first line of the preview label under it.
    std::optional<render::Frame> preview;
    if (const auto n = frameOf("preview")) {
        preview = run.MostOpen(*n);
        if (!preview) {
            Fault("preview: its frames are missing");
        } else {
            const int pixels = preview->width() * preview->height();
            if (Count(*preview, White) < pixels / 25) Fault("preview: no face");
            if (Count(*preview, Accent, {0.3, 0.88, 0.7, 0.95}) < 30) Fault("preview: no preview label");
        }
    }

    // Three moods: the face state says which, and the faces look different from each other.
    const char* const moods[] = {"emotion1", "emotion2", "emotion3"};
    const char* const clips[] = {"pose_angry", "pose_happy", "pose_sad"};
    std::vector<render::Frame> faces;
    if (preview) faces.push_back(*preview);
    for (int i = 0; i < 3; ++i) {
        const auto n = frameOf(moods[i]);
        if (!n) continue;
        if (*n < 1 || *n > static_cast<int>(trace.size())) {
            Fault(std::string(moods[i]) + ": no trace line for frame " + std::to_string(*n));
        } else if (const std::string clip = DominantClip(trace[static_cast<std::size_t>(*n - 1)]); clip != clips[i]) {
            Fault(std::string(moods[i]) + ": the face shows " + clip + ", not " + clips[i]);
        }
        auto f = run.MostOpen(*n);
        if (!f) {
            Fault(std::string(moods[i]) + ": its frames are missing");
            continue;
        }
        faces.push_back(std::move(*f));
    }
    for (std::size_t a = 0; a < faces.size(); ++a) {
        for (std::size_t b = a + 1; b < faces.size(); ++b) {
            const int pixels = faces[a].width() * faces[a].height();
            if (Differing(faces[a], faces[b]) < pixels / 100) {
                Fault("faces " + std::to_string(a) + " and " + std::to_string(b) + " (preview = 0) look the same");
            }
        }
    }

    // Two iris colours, each in its own step.
    const struct {
        const char* step;
        render::Rgba8 colour, other;
        const char* name;
    } irises[] = {{"colour1", kBlueIris, kGreenIris, "blue"}, {"colour2", kGreenIris, kBlueIris, "green"}};
    for (const auto& iris : irises) {
        const auto n = frameOf(iris.step);
        if (!n) continue;
        int most = 0, other = 0;
        for (const auto& f : run.Window(*n)) {
            most = std::max(most, Count(f, [&](render::Rgba8 p) { return Exactly(p, iris.colour); }));
            other = std::max(other, Count(f, [&](render::Rgba8 p) { return Exactly(p, iris.other); }));
        }
        if (most < 500) Fault(std::string(iris.step) + ": no " + iris.name + " iris (" + std::to_string(most) + " pixels)");
        if (other > 0) Fault(std::string(iris.step) + ": the other iris colour shows too");
    }

    if (faults == 0) std::printf("shell_tour_check: every step looks right\n");
    return faults == 0 ? 0 : 1;
}
