# Cross build for 64-bit Arm Linux on a Debian amd64 machine with the
# arm64 packages installed alongside (tools/build-arm64.sh does it). Test
# binaries run under qemu-user, with the arm64 libraries found under /.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64 packages")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)

# Multiarch: headers are shared, and CMAKE_LIBRARY_ARCHITECTURE points
# library and package-file searches at /usr/lib/aarch64-linux-gnu, so no
# amd64 library is ever picked up.
