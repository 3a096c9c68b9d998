#pragma once
// Which of the face's colours a picker is for.

#include <cstdint>

enum class ColourType : std::int32_t {
    Iris = 0,
    Eyelids = 1,
    Eyeball = 2,
    Pupil = 3,
};
