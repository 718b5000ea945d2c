#!/bin/bash
# Every frame of every catalogued level's whole play (each input script to
# its last catalogued frame) in the real window, on two cores, as a player on
# a machine without a GPU gets it: the game under Xvfb with --frame-times,
# llvmpipe on two threads, pinned with taskset. The best of a few plays of
# each (the lowest mean, 99th percentile and worst frame, each on its own:
# on a shared machine a single play says more about the neighbours).
#   bash bench/window_frames.sh [CORES] [REPETITIONS] [BINARY] [LEVEL]
# CORES defaults to 0,1, REPETITIONS to 3, BINARY to build/game; LEVEL
# plays only that level's scripts. One line per level and script: frames,
# mean, p99 and worst frame in milliseconds, and how many took over 16.7 ms.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cores=${1:-0,1}
reps=${2:-3}
game=${3:-$root/build/game}
only=${4:-}
command -v xvfb-run >/dev/null || { echo "window_frames: needs xvfb-run (Debian's xvfb)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$root/assets/menu.json" <<'PY' |
import json, sys
for e in json.load(open(sys.argv[1]))["levels"]:
    for s, frames in e["scripts"].items():
        print(e["name"], s, max(frames))
PY
while read -r level script frames; do
  [ -n "$only" ] && [ "$only" != "$level" ] && continue
  for r in $(seq "$reps"); do
    env -u SDL_VIDEODRIVER LP_NUM_THREADS=2 taskset -c "$cores" xvfb-run -a -s "-screen 0 1280x1024x24" \
      "$game" --assets "$root/assets" --level "$level" --input "$root/assets/scripts/$script.txt" \
      --frames "$frames" --frame-times "$tmp/$r.txt" --quiet </dev/null >/dev/null 2>&1 || true
  done
  python3 - "$level" "$script" "$tmp" "$reps" <<'PY'
import sys
level, script, tmp, reps = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
best = None
for r in range(1, reps + 1):
    try:
        t = [float(x) for x in open(f"{tmp}/{r}.txt")]
    except OSError:
        continue
    if not t:
        continue
    s = sorted(t)
    row = (len(t), sum(t) / len(t), s[min(len(s) - 1, int(0.99 * len(s)))], s[-1], sum(x > 16.7 for x in t))
    best = row if best is None else (row[0], min(best[1], row[1]), min(best[2], row[2]), min(best[3], row[3]), min(best[4], row[4]))
if best is None:
    print(f"{level:<14} {script:<22} no frames (the game did not run)")
else:
    print(f"{level:<14} {script:<22} {best[0]:5d} frames  mean {best[1]:6.2f}  p99 {best[2]:6.2f}  worst {best[3]:7.2f} ms  over 16.7: {best[4]}")
PY
done
