#!/usr/bin/env python3
"""Writes the character's shared clips, one template per skin of tools/skins/skins.py into
<assets>/Cars, the shop catalogue <assets>/config/shop.json and the icon renderer's list
(tools/art/icons.json, or the second argument).

    python3 tools/skins/make_skins.py [assets folder] [icon list]

Template frame: the figure faces -Z (it is turned 180 degrees about Y when placed under
followObj), so its left side is +X. Rotation conventions of the runtime: Euler (x, y, z)
degrees = yaw(y) * pitch(x) * roll(z), right-hand rule; roll(+) turns +X towards +Y,
pitch(+) turns +Z towards -Y (and +Y towards +Z).
"""
import json
import math
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the tree
from skins import TABS  # noqa: E402

ASSETS = sys.argv[1] if len(sys.argv) > 1 else "assets"
OUT = os.path.join(ASSETS, "Cars")
ICON_LIST = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art", "icons.json")

# Skeleton (shared by every skin).
HIP_JOINT = (0.12, -0.06, 0.0)   # from Hips, left side (+x); the right one mirrored
ANKLE = (0.0, 0.03, 0.0)         # from the foot object
TORSO_AT = (0.0, 0.30, 0.0)      # Torso from Hips
HEAD_AT = (0.0, 0.42, 0.0)       # Head from Torso
SHOULDER = (0.27, 0.17, 0.0)     # ArmL from Torso
FOOT_Y = 0.2
CLOSED_X = 0.35
OPEN_X = 1.5
FADE = 0.3                        # the controller's cross-fade into goup / godown


def rad(d):
    return math.radians(d)


def rotate(euler, v):
    ex, ey, ez = euler
    x, y, z = v
    c, s = math.cos(rad(ez)), math.sin(rad(ez))
    x, y = c * x - s * y, s * x + c * y
    c, s = math.cos(rad(ex)), math.sin(rad(ex))
    y, z = c * y - s * z, s * y + c * z
    c, s = math.cos(rad(ey)), math.sin(rad(ey))
    x, z = c * x + s * z, -s * x + c * z
    return (x, y, z)


def add(a, b):
    return tuple(p + q for p, q in zip(a, b))


def sub(a, b):
    return tuple(p - q for p, q in zip(a, b))


def lerp(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


def mirror_pos(p):
    return (-p[0], p[1], p[2])


def mirror_rot(r):
    # Mirror across the x = 0 plane: pitch stays, yaw and roll change sign.
    return (r[0], -r[1], -r[2])


class Pose:
    """Hips, arms and feet; the legs follow from them."""

    def __init__(self, hips=(0, 0.72, 0), hips_rot=(0, 0, 0), arm_l=(0, 0, 8), arm_r=None,
                 foot_l=(CLOSED_X, FOOT_Y, 0), foot_r=None, foot_l_rot=(0, 0, 0), foot_r_rot=None):
        self.hips = hips
        self.hips_rot = hips_rot
        self.arm_l = arm_l
        self.arm_r = arm_r if arm_r is not None else mirror_rot(arm_l)
        self.foot_l = foot_l
        self.foot_r = foot_r if foot_r is not None else mirror_pos(foot_l)
        self.foot_l_rot = foot_l_rot
        self.foot_r_rot = foot_r_rot if foot_r_rot is not None else mirror_rot(foot_l_rot)

    def leg(self, side):
        joint_local = HIP_JOINT if side == "L" else mirror_pos(HIP_JOINT)
        joint = add(self.hips, rotate(self.hips_rot, joint_local))
        foot = self.foot_l if side == "L" else self.foot_r
        ankle = add(foot, ANKLE)
        d = sub(joint, ankle)
        length = math.sqrt(sum(c * c for c in d))
        u = tuple(c / length for c in d)
        # Leg's +Y along u: R = pitch(x) * roll(z): R*(0,1,0) = (-sin z, cos z cos x, cos z sin x)
        roll = math.degrees(math.asin(max(-1.0, min(1.0, -u[0]))))
        pitch = math.degrees(math.atan2(u[2], u[1]))
        centre = lerp(joint, ankle, 0.5)
        return centre, (pitch, 0.0, roll), (1.0, length, 1.0)

    def channels(self):
        """Every animated value, by (path, property)."""
        ch = {
            ("Hips", "position"): self.hips,
            ("Hips", "rotation"): self.hips_rot,
            ("Hips/Torso/ArmL", "rotation"): self.arm_l,
            ("Hips/Torso/ArmR", "rotation"): self.arm_r,
            ("FootL", "position"): self.foot_l,
            ("FootL", "rotation"): self.foot_l_rot,
            ("FootR", "position"): self.foot_r,
            ("FootR", "rotation"): self.foot_r_rot,
        }
        for side in "LR":
            c, r, s = self.leg(side)
            ch[("Leg" + side, "position")] = c
            ch[("Leg" + side, "rotation")] = r
            ch[("Leg" + side, "scale")] = s
        return ch


TRACK_ORDER = ["Hips", "Hips/Torso/ArmL", "Hips/Torso/ArmR", "LegL", "LegR", "FootL", "FootR"]
PROPS = ["position", "rotation", "scale"]


def r4(v):
    out = round(v, 4)
    return 0.0 if out == 0 else out


def clip(name, length, wrap, keys):
    """keys: list of (time, channels dict)."""
    tracks = []
    for path in TRACK_ORDER:
        track = {"path": path}
        for prop in PROPS:
            if (path, prop) not in keys[0][1]:
                continue
            track[prop] = [{"time": r4(t), "value": [r4(c) for c in ch[(path, prop)]]} for t, ch in keys]
        tracks.append(track)
    return {"name": name, "length": length, "wrap": wrap, "tracks": tracks}


def sampled(length, n, pose_at):
    return [(length * i / n, pose_at(i / n).channels()) for i in range(n + 1)]


# --- the poses -------------------------------------------------------------------------

def idle_pose(s):
    b = math.sin(2 * math.pi * s)
    return Pose(hips=(0, 0.715 + 0.006 * b, 0), arm_l=(2 * b, 0, 9 + 3 * b))


def run_pose(s):
    th = 2 * math.pi * s
    swing = math.cos(th)
    lift_l = max(0.0, math.cos(th))
    lift_r = max(0.0, -math.cos(th))
    return Pose(
        hips=(0, 0.705 + 0.03 * abs(math.cos(th)), 0),
        hips_rot=(-10, 6 * math.sin(th), 0),
        arm_l=(-35 * math.sin(th), 0, 8),
        arm_r=(35 * math.sin(th), 0, -8),
        foot_l=(CLOSED_X, FOOT_Y + 0.07 * lift_l, -0.14 * math.sin(th)),
        foot_r=(-CLOSED_X, FOOT_Y + 0.07 * lift_r, 0.14 * math.sin(th)),
        foot_l_rot=(10 * swing, 0, 0),
        foot_r_rot=(-10 * swing, 0, 0),
    )


def run2_pose(s):
    th = 2 * math.pi * s
    return Pose(
        hips=(0, 0.58 + 0.02 * abs(math.cos(th)), 0),
        hips_rot=(-6, 0, 4 * math.sin(th)),
        arm_l=(8 * math.sin(th), 0, 75 + 8 * math.cos(th)),
        arm_r=(-8 * math.sin(th), 0, -75 + 8 * math.cos(th)),
        foot_l=(OPEN_X, FOOT_Y + 0.04 * max(0.0, math.cos(th)), -0.06 * math.sin(th)),
        foot_r=(-OPEN_X, FOOT_Y + 0.04 * max(0.0, -math.cos(th)), 0.06 * math.sin(th)),
        foot_l_rot=(6 * math.cos(th), 0, 0),
        foot_r_rot=(-6 * math.cos(th), 0, 0),
    )


CLOSED = Pose(hips=(0, 0.72, 0), hips_rot=(-10, 0, 0), arm_l=(0, 0, 8))
OPEN = Pose(hips=(0, 0.58, 0), hips_rot=(-6, 0, 0), arm_l=(0, 0, 75), foot_l=(OPEN_X, FOOT_Y, 0))


def lead(a, b):
    """The transition clip for a FADE-long cross-fade from pose a: its keys lead, so that the
    blend (1-s)*a + s*key(s) moves as a + (b-a)*(2s - s^2), fast at first and settling on b
    (s = fade time / FADE). The clip's own first pose is never shown."""
    ca, cb = a.channels(), b.channels()
    first = {k: tuple(p + 2 * (q - p) for p, q in zip(ca[k], cb[k])) for k in ca}
    return [(0.0, first), (FADE, cb)]


def damp_keys(base, dip, spread):
    c0 = base.channels()
    low = Pose(hips=sub(base.hips, (0, dip, 0)), hips_rot=(base.hips_rot[0] - 6, 0, 0),
               arm_l=(base.arm_l[0], 0, base.arm_l[2] + 18),
               foot_l=(base.foot_l[0] + spread, FOOT_Y, 0))
    return [(0.0, c0), (0.08, low.channels()), (0.3, c0)]


def win_keys():
    stand = Pose(hips=(0, 0.72, 0), arm_l=(0, 0, 150))
    crouch = Pose(hips=(0, 0.64, 0), hips_rot=(-8, 0, 0), arm_l=(0, 0, 165), foot_l=(0.32, FOOT_Y, 0))
    top = Pose(hips=(0, 1.06, 0), hips_rot=(4, 0, 0), arm_l=(-10, 0, 140), foot_l=(0.3, FOOT_Y + 0.32, 0.05),
               foot_l_rot=(-15, 0, 0))
    land = Pose(hips=(0, 0.68, 0), arm_l=(0, 0, 160))
    return [(0.0, stand.channels()), (0.12, crouch.channels()), (0.36, top.channels()),
            (0.6, land.channels()), (0.8, stand.channels())]


def die_keys():
    p0 = Pose(hips=(0, 0.72, 0), hips_rot=(-10, 0, 0), arm_l=(0, 0, 8))
    p1 = Pose(hips=(0, 0.62, -0.12), hips_rot=(-35, 0, 8), arm_l=(40, 0, 25), arm_r=(40, 0, -25),
              foot_l=(0.3, FOOT_Y, 0.02), foot_r=(-0.3, FOOT_Y, 0.02))
    p2 = Pose(hips=(0, 0.26, -0.55), hips_rot=(-84, 0, 12), arm_l=(75, 0, 40), arm_r=(75, 0, -40),
              foot_l=(0.28, FOOT_Y + 0.04, 0.15), foot_r=(-0.32, FOOT_Y + 0.02, 0.12),
              foot_l_rot=(-40, 0, 0), foot_r_rot=(-40, 0, 0))
    p3 = Pose(hips=(0, 0.22, -0.58), hips_rot=(-82, 0, 10), arm_l=(80, 0, 45), arm_r=(80, 0, -45),
              foot_l=(0.28, FOOT_Y, 0.15), foot_r=(-0.32, FOOT_Y, 0.12),
              foot_l_rot=(-35, 0, 0), foot_r_rot=(-35, 0, 0))
    return [(0.0, p0.channels()), (0.25, p1.channels()), (0.6, p2.channels()), (0.9, p3.channels())]


CLIPS = {
    "idle": clip("idle", 1.6, "loop", sampled(1.6, 8, idle_pose)),
    "run": clip("run", 0.5, "loop", sampled(0.5, 8, run_pose)),
    "run2": clip("run2", 0.5, "loop", sampled(0.5, 8, run2_pose)),
    "goup": clip("goup", FADE, "once", lead(CLOSED, OPEN)),
    "godown": clip("godown", FADE, "once", lead(OPEN, CLOSED)),
    "damp": clip("damp", 0.3, "once", damp_keys(CLOSED, 0.16, 0.07)),
    "damp2": clip("damp2", 0.3, "once", damp_keys(OPEN, 0.13, 0.1)),
    "win": clip("win", 0.8, "loop", win_keys()),
    "die": clip("die", 0.9, "once", die_keys()),
}


# --- the templates ---------------------------------------------------------------------

def mesh(primitive, size, color, segments=None):
    f = {"type": "MeshFilter", "primitive": primitive, "size": size}
    if segments:
        f["segments"] = segments
    return [f, {"type": "MeshRenderer", "color": color}]


def node(name, position=None, rotation=None, scale=None, components=None, children=None, active=None):
    n = {"name": name}
    if active is not None:
        n["active"] = active
    if position is not None:
        n["position"] = [r4(c) for c in position]
    if rotation is not None:
        n["rotation"] = [r4(c) for c in rotation]
    if scale is not None:
        n["scale"] = [r4(c) for c in scale]
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def fire(side, flame, core):
    # At the heel (+Z is the figure's back), jetting back and up.
    burst = {"type": "ParticleBurst", "shape": "fountain", "count": 10, "radius": 0.04, "speed": 1.6,
             "gravity": -3, "lifetime": 0.3, "loop": True, "size": 0.1, "color": flame}
    inner = {"type": "ParticleBurst", "shape": "fountain", "count": 6, "radius": 0.02, "speed": 1.0,
             "gravity": -2, "lifetime": 0.22, "loop": True, "size": 0.07, "color": core}
    return node("fire_" + side, position=(0, -0.04, 0.17), rotation=(60, 0, 0),
                components=[{"type": "FireControl"}, burst],
                children=[node("core", components=[inner])])


def foot(side, pose, shoe, shoe_color, flame, core):
    pos = pose.foot_l if side == "L" else pose.foot_r
    return node("Foot" + side, position=pos,
                components=[{"type": "BoxCollider", "isTrigger": True, "size": [0.3, 0.3, 0.3]},
                            {"type": "FootControl"}],
                children=[node("Shoe" + side, position=(0, -0.06, -0.03), components=mesh(*shoe, shoe_color)),
                          fire(side, flame, core)])


def leg(side, pose, primitive, color):
    c, r, s = pose.leg(side)
    return node("Leg" + side, position=c, rotation=r, scale=s, components=mesh(primitive, [0.13, 1, 0.13], color))


def arm(side, pose, sleeve, color, hand_color):
    x = SHOULDER[0] if side == "L" else -SHOULDER[0]
    rot = pose.arm_l if side == "L" else pose.arm_r
    return node("Arm" + side, position=(x, SHOULDER[1], SHOULDER[2]), rotation=rot,
                children=[node("Sleeve" + side, position=(0, -0.2, 0), components=mesh(sleeve, [0.11, 0.4, 0.11], color)),
                          node("Hand" + side, position=(0, -0.43, 0), components=mesh("sphere", [0.12, 0.12, 0.12], hand_color, 12))])


def extra(part):
    """One decoration node of a skin entry (tools/skins/skins.py)."""
    _, name, primitive, size, color, position = part[:6]
    rotation = part[6] if len(part) > 6 else None
    segments = part[7] if len(part) > 7 else None
    return node(name, position=position, rotation=rotation, components=mesh(primitive, size, color, segments))


def model(skin):
    name, colors, shapes = skin["name"], skin["colors"], skin["shapes"]
    extras = {"Head": [], "Torso": [], "Hips": []}
    for part in skin["extras"]:
        extras[part[0]].append(extra(part))
    pose = idle_pose(0)
    return node(
        name,
        components=[
            {"type": "Animation", "clips": ["Cars/Clips/" + c for c in CLIPS], "defaultClip": "idle"},
            {"type": "SkinnedMeshRenderer", "color": colors["body"]},
        ],
        children=[
            node("Hips", position=pose.hips, rotation=pose.hips_rot, components=mesh(shapes["hips"], [0.34, 0.18, 0.24], colors["legs"]),
                 children=[
                     node("Torso", position=TORSO_AT, components=mesh(shapes["torso"], shapes["torso_size"], colors["body"]),
                          children=[
                              node("Head", position=HEAD_AT, components=mesh(shapes["head"], shapes["head_size"], colors["head"]),
                                   children=extras["Head"]),
                              arm("L", pose, shapes["sleeve"], colors["body"], colors["hands"]),
                              arm("R", pose, shapes["sleeve"], colors["body"], colors["hands"]),
                          ] + extras["Torso"]),
                 ] + extras["Hips"]),
            leg("L", pose, shapes["leg"], colors["legs"]),
            leg("R", pose, shapes["leg"], colors["legs"]),
            foot("L", pose, shapes["shoe"], colors["shoes"], colors["flame"], colors["core"]),
            foot("R", pose, shapes["shoe"], colors["shoes"], colors["flame"], colors["core"]),
        ])


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(data) + "\n")


def depth(v):
    if isinstance(v, dict):
        return 1 + max((depth(x) for x in v.values()), default=0)
    if isinstance(v, list):
        return 1 + max((depth(x) for x in v), default=0)
    return 0


def dumps(data, indent=0):
    """JSON with small objects and arrays kept on one line."""
    pad = "  " * indent
    flat = json.dumps(data, separators=(", ", ": "))
    if not isinstance(data, (dict, list)) or (depth(data) <= 2 and len(flat) + len(pad) <= 100):
        return flat
    if isinstance(data, dict):
        items = [pad + "  " + json.dumps(k) + ": " + dumps(v, indent + 1) for k, v in data.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    items = [pad + "  " + dumps(v, indent + 1) for v in data]
    return "[\n" + ",\n".join(items) + "\n" + pad + "]"


def catalogue_text():
    """config/shop: one line a skin, members in the order the shop documents them."""
    lines = ['{', '  "tabcount": %d,' % len(TABS)]
    for t, tab in enumerate(TABS):
        entries = ['    ' + json.dumps({k: skin[k] for k in ("name", "icon", "atype", "avalue")}, separators=(", ", ": "))
                   for skin in tab]
        lines.append('  "tab_%d": [' % t)
        lines.append(",\n".join(entries))
        lines.append("  ]" + ("," if t + 1 < len(TABS) else ""))
    lines.append("}")
    return "\n".join(lines) + "\n"


def check(tabs):
    names, icons = set(), set()
    for tab in tabs:
        for skin in tab:
            name = skin["name"]
            if not (name.isascii() and name.isalnum()) or name in names:
                sys.exit("skins.py: the name %r is not one new ASCII word" % name)
            if skin["icon"] in icons:
                sys.exit("skins.py: two skins draw the icon %r" % skin["icon"])
            if len(skin["extras"]) > 5:
                sys.exit("skins.py: %s has more than five extras" % name)
            names.add(name)
            icons.add(skin["icon"])


check(TABS)
for name, c in CLIPS.items():
    write(os.path.join(OUT, "Clips", name + ".clip.json"), c)
models = [skin for tab in TABS for skin in tab]
for skin in models:
    write(os.path.join(OUT, skin["name"] + ".prefab.json"), model(skin))
with open(os.path.join(ASSETS, "config", "shop.json"), "w") as f:
    f.write(catalogue_text())
# What the icon renderer (tools/art, shop_art) draws: each model into its icon.
with open(ICON_LIST, "w") as f:
    f.write(dumps({"icons": [{"model": "Cars/" + s["name"], "icon": "Icons/" + s["icon"]} for s in models]}) + "\n")
print("wrote", len(CLIPS), "clips,", len(models), "models, the catalogue and", os.path.normpath(ICON_LIST))
