#!/usr/bin/env bash
# The level check and the level maps of `splitstride levels`: the shipped list keeps every
# rule, a list that breaks each rule once shows each fault line, and a map is a real
# picture with the built-in player's path on it.
# Usage: $0 SPLITSTRIDE ASSETS FIXTURES
set -u
bin=$1 assets=$(cd "$2" && pwd) fixtures=$(cd "$3" && pwd)
. "$(dirname "$0")/lib.sh"

expect_rc 0 "check of the shipped levels" -- "$bin" levels --assets "$assets"
grep -q 'levels, no faults$' "$work/out" || { fail "shipped levels summary"; cat "$work/out"; }
if grep -q 'fault:' "$work/out"; then fail "faults in the shipped levels"; grep 'fault:' "$work/out"; fi

with_levels "$work/rules" "$assets" "$fixtures/levels-rules/config/level.json"
expect_rc 1 "check of a list that breaks every rule" -- "$bin" levels --assets "$work/rules"
while IFS= read -r want; do
  grep -qxF -- "  fault: $want" "$work/out" || fail "no fault line: $want"
done <<'EOF'
level 1: the deadline -3 is less than 5 below the lowest road 0
level 2, entry 2: a curve piece carries gold
level 3, entry 5: a jump pad 15 after the speed-up of entry 2 (keep 45 clear)
level 4, entry 3: a curve run starts 3.5 after the speed-up of entry 2 (keep 45 clear)
level 5, entry 2: a bend of 12 x 420 (gentle bends are 10 pieces at most; long turns are runs of 325 or 425)
level 6, entry 3: the jump lands 6.5 past its piece's start, where entry 4 is a gap
level 7, entry 3: a gap with no jump pad on the piece before it
level 8, entry 3: the jump lands on entry 5, 1 higher than it took off
level 9, entry 3: the jump flies over gold on entry 6
level 10, entry 6: a step up right after the landing of the jump of entry 3
level 11, entry 3: a step of 0.2 (steps go up or down by 0.5 to 1)
level 12, entries 3 and 4: a death volume in the middle (feet open) and death volumes at the sides (feet closed) need two plain pieces between them
level 13, entry 3: gold on a sloped piece
level 14, entry 3: a jump pad on a sloped piece
level 15, entries 0 and 124: the road passes near itself (245 more pairs)
level 16: no checkpoint
EOF
grep -qx '16 levels, 16 faults' "$work/out" || { fail "not one fault per broken rule"; head -c 4000 "$work/out"; }

# A map of the first shipped level: a picture of a sane size, not blank, with the path.
expect_rc 0 "map of level 1" -- "$bin" levels --assets "$assets" --map 1 "$work/level_01.png"
grep -q '^level 1 (Meadow): map .*, the built-in player: victory' "$work/out" || { fail "map summary"; cat "$work/out"; }
python3 - "$work/level_01.png" <<'EOF' || fail "the map of level 1 does not look like one"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat = 8, b""
while pos < len(data):
    size, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + size]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
    elif kind == b"IDAT":
        idat += body
    pos += 12 + size
assert depth == 8 and colour in (2, 6), f"depth {depth}, colour type {colour}"
assert 300 <= width <= 4000 and 300 <= height <= 4000, f"size {width} x {height}"
bpp = 4 if colour == 6 else 3
raw, stride = zlib.decompress(idat), width * bpp
# Rows from the top until enough is seen: the path runs up the whole level.
colours, path, prev = set(), 0, bytearray(stride)
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    prev = line
    for x in range(0, stride, bpp):
        px = tuple(line[x:x + 3])
        colours.add(px)
        path += px[0] > 190 and px[1] < 110 and px[2] > 160
    if len(colours) > 20 and path > 1500:
        break
assert len(colours) > 20, f"only {len(colours)} colours"
# The legend's swatch has a few hundred; the path up the level many more.
assert path > 1500, f"{path} path pixels"
EOF

# The outcome is the run's: on a gap with no jump pad the built-in player falls.
expect_rc 0 "map of a level that cannot be won" -- "$bin" levels --assets "$work/rules" --map 7 "$work/level_07.png"
grep -q '^level 7: map .*, the built-in player: death' "$work/out" || { fail "map of a death"; cat "$work/out"; }

expect_rc 64 "map of a level the list does not have" -- "$bin" levels --assets "$assets" --map 99 "$work/none.png"
grep -q 'there is no level 99: the list has' "$work/err" || { fail "bad level not named"; cat "$work/err"; }
[ ! -e "$work/none.png" ] || fail "a picture of a level that is not there"

finish map
echo "maps: all checks passed"
