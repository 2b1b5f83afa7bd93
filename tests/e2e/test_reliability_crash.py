"""Crash safety: lorekeep servers and `lorekeep remember` processes are killed
with SIGKILL in the middle of a burst of stores, round after round. After each
kill the database is sound (SQLite's and FTS5's integrity checks pass) and
every memory whose id was answered or printed is there."""
import os
import random
import re
import signal
import sqlite3
import subprocess
import threading
import time
import unittest

import harness

ROUNDS = int(os.environ.get("HALVORA_CRASH_ROUNDS", "20"))
SERVERS_PER_ROUND = 2
REMEMBER_WRITERS_PER_ROUND = 2
BURST = 2000  # requests written to each server at once; more than a round can store
ANSWER = re.compile(r"— id ([0-9a-f-]{36})$")
PRINTED_ID = re.compile(rb"^([0-9a-f-]{36})\n")


class Acknowledged:
    """Ids that some process reported as stored, collected from many threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.ids = set()

    def add(self, memory_id):
        with self.lock:
            self.ids.add(memory_id)


def serve_burst(proc, acknowledged, round_no, writer):
    """Writes a burst of remember_memory calls and collects every id answered
    on a complete response line, until the process dies."""
    lines = b"".join(
        harness.call(n, "remember_memory", {"type": "bug", "title": "r%d w%d n%d" % (round_no, writer, n),
                                            "content": "burst memory %d %d %d éñ" % (round_no, writer, n),
                                            "tags": ["crash", "burst"], "projectId": "crash-project"}).encode()
        + b"\n" for n in range(BURST))

    def feed():
        try:
            proc.stdin.write(lines)
            proc.stdin.close()
        except OSError:
            pass

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    for raw in proc.stdout:
        if not raw.endswith(b"\n"):
            break  # a line cut off by the kill is no answer
        text, is_error = harness.tool_text(raw.decode("utf-8"))
        if not is_error:
            acknowledged.add(ANSWER.search(text).group(1))
    feeder.join(timeout=10)


def remember_loop(env, acknowledged, stop, procs, round_no, writer):
    """Runs `lorekeep remember` one after another until told to stop."""
    n = 0
    while not stop.is_set():
        event = harness.compact({"projectId": "crash-project", "type": "fix", "title": "cmd r%d w%d n%d" % (
            round_no, writer, n), "content": "remember command memory", "tags": ["crash"], "source": "hook"})
        proc = subprocess.Popen([harness.binary("lorekeep"), "remember"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        procs.append(proc)
        out, _ = proc.communicate(event.encode())
        printed = PRINTED_ID.match(out)
        if printed:
            acknowledged.add(printed.group(1).decode())
        n += 1


class CrashSafetyTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.TempHome()
        self.env = harness.base_env(self.home.path)
        self.db_path = os.path.join(self.home.app_dir, "index.db")
        # The first start creates the database; the rounds then share it.
        harness.run("lorekeep", [harness.request(1, "ping")], env=self.env)

    def tearDown(self):
        self.home.cleanup()

    def check_database(self, acknowledged):
        db = sqlite3.connect(self.db_path, timeout=30)
        try:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            db.execute("INSERT INTO memories_fts(memories_fts) VALUES('integrity-check')")
            stored = {row[0] for row in db.execute("SELECT id FROM memories WHERE project_id = 'crash-project'")}
        finally:
            db.close()
        missing = acknowledged - stored
        self.assertFalse(missing, "%d acknowledged memories are missing" % len(missing))
        return len(stored)

    def test_sigkill_during_bursts_of_stores(self):
        rng = random.Random(int(os.environ.get("HALVORA_CRASH_SEED", "9")))
        acknowledged = Acknowledged()
        killed = 0
        for round_no in range(ROUNDS):
            servers = [subprocess.Popen([harness.binary("lorekeep")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=self.env)
                       for _ in range(SERVERS_PER_ROUND)]
            readers = [threading.Thread(target=serve_burst, args=(p, acknowledged, round_no, w), daemon=True)
                       for w, p in enumerate(servers)]
            stop = threading.Event()
            command_procs = []
            writers = [threading.Thread(target=remember_loop,
                                        args=(self.env, acknowledged, stop, command_procs, round_no, w), daemon=True)
                       for w in range(REMEMBER_WRITERS_PER_ROUND)]
            for t in readers + writers:
                t.start()
            time.sleep(rng.uniform(0.05, 0.6))
            stop.set()
            for proc in servers + list(command_procs):
                if proc.poll() is None:
                    proc.send_signal(signal.SIGKILL)
                    killed += 1
            for t in readers + writers:
                t.join(timeout=60)
            for proc in servers + list(command_procs):
                proc.wait(timeout=30)
            for proc in servers:
                proc.stdout.close()
                if not proc.stdin.closed:
                    try:
                        proc.stdin.close()
                    except OSError:
                        pass
            with self.subTest(round=round_no):
                self.check_database(acknowledged.ids)
        # The bursts really were cut short: processes died mid-work, and stores were acknowledged.
        self.assertGreater(killed, ROUNDS)
        self.assertGreater(len(acknowledged.ids), ROUNDS)
        print("\ncrash safety: %d rounds, %d processes killed, %d acknowledged memories all present"
              % (ROUNDS, killed, len(acknowledged.ids)))
        # And the survivors' database still serves a search.
        out = harness.run("lorekeep", [harness.call(1, "search_memory", {"query": "burst", "projectId":
                                                                          "crash-project", "limit": 1})],
                          env=self.env)[0]
        self.assertFalse(harness.tool_text(out[0])[1])


if __name__ == "__main__":
    unittest.main()
