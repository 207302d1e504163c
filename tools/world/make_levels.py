#!/usr/bin/env python3
"""Writes the campaign's level list, assets/config/level.json, from the short road notes below.

    python3 tools/world/make_levels.py [OUT]        # default: assets/config/level.json
    python3 tools/world/make_levels.py --summary    # length and rough running time per level

Edit the notes here and run the script; the JSON keeps one piece per line so that a change
shows as a small diff. Then check the list with `splitstride levels` and the level walk
(docs/content.md). Only the standard library is used.

A level's road is a string of pieces separated by blanks:

    TYPE[pPITCH][aALTITUDE][:SLOTS][*COUNT]

TYPE is the piece type, PITCH its slope in degrees (positive goes down), ALTITUDE a step,
COUNT repeats the piece. SLOTS are up to four characters, one per slot from the piece's
start:

    .  nothing            $  gold              c  checkpoint
    j  jump pad           J  big jump pad
    x  middle spikes      z  side spikes       (death: open the feet / close them)
    b  middle bar         w  side blocks       (barriers, the same)
    s  middle speed-up    S  side speed-up     (closed feet / open feet)
"""

import json
import math
import os
import random
import sys

TRIGGERS = {"$": 1, "j": 2, "J": 3, "c": 4, "x": 5, "z": 6, "s": 7, "S": 8}
BARRIERS = {"b": 1, "w": 2}
RUN_SPEED = 7.0
SPEED_UP_GAIN = 3.0  # seconds a taken speed-up saves (3 s at twice the speed)

# Curves: 36 short pieces make 90 degrees; bends are short runs of the 4-long curves.
L90, R90 = "325*36", "425*36"
L45, R45 = "325*18", "425*18"
L30, R30 = "325*12", "425*12"


def bendL(n=6):
    return f"320*{n}"


def bendR(n=6):
    return f"420*{n}"


# A jump over one gap lands about 2 units into the piece after it; the big pad clears two
# gaps and lands on the second piece after them. Nothing stands on the pieces flown over.
JUMP = "1:...j 9 1 1"
BIG_JUMP = "1:...J 9 9 1 1"


def down(n=3, deg=8, kind=5):
    """A slope down of n pieces and the piece bent after it."""
    return f"{kind}p{deg}*{n} 1"


def up(n=3, deg=8, kind=5):
    return f"{kind}p-{deg}*{n} 1"


LEVELS = [
    # 1: Meadow. A calm stretch, then the road says HOLD before the first bar; spikes want the
    # same, then a checkpoint; the road says LET GO before the first pair of blocks. Every
    # danger is far from the next, and the gold adds up to 11, the price of the first skin
    # and one coin.
    ("Meadow", -10, """
        0 1 1:.$.$ 1 1:$.$.
        10 1:.b.. 1 1:..x. 1 1:..$. 1:.c.. 1 1 3 1
        1:.b.. 1 2
        11 1:.w.. 1 1:$.$. 1
        1:..z. 1 3
        1:...j 9 1 1:..$. 1
        420*5 1 1:.b.. 1 1
        1:.s.. 1:$$$. 1 1 3
        1:..w. 1 2 100
    """),
    # 2: Lagoon. Down to the water and back up, a left curve, side spikes, a step and a
    # side speed-up, which the road says to hold for.
    ("Lagoon", -13, """
        0 1 1:.$.$ 1 1:.b.. 1 2
        11 1:..z. 1 1:$.$. 1
        5p8*3 1 1:.x.. 1 1:.c.. 1
        """ + L45 + """ 1 1:$.$. 1:..w. 1 1
        1a0.5 1:.b.. 1 1:$.$. 3
        1:...j 9 1 1:..$.
        6p-8*3 1 1:.z.. 1 1 1:.x.. 1
        10 1:.S.. 1:$$$$ 1 1:$.$. 1 1 1
        1:..b. 1 2 100
    """),
    # 3: Sky. A big jump, a quarter turn right and dangers closer together.
    ("Sky", -12.5, """
        0 1:.b.. 1 1:$.$. 1:..w. 1 1
        1:.x.. 1 1:.c.. """ + bendR(6) + """ 1:..z. 1 1
        1:..$J 9 9 1 1 1:.b.. 1 1
        1:..w. 1:$.$. """ + R90 + """ 1:.x.. 1 1 1:..w.
        1 1:.$.$ 1:.c.. 1
        5p8*2 1 1:..z. 1 1 1:.x..
        1 1 1:.s.. 1:$$$$ 1 1:.b.. 1:.$.$ 1 1:..x. 1 1 1 1
        1:..w. 3 100
    """),
]



class Composer:
    """Lays out a level from a recipe of sections with the level rules kept as it goes.

    d runs from 0 (level 4) to 1 (level 20): it narrows the room between obstacles that
    want opposite feet, doubles obstacles up more often and lengthens the dense stretches.
    """

    AFTER_BOOST = 48.0   # no jump pad or curve run this far after a speed-up
    OPEN, CLOSED = "open", "closed"

    def __init__(self, level, d, target_secs):
        self.rng = random.Random(1000 + level)
        self.d = d
        self.target = target_secs
        self.blocks = [{"type": 0}]
        self.s = 4.0            # road length laid, from the first piece's start
        self.y = 0.0
        self.lowest = 0.0
        self.heading = 0.0
        self.last = None        # (entry index, foot state) of the last obstacle
        self.boost_s = -1e9
        self.landed = -10       # entry index of the last landing piece
        self.boosts = 0
        self.opposite = max(3, round(5 - 2 * d))   # entries between opposite feet
        self.first = True

    # --- pieces
    def add(self, entry):
        self.blocks.append(entry)
        t = entry["type"]
        length = length_of(entry)
        if t in (325, 425, 320, 420):
            self.heading += {325: -2.5, 425: 2.5, 320: -2, 420: 2}[t]
        self.y += entry.get("altitude", 0) - length * math.sin(math.radians(entry.get("pitch", 0)))
        self.lowest = min(self.lowest, self.y)
        self.s += length

    def tokens(self, text):
        for e in blocks_of(text):
            self.add(e)

    def filler(self):
        r = self.rng.random()
        if r < 0.2 + 0.15 * self.d:
            return "1:" + self.rng.choice(["$.$.", ".$.$", "$$$$", "..$.", "$..$"])
        if r < 0.5:
            return "2"
        if r < 0.6:
            return "3"
        return "1"

    def pad_to(self, index):
        while len(self.blocks) < index:
            self.tokens(self.filler())

    def clear_of_boost(self):
        while self.s - self.boost_s < self.AFTER_BOOST:
            self.obstacles(1)

    # --- sections
    def calm(self, n):
        for _ in range(n):
            self.tokens(self.rng.choice(["1", "1:$.$.", "2", "1"]))

    def obstacle(self, state=None, slots=None):
        if state is None:
            if self.first:
                state = self.OPEN
            elif self.last and self.rng.random() < 0.35 + 0.45 * self.d:
                state = self.CLOSED if self.last[1] == self.OPEN else self.OPEN
            else:
                state = self.rng.choice([self.OPEN, self.CLOSED])
        self.first = False
        if self.last and self.last[1] != state:
            self.pad_to(self.last[0] + self.opposite)
        elif self.last:
            # Same feet: a piece or two between, fewer as the levels harden.
            gap = self.rng.choice([0, 1, 1, 2] if self.d > 0.5 else [1, 2, 2])
            self.pad_to(self.last[0] + 1 + gap)
        if slots is None:
            kinds = "xb" if state == self.OPEN else "zw"
            one = self.rng.choice(kinds)
            if self.rng.random() < 0.15 + 0.45 * self.d:
                two = self.rng.choice(kinds)
                slots = self.rng.choice([f".{one}.{two}", f"{one}.{two}.", f"{one}..{two}", f".{one}{two}."])
            else:
                slots = self.rng.choice([f".{one}..", f"..{one}.", f".{one}.$", f"$.{one}."])
        self.tokens("1:" + slots)
        self.last = (len(self.blocks) - 1, state)

    def obstacles(self, n):
        for _ in range(n):
            self.obstacle()

    def boost(self, dense):
        """A speed-up worth the reach: gold right after it and a dense stretch to take fast."""
        state = self.rng.choice([self.OPEN, self.CLOSED])
        self.obstacle(state, ".s.$" if state == self.CLOSED else ".S.$")
        self.boost_s = self.s - 2.5
        self.boosts += 1
        self.tokens("1:$$$$")
        self.obstacles(dense)
        self.clear_of_boost()

    def checkpoint(self):
        self.tokens("1:.c.. 1")

    def jump(self, big=False):
        self.clear_of_boost()
        if self.blocks[-1].get("pitch"):
            self.tokens("1")
        self.tokens(("1:$$.J 9 9 1 1" if big else "1:$$.j 9 1 1"))
        self.landed = len(self.blocks) - 2

    def turns_left(self):
        """Back towards the start's heading once it has turned away; either way at first."""
        return self.heading > 0 if abs(self.heading) > 1 else self.rng.random() < 0.5

    def turn(self, degrees):
        """Turns back towards the start's heading, so the road never meets itself."""
        self.clear_of_boost()
        left = self.turns_left()
        n = round(abs(degrees) / 2.5)
        self.tokens(f"{325 if left else 425}*{n} 1")

    def bend(self):
        self.clear_of_boost()
        left = self.turns_left()
        self.tokens(f"{320 if left else 420}*{self.rng.choice([5, 6, 7, 8])} 1")

    def curve_run(self, pieces, parts):
        """A turn broken by obstacle pieces: the feet switch inside the curve."""
        self.clear_of_boost()
        left = self.turns_left()
        kind = 325 if left else 425
        for k in range(parts):
            self.tokens(f"{kind}*{pieces}")
            if k + 1 < parts:
                self.obstacle()
        self.tokens("1")

    def slope(self, n=3):
        deg = self.rng.choice([6, 8, 10])
        kind = self.rng.choice([5, 6])
        self.tokens(down(n, deg, kind) if self.y > -1.5 else up(n, deg, kind))

    def step(self):
        if len(self.blocks) - self.landed <= 2 or self.y < -2:
            a = 0.5
            if len(self.blocks) - self.landed <= 2:
                self.tokens("1")
        else:
            a = self.rng.choice([0.5, 1, -0.5, -1]) if self.y < 2 else -1
        self.tokens(f"1a{a:g}")

    def fill(self):
        """Obstacles until the level's running time is reached, then the finish."""
        while (self.s + 6) / RUN_SPEED - self.boosts * SPEED_UP_GAIN < self.target - 2:
            self.obstacle()
        self.tokens("1 1:$.$. 1 100")

    def run(self, recipe):
        for item in recipe.split():
            name, _, arg = item.partition(":")
            n = int(arg) if arg else 0
            {
                "calm": lambda: self.calm(n or 2),
                "run": lambda: self.obstacles(n),
                "cp": self.checkpoint,
                "boost": lambda: self.boost(n or 6),
                "jump": lambda: self.jump(False),
                "big": lambda: self.jump(True),
                "turn": lambda: self.turn(n or 90),
                "bend": self.bend,
                "cr": lambda: self.curve_run(n or 10, 3),
                "slope": lambda: self.slope(n or 3),
                "step": self.step,
                "fill": self.fill,
            }[name]()
        return self.blocks


THEMES = ["Meadow", "Lagoon", "Sky", "Desert", "Snow", "Autumn", "Night"]
# The ground of each theme, so that a level's deadline stays above it.
GROUND = {"Meadow": -13, "Lagoon": -15, "Sky": -18, "Desert": -16, "Snow": -16, "Autumn": -16, "Night": -17}

RECIPES = {
    4: "calm:2 run:2 cp slope run:2 jump run:2 bend step run:1 boost:3 fill",
    5: "calm:2 run:3 turn:45 run:2 cp big run:2 slope run:2 boost:4 step fill",
    6: "calm:2 run:3 cp bend run:2 jump step run:2 turn:90 run:2 boost:4 slope fill",
    7: "calm:2 run:3 slope run:2 cp turn:45 run:3 big run:2 step boost:5 fill",
    8: "calm:1 run:4 bend run:3 cp jump run:2 slope step turn:90 run:3 boost:5 fill",
    9: "calm:1 run:4 turn:45 run:3 cp slope run:3 big run:2 boost:6 step bend fill",
    10: "calm:1 run:4 cr:8 run:3 cp jump run:3 slope turn:90 run:3 boost:6 fill",
    11: "calm:1 run:5 step run:3 cp turn:90 run:3 big run:3 slope boost:7 bend fill",
    12: "calm:1 run:5 bend run:3 cp cr:9 run:3 jump run:3 step boost:7 slope fill",
    13: "calm:1 run:4 slope run:3 cp turn:90 run:3 big run:2 boost:6 step cr:10 run:2 jump fill",
    14: "calm:1 run:4 cr:10 run:3 cp jump slope run:2 turn:45 run:2 boost:6 step run:1 boost:4 fill",
    15: "calm:1 run:5 step run:3 cp big run:3 turn:90 run:2 boost:6 slope cr:10 run:2 jump step fill",
    16: "calm:1 run:5 cr:10 run:3 cp slope run:3 jump step run:2 boost:6 turn:90 run:2 big boost:4 fill",
    17: "calm:1 run:6 turn:90 run:5 cp big run:4 cr:12 run:4 boost:8 slope step run:3 jump cp boost:7 fill",
    18: "calm:1 run:7 cr:10 run:5 cp jump run:4 slope step run:4 boost:8 turn:90 cp big run:3 boost:7 fill",
    19: "calm:1 run:6 slope run:4 cp cr:12 run:4 big run:4 boost:8 step turn:90 cp jump slope run:2 boost:7 fill",
    20: "calm:1 run:6 cr:12 run:4 cp jump step run:4 slope cr:12 run:4 boost:9 big cp step run:2 slope boost:7 jump fill",
}


def composed(level):
    d = (level - 4) / 16
    target = 30 + 60 * (level - 1) / 19 - 3  # the count-down and the finish run take the rest
    theme = THEMES[(level - 1) % len(THEMES)]
    c = Composer(level, d, target)
    blocks = c.run(RECIPES[level])
    deadline = max(math.floor(c.lowest) - 10, GROUND[theme] + 2)
    assert deadline <= c.lowest - 5, (level, c.lowest, deadline)
    return theme, deadline, blocks


def piece(token):
    count = 1
    if "*" in token:
        token, n = token.split("*")
        count = int(n)
    slots = ""
    if ":" in token:
        token, slots = token.split(":")
    entry = {}
    # type, then p/a modifiers
    i = 0
    while i < len(token) and (token[i].isdigit()):
        i += 1
    entry["type"] = int(token[:i])
    rest = token[i:]
    while rest:
        key = {"p": "pitch", "a": "altitude"}[rest[0]]
        j = 1
        while j < len(rest) and rest[j] not in "pa":
            j += 1
        value = float(rest[1:j])
        entry[key] = int(value) if value == int(value) else value
        rest = rest[j:]
    if slots:
        trigger = [TRIGGERS.get(c, 0) for c in slots]
        barrier = [BARRIERS.get(c, 0) for c in slots]
        for c in slots:
            if c != "." and c not in TRIGGERS and c not in BARRIERS:
                raise ValueError(f"unknown slot {c!r} in {token}:{slots}")
        if any(barrier):
            entry["barrier"] = barrier
        if any(trigger):
            entry["trigger"] = trigger
    return [dict(entry) for _ in range(count)]


def blocks_of(road):
    out = []
    for token in road.split():
        out += piece(token)
    return out


def length_of(block):
    return 1.0 if block["type"] in (325, 425) else 4.0


def all_levels():
    """The hand-laid first levels, then the composed ones."""
    levels = [(theme, deadline, blocks_of(road)) for theme, deadline, road in LEVELS]
    return levels + [composed(n) for n in range(len(LEVELS) + 1, 21)]


def write(path):
    levels = all_levels()
    lines = ["{", '  "levels": [']
    for n, (theme, deadline, blocks) in enumerate(levels):
        lines.append("    {")
        lines.append(f'      "deadline": {json.dumps(deadline)},')
        lines.append(f'      "theme": "{theme}",')
        lines.append('      "blocks": [')
        body = [json.dumps(b, separators=(", ", ": ")) for b in blocks]
        lines += [f"        {b}," for b in body[:-1]] + [f"        {body[-1]}"]
        lines.append("      ]")
        lines.append("    }," if n + 1 < len(levels) else "    }")
    lines += ["  ]", "}"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def summary():
    total = 0.0
    for n, (theme, _, blocks) in enumerate(all_levels(), 1):
        units = sum(length_of(b) for b in blocks[:-1]) + 6  # from the start platform to the finish
        boosts = sum(1 for b in blocks for c in b.get("trigger", []) if c in (7, 8))
        secs = units / RUN_SPEED - boosts * SPEED_UP_GAIN
        total += secs
        print(f"level {n:2}: {theme:8} {len(blocks):4} entries {units:6.0f} units  about {secs:5.1f} s")
    print(f"all: about {total:.0f} s of running")


def main():
    args = sys.argv[1:]
    if args == ["--summary"]:
        summary()
        return
    here = os.path.dirname(os.path.abspath(__file__))
    write(args[0] if args else os.path.join(here, "..", "..", "assets", "config", "level.json"))


if __name__ == "__main__":
    main()
