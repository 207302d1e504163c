#!/usr/bin/env python3
"""Draws each level of the level list as a top-down map with a height profile (PNG).

    python3 tools/levels/render_map.py [assets/config/level.json] [--assets assets]
                                       [--level N] [--out build/maps] [--scale PX_PER_UNIT]

The road is laid out with the walk of check_levels.py (the builder's rules), and every piece,
barrier and trigger is drawn from its own template: the road mesh's footprint, the wall, the
trigger volumes seen from above. Under the map a strip shows the road height along the road
distance, the deadline and the flight of every jump. One file per level, level_<N>.png.
Only the standard library is used.
"""

import argparse
import math
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True   # no __pycache__ left in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_levels as walk  # noqa: E402  (the builder's walk is shared with the checker)

MAX_PIXELS = 40_000_000   # a typo in --scale should not eat the machine's memory
START_LENGTH = 12.0       # the start platform runs from z = -12 to 0
LABEL_EVERY = 10          # entry numbers on the map and the profile

BACKGROUND = (28, 32, 44)
PANEL = (38, 43, 58)
GRID = (58, 64, 82)
TEXT = (230, 232, 240)
DIM_TEXT = (150, 156, 172)
START = (120, 126, 138)
PLAIN = (176, 190, 210)
UNCOUNTED = (140, 150, 166)
MARKER = (255, 240, 150)
POST = (250, 250, 250)
SLOPE = (80, 120, 205)
CURVE_LEFT = (178, 160, 226)
CURVE_RIGHT = (150, 206, 206)
END = (236, 236, 236)
GAP_LINE = (200, 205, 215)
WALL = (245, 245, 245)
STEP_UP = (255, 120, 240)
STEP_DOWN = (150, 70, 190)
MISSING = (255, 0, 255)
GOLD = (255, 214, 0)
JUMP = (0, 220, 255)
BIG_JUMP = (180, 90, 255)
CHECKPOINT = (0, 160, 140)
DEATH = (232, 40, 40)
SPEED_UP = (60, 220, 90)
BARRIER = (255, 140, 0)
DEADLINE = (232, 40, 40)

TRIGGER_COLOURS = {1: GOLD, 2: JUMP, 3: BIG_JUMP, 4: CHECKPOINT, 5: DEATH, 6: DEATH,
                   7: SPEED_UP, 8: SPEED_UP}
# The volumes that a player has to see; passes and progress volumes are left out.
SLOT_TAGS = {"Trigger_Gold", "Trigger_Jump", "Trigger_Jump2", "Trigger_Reborn", "Trigger_Dead",
             "Trigger_Speedup"}


# ---------------------------------------------------------------------------------------------
# The picture: an RGB canvas, filled shapes, lines, a 3x5 font and the PNG file.

GLYPHS = {
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011",
    "D": "110101101101110", "E": "111100110100111", "F": "111100110100100",
    "G": "011100101101011", "H": "101101111101101", "I": "111010010010111",
    "J": "001001001101010", "K": "101101110101101", "L": "100100100100111",
    "M": "101111111101101", "N": "110101101101101", "O": "010101101101010",
    "P": "110101110100100", "Q": "010101101110011", "R": "110101110101101",
    "S": "011100010001110", "T": "111010010010010", "U": "101101101101111",
    "V": "101101101101010", "W": "101101111111101", "X": "101101010101101",
    "Y": "101101010010010", "Z": "111001010100111",
    "0": "111101101101111", "1": "010110010010111", "2": "110001010100111",
    "3": "110001010001110", "4": "101101111001001", "5": "111100110001110",
    "6": "011100111101111", "7": "111001010010010", "8": "111101111101111",
    "9": "111101111001110",
    " ": "000000000000000", "-": "000000111000000", ".": "000000000000010",
    "+": "000010111010000", ":": "000010000010000", "(": "001010010010001",
    ")": "100010010010100", "/": "001001010100100", "%": "101001010100101",
    ",": "000000000010100", "=": "000111000111000", "_": "000000000000111", ";": "000010000010100",
}


class Canvas:
    def __init__(self, width, height, colour):
        self.width = width
        self.height = height
        self.pixels = bytearray(bytes(colour) * (width * height))

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 3
            self.pixels[i:i + 3] = bytes(colour)

    def rect(self, x0, y0, x1, y1, colour):
        x0, x1 = max(0, int(x0)), min(self.width, int(x1))
        row = bytes(colour) * max(0, x1 - x0)
        for y in range(max(0, int(y0)), min(self.height, int(y1))):
            i = (y * self.width + x0) * 3
            self.pixels[i:i + len(row)] = row

    def polygon(self, points, colour):
        """Fills a convex polygon: every pixel whose centre lies inside."""
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        n = len(points)
        area = sum(points[k][0] * points[(k + 1) % n][1] - points[(k + 1) % n][0] * points[k][1]
                   for k in range(n))
        sign = 1 if area >= 0 else -1
        edges = [(points[k], points[(k + 1) % n]) for k in range(n)]
        for y in range(max(0, int(math.floor(min(ys)))), min(self.height, int(math.ceil(max(ys))) + 1)):
            cy = y + 0.5
            for x in range(max(0, int(math.floor(min(xs)))), min(self.width, int(math.ceil(max(xs))) + 1)):
                cx = x + 0.5
                if all(sign * ((b[0] - a[0]) * (cy - a[1]) - (b[1] - a[1]) * (cx - a[0])) >= 0
                       for a, b in edges):
                    self.put(x, y, colour)

    def line(self, a, b, colour, width=1, dash=0):
        steps = int(max(abs(b[0] - a[0]), abs(b[1] - a[1]))) + 1
        lo = -(width // 2)
        for k in range(steps + 1):
            if dash and (k // dash) % 2:
                continue
            t = k / steps
            x = int(round(a[0] + (b[0] - a[0]) * t))
            y = int(round(a[1] + (b[1] - a[1]) * t))
            for dy in range(lo, lo + width):
                for dx in range(lo, lo + width):
                    self.put(x + dx, y + dy, colour)

    def disc(self, cx, cy, r, colour):
        r = max(r, 1.0)
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def text(self, x, y, s, colour, size=2, shadow=None):
        """Writes s with its top left at (x, y); returns the width drawn."""
        if shadow is not None:
            self.text(x + 1, y + 1, s, shadow, size)
        cx = int(x)
        for ch in s.upper():
            glyph = GLYPHS.get(ch, GLYPHS["_"])
            for k, bit in enumerate(glyph):
                if bit == "1":
                    self.rect(cx + (k % 3) * size, y + (k // 3) * size,
                              cx + (k % 3 + 1) * size, y + (k // 3 + 1) * size, colour)
            cx += 4 * size
        return cx - int(x)

    def png(self):
        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        stride = self.width * 3
        raw = b"".join(b"\x00" + bytes(self.pixels[y * stride:(y + 1) * stride])
                       for y in range(self.height))
        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def text_width(s, size=2):
    return 4 * size * len(s)


def blend(a, b, t):
    return tuple(int(round(p + (q - p) * t)) for p, q in zip(a, b))


# ---------------------------------------------------------------------------------------------
# What the templates put on the ground, in the template's own frame.

class Footprints:
    """Top-down rectangles read from the templates: (x0, z0, x1, z1) in the root's frame."""

    def __init__(self, templates):
        self.templates = templates
        self._cache = {}

    def _node(self, path):
        return self.templates._load(path)

    def road(self, path, length):
        """The road mesh and the wall of a piece; None for what the template lacks."""
        key = ("road", path)
        if key not in self._cache:
            node = self._node(path)
            mesh = wall = None
            for child in (node or {}).get("children", []):
                pos = child.get("position", [0, 0, 0])
                for c in child.get("components", []):
                    if (mesh is None and child.get("name", "").startswith("road")
                            and c.get("type") == "MeshFilter"):
                        w, _, d = c.get("size", [walk.ROAD_BLOCK_LENGTH, 0, length])
                        mesh = (pos[0] - w / 2, pos[2] - d / 2, pos[0] + w / 2, pos[2] + d / 2)
                    if child.get("name") == "wall" and c.get("type") == "BoxCollider":
                        wall = box(pos, c)
            self._cache[key] = (mesh, wall)
        return self._cache[key]

    def volumes(self, path):
        """The tagged volumes a player meets: [(tag, rectangle)], the root's own offset included."""
        key = ("volumes", path)
        if key not in self._cache:
            node = self._node(path)
            found = []

            def visit(n, offset):
                pos = n.get("position", [0, 0, 0])
                here = [offset[k] + pos[k] for k in range(3)]
                if n.get("tag") in SLOT_TAGS:
                    for c in n.get("components", []):
                        if c.get("type") == "BoxCollider":
                            found.append((n["tag"], box(here, c)))
                for child in n.get("children", []):
                    visit(child, here)
            if node is not None:
                visit(node, [0.0, 0.0, 0.0])
            self._cache[key] = found
        return self._cache[key]


def box(pos, collider):
    cx, _, cz = (pos[k] + collider.get("center", [0, 0, 0])[k] for k in range(3))
    w, _, d = collider.get("size", [1, 1, 1])
    return (cx - w / 2, cz - d / 2, cx + w / 2, cz + d / 2)


# ---------------------------------------------------------------------------------------------
# One level.

def piece_colour(piece):
    t = piece.type
    if piece.pitch or t in (5, 6):
        # Downhill (a positive pitch) darkens, uphill lightens; 15 degrees is the full shade.
        k = min(1.0, abs(piece.pitch) / 15.0)
        return blend(SLOPE, (20, 40, 115) if piece.pitch > 0 else (150, 195, 255), k)
    if 301 <= t <= 399:
        return CURVE_LEFT
    if 401 <= t <= 499:
        return CURVE_RIGHT
    if t == walk.END_PIECE:
        return END
    if t == 0:
        return UNCOUNTED
    return PLAIN


def joints_open(pieces, footprints):
    """[(piece, next piece, edge x, gap)] where two flat, unstepped road meshes leave a crack.

    Each far corner of a piece's mesh is taken into the next piece's frame: short of that
    mesh's rear edge, the ground shows through between them.
    """
    found = []
    for a, b in zip(pieces, pieces[1:]):
        if not (a.solid() and b.solid()) or a.pitch or b.pitch or abs(b.altitude) >= walk.THRESHOLD:
            continue
        mesh_a, _ = footprints.road(f"Level/Roads/Road_{a.type}", a.length)
        mesh_b, _ = footprints.road(f"Level/Roads/Road_{b.type}", b.length)
        if mesh_a is None or mesh_b is None:
            continue
        h = math.radians(b.heading)
        worst = None
        for x in (mesh_a[0], mesh_a[2]):
            p = a.local(x, 0, mesh_a[3])
            dx, dz = p[0] - b.start[0], p[2] - b.start[2]
            z_in_b = dx * math.sin(h) + dz * math.cos(h)
            gap = mesh_b[1] - z_in_b
            if gap > 0.005 and (worst is None or gap > worst[1]):
                worst = (x, gap)
        if worst is not None:
            found.append((a, b, worst[0], worst[1]))
    return found


def road_height(pieces, s):
    """The surface height at road distance s, or None over a gap or beyond the road."""
    if -START_LENGTH <= s < 0:
        return 0.0
    for piece in pieces:
        if piece.s <= s < piece.s + piece.length:
            if not piece.solid():
                return None
            return piece.local(0, 0, s - piece.s)[1]
    return None


def render_level(number, level, templates, footprints, scale):
    problems = []
    pieces, counted, heading = walk.walk_level(number, level, templates, problems)
    try:
        deadline = walk.as_float(level.get("deadline"), '"deadline"')
    except ValueError as e:
        problems.append(f"level {number}: {e}")
        deadline = None

    # Everything on the map in world coordinates first: (x, z) polygons with a colour.
    shapes = []      # (kind, colour, [(x, z), ...])  kind: fill, outline, line, disc, dash
    labels = []      # (x, z, text)

    def world(piece, x, z):
        p = piece.local(x, 0, z)
        return (p[0], p[2])

    def rect_on(piece, r, kind, colour):
        x0, z0, x1, z1 = r
        shapes.append((kind, colour, [world(piece, x0, z0), world(piece, x1, z0),
                                      world(piece, x1, z1), world(piece, x0, z1)]))

    start = walk.Piece(-1, None, -START_LENGTH, START_LENGTH, (0.0, 0.0, 0.0), 0.0, 0.0, 0.0, True)
    rect_on(start, (-2, -START_LENGTH, 2, 0), "fill", START)
    rect_on(start, (2, -START_LENGTH, 2.2, 0), "fill", WALL)

    for piece in pieces:
        path = f"Level/Roads/Road_{piece.type}"
        nominal = (-2, 0, 2, piece.length)
        if not piece.placed:
            rect_on(piece, nominal, "outline", MISSING)
            continue
        mesh, wall = footprints.road(path, piece.length)
        if piece.type == walk.GAP or mesh is None:
            rect_on(piece, nominal, "dash", GAP_LINE)
        else:
            rect_on(piece, mesh, "fill", piece_colour(piece))
        if piece.type in (2, 6):
            for z in (1, 3):
                rect_on(piece, (-2, z - 0.12, 2, z + 0.12), "fill", MARKER)
        if piece.type == 3:
            for z in (1, 3):
                for x in (-2.6, 2.3):
                    rect_on(piece, (x, z - 0.15, x + 0.3, z + 0.15), "fill", POST)
        if piece.type == walk.END_PIECE:
            # A chequered finish line where the end line stands.
            cells = 8
            for k in range(cells):
                for row in range(2):
                    if (k + row) % 2 == 0:
                        x0 = -2 + 4 * k / cells
                        rect_on(piece, (x0, 1.3 + 0.2 * row, x0 + 4 / cells, 1.5 + 0.2 * row),
                                "fill", (20, 20, 20))
        if wall is not None:
            rect_on(piece, wall, "fill", WALL)
        if abs(piece.altitude) >= walk.THRESHOLD:
            rect_on(piece, (-2, 0, 2, 0.5), "fill", STEP_UP if piece.altitude > 0 else STEP_DOWN)
        if piece.index % LABEL_EVERY == 0:
            labels.append(world(piece, -4.5, piece.length / 2) + (str(piece.index),))

        for kind, folder, prefix in (("barrier", "Barrier", "Barrier_"), ("trigger", "Trigger", "Trigger_")):
            for j, code in piece.slots[kind]:
                slot_path = f"Level/{folder}/{prefix}{code}"
                volumes = footprints.volumes(slot_path)
                if not templates.exists(slot_path) or not volumes:
                    z = 0.5 + j
                    shapes.append(("line", MISSING, [world(piece, -1, z - 0.4), world(piece, 1, z + 0.4)]))
                    shapes.append(("line", MISSING, [world(piece, -1, z + 0.4), world(piece, 1, z - 0.4)]))
                    continue
                colour = BARRIER if kind == "barrier" else TRIGGER_COLOURS.get(code, MISSING)
                for tag, (x0, z0, x1, z1) in volumes:
                    z0, z1 = z0 + j, z1 + j
                    if tag == "Trigger_Gold":
                        shapes.append(("disc", colour, [world(piece, (x0 + x1) / 2, (z0 + z1) / 2),
                                                        ((x1 - x0) / 2, 0)]))
                        continue
                    # Thin volumes (a checkpoint) stay visible: at least 0.5 deep.
                    if z1 - z0 < 0.5:
                        mid = (z0 + z1) / 2
                        z0, z1 = mid - 0.25, mid + 0.25
                    rect_on(piece, (x0, z0, x1, z1), "fill", colour)

    # Joints that do not close: the end of one road mesh falls short of the next one's start.
    cracks = joints_open(pieces, footprints)
    for a, b, x, gap in cracks:
        pa = world(a, x, a.length)
        side = 1 if x > 0 else -1
        shapes.append(("line", MISSING, [pa, world(a, x + side * 1.5, a.length)]))

    # The frame of the map.
    points = [p for kind, _, pts in shapes for p in (pts[:1] if kind == "disc" else pts)]
    points += [(x, z) for x, z, _ in labels]
    pad = 6.0
    min_x = min(p[0] for p in points) - pad
    max_x = max(p[0] for p in points) + pad
    min_z = min(p[1] for p in points) - pad
    max_z = max(p[1] for p in points) + pad
    map_w = int(math.ceil((max_x - min_x) * scale))
    map_h = int(math.ceil((max_z - min_z) * scale))

    margin = 12
    title_h = 40
    profile_h = 190
    legend_h = 96
    width = max(map_w + 2 * margin, 760)
    height = title_h + map_h + profile_h + legend_h + 3 * margin
    if width * height > MAX_PIXELS:
        raise ValueError(f"the map of level {number} would be {width} x {height} pixels; "
                         f"try a smaller --scale")
    canvas = Canvas(width, height, BACKGROUND)
    ox = (width - map_w) / 2
    oy = title_h

    def px(p):
        # Seen from above with the road's forward (+z) up the page and +x (the wall's side) right.
        return ((p[0] - min_x) * scale + ox, (max_z - p[1]) * scale + oy)

    for kind, colour, pts in shapes:
        if kind == "fill":
            canvas.polygon([px(p) for p in pts], colour)
    for kind, colour, pts in shapes:
        q = [px(p) for p in pts]
        if kind == "outline" or kind == "dash":
            for k in range(len(q)):
                canvas.line(q[k], q[(k + 1) % len(q)], colour, 1, dash=3 if kind == "dash" else 0)
        elif kind == "line":
            canvas.line(q[0], q[1], colour, 2)
        elif kind == "disc":
            canvas.disc(q[0][0], q[0][1], pts[1][0] * scale, colour)
    for x, z, s in labels:
        cx, cy = px((x, z))
        canvas.text(cx - text_width(s) / 2, int(cy) - 5, s, DIM_TEXT, 2, shadow=(0, 0, 0))

    total = sum(p.length for p in pieces)
    gold = sum(1 for p in pieces for j, c in p.slots["trigger"] if c == walk.GOLD_CODE)
    title = f"LEVEL {number}   {len(level.get('blocks') or [])} ENTRIES   LENGTH {total:g}   " \
            f"{counted} COUNTED   GOLD {gold}   TURN {heading:+g}"
    if deadline is not None:
        title += f"   DEADLINE {deadline:g}"
    canvas.text(margin, 12, title, TEXT, 2)
    draw_profile(canvas, pieces, deadline, margin, title_h + map_h + margin, width - 2 * margin,
                 profile_h)
    draw_legend(canvas, margin, title_h + map_h + profile_h + 2 * margin)
    return canvas, problems + crack_notes(number, cracks)


def draw_profile(canvas, pieces, deadline, left, top, width, height):
    canvas.rect(left, top, left + width, top + height, PANEL)
    canvas.text(left + 6, top + 6, "HEIGHT ALONG THE ROAD (NUMBERS BELOW: ENTRIES)", DIM_TEXT, 2)
    total = sum(p.length for p in pieces)
    s_lo, s_hi = -START_LENGTH, max(total, 1.0)

    # Heights: the road, the deadline and the top of every jump.
    ys = [0.0]
    for piece in pieces:
        if piece.solid():
            ys += [piece.start[1], piece.end_y()]
    jumps = []
    for piece in pieces:
        for j, code in piece.slots["trigger"]:
            if code in walk.JUMP_SPEEDS:
                v0 = walk.JUMP_SPEEDS[code]
                s0 = piece.s + 0.5 + j
                y0 = piece.local(0, 0, 0.5 + j)[1]
                jumps.append((code, s0, y0, v0))
                ys.append(y0 + v0 * v0 / (2 * walk.GRAVITY))
    if deadline is not None:
        ys.append(deadline)
    y_lo, y_hi = min(ys) - 1.0, max(ys) + 1.0

    inner_top, inner_bottom = top + 26, top + height - 22
    inner_left, inner_right = left + 44, left + width - 8
    hs = (inner_right - inner_left) / (s_hi - s_lo)
    vs = (inner_bottom - inner_top) / (y_hi - y_lo)

    def at(s, y):
        return (inner_left + (s - s_lo) * hs, inner_bottom - (y - y_lo) * vs)

    # Height grid every 5 units, with its numbers on the left.
    for g in range(int(math.ceil(y_lo / 5.0)) * 5, int(math.floor(y_hi)) + 1, 5):
        a, b = at(s_lo, g), at(s_hi, g)
        canvas.line(a, b, GRID, 1)
        canvas.text(left + 4, int(a[1]) - 5, f"{g:d}", DIM_TEXT, 2)
    # Entry numbers along the road; where short pieces crowd them, a number that would touch
    # the one before is left out.
    free_from = -1e9
    for piece in pieces:
        if piece.index % LABEL_EVERY == 0:
            x, _ = at(piece.s, 0)
            canvas.line((x, inner_top), (x, inner_bottom), GRID, 1, dash=2)
            label = str(piece.index)
            x0 = x - text_width(label) / 2
            if x0 >= free_from:
                canvas.text(x0, inner_bottom + 6, label, DIM_TEXT, 2)
                free_from = x0 + text_width(label) + 8
    if deadline is not None:
        canvas.line(at(s_lo, deadline), at(s_hi, deadline), DEADLINE, 2, dash=6)
        canvas.text(inner_right - text_width("DEADLINE") - 4, int(at(0, deadline)[1]) - 16,
                    "DEADLINE", DEADLINE, 2)

    canvas.line(at(-START_LENGTH, 0), at(0, 0), START, 3)
    previous_end = (0.0, 0.0)
    for piece in pieces:
        if not piece.solid():
            # No surface: the running height goes on all the same, and so does the next step.
            b = (piece.s + piece.length, piece.end_y())
            canvas.line(at(piece.s, piece.start[1]), at(*b), GAP_LINE if piece.placed else MISSING,
                        1, dash=3)
            previous_end = b
            continue
        a = (piece.s, piece.start[1])
        b = (piece.s + piece.length, piece.end_y())
        if abs(piece.altitude) >= walk.THRESHOLD:
            canvas.line(at(*previous_end), at(*a), STEP_UP if piece.altitude > 0 else STEP_DOWN, 3)
        canvas.line(at(*a), at(*b), piece_colour(piece), 3)
        previous_end = b
        # Obstacles and pickups as ticks above the road.
        for kind in ("barrier", "trigger"):
            for j, code in piece.slots[kind]:
                colour = BARRIER if kind == "barrier" else TRIGGER_COLOURS.get(code, MISSING)
                s = piece.s + 0.5 + j
                x, y = at(s, piece.local(0, 0, 0.5 + j)[1])
                canvas.rect(x - 1, y - 10, x + 2, y - 3, colour)

    # Each jump's flight at the running speed, until it meets the road or the deadline.
    floor = deadline if deadline is not None else y_lo
    for code, s0, y0, v0 in jumps:
        colour = JUMP if code == 2 else BIG_JUMP
        t, step = 0.0, 0.02
        last = at(s0, y0)
        while True:
            t += step
            s = s0 + walk.RUN_SPEED * t
            y = y0 + v0 * t - walk.GRAVITY * t * t / 2
            here = at(s, y)
            if int(t / step) % 3 == 0:
                canvas.line(last, here, colour, 2)
            last = here
            ground = road_height(pieces, s)
            falling = t > v0 / walk.GRAVITY
            if (falling and ground is not None and y <= ground) or y < floor or s > s_hi:
                break


def draw_legend(canvas, left, top):
    items = [(START, "START"), (PLAIN, "PLAIN"), (UNCOUNTED, "TYPE 0"), (MARKER, "MARKERS"),
             (POST, "PILLARS"), (SLOPE, "SLOPE (DARK: DOWN)"), (CURVE_LEFT, "CURVE L"),
             (CURVE_RIGHT, "CURVE R"), (END, "END"), (GAP_LINE, "GAP (OUTLINE)"),
             (STEP_UP, "STEP UP"), (STEP_DOWN, "STEP DOWN"), (GOLD, "GOLD"), (JUMP, "JUMP PAD"),
             (BIG_JUMP, "BIG JUMP PAD"), (CHECKPOINT, "CHECKPOINT"), (DEATH, "DEATH"),
             (SPEED_UP, "SPEED-UP"), (BARRIER, "BARRIER"), (MISSING, "NO TEMPLATE / CRACK"),
             (DEADLINE, "DEADLINE (PROFILE)")]
    x, y = left, top
    for colour, name in items:
        w = 22 + text_width(name) + 18
        if x + w > canvas.width - left:
            x, y = left, y + 22
        canvas.rect(x, y, x + 16, y + 12, colour)
        canvas.text(x + 22, y + 1, name, TEXT, 2)
        x += w
    canvas.text(left, y + 26, "MAP: ROAD FORWARD UP, WALL ON THE RIGHT; NUMBERS ARE ENTRY INDICES",
                DIM_TEXT, 2)


def crack_notes(number, cracks):
    """One line per run of joints that leave a crack on the same edge."""
    runs = []
    for a, b, x, gap in cracks:
        edge = "right" if x > 0 else "left"
        if runs and runs[-1][1] == a.index and runs[-1][2] == edge:
            runs[-1][1] = b.index
            runs[-1][3] = max(runs[-1][3], gap)
            runs[-1][4] += 1
        else:
            runs.append([a.index, b.index, edge, gap, 1])
    return [f"level {number}: entries {first} to {last}: {n} joint(s) leave a crack of up to "
            f"{gap:.3f} at the {edge} edge" for first, last, edge, gap, n in runs]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("levels", nargs="?", default=os.path.join(repo, "assets", "config", "level.json"))
    parser.add_argument("--assets", default=os.path.join(repo, "assets"), help="the assets folder")
    parser.add_argument("--level", type=int, help="draw only this level (1 is the first)")
    parser.add_argument("--out", default=os.path.join(repo, "build", "maps"), help="the folder for the PNGs")
    parser.add_argument("--scale", type=float, default=6.0, help="pixels per unit on the map (default 6)")
    args = parser.parse_args()
    if not args.scale > 0 or math.isinf(args.scale):
        print("--scale must be a positive number", file=sys.stderr)
        return 2
    levels = walk.read_levels(args.levels)
    if levels is None:
        return 2
    if args.level is not None and not 1 <= args.level <= len(levels):
        print(f"--level {args.level}: the list has levels 1 to {len(levels)}", file=sys.stderr)
        return 2
    templates = walk.Templates(args.assets)
    footprints = Footprints(templates)
    os.makedirs(args.out, exist_ok=True)
    status = 0
    for n, level in enumerate(levels, start=1):
        if args.level is not None and n != args.level:
            continue
        if not isinstance(level, dict):
            print(f"level {n}: not an object, not drawn", file=sys.stderr)
            status = 1
            continue
        try:
            canvas, problems = render_level(n, level, templates, footprints, args.scale)
        except ValueError as e:
            print(str(e), file=sys.stderr)
            status = 1
            continue
        # The walk's own findings; check_levels.py has the full list of rules.
        for p in problems:
            print(f"note: {p}", file=sys.stderr, flush=True)
        file = os.path.join(args.out, f"level_{n}.png")
        with open(file, "wb") as f:
            f.write(canvas.png())
        print(f"level {n}: {file} ({canvas.width} x {canvas.height})", flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
