#!/usr/bin/env bash
# The headless campaign as a player's device would run it: the built-in player through
# stages 1-20 on a fresh data folder on the real disk, under /usr/bin/time -v. Prints, per
# run and as the median of the runs, game seconds per wall second (wall time of the whole
# process, start-up included) and the peak resident memory in MB.
#
#   bench/campaign.sh [BINARY] [RUNS]      BINARY: build/release/splitstride, RUNS: 5
#   CORES=5-6 bench/campaign.sh ...         pins the runs with taskset
#   AUTOPLAY=greedy bench/campaign.sh ...   the other built-in player
#   WORK=DIR bench/campaign.sh ...          where the data folders go (default: a new folder
#                                           under the binary's folder; not /tmp, which may be
#                                           in memory and would hide the disk)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/release/splitstride}
runs=${2:-5}
[ -x "$bin" ] || { echo "campaign.sh: no binary $bin" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "campaign.sh: needs /usr/bin/time (GNU time)" >&2; exit 2; }
base=${WORK:-$(dirname "$bin")}
work=$(mktemp -d "$base/campaign-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
fs=$(df --output=fstype "$work" | tail -n 1 | tr -d ' ')
[ "$fs" = tmpfs ] && echo "campaign.sh: warning: $work is on tmpfs, not a real disk" >&2

pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
autoplay=--autoplay${AUTOPLAY:+=$AUTOPLAY}

rates=()
peaks=()
for ((i = 1; i <= runs; ++i)); do
  run="$work/run$i"
  mkdir -p "$run"
  "${pin[@]}" /usr/bin/time -v -o "$run/time.txt" "$bin" --headless "$autoplay" --stages 1-20 \
    --assets "$root/assets" --data-dir "$run/data" --log "$run/run.log" --report "$run/run.json" >/dev/null
  # "headless run: N frames, G s of game time, W s wall, ..."
  game=$(tail -n 1 "$run/run.log" | sed -n 's/.*, \([0-9.]*\) s of game time,.*/\1/p')
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$run/time.txt" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$run/time.txt")
  rate=$(awk -v g="$game" -v w="$wall" 'BEGIN { printf "%.0f", g / w }')
  mb=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
  echo "run $i: $game game s in $wall s wall = $rate game s / wall s, peak $mb MB"
  rates+=("$rate")
  peaks+=("$mb")
  rm -rf "$run/data"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "median of $runs: game_s_per_wall_s=$(median "${rates[@]}") peak_rss_mb=$(median "${peaks[@]}")"
