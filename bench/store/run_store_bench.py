#!/usr/bin/env python3
"""dapp.putStr of a small text, and dapp.getStr of it, through a page as the shared document
grows from empty to about 900 KB of shared texts.

Each round starts the host once on a copy of the benchmark application, whose page fills the
shared document step by step and at each size times batches of calls. The medians per call at
each size, and putStr's cost at 400 KB against the same write with the empty document (measured
in the same runs), are printed. Needs an X display (xvfb-run -a).
Usage: run_store_bench.py [ROUNDS] [BATCHES] [CALLS]
"""
import json
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, "@PROJECT_SOURCE_DIR@/bench")
import page_bench  # noqa: E402

PROGRAM = "@DUVO3_PROGRAM@"
LIBRARY = "@DUVO3_LIBRARY@"
APP = "@CMAKE_CURRENT_SOURCE_DIR@/app"
SIZES = [0, 1000, 10000, 100000, 400000, 900000]


def host_round(program, work, batches, calls):
    """The page's times (us per call) of one start of the host, by (size, method)."""
    config = {"sizes": SIZES, "batches": batches, "calls": calls}
    text = page_bench.run_page(
        program, APP, os.path.join(work, "app"), "var BENCH = %s;\n" % json.dumps(config),
        "storebench.log", 120, "its calls")
    times = {}
    for words in page_bench.page_runs(text):
        times.setdefault((int(words[0]), words[1]), []).append(float(words[2]))
    return times


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    batches = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    calls = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    work = tempfile.mkdtemp(prefix="duvo3-store-bench-")
    try:
        program = page_bench.make_program(work, PROGRAM, LIBRARY)
        results = {}
        for _ in range(rounds):
            for key, times in host_round(program, work, batches, calls).items():
                results.setdefault(key, []).extend(times)
        print("rounds: %d, %d batches of %d calls at each size" % (rounds, batches, calls))
        print("%10s %12s %12s" % ("texts", "putStr us", "getStr us"))
        medians = {}
        for size in SIZES:
            for method in ("putStr", "getStr"):
                medians[(size, method)] = statistics.median(results[(size, method)])
            print("%10d %12.1f %12.1f" % (size, medians[(size, "putStr")], medians[(size, "getStr")]))
        print("ratio putStr 400 KB / empty: %.2f" % (medians[(400000, "putStr")] / medians[(0, "putStr")]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
