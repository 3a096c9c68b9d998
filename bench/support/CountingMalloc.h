#pragma once
// Counts calls of malloc, calloc and realloc in this benchmark binary, every library's included
// (libsystemd allocates with malloc, which operator new's count never sees). glibc only, and not
// under a sanitizer, whose runtime owns malloc: there available() is false and the count stays 0.

#include <cstdint>

namespace benchsupport {
bool mallocCountAvailable();
std::uint64_t mallocCount();  // calls since the program started
}  // namespace benchsupport
