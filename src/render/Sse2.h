#pragma once
// SSE2 for the renderer's wide loops. The web build has it too: emscripten maps each intrinsic
// onto WebAssembly's vector instructions, all exactly but one, the float-to-int truncation,
// which it works out lane by lane through the C library (x86's answer for a lane out of range).
// TruncateToInt4 is that truncation where every lane the caller uses fits an int. Min4 and
// Max4 are x86's minimum and maximum (the second operand where the two compare equal, as -0 and
// +0 do, or either is NaN), which emscripten builds from a compare and a select where one wasm
// instruction answers the same: pmin(b, a) is "a < b ? a : b" lane by lane, as minps is.

#include <emmintrin.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace render {

inline __m128i TruncateToInt4(__m128 v) {
#if defined(__wasm_simd128__)
    return static_cast<__m128i>(wasm_i32x4_trunc_sat_f32x4(static_cast<v128_t>(v)));
#else
    return _mm_cvttps_epi32(v);
#endif
}

// A vector constant a loop uses. The browser builds a wasm vector constant again at each use
// (three instructions); one it reads from memory, once, before the loop, it keeps.
template <class Vector>
inline Vector Kept(Vector v) {
#if defined(__wasm_simd128__)
    const volatile Vector held = v;
    return held;
#else
    return v;
#endif
}

inline __m128 Min4(__m128 a, __m128 b) {
#if defined(__wasm_simd128__)
    return static_cast<__m128>(wasm_f32x4_pmin(static_cast<v128_t>(b), static_cast<v128_t>(a)));
#else
    return _mm_min_ps(a, b);
#endif
}

inline __m128 Max4(__m128 a, __m128 b) {
#if defined(__wasm_simd128__)
    return static_cast<__m128>(wasm_f32x4_pmax(static_cast<v128_t>(b), static_cast<v128_t>(a)));
#else
    return _mm_max_ps(a, b);
#endif
}

}  // namespace render
