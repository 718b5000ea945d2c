#!/usr/bin/env bash
# Cross-builds for 64-bit Arm (tools/build-arm64.sh) and runs the whole test
# suite under qemu-user, the tests that start the game binary included; the
# toolchain file names the emulator, so ctest and the tests use it alike.
# Slow: the tests run emulated, GL drawing too (Mesa's llvmpipe, arm64 code).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-arm64}"
bash "$root/tools/build-arm64.sh" "$dir"
file "$dir/game" | grep -q "ARM aarch64" || { echo "test-arm64: $dir/game is not an arm64 binary"; exit 1; }
# Window and screenshot tests draw through SDL's offscreen driver (EGL, no display).
(cd "$dir" && ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 1800)
