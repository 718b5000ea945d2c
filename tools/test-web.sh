#!/usr/bin/env bash
# Builds the web version (tools/build-web.sh DIR, default build-web/) and
# tests it three ways:
#  (a) the test suite, compiled to wasm, under node, the golden table of
#      every catalogued run's end state among it (tests/golden_test.cpp);
#      tests that start the game as a process or need a second thread skip
#      and say why;
#  (b) the page in headless Chromium as a phone (393x852 CSS pixels at
#      2.75), by touch through the DevTools protocol (tools/web-play-test.mjs);
#  (c) every catalogued run played by the node build gives the same dump and
#      timeline, byte for byte, as the native build NATIVE_GAME (default
#      build/game, built with tools/build.sh when missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-web}"
jobs="${JOBS:-$(nproc)}"
JOBS="$jobs" bash "$root/tools/build-web.sh" "$dir"
node_run="$(command -v node) --no-experimental-fetch"

echo "test-web: (a) the test suite under node"
(cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900)

echo "test-web: (b) the page in headless Chromium, by touch"
node --experimental-websocket "$root/tools/web-play-test.mjs" "$dir/page"

echo "test-web: (c) every catalogued run, node against native"
native="${NATIVE_GAME:-$root/build/game}"
if [[ ! -x "$native" ]]; then
  JOBS="$jobs" bash "$root/tools/build.sh" "$root/build"
  native="$root/build/game"
fi
JOBS="$jobs" python3 "$root/tools/web-dumps.py" "$node_run $dir/game.js" "$native"
