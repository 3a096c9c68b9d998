# Flags every target of the project gets.
add_library(zelto_options INTERFACE)
target_compile_options(zelto_options INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wpedantic -Wold-style-cast
  # The link protocol's arithmetic is exact 32-bit float in the order written:
  # no fused multiply-add, no wider intermediates.
  -ffp-contract=off
  -fno-fast-math
)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|i.86")
  target_compile_options(zelto_options INTERFACE -mfpmath=sse -msse2)
endif()
# The web build uses what every browser it runs in has: vector instructions (the fills and blends
# of the renderer's rows) and float-to-integer conversions that saturate, where the first
# WebAssembly needed a range check and a branch around each (the rasteriser converts per cell).
# -msse2 gives the renderer's SSE2 loops to the web build as well (emscripten maps them onto
# WebAssembly's vectors; render/Sse2.h has the one it maps slowly): a browser compiles the
# scalar loops' float choices to jumps.
# Link-time optimisation lets the renderer's loops inline the engine's vector maths and the
# frame's row accessors across files (the damaged frame about 4 % faster in Chromium).
if(EMSCRIPTEN)
  target_compile_options(zelto_options INTERFACE -msimd128 -msse2 -mnontrapping-fptoint -flto)
  target_link_options(zelto_options INTERFACE -flto)
endif()
# CI's builds turn every warning into an error (scripts/test.sh passes it when ZELTO_WERROR is set).
option(ZELTO_WERROR "Treat warnings as errors" OFF)
if(ZELTO_WERROR)
  target_compile_options(zelto_options INTERFACE -Werror)
endif()
if(ZELTO_DEVELOPMENT)
  target_compile_definitions(zelto_options INTERFACE ZELTO_DEVELOPMENT_DEFAULT=1)
else()
  target_compile_definitions(zelto_options INTERFACE ZELTO_DEVELOPMENT_DEFAULT=0)
endif()
if(ZELTO_SANITIZE)
  target_compile_options(zelto_options INTERFACE
    -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(zelto_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
