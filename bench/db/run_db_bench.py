#!/usr/bin/env python3
"""A 10,000-row query: through the db object of a page against the sqlite3 command-line program.

A database file holds ROWS rows of four columns (an integer, a text, a real and a longer text).
Each round starts the host once on a copy of the benchmark application, whose page opens the
file with dapp.createDB and runs the query QUERIES times as arrays, then QUERIES times as
objects, timing each call; then `sqlite3 -json` runs the same query on the same file QUERIES
times, timed from its start to its exit with its output read through a pipe. The medians and
the ratios (host / sqlite3) are printed. Needs an X display (xvfb-run -a) and sqlite3.
Usage: run_db_bench.py [ROUNDS] [QUERIES] [ROWS]
"""
import json
import os
import shutil
import sqlite3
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
SQL = "select id, name, amount, note from items order by id"


def make_database(path, rows):
    with sqlite3.connect(path) as connection:
        connection.execute("create table items(id integer primary key, name text, amount real, note text)")
        connection.executemany(
            "insert into items values (?, ?, ?, ?)",
            ((i, "item %d" % i, i * 1.25, "a note of some length for the row numbered %d" % i)
             for i in range(1, rows + 1)))
    connection.close()


def host_round(program, work, database, queries, rows):
    """The page's times (ms) of one start of the host, by form."""
    text = page_bench.run_page(
        program, APP, os.path.join(work, "app"),
        "var BENCH = %s;\n" % json.dumps({"file": database, "sql": SQL, "runs": queries}),
        "dbbench.log", 60 + queries * 2, "its queries")
    times = {"arrays": [], "objects": []}
    for words in page_bench.page_runs(text):
        if int(words[2]) != rows:
            raise RuntimeError("the page's query gave %s rows, not %d" % (words[2], rows))
        times[words[0]].append(float(words[1]))
    return times


def cli_round(database, queries, rows):
    times = []
    for _ in range(queries):
        began = time.perf_counter()
        done = subprocess.run(["sqlite3", "-json", database, SQL], check=True, stdout=subprocess.PIPE)
        times.append((time.perf_counter() - began) * 1000)
        if len(json.loads(done.stdout)) != rows:
            raise RuntimeError("sqlite3 gave another number of rows")
    return times


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    queries = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    if shutil.which("sqlite3") is None:
        sys.exit("sqlite3 is missing (scripts/install-deps.sh test installs it)")
    work = tempfile.mkdtemp(prefix="duvo3-db-bench-")
    try:
        database = os.path.join(work, "bench.db")
        make_database(database, rows)
        program = page_bench.make_program(work, PROGRAM, LIBRARY)
        # One unmeasured round of each warms the caches for both alike.
        cli_round(database, 1, rows)
        host_round(program, work, database, 1, rows)
        results = {"arrays": [], "objects": [], "sqlite3": []}
        for _ in range(rounds):
            for form, times in host_round(program, work, database, queries, rows).items():
                results[form].extend(times)
            results["sqlite3"].extend(cli_round(database, queries, rows))
        print("rounds: %d, queries per round: %d, %d rows each" % (rounds, queries, rows))
        medians = {}
        for name in ("arrays", "objects", "sqlite3"):
            medians[name] = statistics.median(results[name])
            print("%s: median %.1f ms (%s)" % (
                name, medians[name], " ".join("%.0f" % t for t in results[name])))
        for form in ("arrays", "objects"):
            print("ratio %s/sqlite3: %.2f" % (form, medians[form] / medians["sqlite3"]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
