#!/usr/bin/env python3
"""A new window: the host against a bare WebKitGTK view in a new GtkWindow.

Each run starts one program on a copy of the benchmark application and waits for its start
page. Time: from the call that opens a window (dapp.createWin in the host) to the window page's
load end, as each program reports it. The two programs run alternately and every figure is
printed with its ratio (host / bare) measured in the same run:
- single windows: WINDOWS windows one after another, each once the program has settled; also the
  resident memory (RSS and PSS) of the program and every process under it, settled, before the
  first and after the last window, divided by WINDOWS;
- a burst: BURST windows asked for in one go (one script turn in the host); its time is that of
  the burst's last window, from the burst's start;
- the cost as the work grows: with LEVELS windows already open (opened in bursts, untimed), the
  time of each of LEVEL_WINDOWS more windows opened one after another.
Needs an X display (xvfb-run -a).
Usage: run_windows_bench.py [RUNS] [WINDOWS] [--burst N] [--burst-runs R] [--levels 1,10,100]
                            [--level-windows K] [--level-runs R]
"""
import argparse
import os
import queue
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HOST = os.path.join(HERE, "duvo3_windows_bench_host")
BARE = os.path.join(HERE, "duvo3_windows_bench_bare")
APP = "@CMAKE_CURRENT_SOURCE_DIR@/app"
# A program has settled once its processes together used less than QUIET_SHARE of one core
# over QUIET_SPAN seconds; at least SETTLE_MIN seconds, at most SETTLE_MAX.
QUIET_SHARE = 0.05
QUIET_SPAN = 0.5
SETTLE_MIN = 0.5
SETTLE_MAX = 30.0
# How long a window (or a whole burst) may take before the run is given up.
WINDOW_WAIT = 120.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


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


def tree_cpu_seconds(pid):
    total = 0
    for process in descendants(pid):
        try:
            with open("/proc/%d/stat" % process) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            pass
    return total / CLOCK_TICKS


def settle(pid):
    """Waits until the program and its processes are quiet."""
    time.sleep(SETTLE_MIN)
    deadline = time.monotonic() + SETTLE_MAX
    before = tree_cpu_seconds(pid)
    while time.monotonic() < deadline:
        time.sleep(QUIET_SPAN)
        now = tree_cpu_seconds(pid)
        if now - before < QUIET_SHARE * QUIET_SPAN:
            return
        before = now


class Program:
    """One running program: its lines come through a reader thread, so that every wait for
    one has a bound."""

    def __init__(self, command):
        self.command = command
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.opened = 0

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def expect(self, word):
        deadline = time.monotonic() + WINDOW_WAIT
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                line = None
            parts = line.split() if line else []
            if parts and parts[0] == word:
                return parts
            if line is None or (parts and parts[0] == "failed"):
                raise RuntimeError("no '%s' from %s" % (word, self.command))

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def open_one(self):
        """Opens one window; its time in ms."""
        self.send("open")
        self.opened += 1
        return float(self.expect("window")[1])

    def burst(self, count):
        """Opens `count` windows at once; the time of the last one in ms."""
        self.send("burst %d" % count)
        self.opened += count
        return max(float(self.expect("window")[1]) for _ in range(count))

    def close(self):
        # The end of the input ends either program as a user would, so that the next run
        # starts a new instance of the application.
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def started(command):
    program = Program(command)
    try:
        program.expect("loaded")
        settle(program.process.pid)
    except BaseException:
        program.close()
        raise
    return program


def single_run(command, windows):
    """Window times (ms) and the memory (KiB RSS, PSS) per window of one run."""
    program = started(command)
    try:
        before = tree_memory(program.process.pid)
        times = []
        for _ in range(windows):
            times.append(program.open_one())
            settle(program.process.pid)
        after = tree_memory(program.process.pid)
        return times, tuple((a - b) / windows for a, b in zip(after, before))
    finally:
        program.close()


def burst_run(command, count):
    program = started(command)
    try:
        return program.burst(count)
    finally:
        program.close()


def level_run(command, levels, per_level):
    """{level: [ms of each window opened with `level` windows already open]}."""
    program = started(command)
    found = {}
    try:
        for level in levels:
            if program.opened < level:
                program.burst(level - program.opened)
                settle(program.process.pid)
            found[level] = []
            for _ in range(per_level):
                found[level].append(program.open_one())
                settle(program.process.pid)
        return found
    finally:
        program.close()


def text_of(times):
    return " ".join("%.0f" % t for t in times)


def print_singles(commands, names, options):
    singles = {name: ([], [], []) for name in names}
    for _ in range(options.runs):
        for name in names:
            times, (rss, pss) = single_run(commands[name], options.windows)
            singles[name][0].extend(times)
            singles[name][1].append(rss)
            singles[name][2].append(pss)
    print("single windows: runs: %d, windows per run: %d" % (options.runs, options.windows))
    medians = {}
    for name in names:
        times, rss, pss = singles[name]
        medians[name] = (statistics.median(times), statistics.median(rss),
                         statistics.median(pss))
        print("%s: window median %.1f ms (%s); per window RSS median %.1f MiB, PSS median"
              " %.1f MiB" % (name, medians[name][0], text_of(times),
                             medians[name][1] / 1024, medians[name][2] / 1024))
    host_m, bare_m = medians["host"], medians["bare"]
    print("ratio host/bare: time %.2f, RSS %.2f, PSS %.2f"
          % (host_m[0] / bare_m[0], host_m[1] / bare_m[1], host_m[2] / bare_m[2]),
          flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("runs", nargs="?", type=int, default=5)
    parser.add_argument("windows", nargs="?", type=int, default=4)
    parser.add_argument("--burst", type=int, default=50)
    parser.add_argument("--burst-runs", type=int, default=2)
    parser.add_argument("--levels", default="1,10,100")
    parser.add_argument("--level-windows", type=int, default=3)
    parser.add_argument("--level-runs", type=int, default=1)
    options = parser.parse_args()
    levels = sorted(int(level) for level in options.levels.split(",") if level.strip())

    work = tempfile.mkdtemp(prefix="duvo3-windows-bench-")
    try:
        app = os.path.join(work, "app")
        shutil.copytree(APP, app)
        commands = {
            "host": [HOST, "--app=" + app],
            "bare": [BARE, "file://" + os.path.join(app, "index.html"),
                     "file://" + os.path.join(app, "win.html")],
        }
        names = ("host", "bare")
        # One unmeasured run of each warms the file cache for both alike.
        for name in names:
            single_run(commands[name], 1)

        if options.runs > 0 and options.windows > 0:
            print_singles(commands, names, options)

        if options.burst > 0 and options.burst_runs > 0:
            bursts = {name: [] for name in names}
            for _ in range(options.burst_runs):
                for name in names:
                    bursts[name].append(burst_run(commands[name], options.burst))
            print("burst of %d windows, to the last one's load end (%d runs):"
                  % (options.burst, options.burst_runs))
            for name in names:
                print("%s: median %.0f ms (%s)" % (name, statistics.median(bursts[name]),
                                                   text_of(bursts[name])))
            print("ratio host/bare: burst %.2f" % (statistics.median(bursts["host"])
                                                   / statistics.median(bursts["bare"])),
                  flush=True)

        if levels and options.level_windows > 0 and options.level_runs > 0:
            found = {name: {level: [] for level in levels} for name in names}
            for _ in range(options.level_runs):
                for name in names:
                    for level, times in level_run(commands[name], levels,
                                                  options.level_windows).items():
                        found[name][level].extend(times)
            print("with windows already open, %d windows opened one after another at each"
                  " level (%d runs):" % (options.level_windows, options.level_runs))
            for level in levels:
                host_t, bare_t = found["host"][level], found["bare"][level]
                print("%d open: host median %.1f ms (%s), bare median %.1f ms (%s), ratio %.2f"
                      % (level, statistics.median(host_t), text_of(host_t),
                         statistics.median(bare_t), text_of(bare_t),
                         statistics.median(host_t) / statistics.median(bare_t)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
