#!/usr/bin/env python3
"""What a program costs to start: its size on disk, the shared libraries it
loads (direct ones, then all that the loader maps), the instructions of a run
that answers one `initialize` (valgrind's count, the loader's work included,
which no load on the machine changes), and its CPU and wall time over repeated
runs (the kernel's accounting of each child; the median run counts). Given two
binary directories (before and after a change) it prints both side by side.
Prints a Markdown section; nothing here is asserted by tests.

Usage: python3 bench/start_cost.py <bin dir> [<bin dir> ...] [--runs N]
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402

PROGRAMS = ("lorekeep", "spendwatch", "postdeck", "keyporter")
INITIALIZE = (harness.request(1, "initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                                "clientInfo": {"name": "bench", "version": "1"}}) + "\n").encode()


def direct_libraries(path):
    if sys.platform == "darwin":
        out = subprocess.run(["otool", "-L", path], capture_output=True, text=True).stdout
        return len(out.splitlines()) - 1
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    return len(re.findall(r"\(NEEDED\)", out))


def loaded_libraries(path, env):
    """Shared objects the loader maps for the program (Linux: its loader's list)."""
    if sys.platform == "darwin":
        return None
    out = subprocess.run([path], input=b"", capture_output=True, env=dict(env, LD_TRACE_LOADED_OBJECTS="1")).stdout
    return len([row for row in out.decode().splitlines() if "=>" in row or row.strip().startswith("/")])


def instructions(path, env):
    if not shutil.which("valgrind"):
        return None
    with tempfile.NamedTemporaryFile(suffix=".cg") as out:
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out.name}", path],
                       input=INITIALIZE, env=env, capture_output=True, check=True)
        with open(out.name) as f:
            for row in f:
                if row.startswith("totals:") or row.startswith("summary:"):
                    return int(row.split()[1])
    return None


def timed_runs(path, env, runs):
    cpu, wall = [], []
    for _ in range(runs):
        start = time.perf_counter()
        proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                env=env)
        proc.stdin.write(INITIALIZE)
        proc.stdin.close()
        proc.stdout.read()
        _, _, usage = os.wait4(proc.pid, 0)
        proc.returncode = 0
        wall.append((time.perf_counter() - start) * 1e3)
        cpu.append((usage.ru_utime + usage.ru_stime) * 1e3)
    return statistics.median(cpu), statistics.median(wall)


def main():
    args = sys.argv[1:]
    runs = 50
    if "--runs" in args:
        at = args.index("--runs")
        runs = int(args[at + 1])
        del args[at:at + 2]
    home = harness.TempHome()
    env = harness.base_env(home.path)  # one home: each build finds the database the first run made
    print("\n## Start cost\n")
    print("| program | build | size (bytes) | direct libraries | loaded objects | instructions to answer `initialize` "
          "| CPU median (ms) | wall median (ms) |")
    print("|---|---|---|---|---|---|---|---|")
    try:
        for name in PROGRAMS:
            for bin_dir in args:
                path = os.path.join(bin_dir, name)
                if not os.path.exists(path):
                    continue
                # The first run creates lorekeep's database; every counted run finds it there.
                timed_runs(path, env, 1)
                count = instructions(path, env)
                cpu, wall = timed_runs(path, env, runs)
                print("| %s | %s | %d | %d | %s | %s | %.2f | %.2f |" % (
                    name, bin_dir, os.path.getsize(path), direct_libraries(path), loaded_libraries(path, env),
                    "{:,}".format(count) if count is not None else "n/a", cpu, wall))
    finally:
        home.cleanup()
    print("\n%d runs each, the median counts." % runs)


if __name__ == "__main__":
    main()
