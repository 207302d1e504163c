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
