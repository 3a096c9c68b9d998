/*
 * Replaces malloc, calloc and realloc for the whole process, where each call adds one to a shared
 * counter and goes on to glibc's own allocator; one macro switches both these replacements and the
 * answer of mallocCountAvailable, so the two cannot disagree.
 */
#include "support/CountingMalloc.h"

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define ZELTO_SANITIZED_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELTO_SANITIZED_MALLOC 1
#endif
#if defined(__GLIBC__) && !defined(ZELTO_SANITIZED_MALLOC)
// __GLIBC__ comes from glibc's headers, not from the compiler, so this test must stay below the
// includes.
#define ZELTO_COUNT_MALLOC 1
#endif

namespace {
// Constant-initialised, so calls made before main, even from other files' static constructors,
// find it ready. Relaxed order is enough for a bare total.
std::atomic<std::uint64_t> calls{0};
}  // namespace

namespace benchsupport {
#ifdef ZELTO_COUNT_MALLOC
bool mallocCountAvailable() { return true; }
#else
bool mallocCountAvailable() { return false; }
#endif
std::uint64_t mallocCount() { return calls.load(std::memory_order_relaxed); }
}  // namespace benchsupport

#ifdef ZELTO_COUNT_MALLOC
// The executable's definitions come first in every library's symbol look-up; glibc's own
// allocator stays underneath, so its free, memalign and the rest still match.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

void* malloc(std::size_t size) {
    calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
#endif
