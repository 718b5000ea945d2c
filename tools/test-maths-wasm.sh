#!/usr/bin/env bash
# The float maths tests (tests/fmath_test.cpp) built for WebAssembly with
# Debian's emscripten and run under node: the same fingerprint as amd64 and
# arm64 proves the maths gives the same bits there, whose C library (musl)
# rounds sinf, cosf, asinf and atan2f otherwise. Skipped without em++.
# docs/determinism.md.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-maths-wasm}"
if ! command -v em++ >/dev/null || ! command -v node >/dev/null; then
  echo "test-maths-wasm: em++ or node not found; skipped (package emscripten)"
  exit 0
fi
gtest=/usr/src/googletest/googletest  # Debian's libgtest-dev ships the sources
# em++ runs its JS passes under the machine's node; one not from Debian does
# not see Debian's acorn without this.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
mkdir -p "$out"
em++ -O2 -std=c++17 -ffp-contract=off -fno-fast-math -sALLOW_MEMORY_GROWTH=1 \
  -ffile-prefix-map="$root/=" -I"$root" -I"$gtest/include" -I"$gtest" \
  "$gtest/src/gtest-all.cc" "$gtest/src/gtest_main.cc" \
  "$root/tests/fmath_test.cpp" "$root/platform/core/fmath.cpp" -o "$out/fmath_test.js"
# Node 18+ would try fetch() on the .wasm's file path without the flag.
flag=""
node --help | grep -q -- --no-experimental-fetch && flag=--no-experimental-fetch
node $flag "$out/fmath_test.js" --gtest_brief=1
