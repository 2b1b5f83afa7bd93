#!/usr/bin/env python3
"""Size of the shared database's write-ahead log through a burst of writes
and after it. Several lorekeep servers store large memories at once while a
stand-in for the desktop application keeps one connection open for the whole
run and, during the burst, keeps taking read transactions (so checkpoints
cannot finish and the log grows). After the burst the stand-in stops reading
but keeps its connection open, as the application does all day, and single
`lorekeep remember` runs follow one at a time. Prints a Markdown section with
the log's peak and its size after each of those writes; nothing here is
asserted by the tests.

Usage: python3 bench/wal_size.py <bin dir> [--quick]
"""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import app_data_dir  # noqa: E402

QUICK = "--quick" in sys.argv
WRITERS = 4
MEMORIES_EACH = 120 if QUICK else 300
CONTENT_BYTES = 64 * 1024 if QUICK else 128 * 1024
WRITES_AFTER = 5
MIB = 1024 * 1024


def call(i, title, content):
    return (json.dumps({"jsonrpc": "2.0", "id": i, "method": "tools/call",
                        "params": {"name": "remember_memory",
                                   "arguments": {"type": "note", "title": title, "content": content,
                                                 "projectId": "bench-wal"}}}) + "\n").encode()


def content_of(writer, n):
    words = " ".join(f"w{writer}n{n}k{k}" for k in range(64))
    return (words + " ") * (CONTENT_BYTES // (len(words) + 1))


def wal_size(path):
    try:
        return os.path.getsize(path + "-wal")
    except OSError:
        return 0


def reader(path, stop, connection_holder):
    """The desktop application: one connection for the whole run; while the
    burst lasts, one read transaction after another, each held a while."""
    conn = sqlite3.connect(path, isolation_level=None, check_same_thread=False)
    connection_holder.append(conn)
    while not stop.is_set():
        conn.execute("BEGIN")
        conn.execute("SELECT COUNT(*) FROM memories").fetchone()
        time.sleep(0.2)
        conn.execute("COMMIT")
        time.sleep(0.001)


def sampler(path, stop, peak):
    while not stop.is_set():
        peak[0] = max(peak[0], wal_size(path))
        time.sleep(0.005)


def main():
    bin_dir = sys.argv[1]
    lorekeep = os.path.join(bin_dir, "lorekeep")
    root = tempfile.mkdtemp(prefix="halvora-wal-bench-")
    try:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": root, "LANG": "C.UTF-8"}
        os.makedirs(app_data_dir(root))
        path = os.path.join(app_data_dir(root), "index.db")
        subprocess.run([lorekeep], input=b"", env=env, check=True)  # creates the schema

        stop_reading, stop_sampling = threading.Event(), threading.Event()
        holder, peak = [], [0]
        threads = [threading.Thread(target=reader, args=(path, stop_reading, holder)),
                   threading.Thread(target=sampler, args=(path, stop_sampling, peak))]
        for t in threads:
            t.start()
        started = time.monotonic()
        procs = []
        for w in range(WRITERS):
            data = b"".join(call(n + 1, f"w{w} m{n}", content_of(w, n)) for n in range(MEMORIES_EACH))
            proc = subprocess.Popen([lorekeep], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, env=env)
            procs.append((proc, data))
        feeders = [threading.Thread(target=p.communicate, args=(d,)) for p, d in procs]
        for f in feeders:
            f.start()
        for f in feeders:
            f.join()
        burst_seconds = time.monotonic() - started
        stop_reading.set()
        threads[0].join()
        at_end_of_burst = wal_size(path)

        after = []
        for n in range(WRITES_AFTER):
            event = json.dumps({"projectId": "bench-wal", "type": "note", "title": f"after {n}",
                                "content": "a small write"}).encode()
            subprocess.run([lorekeep, "remember"], input=event, env=env, check=True, stdout=subprocess.DEVNULL)
            after.append(wal_size(path))
        stop_sampling.set()
        threads[1].join()
        holder[0].close()

        stored = WRITERS * MEMORIES_EACH * CONTENT_BYTES
        print("\n## Write-ahead log through a burst\n")
        print(f"{WRITERS} lorekeep servers each store {MEMORIES_EACH} memories of {CONTENT_BYTES // 1024} KiB "
              f"({stored / MIB:.0f} MiB in all, {burst_seconds:.1f} s) while another connection, open throughout, "
              "keeps taking read transactions; then it stops reading (still open) and single `lorekeep remember` "
              "runs follow.\n")
        print("| log peak (MiB) | at the end of the burst (MiB) | after each following write (MiB) |")
        print("|---|---|---|")
        print(f"| {peak[0] / MIB:.1f} | {at_end_of_burst / MIB:.1f} | "
              f"{', '.join(f'{size / MIB:.1f}' for size in after)} |")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
