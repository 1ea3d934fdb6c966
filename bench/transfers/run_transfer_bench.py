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

sys.path.insert(0, "@PROJECT_SOURCE_DIR@/bench")
import page_bench  # noqa: E402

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


def host_round(program, work, url, downloads, size):
    """The page's times (ms) of one start of the host."""
    target = os.path.join(work, "by-task.bin")
    text = page_bench.run_page(
        program, APP, os.path.join(work, "app"),
        'var BENCH = {url: "%s", file: "%s", runs: %d};\n' % (url, target, downloads),
        "transferbench.log", 60 + downloads * 30, "its downloads")
    times = []
    for words in page_bench.page_runs(text):
        if int(words[1]) != size:
            raise RuntimeError("the task received %s bytes, not %d" % (words[1], size))
        times.append(float(words[0]))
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
        program = page_bench.make_program(work, PROGRAM, LIBRARY)
        server, port = start_server(served)
        url = "http://127.0.0.1:%d/big.bin" % port
        # One unmeasured download of each warms the caches for both alike.
        curl_round(work, url, 1, size)
        host_round(program, work, url, 1, size)
        results = {"host": [], "curl": []}
        for _ in range(rounds):
            results["host"].extend(host_round(program, work, url, downloads, size))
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
