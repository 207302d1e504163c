#!/usr/bin/env bash
# Render test: plays in a real window and looks at its screenshots.
#   run.sh SPLITSTRIDE RENDER_CHECK
# Without a display it starts Xvfb itself when it is installed, else it draws with SDL's
# offscreen driver. The pictures stay in ./render-out for a person to look at.
set -euo pipefail
bin=$1
check=$2
out=$PWD/render-out
rm -rf "$out"
mkdir -p "$out"
fail() { echo "render: $*" >&2; exit 1; }

xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
window=()
if [ -z "${DISPLAY:-}" ]; then
  if command -v Xvfb >/dev/null; then
    # Xvfb takes a free display number itself and writes it once it accepts clients, so
    # that two tests started at once never share (and then kill) one server.
    mkfifo "$out/display"
    Xvfb -displayfd 3 -screen 0 1280x2048x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    n=""
    read -r -t 30 n <"$out/display" || true
    [ -n "$n" ] || fail "Xvfb did not start (see $out/xvfb.log)"
    export DISPLAY=":$n"
  else
    echo "render: no display and no Xvfb: drawing offscreen"
    window=(--offscreen)
  fi
fi
# Sound goes to a file: the test hears that the music and the sounds played.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/sound.raw"
common=(--data-dir "$out/data" --no-vsync --fps 0 "${window[@]}")
# A first launch of its own (no splash advertisement over the screen), for the runs below that
# look at a screen the player reaches in the first seconds.
first() { fresh=(--data-dir "$out/data-$1" --no-vsync --fps 0 "${window[@]}"); }

# The start screen, drawn through GLES 3.0: the same shaders in the phone's dialect.
"$bin" --gles --frames 300 --screenshot "300:$out/start.png" --log "$out/start.log" "${common[@]}" ||
  fail "the start-screen run failed (see $out/start.log)"
grep -q '^window: OpenGL ES' "$out/start.log" || fail "the GLES run did not get a GLES context"
"$check" start "$out/start.png"

# The same screen drawn at the canvas's full size, and with the settings panel open.
printf '150 click Canvas/SetupUI/btnSetup\n' >"$out/settings.txt"
first 1080
"$bin" --size 1080x1920 --frames 260 --screenshot "140:$out/start-1080.png" --input "$out/settings.txt" \
  --screenshot "260:$out/settings-1080.png" --log "$out/settings.log" "${fresh[@]}" ||
  fail "the settings run failed (see $out/settings.log)"
"$check" start "$out/start-1080.png"
"$check" settings "$out/settings-1080.png"
first 540
"$bin" --frames 260 --input "$out/settings.txt" --screenshot "260:$out/settings.png" --log "$out/settings-540.log" \
  "${fresh[@]}" || fail "the settings run failed (see $out/settings-540.log)"
"$check" settings "$out/settings.png"

# Stage 1 played by the built-in player: mid-run, then the victory screen it stays on.
"$bin" --autoplay --stages 1 --frames 2100 --screenshot "900:$out/run.png" \
  --screenshot "2100:$out/victory.png" --log "$out/play.log" --report "$out/report.json" "${common[@]}" ||
  fail "the stage run failed (see $out/play.log)"
grep -q '^stage 1: victory' "$out/play.log" || fail "stage 1 was not won (see $out/play.log)"
if grep -q '^error: ' "$out/play.log"; then grep '^error: ' "$out/play.log" >&2; fail "the run logged errors"; fi
"$check" run "$out/run.png"
"$check" victory "$out/victory.png"
grep '^window: ' "$out/play.log"

# The bonus video asked for and never answered: the waiting panel stays up over the victory.
first waiting
"$bin" --autoplay --bonus --ads never --stages 1 --frames 2100 --screenshot "2100:$out/waiting.png" \
  --log "$out/waiting.log" "${fresh[@]}" || fail "the waiting run failed (see $out/waiting.log)"
"$check" waiting "$out/waiting.png"

# Nobody presses: the character runs into the first death volume and the retry screen shows.
"$bin" --stages 1 --frames 600 --screenshot "600:$out/retry.png" --log "$out/death.log" "${common[@]}" ||
  fail "the death run failed (see $out/death.log)"
grep -q '^stage 1: death' "$out/death.log" || fail "stage 1 did not end in a death (see $out/death.log)"
"$check" retry "$out/retry.png"

# Something was heard: the disk driver's file holds samples that are not silence.
[ -s "$out/sound.raw" ] || fail "no sound was written"
if cmp -s -n "$(stat -c %s "$out/sound.raw")" "$out/sound.raw" /dev/zero; then
  fail "the sound written is all silence"
fi

# Closing the window (SDL turns SIGTERM into the same quit) in the middle of stage 1 of
# three: the game exits 0, and the stages after it are neither played nor reported.
SDL_DISKAUDIOFILE="$out/close.raw" "$bin" --stages 1-3 --log "$out/close.log" "${common[@]}" --fps 30 &
game_pid=$!
for _ in $(seq 600); do grep -q '^window: first frame' "$out/close.log" 2>/dev/null && break; sleep 0.1; done
kill -TERM "$game_pid" 2>/dev/null || true
rc=0
wait "$game_pid" || rc=$?
[ "$rc" -eq 0 ] || fail "closing the window gave exit status $rc (see $out/close.log)"
[ "$(grep -c '^stage ' "$out/close.log")" -eq 1 ] || fail "stages after the closing were reported (see $out/close.log)"

# A picture asked for and not taken (the run ends before its frame) fails the run.
rc=0
SDL_DISKAUDIOFILE="$out/never.raw" "$bin" --frames 5 --screenshot "10:$out/never.png" --log "$out/never.log" "${common[@]}" || rc=$?
[ "$rc" -eq 1 ] && grep -q '^error: no screenshot .*never.png' "$out/never.log" ||
  fail "a screenshot never taken was not reported (exit status $rc, see $out/never.log)"
echo "render: ok ($out)"
