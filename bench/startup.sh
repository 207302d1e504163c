#!/usr/bin/env bash
# Time from exec to the first frame of the real binary, headless and in a window, as medians.
#
#   bench/startup.sh [BINARY] [RUNS]     (defaults: build/release/splitstride, 5)
#
# Each run execs `BINARY --frames 1` with SPLITSTRIDE_FIRST_FRAME_MARK set: the binary then
# writes the monotonic clock's reading when its first frame is done ("first frame done: S.NS"
# on stderr), and the bench subtracts the reading taken just before the exec. Teardown (the
# preferences' save, closing the window) is not counted. A binary without the mark (an older
# build) is timed from exec to exit instead, and its lines say "whole_run".
# The window runs under Xvfb (display SPLITSTRIDE_BENCH_DISPLAY, default :91, started here when
# not running) on Mesa's software GL; the machine is taken to have no sound card.
# Output, one line per figure, for scripts:
#   startup headless first_frame_ms=<median> runs=<n> min=<ms> max=<ms>
#   startup window first_frame_ms=<median> runs=<n> min=<ms> max=<ms>
# Pin it as the benchmarks are: taskset -c 9,10 bench/startup.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../build/release/splitstride}
runs=${2:-5}
display=${SPLITSTRIDE_BENCH_DISPLAY:-:91}
data=$(mktemp -d "${TMPDIR:-/tmp}/startup-bench.XXXXXX")
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$data"
}
trap cleanup EXIT

if ! xdpyinfo -display "$display" >/dev/null 2>&1; then
  if command -v Xvfb >/dev/null; then
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  fi
fi

python3 - "$binary" "$runs" "$display" "$data" <<'PY'
import os, re, statistics, subprocess, sys, time
binary, runs, display, data = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
mark = re.compile(rb"first frame done: (\d+)\.(\d{9})")

def once(args, env):
    env = dict(os.environ, SPLITSTRIDE_FIRST_FRAME_MARK="1", **env)
    start = time.monotonic_ns()
    p = subprocess.run([binary, "--frames", "1", "--data-dir", data] + args, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    end = time.monotonic_ns()
    if p.returncode != 0:
        sys.exit(f"startup: {binary} {' '.join(args)} exited {p.returncode}: {p.stderr.decode(errors='replace')}")
    m = mark.search(p.stderr)
    if m:
        return "first_frame", (int(m[1]) * 10**9 + int(m[2]) - start) / 1e6
    return "whole_run", (end - start) / 1e6

cases = [("headless", ["--headless"], {}),
         ("window", ["--no-vsync", "--fps", "0"], {"DISPLAY": display, "LIBGL_ALWAYS_SOFTWARE": "1"})]
for name, args, env in cases:
    once(args, env)  # warm the page cache and Mesa's shader cache
    kinds, times = set(), []
    for _ in range(runs):
        kind, ms = once(args, env)
        kinds.add(kind)
        times.append(ms)
    kind = "first_frame" if kinds == {"first_frame"} else "whole_run"
    print(f"startup {name} {kind}_ms={statistics.median(times):.2f} runs={runs} "
          f"min={min(times):.2f} max={max(times):.2f}")
PY
