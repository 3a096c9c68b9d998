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
void ResetToDefaults() {
    development = ZELTO_DEVELOPMENT_DEFAULT != 0;
    developmentHost = false;
}

}  // namespace engine::Build
