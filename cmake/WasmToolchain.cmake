# The web build: Debian's emscripten, with the libraries scripts/web-setup.sh builds into
# build-web/deps/ and node to run what it builds (the unit suites under CTest).
#   cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/WasmToolchain.cmake
# scripts/web.sh does this; scripts/web-setup.sh builds the libraries with it too.

set(ZELTO_WASM_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-web/deps" CACHE PATH
    "Where scripts/web-setup.sh installed the web build's libraries")
get_filename_component(ZELTO_WASM_DEPS "${ZELTO_WASM_DEPS}" ABSOLUTE)

find_program(ZELTO_NODE NAMES node nodejs REQUIRED)
# Debian keeps node's own modules (acorn, which em++ runs when it optimises a link) outside the
# search path of a node that is not Debian's.
set(ZELTO_NODE_PATH "/usr/share/nodejs" CACHE PATH "Node modules em++ needs when it links")

# Node's fetch takes emscripten's path of the .wasm file for a URL and fails; emcmake would also
# pass a flag a newer node refuses, so the emulator is set here before emscripten's file looks.
set(CMAKE_CROSSCOMPILING_EMULATOR "${ZELTO_NODE};--no-experimental-fetch" CACHE STRING
    "How CTest runs what the web build makes")

include("/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake")

set(CMAKE_C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${ZELTO_NODE_PATH}")
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${ZELTO_NODE_PATH}")

# emcc leaves exceptions off unless asked; the code throws and catches within a module, and
# GoogleTest needs them too. Compile and link must agree, or the link picks the library without.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")

# find_package and find_library look in the libraries built for the web, never in the host's.
list(APPEND CMAKE_FIND_ROOT_PATH "${ZELTO_WASM_DEPS}")
