#include "tools/layer-check/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace layercheck {
namespace {

std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> out;
    std::string word;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The separator check keeps folder names whole: "gui" holds "gui/Bar.h" but neither "guide/Bar.h"
// nor "gui" itself.
bool Under(std::string_view path, std::string_view dir) {
    return path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/';
}

std::string Join(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

Declared ParseLayers(std::string_view text) {
    Declared out;
    constexpr std::string_view kCall = "zelto_layer(";
    std::size_t pos = 0;
    int line = 1;
    std::size_t counted = 0;
    while ((pos = text.find(kCall, pos)) != std::string_view::npos) {
        line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                            text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
        counted = pos;
        const std::size_t lineStart = text.rfind('\n', pos) == std::string_view::npos ? 0 : text.rfind('\n', pos) + 1;
        const std::size_t close = text.find(')', pos);
        if (text.substr(lineStart, pos - lineStart).find('#') != std::string_view::npos) {
            pos += kCall.size();  // in a comment
            continue;
        }
        if (close == std::string_view::npos) {
            out.errors.push_back("line " + std::to_string(line) + ": zelto_layer( without its closing parenthesis");
            break;
        }
        auto words = Words(text.substr(pos + kCall.size(), close - pos - kCall.size()));
        pos = close;
        if (words.size() < 2) {
            out.errors.push_back("line " + std::to_string(line) + ": zelto_layer needs a name and a folder");
            continue;
        }
        Layer layer{words[0], words[1], {}, {}, line};
        bool inDeps = false;
        for (std::size_t i = 2; i < words.size(); ++i) {
            if (words[i] == "DEPS") {
                inDeps = true;
            } else if (inDeps && words[i].rfind("zelto_", 0) == 0) {
                layer.deps.push_back(words[i].substr(6));
            }
        }
        out.layers.push_back(std::move(layer));
    }
    return out;
}

const Layer* OwnerOf(const std::vector<Layer>& layers, std::string_view path) {
    const Layer* best = nullptr;
    for (const auto& l : layers) {
        // With layers at "platform" and "platform/radio", "platform/radio/A.h" goes to the longer
        // one.
        if (Under(path, l.dir) && (!best || l.dir.size() > best->dir.size())) best = &l;
    }
    return best;
}

std::set<std::string> Reachable(const std::vector<Layer>& layers, const std::string& name) {
    std::set<std::string> seen;
    std::vector<std::string> todo{name};
    while (!todo.empty()) {
        std::string next = std::move(todo.back());
        todo.pop_back();
        // A name is expanded once, so a dependency cycle ends. A name that no layer declares joins
        // the set but adds nothing.
        if (!seen.insert(next).second) continue;
        for (const auto& l : layers) {
            if (l.name == next) todo.insert(todo.end(), l.deps.begin(), l.deps.end());
        }
    }
    return seen;
}

std::vector<std::pair<int, std::string>> QuotedIncludes(std::string_view text) {
    std::vector<std::pair<int, std::string>> out;
    int line = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        ++line;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(start, end - start);
        const std::size_t first = l.find_first_not_of(" \t");
        if (first != std::string_view::npos && l[first] == '#') {
            std::string_view rest = l.substr(first + 1);
            // For a line with nothing after the '#' the search gives npos, which min turns into
            // the full length, as removing more than that is undefined.
            rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
            if (rest.substr(0, 7) == "include") {
                const std::size_t open = rest.find('"');
                // An angle-bracket include has no quote, so close stays npos and it is left out.
                const std::size_t close = open == std::string_view::npos ? open : rest.find('"', open + 1);
                if (close != std::string_view::npos) out.emplace_back(line, std::string(rest.substr(open + 1, close - open - 1)));
            }
        }
        start = end + 1;
    }
    return out;
}

std::vector<std::string> Check(const std::filesystem::path& root) {
    std::vector<std::string> problems;
    std::vector<std::filesystem::path> lists, files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (entry.path().filename() == "CMakeLists.txt") lists.push_back(entry.path());
        if (ext == ".h" || ext == ".cpp") files.push_back(entry.path());
    }
    std::sort(lists.begin(), lists.end());
    std::sort(files.begin(), files.end());
    std::vector<Layer> layers;
    for (const auto& list : lists) {
        const std::string rel = std::filesystem::relative(list, root).generic_string();
        Declared declared = ParseLayers(ReadAll(list));
        for (const auto& e : declared.errors) problems.push_back(rel + ": " + e);
        for (auto& layer : declared.layers) {
            layer.file = rel;
            layers.push_back(std::move(layer));
        }
    }
    if (layers.empty()) {
        problems.push_back("CMakeLists.txt: declares no layers");
        return problems;
    }

    std::map<std::string, std::set<std::string>> used;  // layer -> the other layers it includes
    for (const auto& file : files) {
        const std::string rel = std::filesystem::relative(file, root).generic_string();
        const Layer* owner = OwnerOf(layers, rel);
        if (!owner) {
            problems.push_back(rel + ": belongs to no layer (declare its folder with zelto_layer)");
            continue;
        }
        const auto allowed = Reachable(layers, owner->name);
        for (const auto& [line, include] : QuotedIncludes(ReadAll(file))) {
            const Layer* target = OwnerOf(layers, include);
            if (!target) continue;
            used[owner->name].insert(target->name);
            if (allowed.count(target->name)) continue;
            auto uses = allowed;
            uses.erase(owner->name);
            problems.push_back(rel + ":" + std::to_string(line) + ": includes \"" + include + "\" (layer " + target->name +
                               "); " + owner->name + " may use " + (uses.empty() ? "no other layer" : Join(uses)));
        }
    }

    for (const auto& layer : layers) {
        const std::string where = layer.file + ":" + std::to_string(layer.line) + ": " + layer.name;
        for (const auto& dep : layer.deps) {
            const bool declared =
                std::any_of(layers.begin(), layers.end(), [&](const Layer& l) { return l.name == dep; });
            if (!declared) {
                problems.push_back(where + " depends on " + dep + ", which is no layer");
            } else if (!used[layer.name].count(dep)) {
                problems.push_back(where + " depends on " + dep + " but includes nothing of it");
            }
        }
    }
    return problems;
}

}  // namespace layercheck
