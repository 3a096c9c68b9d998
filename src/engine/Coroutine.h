#pragma once
// The coroutine library under one name: some standard libraries still ship it only as
// <experimental/coroutine>, with its names in std::experimental.

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
// The compiler looks the names up there by itself and says, at every coroutine, that it will
// stop doing so; until these libraries have <coroutine>, that is the way that works.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace engine::coro
#endif
