#!/usr/bin/env python3
"""Writes the benchmark's levels into bench/assets/levels/.

The files are committed; run this again only to change them:
    python3 bench/make_levels.py
Box piles of 100, 300, 1,000 and 3,000 boxes; the stress scene (an 11-bone
ragdoll with 10 joints, 300 boxes and 20 trigger volumes); and a chain of
objects nested 2,000 deep, which must cost no more per object than a flat
scene does.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "assets", "levels")


def camera(pos, rot):
    return {"name": "Camera", "position": pos, "rotation": rot,
            "components": [{"type": "Camera", "fieldOfView": 60}]}


def ground(size):
    return {"name": "Ground", "tag": "ground", "position": [0, -0.5, 0],
            "components": [
                {"type": "BoxCollider", "size": [size, 1, size]},
                {"type": "MeshRenderer", "mesh": "box", "size": [size, 1, size],
                 "material": {"name": "floor", "color": [0.45, 0.6, 0.4]}}]}


COLORS = [[0.85, 0.35, 0.25], [0.95, 0.75, 0.3], [0.3, 0.55, 0.85], [0.5, 0.8, 0.45]]


def boxes(n, base_y=0.5):
    """n unit boxes in layers over a square footprint, each turned a little so
    the pile settles unevenly, the way a real one does."""
    side = max(1, math.ceil(math.sqrt(n / 10.0)))
    out = []
    for i in range(n):
        layer, k = divmod(i, side * side)
        row, col = divmod(k, side)
        x = (col - (side - 1) / 2.0) * 1.1
        z = (row - (side - 1) / 2.0) * 1.1
        y = base_y + layer * 1.05
        out.append({"name": "Box%d" % i, "position": [round(x, 3), round(y, 3), round(z, 3)],
                    "rotation": [0, (i * 37) % 90, 0],
                    "components": [
                        {"type": "RigidBody", "mass": 1},
                        {"type": "BoxCollider"},
                        {"type": "MeshRenderer", "mesh": "box",
                         "material": {"name": "crate%d" % (i % 4), "color": COLORS[i % 4]}}]})
    return out


def pile(n):
    side = max(1, math.ceil(math.sqrt(n / 10.0)))
    height = math.ceil(n / (side * side)) * 1.05
    dist = max(side * 1.6, height * 1.2) + 6
    return {"sky": {"name": "bench", "color": [0.6, 0.75, 0.95]},
            "objects": [camera([0, height * 0.6 + dist * 0.45, -dist], [28, 0, 0]),
                        ground(max(40, side * 4))] + boxes(n)}


def capsule(name, pos, height, radius=0.12, direction=1):
    return {"name": name, "position": pos,
            "components": [
                {"type": "RigidBody", "mass": 1, "linearDamping": 0.05, "angularDamping": 0.85},
                {"type": "CapsuleCollider", "radius": radius, "height": height,
                 "direction": direction},
                {"type": "MeshRenderer", "mesh": "capsule",
                 "size": [radius * 2, height, radius * 2] if direction == 1
                 else [height, radius * 2, radius * 2],
                 "material": {"name": "skin", "color": [0.95, 0.8, 0.3]}}]}


def joint(kind, to, anchor, **limits):
    j = {"type": "Joint", "kind": kind, "connectedBody": to, "anchor": anchor}
    j.update(limits)
    return j


def ragdoll(y):
    """Eleven capsules linked by hinges (spine, knees, elbows) and cones
    (neck, hips, shoulders), dropped from `y`."""
    parts = [
        ("Pelvis", [0, y, 0], 0.3, 1, None),
        ("Spine", [0, y + 0.35, 0], 0.35, 1, ("hinge", "Pelvis", [0, -0.18, 0])),
        ("Head", [0, y + 0.75, 0], 0.25, 1, ("cone", "Spine", [0, -0.2, 0])),
        ("LeftUpperLeg", [-0.18, y - 0.4, 0], 0.45, 1, ("cone", "Pelvis", [0, 0.23, 0])),
        ("LeftLowerLeg", [-0.18, y - 0.85, 0], 0.4, 1, ("hinge", "LeftUpperLeg", [0, 0.22, 0])),
        ("RightUpperLeg", [0.18, y - 0.4, 0], 0.45, 1, ("cone", "Pelvis", [0, 0.23, 0])),
        ("RightLowerLeg", [0.18, y - 0.85, 0], 0.4, 1, ("hinge", "RightUpperLeg", [0, 0.22, 0])),
        ("LeftUpperArm", [-0.4, y + 0.45, 0], 0.33, 0, ("cone", "Spine", [0.18, 0, 0])),
        ("LeftForearm", [-0.75, y + 0.45, 0], 0.3, 0, ("hinge", "LeftUpperArm", [0.17, 0, 0])),
        ("RightUpperArm", [0.4, y + 0.45, 0], 0.33, 0, ("cone", "Spine", [-0.18, 0, 0])),
        ("RightForearm", [0.75, y + 0.45, 0], 0.3, 0, ("hinge", "RightUpperArm", [-0.17, 0, 0])),
    ]
    out = []
    for name, pos, h, direction, link in parts:
        o = capsule(name, pos, h, direction=direction)
        if link:
            kind, to, anchor = link
            limits = {"lowerLimit": -60, "upperLimit": 60} if kind == "hinge" else \
                     {"swing": 45, "twist": 20}
            o["components"].append(joint(kind, "Ragdoll/" + to, anchor, **limits))
        out.append(o)
    return {"name": "Ragdoll", "children": out}


def triggers(n):
    out = []
    for i in range(n):
        a = 2 * math.pi * i / n
        out.append({"name": "Zone%d" % i,
                    "position": [round(5 * math.cos(a), 3), 1.5 + (i % 4), round(5 * math.sin(a), 3)],
                    "components": [{"type": "BoxCollider", "size": [2, 1, 2], "isTrigger": True}]})
    return out


def stress():
    return {"sky": {"name": "bench", "color": [0.6, 0.75, 0.95]},
            "objects": [camera([0, 14, -22], [30, 0, 0]), ground(60), ragdoll(14)] +
                       boxes(300) + triggers(20)}


def deep_text(depth):
    """A chain of `depth` objects, each the child of the one before, turning a
    little at every level; the innermost carries a mesh so there is something
    to look at. Written as text: a JSON encoder recurses once per level."""
    cam = json.dumps(camera([0, 3, -8], [15, 0, 0]), separators=(",", ":"))
    head = '{"name":"n","position":[0,0.001,0],"rotation":[0,0.1,0],'
    inner = head + '"components":[{"type":"MeshRenderer","mesh":"sphere"}]}'
    return ('{"objects":[' + cam + "," + (head + '"children":[') * (depth - 1) + inner +
            "]}" * (depth - 1) + "]}\n")


def write(name, level):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(level, f, separators=(",", ":"))
        f.write("\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    for n in (100, 300, 1000, 3000):
        write("pile_%d" % n, pile(n))
    write("stress", stress())
    # The deepest a level file may nest (the loader's limit); physics_bench
    # builds the 2,000-deep chain in code.
    with open(os.path.join(OUT, "deep_256.json"), "w") as f:
        f.write(deep_text(256))


if __name__ == "__main__":
    main()
