#!/usr/bin/env python3
"""Every catalogued run played by two builds must give the same bytes.

Plays each input script of assets/menu.json headless to its last catalogued
frame in both builds, with --dump, and compares the state dumps and the
timelines byte for byte. Used to hold the WebAssembly build (under node) to
the native one:

  tools/web-dumps.py "node --no-experimental-fetch build-web/game.js" build/game

Prints a line per run that differs and closes with "N passed, N failed";
exits non-zero when any differs.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
assets = os.path.join(root, "assets")


def play(game, level, script, frames):
    cmd = shlex.split(game) + ["--assets", assets, "--level", level, "--headless",
                               "--frames", str(frames), "--dump",
                               "--input", os.path.join(assets, "scripts", script + ".txt")]
    run = subprocess.run(cmd, capture_output=True, timeout=600)
    return run.returncode, run.stdout, run.stderr


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a.splitlines(), b.splitlines())):
        if x != y:
            return "line %d: %r vs %r" % (i + 1, x[:80], y[:80])
    return "one is longer (%d vs %d bytes)" % (len(a), len(b))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    a, b = sys.argv[1], sys.argv[2]
    with open(os.path.join(assets, "menu.json")) as f:
        menu = json.load(f)
    runs = [(entry["name"], script, max(frames))
            for entry in menu["levels"] for script, frames in entry.get("scripts", {}).items()]
    jobs = int(os.environ.get("JOBS", os.cpu_count() or 2))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda r: (r, play(a, *r), play(b, *r)), runs))
    failed = 0
    for (level, script, frames), ra, rb in results:
        what = []
        if ra[0] != rb[0]:
            what.append("exit %d vs %d" % (ra[0], rb[0]))
        if ra[1] != rb[1]:
            what.append("dump " + first_difference(ra[1].decode(), rb[1].decode()))
        if ra[2] != rb[2]:
            what.append("timeline " + first_difference(ra[2].decode(), rb[2].decode()))
        if what:
            failed += 1
            print("DIFFER %s %s (%d frames): %s" % (level, script, frames, "; ".join(what)))
    print("%d passed, %d failed" % (len(results) - failed, failed))
    sys.exit(1 if failed else 0)


main()
