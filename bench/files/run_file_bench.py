#!/usr/bin/env python3
"""duvo.readFileBinary of files of 1, 5 and 20 MB, timed by the page around the call.

Each round starts the host once on a copy of the benchmark application, whose page reads each
file RUNS times. Paired with each read, the page makes the same plain array from bytes it
already holds (a Uint8Array of the file's size): the engine's own cost of an array of that
length, the floor of any call that gives one. The two take turns at going first, since the
engine may give an array memory that the array before it freed. The medians per size, the time
per megabyte (so that growth faster than the size shows) and the ratio to that floor are
printed; then the same for the first array of each size in a round's process, which always
takes fresh memory (readFileBinary's first in even rounds, the page's own in odd ones). Needs
an X display (xvfb-run -a).
Usage: run_file_bench.py [ROUNDS] [RUNS]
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
SIZES_MB = (1, 5, 20)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    work = tempfile.mkdtemp(prefix="duvo3-file-bench-")
    try:
        files = []
        for mb in SIZES_MB:
            path = os.path.join(work, "data-%d.bin" % mb)
            data = bytes(range(256)) * (mb * 4096)
            with open(path, "wb") as out:
                out.write(data)
            files.append({"path": path, "size": mb, "length": len(data), "last": data[-1]})
        program = page_bench.make_program(work, PROGRAM, LIBRARY)
        times = {mb: [] for mb in SIZES_MB}
        floors = {mb: [] for mb in SIZES_MB}
        # The first array of its size in a round's process: readFileBinary's in even rounds,
        # the page's own in odd ones.
        first_times = {mb: [] for mb in SIZES_MB}
        first_floors = {mb: [] for mb in SIZES_MB}
        for round_number in range(rounds):
            config = "var BENCH = %s;\n" % json.dumps(
                {"files": files, "runs": runs, "ownFirst": round_number % 2 == 1})
            text = page_bench.run_page(program, APP, os.path.join(work, "app"), config,
                                       "filebench.log", 120, "its reads")
            for words in page_bench.page_runs(text):
                first = words[-1] == "first"
                if words[0].startswith("page-"):
                    mb = int(words[0][5:])
                    floors[mb].append(float(words[1]))
                    if first:
                        first_floors[mb].append(float(words[1]))
                else:
                    mb = int(words[0])
                    times[mb].append(float(words[1]))
                    if first:
                        first_times[mb].append(float(words[1]))
        print("rounds: %d, reads per file and round: %d" % (rounds, runs))
        for mb in SIZES_MB:
            median = statistics.median(times[mb])
            floor = statistics.median(floors[mb])
            print("%2d MB: median %.1f ms, %.1f ms per MB (%s); the page's own array %.1f ms, ratio %.2f" % (
                mb, median, median / mb, " ".join("%.0f" % t for t in times[mb]), floor, median / floor))
            if first_times[mb] and first_floors[mb]:
                first = statistics.median(first_times[mb])
                first_floor = statistics.median(first_floors[mb])
                print("      the first array of its size in the process: median %.1f ms (%s); the page's"
                      " own %.1f ms (%s), ratio %.2f" % (
                          first, " ".join("%.0f" % t for t in first_times[mb]), first_floor,
                          " ".join("%.0f" % t for t in first_floors[mb]), first / first_floor))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
