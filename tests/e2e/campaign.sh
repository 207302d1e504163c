#!/usr/bin/env bash
# The campaign end to end on the shipped level list: the built-in player wins every level in
# one run, the greedy one too with at least the plain one's gold in each, and nobody pressing
# dies in every level from the third on. Then both players on roads that catch a careless
# player (tests/fixtures/campaign/level.json): speed-ups whose doubled jump would land too
# deep at a step up (levels 1 and 2) or fly over gold (3), a big jump over a middle volume
# onto a sides pair (4), volumes right after curve runs, some at the doubled speed (5).
# Usage: campaign.sh <splitstride binary> <assets dir> <fixtures dir>
set -u
bin=$1 assets=$2 fixtures=$3
: "$fixtures"
. "$(dirname "$0")/lib.sh"

# The level count, from the check's last line: "20 levels, no faults".
summary=$("$bin" levels --assets "$assets" | tail -n 1)
count=${summary%% levels*}
if ! [[ $count =~ ^[0-9]+$ ]] || [ "$count" -lt 1 ]; then
  echo "FAIL: no level count in \"$summary\""
  exit 1
fi
echo "$summary"

traps=$work/traps
with_levels "$traps" "$assets" "$fixtures/campaign/level.json"
trapCount=$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["levels"]))' "$traps/config/level.json")

# The players at once, each in its own process and data folder.
play() {  # play <name> <assets> <run options...>
  local name=$1 from=$2; shift 2
  "$bin" --headless "$@" --assets "$from" --data-dir "$work/$name" --log "$work/$name.log" \
    --report "$work/$name.json" >"$work/$name.out" 2>&1
  echo $? >"$work/$name.rc"
}
play plain "$assets" --autoplay --stages "1-$count" &
play greedy "$assets" --autoplay=greedy --stages "1-$count" &
play trapsplain "$traps" --autoplay --stages "1-$trapCount" &
play trapsgreedy "$traps" --autoplay=greedy --stages "1-$trapCount" &

# Meanwhile nobody presses, one short run per level (each ends at its first danger).
for ((n = 3; n <= count; n++)); do
  play "none$n" "$assets" --stages "$n"
done
wait

for name in plain greedy trapsplain trapsgreedy $(seq -f 'none%g' 3 "$count"); do
  rc=$(cat "$work/$name.rc")
  if [ "$rc" -ne 0 ]; then
    fail "$name: exit $rc"
    tail -n 5 "$work/$name.out"
  fi
done

python3 - "$work" "$count" "$traps/config/level.json" <<'PY' || fail "reports"
import json, os, sys
work, count = sys.argv[1], int(sys.argv[2])
trapLevels = json.load(open(sys.argv[3]))["levels"]
problems = []

def stages(name):
    path = os.path.join(work, name + ".json")
    if not os.path.exists(path):
        problems.append("%s: no report" % name)
        return []
    return json.load(open(path))["stages"]

runs = {name: stages(name) for name in ("plain", "greedy")}
for name, played in runs.items():
    if [s["stage"] for s in played] != list(range(1, count + 1)):
        problems.append("%s: stages played %s" % (name, [s["stage"] for s in played]))
    for s in played:
        if s["outcome"] != "victory":
            problems.append("%s player, stage %d: %s after %d/%d blocks" %
                            (name, s["stage"], s["outcome"], s["blocks"], s["block_count"]))
        elif s["blocks"] != s["block_count"]:
            problems.append("%s player, stage %d: %d/%d blocks" % (name, s["stage"], s["blocks"], s["block_count"]))
        if "gold" not in s:
            problems.append("%s player, stage %d: no gold in the report" % (name, s["stage"]))

plain = {s["stage"]: s for s in runs["plain"]}
print("stage  plain gold  s     greedy gold  s")
for s in runs["greedy"]:
    p = plain.get(s["stage"])
    if not p:
        continue
    print("%5d  %10d  %5.1f %11d  %5.1f" % (s["stage"], p["gold"], p["game_seconds"], s["gold"], s["game_seconds"]))
    if s["gold"] < p["gold"]:
        problems.append("stage %d: the greedy player picked up %d gold, the plain one %d" %
                        (s["stage"], s["gold"], p["gold"]))

for n in range(3, count + 1):
    played = stages("none%d" % n)
    outcome = played[0]["outcome"] if played else "nothing"
    if outcome != "death":
        problems.append("nobody pressing, stage %d: %s" % (n, outcome))

# Every gold piece of a trap level: none is flown over.
for name in ("trapsplain", "trapsgreedy"):
    played = stages(name)
    if [s["stage"] for s in played] != list(range(1, len(trapLevels) + 1)):
        problems.append("%s: stages played %s" % (name, [s["stage"] for s in played]))
    for s in played:
        level = trapLevels[s["stage"] - 1]
        gold = sum(b.get("trigger", []).count(1) for b in level["blocks"])
        if s["outcome"] != "victory" or s["blocks"] != s["block_count"] or s["gold"] != gold:
            problems.append("%s, trap level %d: %s, %d/%d blocks, %d of %d gold" %
                            (name, s["stage"], s["outcome"], s["blocks"], s["block_count"], s["gold"], gold))

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY

finish campaign
echo "campaign: all $count levels and the $trapCount trap levels won by both players; nobody pressing dies from level 3 on"
