# Cross build for arm64 (Debian's crossbuild-essential-arm64 and the :arm64 -dev packages;
# scripts/arm64.sh installs them). Tests run under qemu user emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The cross toolchain's own sysroot is /; the arm64 libraries sit in their multiarch folders.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# No -L: the loader and libraries come from the multiarch folders through binfmt's own search,
# and with -L a child the test forks hangs in qemu.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
