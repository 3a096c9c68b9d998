/*
 * Holds the build flavour in two plain process-wide flags, without locking.
 */
#include "engine/Build.h"

#ifndef ZELTO_DEVELOPMENT_DEFAULT
#define ZELTO_DEVELOPMENT_DEFAULT 0
#endif

namespace engine::Build {
namespace {
bool development = ZELTO_DEVELOPMENT_DEFAULT != 0;
bool developmentHost = false;
}  // namespace

bool isDevelopment() { return development; }
bool isDevelopmentHost() { return developmentHost; }
void SetDevelopment(bool value) { development = value; }
void SetDevelopmentHost(bool value) { developmentHost = value; }
// Options take effect as they are met, so "--development --release" ends with development off.
// "--development-host" leaves the development flag alone. The returned views still point at the
// caller's characters.
std::vector<std::string_view> ApplyCommandLine(std::span<const std::string_view> arguments) {
    std::vector<std::string_view> rest;
    for (std::string_view a : arguments) {
        if (a == "--development") {
            development = true;
        } else if (a == "--release") {
            development = false;
        } else if (a == "--development-host") {
            developmentHost = true;
        } else {
            rest.push_back(a);
        }
    }
    return rest;
}

void ResetToDefaults() {
    development = ZELTO_DEVELOPMENT_DEFAULT != 0;
    developmentHost = false;
}

}  // namespace engine::Build
