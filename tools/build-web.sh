#!/usr/bin/env bash
# Builds the game for the web into DIR (default build-web/): installs what is
# missing and builds SDL2 and Dear ImGui for wasm once (tools/web-deps.sh,
# cached outside the checkout), then the game with emcmake. Writes the page
# to DIR/page/ (index.html, game.js, game.wasm, game.data) and, for node,
# DIR/game.js (the headless runner) and DIR/game_tests.js. Extra arguments
# go to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-web}"
shift || true
deps="$(bash "$root/tools/web-deps.sh" | tail -1)"
# Bullet's source, which the game's CMake compiles for wasm as for any target.
bash "$root/tools/bullet-source.sh"
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
mkdir -p "$dir"
# emcmake's own test emulator flag (--experimental-wasm-threads) is refused
# by node 20; the loader tries fetch on a file path unless told not to.
emcmake cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DGAME_WERROR=ON \
  -DGAME_WEB_DEPS="$deps" "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" \
  "$@" > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target game game_page game_tests
cp "$root/web/index.html" "$root/web/manifest.json" "$dir/page/"
# The offline copy is named after this build's files.
build_id="$(cat "$dir/page/game.js" "$dir/page/game.wasm" "$dir/page/game.data" "$root/web/index.html" |
  sha256sum | cut -c1-16)"
sed "s/@BUILD@/$build_id/" "$root/web/sw.js" > "$dir/page/sw.js"
echo "build-web: page in $dir/page"
