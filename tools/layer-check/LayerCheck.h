#pragma once
// Checks every #include under a source tree against the layers its CMakeLists.txt files declare.
// A layer is a `zelto_layer(name dir DEPS ...)` line in any CMakeLists.txt of the tree: the files
// under dir (less the sub-folders that are layers of their own) may include their own layer's
// headers and those of the layers they depend on, directly or through another layer, and nothing
// else of the tree. Every file belongs to a layer, and every layer a layer depends on is one it
// includes something of: a dependency nobody uses is a link nobody reads, and goes.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace layercheck {

struct Layer {
    std::string name;               // the library's name without the zelto_ prefix
    std::string dir;                // folder under the source root, e.g. "platform/radio/loopback"
    std::vector<std::string> deps;  // the zelto_ libraries it links, without the prefix
    std::string file;               // where it is declared, relative to the source root
    int line = 0;
};

// The layers declared in a CMakeLists.txt text, in order; a line that cannot be read is an error.
struct Declared {
    std::vector<Layer> layers;
    std::vector<std::string> errors;
};
Declared ParseLayers(std::string_view cmakeText);

// The layer that owns a path relative to the source root (the deepest declared folder holding
// it), or nothing.
const Layer* OwnerOf(const std::vector<Layer>& layers, std::string_view relativePath);

// Every layer a layer may include: itself and all it depends on, directly or not.
std::set<std::string> Reachable(const std::vector<Layer>& layers, const std::string& name);

// The quoted includes of a C++ text with their line numbers.
std::vector<std::pair<int, std::string>> QuotedIncludes(std::string_view text);

// One line per fault: an include that points outside what its file's layer may use
// ("face/Foo.cpp:12: includes \"gui/Bar.h\" (layer gui); face may use ble, engine, metrics"),
// a file of no layer, a dependency on no layer or on one the layer includes nothing of.
std::vector<std::string> Check(const std::filesystem::path& sourceRoot);

}  // namespace layercheck
