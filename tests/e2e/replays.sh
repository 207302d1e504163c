#!/usr/bin/env bash
# Replays: every kept replay wins its level again with the same presses, frames and gold; two
# processes on one replay over three levels write the same report byte for byte; and a run
# recorded in the window replays headless to the same outcome.
# Usage: $0 SPLITSTRIDE ASSETS FIXTURES
set -euo pipefail
bin=$1 assets=$2 fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "replays: $*" >&2; exit 1; }

# Each replay, played and recorded again, gives back its own file: the head keeps what the
# recording run reported (outcome, gold, blocks, time, frames), the rest its presses.
shopt -s nullglob
replays=("$fixtures"/replays/level_*.txt)
[ "${#replays[@]}" -gt 0 ] || fail "no replays in $fixtures/replays"
for file in "${replays[@]}"; do
  name=$(basename "$file" .txt)
  n=$((10#${name#level_}))
  grep -q "^# stage $n: victory, " "$file" || fail "$name does not record a victory of stage $n"
  "$bin" --headless --stages "$n" --input "$file" --record "$work/$name.txt" --assets "$assets" \
    --data-dir "$work/data-$name" --log "$work/$name.log" || fail "$name: the replay failed (see the log below)
$(grep '^error: ' "$work/$name.log")"
  if ! cmp -s "$file" "$work/$name.txt"; then
    diff "$file" "$work/$name.txt" >&2 || true
    fail "$name: the replay did not repeat the recorded run"
  fi
done

# The first three levels in one script, in two processes: the same report byte for byte.
cat "$fixtures"/replays/level_0{1,2,3}.txt >"$work/levels-1-3.txt"
for run in a b; do
  "$bin" --headless --stages 1-3 --input "$work/levels-1-3.txt" --report "$work/$run.json" --assets "$assets" \
    --data-dir "$work/det-$run" --log "$work/det-$run.log" || fail "determinism run $run failed"
done
cmp "$work/a.json" "$work/b.json" || fail "two runs of one replay wrote different reports"
[ "$(grep -c '"outcome": "victory"' "$work/a.json")" -eq 3 ] || fail "the replay of levels 1-3 did not win them all"
# Time and memory are on the log's last line, not in the report.
grep -qE '^headless run: [0-9]+ frames, [0-9.]+ s of game time, [0-9.]+ s wall, [0-9]+ KB peak, frame time median [0-9]+ µs, 99th percentile [0-9]+ µs$' \
  "$work/det-a.log" || fail "no figures line at the end of the headless run"

# Without --stages a recording holds the run's own frames and every click, START too: the
# built-in player's run replays with --input alone, to the same saved game.
"$bin" --headless --autoplay --frames 2500 --record "$work/free.txt" --assets "$assets" --data-dir "$work/free" \
  --log "$work/free.log" || fail "the recording without --stages failed"
grep -q '^# splitstride --record: .* --frames 2500$' "$work/free.txt" || fail "the recording does not say how long its run was"
grep -q '^[0-9]* click Canvas/StartUI/btnStart$' "$work/free.txt" || fail "the recording without --stages has no START"
"$bin" --headless --frames 2500 --input "$work/free.txt" --record "$work/free-again.txt" --assets "$assets" \
  --data-dir "$work/free-again" --log "$work/free-again.log" || fail "the replay without --stages failed"
cmp -s <(grep -v '^#' "$work/free.txt") <(grep -v '^#' "$work/free-again.txt") ||
  fail "the replay without --stages pressed otherwise than its recording"
cmp -s "$work/free/prefs.json" "$work/free-again/prefs.json" ||
  fail "the replay without --stages saved another game than its recording"

# Recorded in the window (SDL's offscreen driver, a small one to draw fast) and replayed
# headless: the same recording, frame for frame. After its range the window stays on until
# its bounds end.
env -u DISPLAY SDL_AUDIODRIVER=dummy "$bin" --offscreen --no-vsync --fps 0 --size 135x240 --autoplay --stages 1 \
  --seconds 31.5 --record "$work/window.txt" --assets "$assets" --data-dir "$work/win" --log "$work/win.log" ||
  fail "the window recording failed
$(grep '^error: ' "$work/win.log")"
grep -q '^# stage 1: victory, ' "$work/window.txt" || fail "the window run did not win stage 1: $(grep '^stage 1' "$work/win.log")"
"$bin" --headless --stages 1 --input "$work/window.txt" --record "$work/window-again.txt" --assets "$assets" \
  --data-dir "$work/win-again" --log "$work/win-again.log" || fail "the headless replay of the window run failed"
if ! cmp -s "$work/window.txt" "$work/window-again.txt"; then
  diff "$work/window.txt" "$work/window-again.txt" >&2 || true
  fail "the window's recording replays headless to another run"
fi

# A record file that cannot be written is an error, as the log file.
set +e
"$bin" --headless --frames 10 --record "$work/no-such-folder/r.txt" --assets "$assets" --data-dir "$work/bad" \
  2>"$work/bad.err"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "an unwritable record file exited with $rc, not 1"
grep -q 'cannot write the record file' "$work/bad.err" || fail "the unwritable record file was not named"
echo "replays: ${#replays[@]} replays, determinism and the window recording ok"
