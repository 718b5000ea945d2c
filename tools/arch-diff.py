#!/usr/bin/env python3
"""Whether two builds of the game play alike (say amd64 and arm64).

Plays every input script of assets/menu.json headless in both builds, to the
last catalogued frame, and compares them: the --dump output and the
timeline byte for byte, and where they differ the step counts, the engine
logs and how far apart each object ends up. Prints one row a run and how
many of them are byte-identical.

  tools/arch-diff.py                     build/game against build-arm64/game under qemu
  tools/arch-diff.py GAME_A GAME_B       two commands, e.g. "qemu-aarch64 -L / build-arm64/game"
  tools/arch-diff.py --check ...         exit 1 unless every run is byte-identical (CI)

JOBS=N plays that many runs at once (default: the number of cores).
"""
import concurrent.futures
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
    state["raw"] = run.stdout
    state["timeline"] = run.stderr  # with --dump the timeline goes to standard error
    return state


def positions(state):
    return {o["path"]: o["position"] for o in state["objects"] if o.get("activeInHierarchy")}


def compare(a, b, name, script, n):
    da, db = dump(a, name, script, n), dump(b, name, script, n)
    pa, pb = positions(da), positions(db)
    common = pa.keys() & pb.keys()
    far = max((math.dist(pa[k], pb[k]) for k in common), default=0.0)
    moved = sum(1 for k in common if pa[k] != pb[k])
    identical = da["raw"] == db["raw"]
    steps = "same" if da["steps"] == db["steps"] else "%d vs %d" % (da["steps"], db["steps"])
    log = "same" if da["log"] == db["log"] else (
        "numbers" if len(da["log"]) == len(db["log"]) else "DIFFER")
    objects = "same" if pa.keys() == pb.keys() else "DIFFER"
    timeline = "same" if da["timeline"] == db["timeline"] else (
        "numbers" if da["timeline"].count("\n") == db["timeline"].count("\n") else "DIFFER")
    return (name, script, n, da["steps"], "same" if identical else "DIFFER", steps, timeline, log,
            objects, moved, len(common), far)


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [x for x in args if x != "--check"]
    if not args:
        args = [os.path.join(root, "build", "game"),
                "qemu-aarch64 -L / " + os.path.join(root, "build-arm64", "game")]
    if len(args) != 2:
        sys.exit(__doc__)
    a, b = args
    with open(os.path.join(assets, "menu.json")) as f:
        menu = json.load(f)
    runs = [(entry["name"], script, max(frames)) for entry in menu["levels"]
            for script, frames in entry.get("scripts", {}).items()]
    jobs = int(os.environ.get("JOBS") or os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        rows = list(pool.map(lambda r: compare(a, b, *r), runs))
    print("level\tscript\tframes\tsteps\tdump\tsteps\ttimeline\tlog\tobjects\tmoved\tof\tfarthest (m)")
    for r in rows:
        print("\t".join(str(x) for x in r[:-1]) + "\t%.3g" % r[-1])
    equal = sum(1 for r in rows if r[4] == "same" and r[6] == "same")
    print("byte-identical (dump and timeline): %d of %d runs" % (equal, len(rows)))
    print("largest difference: %.3g m" % max((r[-1] for r in rows), default=0.0))
    if check and equal != len(rows):
        sys.exit(1)


main()
