#pragma once
// A value's bytes read as another type of the same size. Not every standard library we build
// with has std::bit_cast yet; a copy of the bytes is what it does, and compilers fold it away.

#include <cstring>
#include <type_traits>

namespace engine {

template <class To, class From>
To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of the same size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
    static_assert(std::is_trivially_default_constructible_v<To>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace engine
