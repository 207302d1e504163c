#!/usr/bin/env python3
"""The speed budgets, measured and printed as one table of ratios.

    bench/budgets.py [--build DIR] [--cores LIST] [--reps N] [--markdown]

Runs each budget's benchmark (medians of N repetitions, default 5) or whole-run script and
prints, per row, the figure, its budget and the ratio to the budget, taken so that a ratio
of 1 or less is within it. Pin it as the benchmarks are (--cores 8-11, passed to taskset).
The machines are shared and noisy: read ratios, and rerun a row that looks off.
Exit status 0 when every row is within its budget, 1 when one is not, 2 when one failed.
"""

import argparse
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Budgets:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.pin = ["taskset", "-c", args.cores] if args.cores else []
        self.reps = args.reps
        self.rows = []
        self.failed = False

    # --- running ---

    def gbench(self, binary, pattern, min_time="0.1"):
        """Median aggregates of a Google Benchmark program: {name: {field: value}}."""
        path = os.path.join(self.build, "bench", binary)
        cmd = self.pin + [path, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={self.reps}",
                          "--benchmark_report_aggregates_only=true", "--benchmark_format=json",
                          # Repetitions of the cases in a random order, so that the machine's
                          # load drifting during a run does not fall on one case: rows 1 and 7
                          # divide one case by another.
                          "--benchmark_enable_random_interleaving=true",
                          f"--benchmark_min_time={min_time}"]
        out = subprocess.run(cmd, capture_output=True, text=True)
        if out.returncode != 0:
            raise RuntimeError(f"{binary} exited {out.returncode}: {out.stderr.strip()[-400:]}")
        medians = {}
        for b in json.loads(out.stdout)["benchmarks"]:
            if b.get("error_occurred"):
                raise RuntimeError(f"{b['name']}: {b.get('error_message', 'error')}")
            if b.get("aggregate_name") == "median" or b.get("run_type") == "iteration" and self.reps == 1:
                medians[b["run_name"].removesuffix("/real_time").removesuffix("/manual_time")] = b
        if not medians:
            raise RuntimeError(f"{binary}: no benchmark matches {pattern}")
        return medians

    def script(self, name, *args):
        cmd = self.pin + [os.path.join(ROOT, "bench", name)] + list(args)
        out = subprocess.run(cmd, capture_output=True, text=True)
        if out.returncode != 0:
            raise RuntimeError(f"{name} exited {out.returncode}: {out.stderr.strip()[-400:]}")
        return out.stdout

    # --- rows ---

    def row(self, number, figure, value, budget, unit, at_most=True):
        """A row; `value` None when it could not be measured."""
        if value is None:
            ratio, ok = None, False
        elif budget == 0:
            ratio, ok = (0.0 if value == 0 else float("inf")), value == 0
        else:
            ratio = value / budget if at_most else (budget / value if value else float("inf"))
            ok = ratio <= 1.0
        self.rows.append((number, figure, value, ("<= " if at_most else ">= ") + f"{budget:g} {unit}".strip(),
                          ratio, ok))

    def measure(self, number, what, fn):
        try:
            fn()
        except (RuntimeError, OSError, KeyError, ValueError) as e:
            print(f"budgets: row {number} ({what}): {e}", file=sys.stderr)
            self.rows.append((number, what, None, "", None, False))
            self.failed = True

    def print(self, markdown):
        head = ("row", "figure", "measured", "budget", "ratio", "")
        lines = [head]
        for number, figure, value, budget, ratio, ok in self.rows:
            shown = "failed" if value is None else f"{value:,.0f}" if value >= 1000 else f"{value:.3g}"
            lines.append((str(number), figure, shown, budget, "-" if ratio is None else f"{ratio:.2f}",
                          "ok" if ok else "OVER"))
        if markdown:
            print("| " + " | ".join(head) + " |")
            print("|" + "---|" * len(head))
            for line in lines[1:]:
                print("| " + " | ".join(line) + " |")
            return
        widths = [max(len(line[i]) for line in lines) for i in range(len(head))]
        for line in lines:
            print("  ".join(cell.ljust(w) for cell, w in zip(line, widths)).rstrip())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--cores", default="")
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    b = Budgets(args)

    def frame():
        m = b.gbench("run_bench", "RunFrame/")
        us = {int(re.search(r"/(\d+)", n).group(1)): r["us_per_frame"] for n, r in m.items()}
        for pieces in sorted(us):
            b.row(1, f"frame of a running stage, {pieces:,} pieces", us[pieces], 8, "µs")
        b.row(1, "frame ratio 10,000 : 100 pieces", us[10000] / us[100], 1.3, "")

    def decoration():
        m = b.gbench("animation_bench", "Decoration|EmptyFrame")
        near = m["DecorationNear/1000"]["ns_per_near_coin_frame"]
        far = m["DecorationFar/10000"]
        resting = far["resting"]
        # Out of view is "nothing": what 10,000 resting coins add to an empty frame, per coin.
        per_far = max(0.0, far["ns_per_frame"] - m["EmptyFrame"]["ns_per_frame"]) / resting
        b.row(2, "decoration, per coin near the camera", near, 20, "ns")
        b.row(2, "decoration, per coin out of view", per_far, 0.01, "ns")

    def save():
        m = b.gbench("prefs_bench", "Save/shop:0/background:1")
        b.row(3, "a preferences write seen from the frame", next(iter(m.values()))["us_per_write"], 5, "µs")

    def campaign():
        out = b.script("campaign.sh", os.path.join(b.build, "splitstride"), str(b.reps))
        m = re.search(r"game_s_per_wall_s=([\d.]+) peak_rss_mb=([\d.]+)", out)
        b.row(4, "headless campaign, game s per wall s", float(m.group(1)), 3000, "", at_most=False)
        b.row(4, "headless campaign, peak memory", float(m.group(2)), 32, "MB")

    def startup():
        out = b.script("startup.sh", os.path.join(b.build, "splitstride"), str(b.reps))
        for number, kind, budget in ((5, "headless", 8), (6, "window", 150)):
            m = re.search(rf"startup {kind} first_frame_ms=([\d.]+)", out)
            b.row(number, f"{kind} first frame from exec", float(m.group(1)), budget, "ms")

    def physics():
        m = b.gbench("stage_bench", "BM_BuildStage/")
        first = m["BM_BuildStage/pieces:10000/cold:0"]["first_step_ms"]
        # Cold: a stage is built right after the last one was torn down, not from warm caches,
        # where a 100-piece road would sit whole.
        per = {int(re.search(r"pieces:(\d+)", n).group(1)): r["build_ns_per_piece"]
               for n, r in m.items() if n.endswith("cold:1")}
        b.row(7, "first physics step after a 10,000-piece build", first, 20, "ms")
        b.row(7, "build cost per piece (cold), 10,000 : 100", per[10000] / per[100], 1.3, "")

    def tweens():
        m = b.gbench("tween_bench", "TweenStep/")
        worst = max(m.items(), key=lambda kv: kv[1]["ns_per_tween"])
        b.row(8, f"tween, worst kind ({worst[0].split('/')[1]}) at 10,000", worst[1]["ns_per_tween"], 15, "ns")
        b.row(8, "tween allocations per frame, worst kind", max(r["allocs_per_frame"] for r in m.values()), 0, "")

    def allocations():
        # One whole campaign per repetition: three are plenty for exact counts.
        saved, b.reps = b.reps, min(b.reps, 3)
        try:
            r = next(iter(b.gbench("alloc_bench", "Campaign").values()))
        finally:
            b.reps = saved
        b.row(9, "heap allocations per frame, steady state", r["allocs_per_frame"], 0, "")
        b.row(9, "heap allocations, worst steady frame", r["worst_frame_allocs"], 0, "")

    for number, what, fn in ((1, "frame", frame), (2, "decoration", decoration), (3, "save", save),
                             (4, "campaign", campaign), (5, "start-up", startup), (7, "physics", physics),
                             (8, "tweens", tweens), (9, "allocations", allocations)):
        b.measure(number, what, fn)
    b.rows.sort(key=lambda r: r[0])
    b.print(args.markdown)
    if b.failed:
        return 2
    return 0 if all(r[5] for r in b.rows) else 1


if __name__ == "__main__":
    sys.exit(main())
