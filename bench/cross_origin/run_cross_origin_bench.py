#!/usr/bin/env python3
"""White-listed reads through the host against the engine's own reads of the same bytes.

A local web server sends SIZE bytes for /bytes?SIZE, with CORS headers that admit the reader
when the query holds "cors". The host runs once on a copy of the benchmark application, whose
page reads each size once alone and COUNT times at once, first as a white-listed target
("listed": http://localhost:PORT, which the host fetches) and then as an address off the list
whose answer carries CORS headers ("engine": http://127.0.0.1:PORT, which the engine reads
itself), and logs the time of each. Meanwhile this script samples the host's resident memory
every 20 ms, and another window's page times a waiting call of its own (dwin.canGoBack) every
20 ms. Printed for each run: the time, the host's memory before and its peak above that, and
the longest call of the other window during the run.
Needs an X display (xvfb-run -a).
Usage: run_cross_origin_bench.py [ROUNDS] [COUNT] [SIZES_KB...]   (default 1 20 1 1024 51200)
"""
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, "@PROJECT_SOURCE_DIR@/bench")
import page_bench  # noqa: E402

PROGRAM = "@DUVO3_PROGRAM@"
LIBRARY = "@DUVO3_LIBRARY@"
APP = "@CMAKE_CURRENT_SOURCE_DIR@/app"
PAYLOAD = b"x" * (64 * 1024 * 1024)


class Bytes(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_OPTIONS(self):
        self.send_response(204)
        self.send_header("Content-Length", "0")
        self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", "*"))
        self.end_headers()

    def do_GET(self):
        query = urllib.parse.urlsplit(self.path).query.split("&")
        size = int(query[0])
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.send_header("Cache-Control", "no-store")
        if "cors" in query:
            self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", "*"))
        self.end_headers()
        view = memoryview(PAYLOAD)
        sent = 0
        try:
            while sent < size:
                step = min(size - sent, 1 << 20)
                self.wfile.write(view[:step])
                sent += step
        except OSError:
            self.close_connection = True


def rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    sizes = [int(kb) * 1024 for kb in sys.argv[3:]] or [1024, 1024 * 1024, 50 * 1024 * 1024]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Bytes)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    work = tempfile.mkdtemp(prefix="duvo3-cross-origin-bench-")
    try:
        program = page_bench.make_program(work, PROGRAM, LIBRARY)
        samples = []

        def sample(pid):
            rss = rss_mb(pid)
            if rss is not None:
                samples.append((time.time() * 1000, rss))

        text = page_bench.run_page(
            program, APP, os.path.join(work, "app"),
            "var BENCH = {port: %d, rounds: %d, sizes: %s, counts: [1, %d]};\n"
            % (server.server_address[1], rounds, sizes, count),
            "crossoriginbench.log", 3600, "its reads", tick=sample, pause=0.02)
        calls = []
        for line in text.splitlines():
            words = line[line.find("BENCH-"):].split()
            if words[:1] in (["BENCH-CALL"], ["BENCH-MAX"]):
                calls.append((float(words[1]), float(words[2])))
        print("| kind | size | reads | time (ms) | host RSS before (MB) | peak above it (MB) |"
              " longest call of another window (ms) |")
        print("|---|---|---|---|---|---|---|")
        for kind, size, reads, began, ended_at, ms in page_bench.page_runs(text):
            began, ended_at = float(began), float(ended_at)
            before = [rss for at, rss in samples if at <= began]
            during = [rss for at, rss in samples if began <= at <= ended_at + 200]
            base = before[-1] if before else (during[0] if during else 0)
            peak = max(during) if during else base
            # A call that ended within the run, or up to a second after it (the page's clock
            # lines are written when the call ends).
            longest = max([ms_ for at, ms_ in calls if began <= at <= ended_at + 1000] or [0])
            print("| %s | %s | %s | %s | %.0f | %.0f | %.0f |"
                  % (kind, size, reads, ms, base, peak - base, longest))
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
