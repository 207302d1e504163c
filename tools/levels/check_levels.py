#!/usr/bin/env python3
"""Walks the level list the way the stage builder lays it out and checks that a run survives.

    python3 tools/levels/check_levels.py [assets/config/level.json] [--assets assets]

For every level it prints the entries, the placed and counted pieces, the total length, the
lowest road height against the level's "deadline", the curve runs and the pickups, then the
problems it found. The exit status is 1 when there is any problem, 2 when the file cannot be
read. Only the standard library is used.

The rules checked are those of docs/content.md: templates exist for every type and code; the
level ends with the end piece (100); the deadline lies at least MIN_DEADLINE_MARGIN below
the lowest road; bent pieces carry a pitch deformer; every gap (9) is cleared by a jump pad
in the last slot of the piece before it; jumps land on flat, solid, straight road and fly
over nothing that matters; no speed-up runs into a jump or a curve; obstacles that want
opposite foot states have two plain pieces between them; no curve piece carries slots; the
road does not pass near itself; every level has a checkpoint.
"""

import argparse
import json
import math
import os
import sys

ROAD_BLOCK_LENGTH = 4.0
TURN_BLOCK_LENGTH = 1.0
THRESHOLD = 0.01          # pitches and turns up to this are flat; altitudes from it on are steps
END_PIECE = 100
GAP = 9

RUN_SPEED = 7.0           # units per second
SPEED_UP_FACTOR = 2.0     # speed while sped up
SPEED_UP_SECS = 3.0
GRAVITY = 20.0
JUMP_SPEEDS = {2: 10.0, 3: 20.0}     # trigger code -> launch speed
SPEED_UP_CODES = {7, 8}
CHECKPOINT_CODE = 4
GOLD_CODE = 1
# Obstacles by the foot state that passes them: feet open for the middle ones, closed for
# the side ones. Speed-ups count too: a player reaching for one needs the time to switch.
FEET_OPEN = {("barrier", 1), ("trigger", 5), ("trigger", 8)}
FEET_CLOSED = {("barrier", 2), ("trigger", 6), ("trigger", 7)}
MIN_ENTRIES_BETWEEN_SWITCHES = 3     # two plain pieces between opposite foot states
MIN_DEADLINE_MARGIN = 5.0
# The character is taken to leave a jump pad between these distances past the slot's start
# (the pad's volume starts 0.3 into the slot; the character's own volume reaches ahead of it).
TAKEOFF_WINDOW = (-0.2, 0.5)
LANDING_RISE_LIMIT = 0.4  # landing more than 0.5 above the falling character kills it
NEAR_DISTANCE = 16.0      # side probe (10) plus the road's width and some room
NEAR_HEIGHT = 14.0        # pass volumes stand 12 high
NEAR_PATH = 40.0          # pieces this far apart along the road must keep their distance


def yaw(deg, v):
    a = math.radians(deg)
    x, y, z = v
    return (x * math.cos(a) + z * math.sin(a), y, -x * math.sin(a) + z * math.cos(a))


def pitch(deg, v):
    a = math.radians(deg)
    x, y, z = v
    return (x, y * math.cos(a) - z * math.sin(a), y * math.sin(a) + z * math.cos(a))


def add(a, b):
    return tuple(p + q for p, q in zip(a, b))


def turn_of(t):
    r = t % 100
    if 101 <= t <= 199:
        return -r
    if 201 <= t <= 299:
        return r
    if 301 <= t <= 399:
        return -r / 10.0
    if 401 <= t <= 499:
        return r / 10.0
    return 0.0


def length_of(t):
    return TURN_BLOCK_LENGTH if t in (325, 425) else ROAD_BLOCK_LENGTH


def is_curve(t):
    return 301 <= t <= 499


def as_int(value, what):
    """The builder's reading: the value's text parsed as a 32-bit integer."""
    if isinstance(value, bool):
        raise ValueError(f"{what}: {value!r} is not an integer")
    if isinstance(value, int):
        return value
    if isinstance(value, str) and value.strip().lstrip("+-").isdigit():
        return int(value)
    raise ValueError(f"{what}: {value!r} is not an integer")


def as_float(value, what):
    if isinstance(value, bool) or value is None:
        raise ValueError(f"{what}: {value!r} is not a number")
    try:
        return float(value)
    except (TypeError, ValueError):
        raise ValueError(f"{what}: {value!r} is not a number") from None


class Templates:
    """Which templates exist, and which road templates carry a pitch deformer."""

    def __init__(self, assets):
        self.assets = assets
        self._cache = {}

    def _load(self, path):
        if path not in self._cache:
            file = os.path.join(self.assets, path + ".prefab.json")
            try:
                with open(file, encoding="utf-8") as f:
                    self._cache[path] = json.load(f)
            except (OSError, ValueError):
                self._cache[path] = None
        return self._cache[path]

    def exists(self, path):
        return self._load(path) is not None

    def has_deformer(self, path):
        def walk(node):
            if any(c.get("type") == "PitchDeformer" for c in node.get("components", [])):
                return True
            return any(walk(c) for c in node.get("children", []))
        node = self._load(path)
        return node is not None and walk(node)


class Piece:
    def __init__(self, index, entry_type, s, length, start, heading, pitch_deg, altitude, placed):
        self.index = index
        self.type = entry_type
        self.s = s                # distance along the road where the piece starts
        self.length = length
        self.start = start        # world position of the piece's start (surface top)
        self.heading = heading    # yaw of the piece
        self.pitch = pitch_deg    # 0 when flat
        self.altitude = altitude
        self.placed = placed
        self.slots = {"barrier": [], "trigger": []}

    def local(self, x, y, z):
        return add(self.start, yaw(self.heading, pitch(self.pitch, (x, y, z))))

    def end_y(self):
        return self.local(0, 0, self.length)[1]

    def solid(self):
        return self.placed and self.type != GAP


def walk_level(number, level, templates, problems):
    """Lays the level out like the stage builder: the pieces, the counted blocks, the heading."""
    def problem(text):
        problems.append(f"level {number}: {text}")

    blocks = level.get("blocks")
    if not isinstance(blocks, list):
        problem('"blocks" is not a list')
        return [], 0, 0.0
    position = (0.0, 0.0, 0.0)
    heading = 0.0
    s = 0.0
    previous_pitched = False
    counted = 0
    ended = False
    pieces = []
    for i, entry in enumerate(blocks):
        where = f"entry {i}"
        if not isinstance(entry, dict) or "type" not in entry:
            problem(f"{where}: not an object with a \"type\"")
            break
        try:
            t = as_int(entry["type"], f"{where} type")
            p = as_float(entry["pitch"], f"{where} pitch") if "pitch" in entry else 0.0
            a = as_float(entry["altitude"], f"{where} altitude") if "altitude" in entry else 0.0
        except ValueError as e:
            problem(str(e))
            break
        pitched = abs(p) > THRESHOLD
        p = p if pitched else 0.0
        turn = turn_of(t)
        turn = turn if abs(turn) > THRESHOLD else 0.0
        length = length_of(t)
        path = f"Level/Roads/Road_{t}"
        placed = templates.exists(path)
        if not placed:
            problem(f"{where}: no template {path} (an empty stretch of {length:g})")
        start = (position[0], position[1] + a, position[2])
        piece = Piece(i, t, s, length, start, heading, p, a, placed)
        advance = yaw(heading, pitch(p, yaw(turn, (0.0, 0.0, length))))
        next_position = add(start, advance)
        heading += turn
        s += length

        if placed:
            bends = (t in (5, 6) or previous_pitched or pitched) and abs(a) < THRESHOLD
            if bends and not templates.has_deformer(path):
                problem(f"{where}: type {t} is bent (after or on a slope) but carries no pitch deformer")
            previous_pitched = pitched
            if t != 0:
                counted += 1
        else:
            previous_pitched = False
        pieces.append(piece)
        if placed and t == END_PIECE:
            ended = True
            if i != len(blocks) - 1:
                problem(f"{where}: the end piece is not last; {len(blocks) - 1 - i} entries are ignored")
            break

        for key, folder, prefix in (("barrier", "Barrier", "Barrier_"), ("trigger", "Trigger", "Trigger_")):
            if key not in entry:
                continue
            codes = entry[key]
            if not isinstance(codes, list):
                problem(f"{where}: \"{key}\" is not a list")
                continue
            for j, value in enumerate(codes):
                try:
                    code = as_int(value, f"{where} {key}[{j}]")
                except ValueError as e:
                    problem(str(e))
                    continue
                if code == 0:
                    continue
                if not templates.exists(f"Level/{folder}/{prefix}{code}"):
                    problem(f"{where}: no template Level/{folder}/{prefix}{code}")
                if placed:
                    piece.slots[key].append((j, code))
        position = next_position
    if not ended:
        problem("the road never reaches an end piece (type 100)")
    return pieces, counted, heading


def check_level(number, level, templates):
    problems = []

    def problem(text):
        problems.append(f"level {number}: {text}")

    pieces, counted, heading = walk_level(number, level, templates, problems)
    try:
        deadline = as_float(level.get("deadline"), '"deadline"')
    except ValueError as e:
        problem(str(e))
        deadline = None

    # The start platform (z from -12 to 0 at height 0) is road too.
    heights = [0.0]
    for piece in pieces:
        if piece.solid():
            heights += [piece.start[1], piece.end_y()]
    lowest = min(heights)
    total = sum(piece.length for piece in pieces)
    if deadline is not None and deadline > lowest - MIN_DEADLINE_MARGIN:
        problem(f"deadline {deadline:g} is less than {MIN_DEADLINE_MARGIN:g} below the lowest road ({lowest:.2f})")

    by_index = {piece.index: piece for piece in pieces}

    def piece_at(s):
        for piece in pieces:
            if piece.s <= s < piece.s + piece.length:
                return piece
        return None

    # Slots along the road: (distance, piece, kind, code).
    slots = []
    for piece in pieces:
        for kind in ("barrier", "trigger"):
            for j, code in piece.slots[kind]:
                slots.append((piece.s + 0.5 + j, piece, kind, code))
                if is_curve(piece.type):
                    problem(f"entry {piece.index}: {kind} {code} on a curve piece")
    slots.sort(key=lambda item: item[0])

    # Speed-ups: nothing that depends on the speed (a jump, a curve turn) within their reach.
    reach = RUN_SPEED * SPEED_UP_FACTOR * SPEED_UP_SECS + 3.0
    boosts = [s for s, _, kind, code in slots if kind == "trigger" and code in SPEED_UP_CODES]
    for s, piece, kind, code in slots:
        if kind == "trigger" and code in JUMP_SPEEDS:
            for b in boosts:
                if 0 <= s - b < reach:
                    problem(f"entry {piece.index}: jump pad {s - b:.1f} after a speed-up (keep {reach:g})")
    for piece in pieces:
        if is_curve(piece.type) and (piece.index == 0 or by_index.get(piece.index - 1) is None
                                     or by_index[piece.index - 1].type != piece.type):
            for b in boosts:
                if 0 <= piece.s - b < reach:
                    problem(f"entry {piece.index}: curve run starts {piece.s - b:.1f} after a speed-up "
                            f"(keep {reach:g})")

    # Jumps: gaps must be cleared, landings must hold.
    cleared = set()
    for s, piece, kind, code in slots:
        if kind != "trigger" or code not in JUMP_SPEEDS:
            continue
        j = s - 0.5 - piece.s
        v0 = JUMP_SPEEDS[code]
        flight = RUN_SPEED * 2 * v0 / GRAVITY
        take_lo, take_hi = piece.s + j + TAKEOFF_WINDOW[0], piece.s + j + TAKEOFF_WINDOW[1]
        land_lo, land_hi = take_lo + flight - 0.3, take_hi + flight
        if piece.pitch or is_curve(piece.type):
            problem(f"entry {piece.index}: jump pad on a sloped or curve piece")
        k = piece.index + 1
        gaps = []
        while k in by_index and by_index[k].type == GAP:
            gaps.append(by_index[k])
            k += 1
        if gaps:
            if j != 3:
                problem(f"entry {piece.index}: a jump pad before a gap belongs in slot 3, not {j}")
            far = gaps[-1].s + gaps[-1].length
            if far > land_lo - 0.5:
                problem(f"entry {piece.index}: the jump ({v0:g}) lands at {land_lo - piece.s:.1f} past the pad's "
                        f"piece, too short for {len(gaps)} gap(s)")
            cleared.update(g.index for g in gaps)
        take_y = piece.local(0, 0, j)[1]
        probe = land_lo
        while probe <= land_hi:
            under = piece_at(probe)
            if under is None or not under.solid():
                problem(f"entry {piece.index}: the jump lands at {probe:.1f} where there is no road")
                break
            if under.pitch or is_curve(under.type):
                problem(f"entry {piece.index}: the jump lands on entry {under.index}, a sloped or curve piece")
                break
            if under.start[1] > take_y + LANDING_RISE_LIMIT:
                problem(f"entry {piece.index}: the jump lands {under.start[1] - take_y:.2f} higher than it took off")
                break
            probe += 0.25
        for other_s, other, other_kind, other_code in slots:
            if take_hi + 0.5 < other_s < land_hi:
                problem(f"entry {piece.index}: the jump flies over {other_kind} {other_code} of entry {other.index}")
    for piece in pieces:
        if piece.type == GAP and piece.index not in cleared:
            problem(f"entry {piece.index}: a gap without a jump pad in slot 3 of the piece before it")

    # Foot states: two plain pieces between obstacles that want opposite states.
    feet = []
    for s, piece, kind, code in slots:
        if (kind, code) in FEET_OPEN:
            feet.append((piece.index, "open", f"{kind} {code}"))
        elif (kind, code) in FEET_CLOSED:
            feet.append((piece.index, "closed", f"{kind} {code}"))
    for (i0, st0, what0), (i1, st1, what1) in zip(feet, feet[1:]):
        if st0 != st1 and i1 - i0 < MIN_ENTRIES_BETWEEN_SWITCHES:
            problem(f"entries {i0} and {i1}: {what0} (feet {st0}) and {what1} (feet {st1}) "
                    f"need two plain pieces between them")

    # The road must not come near itself: the side probe would find a far wall, the ground
    # probe a far surface.
    solid = [p for p in pieces if p.placed]
    centres = [(p, p.local(0, 0, p.length / 2)) for p in solid]
    near = []
    for a in range(len(centres)):
        pa, ca = centres[a]
        for b in range(a + 1, len(centres)):
            pb, cb = centres[b]
            if pb.s - pa.s < NEAR_PATH:
                continue
            if math.hypot(ca[0] - cb[0], ca[2] - cb[2]) < NEAR_DISTANCE and abs(ca[1] - cb[1]) < NEAR_HEIGHT:
                near.append((pa.index, pb.index))
    if near:
        (a, b), more = near[0], len(near) - 1
        problem(f"entries {a} and {b}: the road passes near itself" + (f" ({more} more pairs)" if more else ""))

    checkpoints = sum(1 for _, _, kind, code in slots if kind == "trigger" and code == CHECKPOINT_CODE)
    gold = sum(1 for _, _, kind, code in slots if kind == "trigger" and code == GOLD_CODE)
    if checkpoints == 0:
        problem("no checkpoint (trigger 4)")

    runs = []
    for piece in pieces:
        if is_curve(piece.type):
            if runs and runs[-1][0] == piece.type and runs[-1][2] == piece.index - runs[-1][1]:
                runs[-1][1] += 1
            else:
                runs.append([piece.type, 1, piece.index])

    entries = len(level.get("blocks") or [])
    placed = sum(1 for p in pieces if p.placed)
    print(f"level {number}: {entries} entries, {placed} pieces, {counted} counted, length {total:g}")
    margin = "" if deadline is None else f", deadline {deadline:g} ({lowest - deadline:.2f} below)"
    print(f"  lowest road y {lowest:.2f}{margin}")
    print(f"  final heading {heading:g}, gold {gold}, checkpoints {checkpoints}")
    for t, n, start in runs:
        print(f"  curve run: {n} x {t} from entry {start} ({n * turn_of(t):+g} degrees)")
    return problems


def read_levels(path):
    """The "levels" list of a level list file, or None after saying why on stderr."""
    try:
        with open(path, encoding="utf-8-sig") as f:
            root = json.load(f)
    except (OSError, ValueError) as e:
        print(f"cannot read {path}: {e}", file=sys.stderr)
        return None
    levels = root.get("levels") if isinstance(root, dict) else None
    if not isinstance(levels, list) or not levels:
        print(f'{path}: "levels" is not a list of levels', file=sys.stderr)
        return None
    return levels


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("levels", nargs="?", default=os.path.join(repo, "assets", "config", "level.json"))
    parser.add_argument("--assets", default=os.path.join(repo, "assets"), help="the assets folder")
    args = parser.parse_args()
    levels = read_levels(args.levels)
    if levels is None:
        return 2
    templates = Templates(args.assets)
    problems = []
    for n, level in enumerate(levels, start=1):
        if not isinstance(level, dict):
            problems.append(f"level {n}: not an object")
            continue
        problems += check_level(n, level, templates)
    for p in problems:
        print(f"problem: {p}")
    print(f"{len(levels)} levels, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
