#!/usr/bin/env python3
"""A 200 MB download on loopback: a download task of the host against curl -o of the same URL.

A local web server (python3 -m http.server) serves a file of SIZE_MB megabytes. Each round
starts the host once on a copy of the benchmark application, whose page downloads the file
DOWNLOADS times with one task and prints the time of each from its start to its OnComplete;
then curl -o fetches the same URL DOWNLOADS times, timed from its start to its exit. Both write
into the same folder, over their earlier file. The medians and their ratio (host / curl) are
printed. Needs an X display (xvfb-run -a).
Usage: run_transfer_bench.py [ROUNDS] [DOWNLOADS] [SIZE_MB]
"""
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

PROGRAM = "@DUVO3_PROGRAM@"
LIBRARY = "@DUVO3_LIBRARY@"
APP = "@CMAKE_CURRENT_SOURCE_DIR@/app"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_server(folder):
    port = free_port()
    server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
                               "--directory", folder, str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
            return server, port
        except OSError:
            time.sleep(0.05)
    server.kill()
    raise RuntimeError("the web server did not start")


def host_round(work, url, downloads, size):
    """The page's times (ms) of one start of the host."""
    app = os.path.join(work, "app")
    shutil.rmtree(app, ignore_errors=True)
    shutil.copytree(APP, app)
    target = os.path.join(work, "by-task.bin")
    with open(os.path.join(app, "bench.js"), "w") as config:
        config.write('var BENCH = {url: "%s", file: "%s", runs: %d};\n' % (url, target, downloads))
    log = os.path.join(app, "logs", "transferbench.log")
    host = subprocess.Popen([os.path.join(work, "prog", "duvo3"), "--app=" + app],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 60 + downloads * 30
        while True:
            # (Read before the host's end is looked at: the page closes it once it is done.)
            ended = host.poll() is not None
            text = open(log).read() if os.path.exists(log) else ""
            if "BENCH-FAILED" in text:
                raise RuntimeError("a download failed: " + text.split("BENCH-FAILED", 1)[1][:40])
            if "BENCH-DONE" in text:
                break
            if ended or time.time() > deadline:
                raise RuntimeError("the host's page did not finish its downloads")
            time.sleep(0.2)
    finally:
        # The page closes the application when it is done; a host still there is stopped.
        try:
            host.wait(timeout=20)
        except subprocess.TimeoutExpired:
            host.terminate()
            host.wait()
    times = []
    for line in text.splitlines():
        words = line[line.find("BENCH-RUN"):].split()
        if words[:1] == ["BENCH-RUN"]:
            if int(words[2]) != size:
                raise RuntimeError("the task received %s bytes, not %d" % (words[2], size))
            times.append(float(words[1]))
    return times


def curl_round(work, url, downloads, size):
    target = os.path.join(work, "by-curl.bin")
    times = []
    for _ in range(downloads):
        began = time.perf_counter()
        subprocess.run(["curl", "-s", "-o", target, url], check=True)
        times.append((time.perf_counter() - began) * 1000)
        if os.path.getsize(target) != size:
            raise RuntimeError("curl received %d bytes" % os.path.getsize(target))
    return times


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    downloads = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    size = (int(sys.argv[3]) if len(sys.argv) > 3 else 200) * 1000 * 1000
    work = tempfile.mkdtemp(prefix="duvo3-transfer-bench-")
    server = None
    try:
        served = os.path.join(work, "served")
        os.makedirs(served)
        block = os.urandom(1000 * 1000)
        with open(os.path.join(served, "big.bin"), "wb") as big:
            for _ in range(size // len(block)):
                big.write(block)
        prog = os.path.join(work, "prog")
        os.makedirs(prog)
        shutil.copy(PROGRAM, os.path.join(prog, "duvo3"))
        with open(os.path.join(prog, "config.ini"), "w") as config:
            config.write("[global]\ndllpath=%s\n" % LIBRARY)
        server, port = start_server(served)
        url = "http://127.0.0.1:%d/big.bin" % port
        # One unmeasured download of each warms the caches for both alike.
        curl_round(work, url, 1, size)
        host_round(work, url, 1, size)
        results = {"host": [], "curl": []}
        for _ in range(rounds):
            results["host"].extend(host_round(work, url, downloads, size))
            results["curl"].extend(curl_round(work, url, downloads, size))
        print("rounds: %d, downloads per round: %d, %d MB each" % (rounds, downloads, size // 10**6))
        medians = {}
        for name in ("host", "curl"):
            medians[name] = statistics.median(results[name])
            print("%s: median %.0f ms (%s), %.0f MB/s" % (
                name, medians[name], " ".join("%.0f" % t for t in results[name]),
                size / 1000.0 / medians[name]))
        print("ratio host/curl: %.2f" % (medians["host"] / medians["curl"]))
    finally:
        if server:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
