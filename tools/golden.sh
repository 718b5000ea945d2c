#!/usr/bin/env bash
# Writes tests/data/golden.tsv anew: every catalogued level and input script
# (assets/menu.json) played to its last catalogued frame by the test binary
# of build DIR (default build/, built first), with its final state hash, a
# hash of the state after every frame and each object's hash at each
# catalogued frame. The table holds for every architecture: a change to it
# is a change of behaviour, so review the diff (git diff --stat tests/data)
# and say why in the commit. docs/determinism.md.
#
#   tools/golden.sh [DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target game_tests >/dev/null
out="$root/tests/data/golden.tsv"
tmp="$(mktemp)"
trap 'rm -f "$tmp"' EXIT
GAME_GOLDEN_WRITE="$tmp" "$dir/game_tests" --gtest_filter='Catalogue/GoldenRun.*' --gtest_brief=1 >/dev/null
{
  echo "# The state every catalogued level and input script ends in, the same on every"
  echo "# architecture (docs/determinism.md). Written by tools/golden.sh; a change here is"
  echo "# a change of behaviour. Lines: run LEVEL SCRIPT FRAMES STEPS HASH; trail LEVEL"
  echo "# SCRIPT (the state's hash after each frame, 8 hex digits a frame); objects LEVEL"
  echo "# SCRIPT FRAME (each object's hash at that catalogued frame, in dump order)."
  cat "$tmp"
} >"$out"
echo "golden: $(grep -c '^run' "$out") runs written to tests/data/golden.tsv"
