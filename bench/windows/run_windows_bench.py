#!/usr/bin/env python3
"""A new window: the host against a bare WebKitGTK view in a new GtkWindow.

Each run starts one program on a copy of the benchmark application, waits for its start page,
then opens WINDOWS windows one after another. Time: from the call that opens a window
(dapp.createWin in the host) to the window page's load end, as each program reports it.
Memory: the resident memory (RSS and PSS) of the program and every process under it once it has
settled, before the first window and after the last; a window's share is the difference
divided by WINDOWS. The two programs run alternately; the medians and their ratios
(host / bare) are printed. Needs an X display (xvfb-run -a).
Usage: run_windows_bench.py [RUNS] [WINDOWS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HOST = os.path.join(HERE, "duvo3_windows_bench_host")
BARE = os.path.join(HERE, "duvo3_windows_bench_bare")
APP = "@CMAKE_CURRENT_SOURCE_DIR@/app"
SETTLE_SECONDS = 1.5


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [pid], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def tree_memory(pid):
    """(RSS, PSS) in KiB of the process and all processes under it."""
    rss = pss = 0
    for process in descendants(pid):
        try:
            with open("/proc/%d/smaps_rollup" % process) as rollup:
                for line in rollup:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


def run(command, windows):
    """Window times (ms) and the memory (KiB RSS, PSS) per window of one run."""
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)

    def expect(word):
        for line in process.stdout:
            parts = line.split()
            if parts and parts[0] == word:
                return parts
            if parts and parts[0] == "failed":
                break
        raise RuntimeError("no '%s' from %s" % (word, command))

    try:
        expect("loaded")
        time.sleep(SETTLE_SECONDS)
        before = tree_memory(process.pid)
        times = []
        for _ in range(windows):
            process.stdin.write("open\n")
            process.stdin.flush()
            times.append(float(expect("window")[1]))
            time.sleep(SETTLE_SECONDS)
        after = tree_memory(process.pid)
        return times, tuple((a - b) / windows for a, b in zip(after, before))
    finally:
        # The end of the input ends either program as a user would, so that the next run
        # starts a new instance of the application.
        process.stdin.close()
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    windows = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    work = tempfile.mkdtemp(prefix="duvo3-windows-bench-")
    try:
        app = os.path.join(work, "app")
        shutil.copytree(APP, app)
        host = [HOST, "--app=" + app]
        bare = [BARE, "file://" + os.path.join(app, "index.html"),
                "file://" + os.path.join(app, "win.html")]
        results = {"host": ([], [], []), "bare": ([], [], [])}
        # One unmeasured run of each warms the file cache for both alike.
        run(host, 1)
        run(bare, 1)
        for _ in range(runs):
            for name, command in (("host", host), ("bare", bare)):
                times, (rss, pss) = run(command, windows)
                results[name][0].extend(times)
                results[name][1].append(rss)
                results[name][2].append(pss)
        print("runs: %d, windows per run: %d" % (runs, windows))
        medians = {}
        for name in ("host", "bare"):
            times, rss, pss = results[name]
            medians[name] = (statistics.median(times), statistics.median(rss),
                             statistics.median(pss))
            print("%s: window median %.1f ms (%s); per window RSS median %.1f MiB, PSS median"
                  " %.1f MiB" % (name, medians[name][0], " ".join("%.0f" % t for t in times),
                                 medians[name][1] / 1024, medians[name][2] / 1024))
        host_m, bare_m = medians["host"], medians["bare"]
        print("ratio host/bare: time %.2f, RSS %.2f, PSS %.2f"
              % (host_m[0] / bare_m[0], host_m[1] / bare_m[1], host_m[2] / bare_m[2]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
