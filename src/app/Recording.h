#pragma once
// --record: the session with the dongle written as a scenario while it happens, by a radio put
// in front of the one the run picked.

#include <string>

#include "app/CommandLine.h"
#include "app/Inputs.h"

namespace engine {
struct Backends;
}

namespace app {

struct Run;

// Opens the recording and puts the recording radio in front of backends.blePlugin; nothing to do
// without --record. False with a one-line reason when the file cannot be written.
bool StartRecording(const Options& o, const Inputs& in, Run& run, engine::Backends& backends, std::string& error);

}  // namespace app
