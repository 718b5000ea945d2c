#!/bin/bash
# Frames per second of every catalogued level with each of its input
# scripts, and of the benchmark scenes, drawn on two cores: the whole frame
# (play and draw) as BM_Frame times it over one whole play, to the script's
# last catalogued frame (the benchmark scenes 300 frames), the best of a few
# plays, since on a shared machine a single run says more about the
# neighbours.
#   bash bench/frame_levels.sh [CORES] [REPETITIONS] [BINARY]
# CORES defaults to 0,1, REPETITIONS to 3, BINARY to build/frame_bench.
# One line per level and script: milliseconds and frames per second of the
# best run, and the triangles and shadow casters of its last frame.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cores=${1:-0,1}
reps=${2:-3}
bench=${3:-$root/build/frame_bench}
{
  python3 - "$root/assets/menu.json" <<'PY'
import json, sys
for e in json.load(open(sys.argv[1]))["levels"]:
    for s, frames in e["scripts"].items():
        print(e["name"], s, max(frames))
PY
  for l in pile_100 pile_300 pile_1000 pile_3000 stress deep_256; do echo "$l - 300"; done
} | while read -r level script frames; do
  if [ "$script" = - ]; then
    args=(--assets "$root/bench/assets" --level "$level" --frames "$frames")
  else
    args=(--assets "$root/assets" --level "$level" --script "$root/assets/scripts/$script.txt" --frames "$frames")
  fi
  LP_NUM_THREADS=2 taskset -c "$cores" "$bench" "${args[@]}" --benchmark_repetitions="$reps" \
      --benchmark_filter=BM_Frame 2>/dev/null |
    awk -v l="$level" -v s="$script" '
      /^BM_Frame/ && !/_mean|_median|_stddev|_cv/ {
        if (best == "" || $2 + 0 < best + 0) {
          best = $2
          for (i = 1; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == "triangles") t = kv[2]; if (kv[1] == "casters") c = kv[2] }
        }
      }
      END { printf "%-14s %-22s %6.2f ms %6.1f fps  triangles %-8s casters %s\n", l, s, best, 1000 / best, t, c }'
done
