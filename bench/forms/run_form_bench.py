#!/usr/bin/env python3
"""A page's own entry list of a form (new FormData(form)) with and without a hidden field of
MEGABYTES MB, timed by the page around the call.

Each round starts the host once on a copy of the benchmark application, whose page times each
form's entry list RUNS times (each time the mean of CALLS calls, the engine's clock being
coarse), the two forms taking turns at going first. The medians of both, their
difference and each run's figures are printed. Needs an X display (xvfb-run -a).
Usage: run_form_bench.py [ROUNDS] [RUNS] [MEGABYTES] [CALLS]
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


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    megabytes = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    calls = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    work = tempfile.mkdtemp(prefix="duvo3-form-bench-")
    try:
        program = page_bench.make_program(work, PROGRAM, LIBRARY)
        times = {"small": [], "large": []}
        for _ in range(rounds):
            config = "var BENCH = %s;\n" % json.dumps(
                {"runs": runs, "megabytes": megabytes, "calls": calls})
            text = page_bench.run_page(program, APP, os.path.join(work, "app"), config,
                                       "formbench.log", 300, "its entry lists")
            for words in page_bench.page_runs(text):
                times[words[0]].append(float(words[1]))
        print("rounds: %d, runs per form and round: %d of %d entry lists each, the large field:"
              " %d MB" % (rounds, runs, calls, megabytes))
        for kind in ("small", "large"):
            print("%s form: median %.3f ms a call (%s)" % (
                kind, statistics.median(times[kind]), " ".join("%.3f" % t for t in times[kind])))
        print("the large field adds a median %.3f ms a call" % (
            statistics.median(times["large"]) - statistics.median(times["small"])))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
