#!/usr/bin/env bash
# End-to-end checks of the real binary: usage, a headless run on the shipped assets, and
# refused content. Usage: run.sh <splitstride binary> <assets dir> <fixtures dir>
set -u
bin=$1 assets=$2 fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect_rc <want> <name> -- command...
expect_rc() {
  local want=$1 name=$2; shift 3
  "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" -eq "$want" ] || { fail "$name: exit $rc, wanted $want"; cat "$work/out" "$work/err"; }
}

expect_rc 0 version -- "$bin" --version
grep -Eq '^splitstride [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "version line: $(cat "$work/out")"

expect_rc 0 help -- "$bin" --help
grep -q -- '--frames' "$work/out" || fail "help does not list --frames"
grep -q -- '--stages A-B' "$work/out" || fail "help does not list --stages"

expect_rc 64 "unknown flag" -- "$bin" --headless --frames 1 --no-such-flag
grep -q 'unknown option --no-such-flag' "$work/err" || fail "unknown flag not named"
expect_rc 64 "bad frame count" -- "$bin" --headless --frames ten

# A plain run on the shipped content: 120 frames, a clean log, the preferences saved.
expect_rc 0 "headless run" -- "$bin" --headless --frames 120 --assets "$assets" --data-dir "$work/data" \
  --log "$work/run.log"
grep -q '^headless run: 120 frames, 2 s of game time$' "$work/run.log" || fail "run summary missing"
if grep -q '^error: ' "$work/run.log"; then fail "errors in the log"; grep '^error: ' "$work/run.log"; fi
[ -f "$work/data/prefs.json" ] || fail "no preferences file in the data folder"

# Seconds bound the run as well.
expect_rc 0 "seconds bound" -- "$bin" --headless --seconds 0.5 --assets "$assets" --data-dir "$work/data" \
  --log "$work/sec.log"
grep -q '^headless run: 30 frames' "$work/sec.log" || fail "0.5 s did not run 30 frames"

# The built-in player wins the three shipped levels: every block passed, the gold of the
# report already in the saved total, and the log tells the run.
expect_rc 0 "autoplay 1-3" -- "$bin" --headless --autoplay --stages 1-3 --report "$work/auto.json" \
  --assets "$assets" --data-dir "$work/auto" --log "$work/auto.log"
python3 - "$work/auto.json" "$work/auto/prefs.json" <<'PY' || fail "autoplay report"
import json, sys
report = json.load(open(sys.argv[1]))
saved = json.load(open(sys.argv[2]))["int"]
stages = report["stages"]
problems = []
if [s["stage"] for s in stages] != [1, 2, 3]: problems.append("stages %s" % [s["stage"] for s in stages])
for s in stages:
    if s["outcome"] != "victory": problems.append("stage %d: %s" % (s["stage"], s["outcome"]))
    if s["blocks"] != s["block_count"] or s["block_count"] <= 0:
        problems.append("stage %d: %d/%d blocks" % (s["stage"], s["blocks"], s["block_count"]))
    if s["frames"] <= 0 or s["game_seconds"] <= 0: problems.append("stage %d: no time" % s["stage"])
gold = sum(s["gold"] for s in stages)
if gold <= 0 or gold != saved.get("gold") or gold != report["gold_total"]:
    problems.append("gold %d in the report, %s saved, %s total" % (gold, saved.get("gold"), report["gold_total"]))
if report["frames"] < sum(s["frames"] for s in stages): problems.append("frames do not add up")
for key in ("game_seconds", "wall_seconds", "peak_rss_kb"):
    if not report[key] > 0: problems.append(key + " missing")
for p in problems: print("  " + p)
sys.exit(1 if problems else 0)
PY
grep -q '^Trigger: ' "$work/auto.log" || fail "no trigger lines in the autoplay log"
grep -qx '>>>>>>>>>>>  switch to win' "$work/auto.log" || fail "no victory clip in the autoplay log"
[ "$(grep -cE '^stage [123]: victory, [0-9]+ gold, [0-9]+/[0-9]+ blocks, [0-9.]+ s$' "$work/auto.log")" -eq 3 ] \
  || fail "stage lines missing from the autoplay log"
if grep -q '^error: ' "$work/auto.log"; then fail "errors in the autoplay log"; grep '^error: ' "$work/auto.log"; fi

# Nobody presses: a death is an outcome, not a failure.
expect_rc 0 "no presses 1-3" -- "$bin" --headless --stages 1-3 --report "$work/idle.json" \
  --assets "$assets" --data-dir "$work/idle" --log "$work/idle.log"
python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if any(s["outcome"] == "death" for s in r["stages"]) else 1)' \
  "$work/idle.json" || fail "no death without presses"
grep -qx '>>>>>>>>>>>  switch to die' "$work/idle.log" || fail "no death clip without presses"

# The bounds count the whole run: a stage cut short is a timeout.
expect_rc 0 "stage cut short" -- "$bin" --headless --autoplay --stages 2 --frames 300 --report "$work/cut.json" \
  --assets "$assets" --data-dir "$work/cut" --log "$work/cut.log"
python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); s=r["stages"]; sys.exit(0 if r["frames"] == 300 and [x["outcome"] for x in s] == ["timeout"] and s[0]["stage"] == 2 else 1)' \
  "$work/cut.json" || { fail "a cut-short stage is not one timeout"; cat "$work/cut.json"; }

# A stage cut short before its start click pressed nothing, whatever the one before did.
expect_rc 0 "autoplay 1" -- "$bin" --headless --autoplay --stages 1 --report "$work/one.json" \
  --assets "$assets" --data-dir "$work/one"
end=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["frames"])' "$work/one.json")
expect_rc 0 "cut before the click" -- "$bin" --headless --autoplay --stages 1-2 --frames "$((end + 1))" \
  --report "$work/early.json" --assets "$assets" --data-dir "$work/early"
python3 -c 'import json,sys; s=json.load(open(sys.argv[1]))["stages"]; sys.exit(0 if [(x["outcome"], x["presses"] > 0) for x in s] == [("victory", True), ("timeout", False)] and s[1]["frames"] == 0 else 1)' \
  "$work/early.json" || { fail "a stage cut before its click reports presses"; cat "$work/early.json"; }

# A script replays presses and clicks: here the start button, then nothing, so the run dies.
printf '# start, then let go\n30 click Canvas/StartUI/btnStart\n' >"$work/start.txt"
expect_rc 0 "input script" -- "$bin" --headless --frames 900 --input "$work/start.txt" \
  --assets "$assets" --data-dir "$work/script" --log "$work/script.log"
grep -qx '>>>>>>>>>>>  switch to run' "$work/script.log" || fail "the script's click did not start the run"

printf '10 down\n20 hold\n' >"$work/bad.txt"
expect_rc 64 "bad input script" -- "$bin" --headless --stages 1 --input "$work/bad.txt" --data-dir "$work/d4"
grep -qF "$work/bad.txt:2: \"hold\" needs a number of frames" "$work/err" || { fail "bad script not named"; cat "$work/err"; }
expect_rc 64 "missing input script" -- "$bin" --headless --stages 1 --input "$work/none.txt" --data-dir "$work/d4"
grep -qF "cannot read the input file $work/none.txt" "$work/err" || fail "missing script not reported"
expect_rc 64 "bad stage range" -- "$bin" --headless --stages 3-1
grep -q -- '--stages needs a stage N or a range A-B with 1 <= A <= B' "$work/err" || fail "bad range not explained"
expect_rc 64 "stage 0" -- "$bin" --headless --stages 0
expect_rc 64 "autoplay with a script" -- "$bin" --headless --stages 1 --autoplay --input "$work/start.txt"

# A data folder that cannot be made (under a plain file; root can write anywhere else):
# the run still plays every frame, says so once, and the exit status tells.
touch "$work/plain"
expect_rc 1 "unwritable data folder" -- "$bin" --headless --frames 60 --assets "$assets" --data-dir "$work/plain/data" \
  --log "$work/ro.log"
grep -q '^headless run: 60 frames' "$work/ro.log" || fail "run with an unwritable data folder did not finish"
[ "$(grep -c '^error: prefs: cannot save' "$work/ro.log")" -eq 1 ] || fail "save failure not reported exactly once"

# A scene naming an unknown component type is refused before anything is built.
expect_rc 2 "refused scene" -- "$bin" --headless --frames 5 --assets "$fixtures/e2e/broken" --data-dir "$work/d2"
grep -q 'scenes/main.scene.json at /objects/1/components/0/type: unknown component type "NoSuchThing"' "$work/err" \
  || { fail "refusal does not name file and path"; cat "$work/err"; }

expect_rc 2 "missing scene" -- "$bin" --headless --frames 5 --assets "$work/empty" --data-dir "$work/d3"
grep -q 'scene file not found' "$work/err" || fail "missing scene not reported"

# The level checker passes the shipped level list and names each fault of a broken one.
expect_rc 0 "levels on the shipped content" -- "$bin" levels --assets "$assets"
grep -q 'levels, no faults$' "$work/out" || { fail "levels summary"; cat "$work/out"; }
expect_rc 1 "levels on a broken list" -- "$bin" levels --assets "$fixtures/e2e/levels-broken"
for want in 'level 1, entry 1 slot 0: no template "Level/Trigger/Trigger_4", nothing placed' \
    'level 2, entry 3: "type" 5.5 is not a 32-bit integer' \
    'level 3: message PreparePitch to Road_1 has no receiver' \
    'level 3: entry 3 comes after the end piece, ignored' \
    'level 3: the deadline 5 is not below the lowest road' \
    'level 4: no end piece (type 100), the stage cannot be won' \
    '4 levels, 9 faults'; do
  grep -qF -- "$want" "$work/out" || { fail "levels does not report: $want"; cat "$work/out"; }
done
expect_rc 64 "levels with a run flag" -- "$bin" levels --frames 3

if [ "$failures" -ne 0 ]; then
  echo "$failures end-to-end check(s) failed"
  exit 1
fi
echo "end-to-end checks passed"
