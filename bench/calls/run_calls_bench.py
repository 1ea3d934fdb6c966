#!/usr/bin/env python3
"""Waiting calls between the host's processes against a one-byte ping-pong over pipes.

Each round starts the host once on a copy of the benchmark application, whose window "caller"
times BLOCKS blocks of BLOCK calls of each kind, one call after the other: "own", its own
window's canGoBack (web process -> host -> answer), and "live", the window "target"'s source (web
process -> the target's web process, which reads its main frame and answers; the first read goes
through the host). Then the ping-pong program times as many blocks of round trips of one byte
between two processes over pipes: the floor of any call between processes; once left to the
scheduler, which may run the two on one processor, and once on two processors held apart, where
every round trip wakes a process on another processor. Each figure is a block's time per call; their
medians, 90th percentiles and the ratios to the floor are printed. Then the live read's cost as
the target's page grows: one more start for each size of its source (10 KB to 1 MB). Needs an X
display (xvfb-run -a).
Usage: run_calls_bench.py [ROUNDS] [BLOCKS] [BLOCK]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, "@PROJECT_SOURCE_DIR@/bench")
import page_bench  # noqa: E402

PROGRAM = "@DUVO3_PROGRAM@"
LIBRARY = "@DUVO3_LIBRARY@"
APP = "@CMAKE_CURRENT_SOURCE_DIR@/app"
PINGPONG = "@CALLS_BENCH_DIR@/duvo3_pipe_pingpong"


def host_round(program, work, blocks, block, source=0):
    """The page's times per call (us) of one start of the host, by kind; the target's page
    `source` bytes longer."""
    config = {"blocks": blocks, "block": block, "source": source}
    text = page_bench.run_page(program, APP, os.path.join(work, "app"),
                               "var BENCH = %s;\n" % json.dumps(config),
                               "callbench.log", 60 + blocks * block // 200, "its calls")
    times = {}
    for words in page_bench.page_runs(text):
        times[words[0]] = [float(word) for word in words[1:]]
    return times


def floor_round(blocks, block, apart=False):
    done = subprocess.run([PINGPONG, str(blocks), str(block)] + (["apart"] if apart else []), check=True,
                          stdout=subprocess.PIPE, text=True)
    return [float(word) for word in done.stdout.split()]


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    blocks = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    block = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    work = tempfile.mkdtemp(prefix="duvo3-calls-bench-")
    try:
        program = page_bench.make_program(work, PROGRAM, LIBRARY)
        results = {"own": [], "live": [], "pipe": [], "apart": []}
        for _ in range(rounds):
            times = host_round(program, work, blocks, block)
            results["own"].extend(times["own"])
            results["live"].extend(times["live"])
            results["pipe"].extend(floor_round(blocks, block))
            results["apart"].extend(floor_round(blocks, block, apart=True))
        print("rounds: %d, blocks of %d calls per round and kind: %d" % (rounds, block, blocks))
        medians = {}
        for name, what in (("pipe", "pipe ping-pong, 2 processes (floor)"),
                           ("apart", "the same on two processors held apart"),
                           ("own", "waiting call canGoBack, 2 processes"),
                           ("live", "live read of another window's source, 3 processes")):
            medians[name] = statistics.median(results[name])
            print("%s: median %.1f us, p90 %.1f us  (%s)" % (
                name, medians[name], percentile(results[name], 0.9), what))
        for name in ("own", "live"):
            print("ratio %s/pipe: %.1f, %s/apart: %.1f" % (name, medians[name] / medians["pipe"], name,
                                                           medians[name] / medians["apart"]))
        for size in (10000, 100000, 1000000):
            # Fewer calls for bigger pages: each block still takes milliseconds.
            live = host_round(program, work, blocks, max(5, block * 10000 // size // 10), size)["live"]
            print("live read of a page %d KB longer: median %.1f us, p90 %.1f us" % (
                size // 1000, statistics.median(live), percentile(live, 0.9)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
