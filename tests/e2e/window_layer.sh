#!/usr/bin/env bash
# The window layer is a module beside the binary: a headless run never loads SDL, GL, the
# mixer or X11 (neither as the binary's own libraries nor opened later), a window run opens
# the module and draws, and a binary without its module still runs headless and refuses a
# window with the reason.
# Usage: $0 SPLITSTRIDE ASSETS FIXTURES
set -u
bin=$1 assets=$(cd "$2" && pwd)
. "$(dirname "$0")/lib.sh"
module=$(dirname "$bin")/libsplitstride-window.so
window_libs='lib(SDL2|GL|EGL|GLX|epoxy|X11|xcb|asound|pulse)'

needed=$(readelf -d "$bin" | grep NEEDED)
if echo "$needed" | grep -Eq "$window_libs"; then fail "the binary links window libraries:"; echo "$needed"; fi
[ -f "$module" ] || fail "no module $module beside the binary"

# Everything the dynamic loader maps, opened later included.
expect_rc 0 "headless run" -- env LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" \
  "$bin" --headless --frames 30 --assets "$assets" --data-dir "$work/data"
loaded=$(cat "$work"/ld.* | grep -o 'file=[^ ]*' | sort -u)
if echo "$loaded" | grep -Eq "$window_libs|splitstride-window"; then
  fail "the headless run loaded window libraries:"; echo "$loaded" | grep -E "$window_libs|splitstride-window"
fi

# A window drawn with no display (SDL's offscreen driver), through the module.
rm -f "$work"/ld.*
expect_rc 0 "offscreen window run" -- env LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" \
  "$bin" --offscreen --no-vsync --fps 0 --frames 3 --assets "$assets" --data-dir "$work/data" \
  --screenshot 3:"$work/shot.png" --log "$work/window.log"
cat "$work"/ld.* | grep -q 'file=.*libsplitstride-window.so' || fail "the window run did not open the module"
grep -q '^window: .* on .*, 540x960$' "$work/window.log" || { fail "no window line"; cat "$work/window.log"; }
[ -s "$work/shot.png" ] || fail "no screenshot from the window run"

# The binary alone, with no module beside it.
mkdir -p "$work/alone"
cp "$bin" "$work/alone/splitstride"
expect_rc 0 "headless run without the module" -- "$work/alone/splitstride" --headless --frames 3 \
  --assets "$assets" --data-dir "$work/data"
expect_rc 3 "window run without the module" -- "$work/alone/splitstride" --offscreen --frames 3 \
  --assets "$assets" --data-dir "$work/data"
grep -q 'error: cannot load the window layer: .*libsplitstride-window.so' "$work/err" "$work/out" ||
  { fail "no reason for the missing window"; cat "$work/out" "$work/err"; }

finish "window layer"
