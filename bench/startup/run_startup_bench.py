#!/usr/bin/env python3
"""Cold start to the start page's load end: the host against a bare WebKitGTK view.

Runs both programs alternately on a copy of the example application, measures from the start
of each process to its "loaded" line, and prints the medians and their ratio (host / bare).
Needs an X display (xvfb-run -a). Usage: run_startup_bench.py [APP_FOLDER] [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HOST = os.path.join(HERE, "duvo3_startup_bench_host")
BARE = os.path.join(HERE, "duvo3_startup_bench_bare")
DEFAULT_APP = "@PROJECT_SOURCE_DIR@/examples/hello"


def time_to_loaded(command):
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
    try:
        for line in process.stdout:
            if line.strip() == "loaded":
                return time.monotonic() - started
            if line.strip() == "failed":
                raise RuntimeError("load failed: %s" % command)
        raise RuntimeError("no load end: %s" % command)
    finally:
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    source = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] else DEFAULT_APP
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    work = tempfile.mkdtemp(prefix="duvo3-startup-bench-")
    try:
        app = os.path.join(work, "app")
        shutil.copytree(source, app)
        index = os.path.join(app, "index.html")
        host_times, bare_times = [], []
        # One unmeasured run of each warms the file cache for both alike.
        time_to_loaded([HOST, "--app=" + app])
        time_to_loaded([BARE, "file://" + index])
        for _ in range(runs):
            host_times.append(time_to_loaded([HOST, "--app=" + app]))
            bare_times.append(time_to_loaded([BARE, "file://" + index]))
        host = statistics.median(host_times)
        bare = statistics.median(bare_times)
        print("runs: %d" % runs)
        print("host median: %.1f ms (%s)" % (host * 1000, " ".join("%.0f" % (t * 1000) for t in host_times)))
        print("bare median: %.1f ms (%s)" % (bare * 1000, " ".join("%.0f" % (t * 1000) for t in bare_times)))
        print("ratio host/bare: %.2f" % (host / bare))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
