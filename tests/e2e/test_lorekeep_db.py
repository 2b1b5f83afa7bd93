"""The shared database file as several lorekeep processes meet it.

Programs that start at the same moment on a machine without the file all
create and migrate it together; none may fail, and the file must come out
at the latest version with every store in it. A slow machine is where this
goes wrong (migrating takes longer, so waiters wait longer), so the starts
run beside busy loops that keep every core loaded. A file that SQLite
cannot open is reported with SQLite's own text."""
import os
import signal
import sqlite3
import subprocess
import sys
import unittest
from contextlib import closing

import harness

STARTERS = 16
ROUNDS = 10
BUSY_LOOPS = 3


# Spins until its parent is gone, so that a test killed halfway leaves no
# loop behind.
BUSY_LOOP = "import os\nparent = os.getppid()\nwhile os.getppid() == parent: pass\n"


def start_busy_loops(count):
    """Processes that only burn CPU, as another build on the machine would."""
    return [subprocess.Popen([sys.executable, "-c", BUSY_LOOP], stdin=subprocess.DEVNULL) for _ in range(count)]


def stop(procs):
    for proc in procs:
        proc.send_signal(signal.SIGKILL)
    for proc in procs:
        proc.wait()


def versions_of_a_lone_start():
    """The versions one lorekeep records on a new file with no other process
    about: every version of the program's list, each once."""
    home = harness.TempHome()
    try:
        event = harness.compact({"projectId": "/lone", "type": "note", "title": "t", "content": "c"})
        out, err, code = harness.run("lorekeep", event, env=harness.base_env(home.path), args=("remember",))
        assert (code, err) == (0, b""), (code, err)
        with closing(sqlite3.connect(os.path.join(home.app_dir, "index.db"))) as conn:
            return [row[0] for row in conn.execute("SELECT version FROM schema_version ORDER BY version")]
    finally:
        home.cleanup()


class SharedFileTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.TempHome()
        self.addCleanup(self.home.cleanup)
        self.env = harness.base_env(self.home.path)
        self.db_path = os.path.join(self.home.app_dir, "index.db")

    def test_simultaneous_first_starts_share_one_migrated_file(self):
        busy = start_busy_loops(BUSY_LOOPS)
        self.addCleanup(stop, busy)
        for round_ in range(ROUNDS):
            with self.subTest(round=round_):
                self.home = harness.TempHome()
                self.addCleanup(self.home.cleanup)
                self.env = harness.base_env(self.home.path)
                self.db_path = os.path.join(self.home.app_dir, "index.db")
                self.first_starts_on_a_new_file()

    def first_starts_on_a_new_file(self):
        self.assertFalse(os.path.exists(self.db_path))
        procs = []
        for n in range(STARTERS):
            event = harness.compact({"projectId": "/shared", "type": "note", "title": f"starter {n}",
                                     "content": "first start"})
            proc = subprocess.Popen([harness.binary("lorekeep"), "remember"], stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
            procs.append((proc, event.encode()))
        for proc, event in procs:
            out, err = proc.communicate(event, timeout=600)
            self.assertEqual((proc.returncode, err), (0, b""))
            self.assertRegex(out.decode(), r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\n\Z")

        with closing(sqlite3.connect(self.db_path)) as conn:
            versions = [row[0] for row in conn.execute("SELECT version FROM schema_version ORDER BY version")]
            self.assertEqual(versions, versions_of_a_lone_start())
            titles = sorted(row[0] for row in conn.execute("SELECT title FROM memories"))
            self.assertEqual(titles, sorted(f"starter {n}" for n in range(STARTERS)))
            self.assertEqual(conn.execute("PRAGMA integrity_check").fetchone()[0], "ok")
            conn.execute("INSERT INTO memories_fts(memories_fts) VALUES ('integrity-check')")

    def test_unopenable_file_gives_sqlites_text(self):
        os.makedirs(self.db_path)  # a directory where the file should be
        out, err, code = harness.run("lorekeep", [], env=self.env)
        self.assertEqual(out, [])
        self.assertEqual(err.decode(), f"lorekeep: failed to open {self.db_path}: unable to open database file\n")
        self.assertEqual(code, 1)


if __name__ == "__main__":
    unittest.main()
