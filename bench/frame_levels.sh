#!/bin/bash
# Frames per second of every catalogued level, with each of its input
# scripts, on two cores: the whole frame (play and draw) as BM_Frame times it.
#   bash bench/frame_levels.sh [SECONDS] [CORES]      (defaults 0.5 and 0,1)
# Prints one line per level and script: fps, ms a frame, and the triangles
# and shadow casters of its last frame.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-0.5}
cores=${2:-0,1}
python3 - <<'PY' | while read -r level script; do
import json
for e in json.load(open("assets/menu.json"))["levels"]:
    for s in e["scripts"]:
        print(e["name"], s)
PY
  out=$(LP_NUM_THREADS=2 taskset -c "$cores" build/frame_bench --level "$level" --script "assets/scripts/$script.txt" \
        --seconds "$seconds" --benchmark_filter=BM_Frame 2>/dev/null | grep '^BM_Frame')
  echo "$out" | awk -v l="$level" -v s="$script" '{
    for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    printf "%-14s %-24s %6.1f fps %6.2f ms  triangles %-8s casters %s\n", l, s, v["FPS"] + 0, $2, v["triangles"], v["casters"] }'
done
