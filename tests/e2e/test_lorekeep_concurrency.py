"""Several lorekeep processes and another program write one database at once.

Four servers each store 250 memories while a fifth connection (standing in
for the desktop application) keeps taking short write transactions. Every
store must succeed within the busy timeout, and the file and its search
index must come out whole."""
import os
import sqlite3
import subprocess
import threading
import time
import unittest
from contextlib import closing

import harness
from harness import call, tool_text

PROCESSES = 4
MEMORIES_EACH = 250


def other_writer(db_path, stop, counts, errors):
    try:
        with closing(sqlite3.connect(db_path, timeout=30, isolation_level=None)) as conn:
            n = 0
            while not stop.is_set():
                conn.execute("BEGIN IMMEDIATE")
                conn.execute("INSERT OR REPLACE INTO sync_state (key, value) VALUES (?, ?)", (f"k{n % 50}", str(n)))
                conn.execute("COMMIT")
                n += 1
                time.sleep(0.001)
            counts.append(n)
    except Exception as exc:  # reported by the test
        errors.append(repr(exc))


class ConcurrentWritersTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.TempHome()
        self.addCleanup(self.home.cleanup)
        self.env = harness.base_env(self.home.path)
        self.db_path = os.path.join(self.home.app_dir, "index.db")

    def test_four_servers_and_another_writer(self):
        # Bring the file to the current schema first.
        harness.run("lorekeep", [], env=self.env)

        stop = threading.Event()
        counts, errors = [], []
        writer = threading.Thread(target=other_writer, args=(self.db_path, stop, counts, errors))
        writer.start()
        try:
            procs = []
            for p in range(PROCESSES):
                lines = "".join(call(i, "remember_memory", {"type": "note", "title": f"p{p} m{i}",
                                                            "content": f"writer{p} entry{i}", "projectId": "shared"}) + "\n"
                                for i in range(MEMORIES_EACH))
                proc = subprocess.Popen([harness.binary("lorekeep")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=self.env)
                procs.append((proc, lines.encode()))
            results = []
            threads = []
            for proc, data in procs:
                t = threading.Thread(target=lambda pr=proc, d=data: results.append((pr, *pr.communicate(d, timeout=600))))
                t.start()
                threads.append(t)
            for t in threads:
                t.join()
        finally:
            stop.set()
            writer.join()

        self.assertEqual(errors, [])
        self.assertGreater(counts[0], 0)
        for proc, out, err in results:
            self.assertEqual((proc.returncode, err), (0, b""))
            lines = out.decode().splitlines()
            self.assertEqual(len(lines), MEMORIES_EACH)
            failures = [text for text, is_error in map(tool_text, lines) if is_error]
            self.assertEqual(failures, [])

        with closing(sqlite3.connect(self.db_path)) as conn:
            self.assertEqual(conn.execute("SELECT COUNT(*) FROM memories WHERE project_id = 'shared'").fetchone(),
                             (PROCESSES * MEMORIES_EACH,))
            self.assertEqual(conn.execute("SELECT COUNT(DISTINCT title) FROM memories").fetchone(),
                             (PROCESSES * MEMORIES_EACH,))
            self.assertEqual(conn.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            conn.execute("INSERT INTO memories_fts(memories_fts) VALUES ('integrity-check')")  # raises if damaged
            self.assertEqual(conn.execute("SELECT COUNT(*) FROM memories_fts WHERE memories_fts MATCH 'entry249'")
                             .fetchone(), (PROCESSES,))


if __name__ == "__main__":
    unittest.main()
