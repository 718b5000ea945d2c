#!/bin/bash
# Instructions llvmpipe's rasteriser threads run per frame, counted under
# valgrind: a figure that, unlike a timing, does not move with whatever else
# the machine is doing, for comparing two ways of drawing one scene.
#   bash bench/draw_instructions.sh [LEVEL] [ASSETS] [VARIANT] [BINARY]
# LEVEL defaults to pile_1000 from bench/assets; VARIANT is BM_DrawTen's
# argument: 1 shadow map drawn afresh (default), 2 kept, 0 no shadows.
# Takes about a minute for the 1,000-box pile.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
level=${1:-pile_1000}
assets=${2:-$root/bench/assets}
variant=${3:-1}
bench=${4:-$root/build/frame_bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
LP_NUM_THREADS=2 valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out/cg.%p" \
  "$bench" --assets "$assets" --level "$level" --benchmark_filter="BM_DrawTen/$variant/" >"$out/log" 2>&1 ||
  { tail -5 "$out/log"; exit 1; }
# One file per thread; thread 1 is the main thread (the step, the GL calls,
# the shaders' compilation), the others draw. BM_DrawTen draws eleven frames:
# one to warm up, then ten.
grep -q "^BM_DrawTen/$variant/" "$out/log" || { echo "BM_DrawTen/$variant did not run:"; tail -5 "$out/log"; exit 1; }
total=0
for f in "$out"/cg.*-*; do
  case "$f" in *-01) continue ;; esac
  n=$(awk '/^totals:/ {print $2}' "$f")
  total=$((total + ${n:-0}))
done
echo "$level BM_DrawTen/$variant: $((total / 11 / 1000000)) million instructions a frame in the drawing threads"
