#pragma once
// The face's eighteen sounds, each made by its own little recipe. The names are the clip names
// the link's sound table asks for ("Sounds/" + name).

#include <string>
#include <vector>

#include "Synth.h"

namespace soundgen {

struct Sound {
    std::string name;
    Buffer buffer;
};

// Every sound, in the order of the link's sound ids (1 = "alarm" ... 18 = "fart2").
std::vector<Sound> MakeAllSounds();

// The names alone, in the same order.
const std::vector<std::string>& SoundNames();

}  // namespace soundgen
