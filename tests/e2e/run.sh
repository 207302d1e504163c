#!/usr/bin/env bash
# End-to-end checks of the real binary: usage, a headless run on the shipped assets, and
# refused content. Usage: run.sh <splitstride binary> <assets dir> <fixtures dir>
set -u
bin=$1 assets=$2 fixtures=$3
. "$(dirname "$0")/lib.sh"

expect_rc 0 version -- "$bin" --version
grep -Eq '^splitstride [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "version line: $(cat "$work/out")"

expect_rc 0 help -- "$bin" --help
grep -q -- '--frames' "$work/out" || fail "help does not list --frames"
grep -q -- '--stages A-B' "$work/out" || fail "help does not list --stages"
grep -q -- '--ads MODE' "$work/out" || fail "help does not list --ads"

expect_rc 64 "unknown flag" -- "$bin" --headless --frames 1 --no-such-flag
grep -q 'unknown option --no-such-flag' "$work/err" || fail "unknown flag not named"
expect_rc 64 "bad frame count" -- "$bin" --headless --frames ten

# A plain run on the shipped content: 120 frames, a clean log, the preferences saved.
expect_rc 0 "headless run" -- "$bin" --headless --frames 120 --assets "$assets" --data-dir "$work/data" \
  --log "$work/run.log"
grep -qE '^headless run: 120 frames, 2 s of game time, [0-9.]+ s wall, [0-9]+ KB peak, frame time median [0-9]+ µs, 99th percentile [0-9]+ µs$' \
  "$work/run.log" || fail "run summary missing"
if grep -q '^error: ' "$work/run.log"; then fail "errors in the log"; grep '^error: ' "$work/run.log"; fi
[ -f "$work/data/prefs.json" ] || fail "no preferences file in the data folder"

# Seconds bound the run as well.
expect_rc 0 "seconds bound" -- "$bin" --headless --seconds 0.5 --assets "$assets" --data-dir "$work/data" \
  --log "$work/sec.log"
grep -q '^headless run: 30 frames' "$work/sec.log" || fail "0.5 s did not run 30 frames"

# The built-in player wins the first three levels: every block passed, the gold of the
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
if not report["game_seconds"] > 0: problems.append("game_seconds missing")
# The machine's time and memory are the log's, so that a replay repeats the report exactly.
for key in ("wall_seconds", "peak_rss_kb"):
    if key in report: problems.append(key + " in the report")
for p in problems: print("  " + p)
sys.exit(1 if problems else 0)
PY
grep -q '^Trigger: ' "$work/auto.log" || fail "no trigger lines in the autoplay log"
grep -qx '>>>>>>>>>>>  switch to win' "$work/auto.log" || fail "no victory clip in the autoplay log"
[ "$(grep -cE '^stage [123]: victory, [0-9]+ gold, [0-9]+/[0-9]+ blocks, [0-9.]+ s$' "$work/auto.log")" -eq 3 ] \
  || fail "stage lines missing from the autoplay log"
if grep -q '^error: ' "$work/auto.log"; then fail "errors in the autoplay log"; grep '^error: ' "$work/auto.log"; fi

# Nobody presses: a death is an outcome, not a failure, and it ends the range.
expect_rc 0 "no presses 1-3" -- "$bin" --headless --stages 1-3 --report "$work/idle.json" \
  --assets "$assets" --data-dir "$work/idle" --log "$work/idle.log"
python3 -c 'import json,sys; s=json.load(open(sys.argv[1]))["stages"]; sys.exit(0 if [(x["stage"], x["outcome"]) for x in s] == [(1, "death")] else 1)' \
  "$work/idle.json" || { fail "a death without presses does not end the range"; cat "$work/idle.json"; }
grep -qx '>>>>>>>>>>>  switch to die' "$work/idle.log" || fail "no death clip without presses"

# The first launch on a data folder shows no splash, the second does; "logintime" counts them.
for n in 1 2; do
  expect_rc 0 "launch $n" -- "$bin" --headless --frames 60 --assets "$assets" --data-dir "$work/launches" \
    --log "$work/launch$n.log"
  logins=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["int"].get("logintime"))' "$work/launches/prefs.json")
  [ "$logins" = "$n" ] || fail "logintime $logins after launch $n"
done
if grep -q '^splash' "$work/launch1.log"; then fail "a splash on the first launch"; grep '^splash' "$work/launch1.log"; fi
grep -qx 'splash load OnSuccess:' "$work/launch2.log" || fail "no splash on the second launch"
grep -qx 'splash Ad OnAdShow' "$work/launch2.log" || fail "the second launch's splash was not shown"

# Held over the first obstacles, then let go: the character dies after the checkpoint, and
# the retry screen offers REVIVE.
printf '# over the bar and the spikes, past the checkpoint, into the next bar\n1 hold 390\n' >"$work/checkpoint.txt"
# Without --revive the runner waits out the countdown for RETRY; --retries 1 plays the stage
# once more, the same way.
expect_rc 0 "retry after a death" -- "$bin" --headless --stages 1-2 --retries 1 --input "$work/checkpoint.txt" \
  --report "$work/retry.json" --assets "$assets" --data-dir "$work/retry" --log "$work/retry.log"
python3 - "$work/retry.json" <<'PY' || { fail "retry after a death"; cat "$work/retry.json"; }
import json, sys
r = json.load(open(sys.argv[1]))
s = r["stages"]
ok = [(x["stage"], x["outcome"], x["revives"]) for x in s] == [(1, "death", 0), (1, "death", 0)]
ok = ok and all(x["frames"] > 0 and x["blocks"] > 14 for x in s) and r["revives"] == 0
# The second attempt waited for RETRY: 3 s of countdown after the first death.
ok = ok and r["frames"] >= s[0]["frames"] + s[1]["frames"] + 180
sys.exit(0 if ok else 1)
PY
[ "$(grep -cx '>>>>>>>>>>>  switch to die' "$work/retry.log")" -eq 2 ] || fail "not two deaths with --retries 1"

# --revive taps REVIVE: the run goes on from the checkpoint within the same entry, and the
# next death (no second revive) ends it.
expect_rc 0 "revive" -- "$bin" --headless --stages 1 --revive --input "$work/checkpoint.txt" \
  --report "$work/revive.json" --assets "$assets" --data-dir "$work/revive" --log "$work/revive.log"
python3 - "$work/revive.json" <<'PY' || { fail "revive"; cat "$work/revive.json"; }
import json, sys
r = json.load(open(sys.argv[1]))
s = r["stages"]
sys.exit(0 if [(x["stage"], x["outcome"], x["revives"]) for x in s] == [(1, "death", 1)] and r["revives"] == 1 else 1)
PY
grep -qE '^stage 1: death, [0-9]+ gold, [0-9]+/[0-9]+ blocks, [0-9.]+ s, 1 revive$' "$work/revive.log" \
  || fail "no revive in the stage line"
[ "$(grep -cx '>>>>>>>>>>>  switch to die' "$work/revive.log")" -eq 2 ] || fail "not a death before and after the revive"

# --bonus: on each victory screen the built-in player taps BONUS VIDEO with the arrow on x5
# and the video's gold lands: the saved gold is five times what was picked up, and the log
# tells each video, in order.
expect_rc 0 "bonus videos" -- "$bin" --headless --autoplay --bonus --ads fill --stages 1-3 --report "$work/bonus.json" \
  --assets "$assets" --data-dir "$work/bonus" --log "$work/bonus.log"
python3 - "$work/bonus.json" "$work/bonus/prefs.json" "$work/bonus.log" <<'PY' || { fail "bonus videos"; cat "$work/bonus.json"; }
import json, sys
report = json.load(open(sys.argv[1]))
saved = json.load(open(sys.argv[2]))["int"]
stages = report["stages"]
problems = []
if [(s["stage"], s["outcome"]) for s in stages] != [(1, "victory"), (2, "victory"), (3, "victory")]:
    problems.append("stages %s" % [(s["stage"], s["outcome"]) for s in stages])
for s in stages:
    if (s.get("multiplier"), s.get("bonus_gold"), s.get("bonus_button_shown")) != (5, s["gold"] * 4, False):
        problems.append("stage %d: x%s, %s bonus gold for %d picked up" % (s["stage"], s.get("multiplier"), s.get("bonus_gold"), s["gold"]))
gold = sum(s["gold"] for s in stages) * 5
if gold <= 0 or gold != saved.get("gold") or gold != report["gold_total"] or stages[-1]["gold_total"] != gold:
    problems.append("%d wanted, %s saved, %s total" % (gold, saved.get("gold"), report["gold_total"]))
wanted = ["OnRewardVideoAdLoad", "rewardVideoAd show", "rewardVideoAd complete",
          "rewardVideoAd verify:True amount:1 name:gold", "rewardVideoAd close"]
seen = [l.rstrip("\n") for l in open(sys.argv[3]) if l.rstrip("\n") in wanted]
if seen != wanted * 3: problems.append("video lines %s" % seen)
for p in problems: print("  " + p)
sys.exit(1 if problems else 0)
PY
[ "$(grep -cE '^stage [123]: victory, [0-9]+ gold, [0-9]+/[0-9]+ blocks, [0-9.]+ s, bonus x5 \+[0-9]+ gold$' "$work/bonus.log")" -eq 3 ] \
  || fail "bonus stage lines missing"
if grep -q '^error: ' "$work/bonus.log"; then fail "errors in the bonus log"; grep '^error: ' "$work/bonus.log"; fi

# A video that never loads: the ad manager gives up after 10 s, the waiting panel goes, the
# bonus button stays, and the range goes on through NEXT.
expect_rc 0 "bonus, no answer" -- "$bin" --headless --autoplay --bonus --ads never --stages 1-2 \
  --report "$work/never.json" --assets "$assets" --data-dir "$work/never" --log "$work/never.log"
python3 - "$work/never.json" <<'PY' || { fail "bonus with no answer"; cat "$work/never.json"; }
import json, sys
r = json.load(open(sys.argv[1]))
s = r["stages"]
ok = [(x["stage"], x["outcome"], x["bonus_gold"], x["bonus_button_shown"]) for x in s] == [(1, "victory", 0, True), (2, "victory", 0, True)]
ok = ok and all(10 <= x["bonus_wait_seconds"] < 11 for x in s) and r["gold_total"] == sum(x["gold"] for x in s)
sys.exit(0 if ok else 1)
PY

# A skipped video grants nothing, and BONUS VIDEO is still there after it.
expect_rc 0 "bonus, skipped" -- "$bin" --headless --autoplay --bonus --ads skip --stages 1 \
  --report "$work/skip.json" --assets "$assets" --data-dir "$work/skip" --log "$work/skip.log"
python3 - "$work/skip.json" <<'PY' || { fail "skipped bonus video"; cat "$work/skip.json"; }
import json, sys
r = json.load(open(sys.argv[1]))
s = r["stages"]
sys.exit(0 if [(x["multiplier"], x["bonus_gold"], x["bonus_button_shown"]) for x in s] == [(5, 0, True)] and r["gold_total"] == s[0]["gold"] else 1)
PY
grep -qx 'rewardVideoAd skip' "$work/skip.log" || fail "no skip line in the log"
if grep -q '^rewardVideoAd complete' "$work/skip.log"; then fail "a skipped video completed"; fi

# The shop, by taps from the start screen. A new player earns 11 gold in stage 1; at the next
# launch SKINS, the 10-gold skin (cell 1) bought and worn by a second tap, then stage 2 in it;
# at the launch after, the character starts in it again. The record keeps its member order:
# the purchase adds its amount last, the equip changes tab_0 in place.
expect_rc 0 "shop: earn" -- "$bin" --headless --autoplay --stages 1 --assets "$assets" --data-dir "$work/shop"
expect_rc 0 "shop: buy and wear" -- "$bin" --headless --autoplay --stages 2 --shop "cell 1, cell 1" \
  --report "$work/shop2.json" --assets "$assets" --data-dir "$work/shop" --log "$work/shop2.log"
expect_rc 0 "shop: wear it again" -- "$bin" --headless --autoplay --stages 3 --report "$work/shop3.json" \
  --assets "$assets" --data-dir "$work/shop"
python3 - "$work/shop2.json" "$work/shop3.json" "$work/shop/prefs.json" <<'PY' || { fail "shop purchase"; cat "$work/shop2.json" "$work/shop/prefs.json"; }
import json, sys
second, third, prefs = (json.load(open(f)) for f in sys.argv[1:4])
problems = []
if second["shop"] != {"taps": 2, "videos": 0, "gold_before": 11, "gold_after": 1, "skin": "Robo"}:
    problems.append("shop visit %s" % second["shop"])
if [s.get("skin") for s in second["stages"] + third["stages"]] != ["Robo", "Robo"]:
    problems.append("skins %s" % [s.get("skin") for s in second["stages"] + third["stages"]])
if prefs["string"].get("ShopSave") != '{"tab_0":1,"am_0-0":1,"tab_1":0,"am_1-0":1,"am_0-1":1}':
    problems.append("record %r" % prefs["string"].get("ShopSave"))
for p in problems: print("  " + p)
sys.exit(1 if problems else 0)
PY
grep -qx 'shop: 2 taps, gold 11 -> 1, wearing Robo' "$work/shop2.log" || fail "no shop line in the log"
if grep -q '^error: ' "$work/shop2.log"; then fail "errors in the shop log"; grep '^error: ' "$work/shop2.log"; fi

# A skin of three videos (cell 2): three taps, three videos, then owned, and a fourth tap
# wears it; the count stays 3. A skipped video counts nothing and saves nothing, and so does
# a tap on a skin the gold does not reach (cell 3, 40 gold) or on the one already worn.
expect_rc 0 "shop: video skin" -- "$bin" --headless --autoplay --stages 1 --ads fill \
  --shop "cell 2, cell 2, cell 2, cell 2" --report "$work/video.json" --assets "$assets" --data-dir "$work/video"
expect_rc 0 "shop: skipped video" -- "$bin" --headless --autoplay --stages 1 --ads skip \
  --shop "cell 2, cell 3, cell 0, tab 1, cell 0" --report "$work/noshop.json" --assets "$assets" --data-dir "$work/noshop"
python3 - "$work/video.json" "$work/video/prefs.json" "$work/noshop.json" "$work/noshop/prefs.json" <<'PY' || { fail "shop videos"; cat "$work/video.json" "$work/noshop.json"; }
import json, sys
video, vprefs, skipped, sprefs = (json.load(open(f)) for f in sys.argv[1:5])
problems = []
if (video["shop"]["videos"], video["shop"]["skin"], video["stages"][0].get("skin")) != (3, "Ninja", "Ninja"):
    problems.append("video visit %s, stage %s" % (video["shop"], video["stages"][0]))
if vprefs["string"].get("ShopSave") != '{"tab_0":2,"am_0-0":1,"tab_1":0,"am_1-0":1,"ad_0-2":3,"am_0-2":1}':
    problems.append("video record %r" % vprefs["string"].get("ShopSave"))
if (skipped["shop"]["taps"], skipped["shop"]["videos"], skipped["shop"]["skin"]) != (5, 1, "Sprinter"):
    problems.append("skipped visit %s" % skipped["shop"])
if "ShopSave" in sprefs.get("string", {}):
    problems.append("a record was saved: %r" % sprefs["string"]["ShopSave"])
for p in problems: print("  " + p)
sys.exit(1 if problems else 0)
PY

# A button that takes no click stops the range with a stage error: here NEXT, unbound.
cp -rs "$assets" "$work/unbound"
rm "$work/unbound/UI/Canvas.prefab.json"
python3 - "$assets/UI/Canvas.prefab.json" "$work/unbound/UI/Canvas.prefab.json" <<'PY'
import json, sys
canvas = json.load(open(sys.argv[1]))
def unbind(node):
    if node.get("name") == "btnNext":
        for c in node.get("components", []): c.pop("onClick", None)
    for child in node.get("children", []): unbind(child)
for root in canvas["objects"] if "objects" in canvas else [canvas]: unbind(root)
json.dump(canvas, open(sys.argv[2], "w"))
PY
expect_rc 1 "next takes no click" -- "$bin" --headless --autoplay --stages 1-2 --report "$work/unbound.json" \
  --assets "$work/unbound" --data-dir "$work/unbound-data" --log "$work/unbound.log"
python3 -c 'import json,sys; s=json.load(open(sys.argv[1]))["stages"]; sys.exit(0 if [x["outcome"] for x in s] == ["victory", "timeout"] and s[1].get("error") == "the next button Canvas/NextUI/btnNext took no click" else 1)' \
  "$work/unbound.json" || { fail "an unbound NEXT is not a stage error"; cat "$work/unbound.json"; }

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
expect_rc 64 "unknown ad mode" -- "$bin" --headless --stages 1 --ads sometimes
grep -qF -- '--ads needs one of fill, load-error, skip, playback-error, slow, never, not "sometimes"' "$work/err" \
  || fail "unknown ad mode not explained"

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
    '4 levels, 10 faults'; do
  grep -qF -- "$want" "$work/out" || { fail "levels does not report: $want"; cat "$work/out"; }
done
# A line that names its level already is not prefixed with it again.
grep -qxF '  fault: level 4: theme template Level/Themes/Nowhere is missing; the stage is built without it' \
  "$work/out" || { fail "levels names the missing theme once"; cat "$work/out"; }
expect_rc 64 "levels with a run flag" -- "$bin" levels --frames 3

finish end-to-end
echo "end-to-end checks passed"
