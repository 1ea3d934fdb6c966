"""What the benchmarks whose page measures itself share: a program folder holding a copy of the
host, and one start of the host on a fresh copy of a benchmark application whose page prints
its figures to the application log, ends them with "BENCH-DONE" (or a failure with
"BENCH-FAILED <why>") and closes the application."""
import os
import shutil
import subprocess
import time


def make_program(work, program, library):
    """A folder under work holding the host as "duvo3" and a config.ini naming the library
    folder; gives the host's path."""
    prog = os.path.join(work, "prog")
    os.makedirs(prog, exist_ok=True)
    shutil.copy(program, os.path.join(prog, "duvo3"))
    with open(os.path.join(prog, "config.ini"), "w") as config:
        config.write("[global]\ndllpath=%s\n" % library)
    return os.path.join(prog, "duvo3")


def run_page(host_program, source_app, app, config_text, log_name, seconds, what, tick=None,
             pause=0.2):
    """Copies source_app to app with config_text as its bench.js, starts the host on it and
    gives the text of its log logs/<log_name> once it holds BENCH-DONE; raises when the page
    reports a failure or has not finished after `seconds` (`what` names its work). While it
    waits, every `pause` seconds, it calls tick(pid of the host) when one is given."""
    shutil.rmtree(app, ignore_errors=True)
    shutil.copytree(source_app, app)
    with open(os.path.join(app, "bench.js"), "w") as config:
        config.write(config_text)
    log = os.path.join(app, "logs", log_name)
    host = subprocess.Popen([host_program, "--app=" + app],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + seconds
        while True:
            # (Read before the host's end is looked at: the page closes it once it is done.)
            ended = host.poll() is not None
            if tick is not None:
                tick(host.pid)
            text = open(log).read() if os.path.exists(log) else ""
            if "BENCH-FAILED" in text:
                raise RuntimeError("%s failed: %s" % (what, text.split("BENCH-FAILED", 1)[1][:80]))
            if "BENCH-DONE" in text:
                return text
            if ended or time.time() > deadline:
                raise RuntimeError("the host's page did not finish %s" % what)
            time.sleep(pause)
    finally:
        # The page closes the application when it is done; a host still there is stopped.
        try:
            host.wait(timeout=20)
        except subprocess.TimeoutExpired:
            host.terminate()
            host.wait()


def page_runs(text):
    """The words after each "BENCH-RUN" of the log text."""
    runs = []
    for line in text.splitlines():
        words = line[line.find("BENCH-RUN"):].split()
        if words[:1] == ["BENCH-RUN"]:
            runs.append(words[1:])
    return runs
