#!/usr/bin/env python3
"""Writes an input script in which the stick chases one object with another.

Every STEP frames from FIRST to LAST it replays the script so far headless,
reads both objects' positions from --trace and points the stick from the
chaser to the target (ground plane: stick x = world x, stick y = world z),
resting once the chaser is within REACH. The fall-and-catch scripts were made
with it:

  tools/chase-script.py --level fallcatch --chaser Police --target circle \
      --first 70 --last 460 > chase.txt
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile


def positions(game, level, frames, script, chaser, target):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("\n".join(script) + "\n")
        path = f.name
    try:
        out = subprocess.run(
            [game, "--level", level, "--headless", "--frames", str(frames), "--quiet",
             "--input", path, "--trace", f"{target}.position,{chaser}.position"],
            capture_output=True, text=True, check=True).stdout
    finally:
        os.unlink(path)
    last = out.strip().splitlines()[-1].split("\t")
    vec = lambda s: [float(v) for v in s.strip("()").split(",")]
    return vec(last[1]), vec(last[2])


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--game", default=os.path.join(root, "build", "game"))
    p.add_argument("--level", required=True)
    p.add_argument("--chaser", required=True, help="path of the steered object")
    p.add_argument("--target", required=True, help="path of the object to chase")
    p.add_argument("--first", type=int, default=1)
    p.add_argument("--last", type=int, required=True)
    p.add_argument("--step", type=int, default=10)
    p.add_argument("--reach", type=float, default=0.3)
    a = p.parse_args()
    lines = []
    for frame in range(a.first, a.last, a.step):
        goal, at = positions(a.game, a.level, frame - 1, lines, a.chaser, a.target)
        dx, dz = goal[0] - at[0], goal[2] - at[2]
        d = math.hypot(dx, dz)
        h, v = (0.0, 0.0) if d < a.reach else (round(dx / d, 2), round(dz / d, 2))
        lines.append(f"{frame} joystick {h} {v}")
    lines.append(f"{a.last} joystick 0 0")
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
