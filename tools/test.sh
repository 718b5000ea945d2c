#!/usr/bin/env bash
# Sets up, builds with warnings as errors, and runs every test; then again in
# an address + undefined-behaviour sanitizer build; then soaks and fuzzes
# for about a minute; then every test again in an arm64 cross build under
# qemu, and every catalogued run played on both builds and compared byte for
# byte (docs/determinism.md); then the web build under node and in headless
# Chromium.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup.sh"
jobs="$(nproc)"

bash "$root/tools/build.sh" "$root/build-ci" -DGAME_WERROR=ON
(cd "$root/build-ci" && ctest --output-on-failure -j"$jobs")

bash "$root/tools/build.sh" "$root/build-asan" -DGAME_WERROR=ON -DGAME_SANITIZE=ON
# intercept_tls_get_addr=0: the leak checker's own record of the thread
# storage that run-time-loaded libraries (the GL driver's) hand out can hold
# a bogus block, and scanning it kills the checker at exit; whether it does
# depends only on how the binary happens to be laid out. Our code's
# thread-locals are the program's own and are still scanned.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
(cd "$root/build-asan" && ctest --output-on-failure -j"$jobs")

# A short, fixed time of soaking (every level, wild input, sanitizer build)
# and fuzzing (each file reader); docs/fuzz-and-soak.md runs them longer.
"$root/build-asan/soak" --time 20 --steps 1000000000 --keep "$root/build-asan"
JOBS="$jobs" bash "$root/tools/fuzz.sh" --time 8

# The float maths' fingerprint under WebAssembly (node), where emscripten is
# installed: the same bits as here (docs/determinism.md).
bash "$root/tools/test-maths-wasm.sh" "$root/build-maths-wasm"

# The arm64 cross build, every test under qemu (docs/arm64.md): a couple
# of minutes' build and about as long for the tests. GAME_TEST_ARM64=0 skips
# it where the arm64 packages cannot be installed.
if [[ "${GAME_TEST_ARM64:-1}" != 0 ]]; then
  JOBS="$jobs" bash "$root/tools/test-arm64.sh" "$root/build-arm64"
  # One game, one result: amd64 and arm64 dumps and timelines byte-identical.
  JOBS="$jobs" python3 "$root/tools/arch-diff.py" --check "$root/build-ci/game" \
    "qemu-aarch64 -L / $root/build-arm64/game" >"$root/build-arm64/arch-diff.txt" ||
    { cat "$root/build-arm64/arch-diff.txt"; exit 1; }
  tail -2 "$root/build-arm64/arch-diff.txt"
fi

# The web build (docs/web.md): the suite under node, the page played by
# touch in headless Chromium, every catalogued run against the native
# build. The wasm libraries are cached outside the checkout, so only the
# first run builds them (a few minutes). GAME_TEST_WEB=0 skips it.
if [[ "${GAME_TEST_WEB:-1}" != 0 ]]; then
  NATIVE_GAME="$root/build-ci/game" JOBS="$jobs" bash "$root/tools/test-web.sh" "$root/build-web"
fi
