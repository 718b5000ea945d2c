#!/usr/bin/env python3
"""How far two builds of the game drift apart (say amd64 and arm64).

Plays every input script of assets/menu.json headless in both builds, to the
last catalogued frame, and compares the state dumps: the step counts, the
engine logs, and how far apart each object ends up.

  tools/arch-diff.py "build/game" "qemu-aarch64 -L / build-arm64/game"
"""
import json
import math
import os
import shlex
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
assets = os.path.join(root, "assets")


def dump(game, level, script, frames):
    cmd = shlex.split(game) + ["--assets", assets, "--level", level, "--headless",
                               "--frames", str(frames), "--dump",
                               "--input", os.path.join(assets, "scripts", script + ".txt")]
    run = subprocess.run(cmd, check=True, capture_output=True, text=True)
    state = json.loads(run.stdout)
    state["timeline"] = run.stderr  # with --dump the timeline goes to standard error
    return state


def positions(state):
    return {o["path"]: o["position"] for o in state["objects"] if o.get("activeInHierarchy")}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    a, b = sys.argv[1], sys.argv[2]
    with open(os.path.join(assets, "menu.json")) as f:
        menu = json.load(f)
    worst = 0.0
    rows = []
    for entry in menu["levels"]:
        for script, frames in entry.get("scripts", {}).items():
            n = max(frames)
            da, db = dump(a, entry["name"], script, n), dump(b, entry["name"], script, n)
            pa, pb = positions(da), positions(db)
            common = pa.keys() & pb.keys()
            far = max((math.dist(pa[k], pb[k]) for k in common), default=0.0)
            moved = sum(1 for k in common if pa[k] != pb[k])
            steps = "same" if da["steps"] == db["steps"] else "%d vs %d" % (da["steps"], db["steps"])
            log = "same" if da["log"] == db["log"] else (
                "numbers" if len(da["log"]) == len(db["log"]) else "DIFFER")
            objects = "same" if pa.keys() == pb.keys() else "DIFFER"
            timeline = "same" if da["timeline"] == db["timeline"] else (
                "numbers" if da["timeline"].count("\n") == db["timeline"].count("\n") else "DIFFER")
            worst = max(worst, far)
            rows.append((entry["name"], script, n, da["steps"], steps, timeline, log, objects, moved,
                         len(common), far))
    print("level\tscript\tframes\tsteps\tsteps\ttimeline\tlog\tobjects\tmoved\tof\tfarthest (m)")
    for r in rows:
        print("\t".join(str(x) for x in r[:-1]) + "\t%.3g" % r[-1])
    print("largest difference: %.3g m" % worst)


main()
