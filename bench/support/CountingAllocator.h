#pragma once
// Counts calls of the global operator new in this benchmark binary.

#include <cstdint>

namespace benchsupport {
std::uint64_t allocationCount();  // operator new calls since the program started
}
