"""lorekeep with very large inputs: the capture command holds a huge commit
message about twice (its own copy and the row SQLite builds from it), not
once per step on the way from git's output to the database; consolidation
holds a project's memories once, beside the pages it writes.

Memory is read as the peak resident size that the kernel reports for the
finished process (with its children: here a stand-in git that is only
`cat`), less the peak of the same capture of a small message."""
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest
from contextlib import closing

import harness

MESSAGE_BYTES = 48 << 20
WORDS = ["lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do", "eiusmod",
         "tempor"]


class LargeCommitTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.TempHome()
        self.addCleanup(self.home.cleanup)
        self.work = tempfile.mkdtemp(prefix="lorekeep-large-")
        self.addCleanup(shutil.rmtree, self.work, True)
        bin_dir = os.path.join(self.work, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "git"), "w") as f:
            f.write('#!/bin/sh\nexec cat "$FAKE_GIT_OUTPUT"\n')
        os.chmod(os.path.join(bin_dir, "git"), 0o755)
        self.output = os.path.join(self.work, "git-output")
        self.env = dict(harness.base_env(self.home.path), FAKE_GIT_OUTPUT=self.output)
        self.env["PATH"] = bin_dir + os.pathsep + self.env["PATH"]
        self.db_path = os.path.join(self.home.app_dir, "index.db")

    def capture_peak(self, hash_, subject, body_lines=()):
        """Runs capture-commit on git output for this commit; returns its peak
        resident bytes (harness.popen_measured: its children included, and not
        the peak of this test, which holds the large message too)."""
        with open(self.output, "wb") as f:
            f.write(hash_ + b"\x1f" + subject + b"\x1f")
            for line in body_lines:
                f.write(line)
            f.write(b"\n")
        proc = harness.popen_measured([harness.binary("lorekeep"), "capture-commit"], stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env, cwd=self.work)
        out, err = proc.communicate(timeout=600)
        self.assertEqual((proc.returncode, out, err), (0, b"", b""))
        return harness.peak_resident_kib(proc) * 1024

    def test_huge_message_is_held_about_twice(self):
        self.capture_peak(b"1" * 40, b"Creates the file")
        baseline = self.capture_peak(b"2" * 40, b"Small", [b"A small body."])
        line = (" ".join(WORDS) + "\n").encode()
        count = MESSAGE_BYTES // len(line)
        peak = self.capture_peak(b"3" * 40, b"Huge", (line for _ in range(count)))

        with closing(sqlite3.connect(self.db_path)) as conn:
            stored = conn.execute("SELECT length(CAST(content AS BLOB)), substr(content, 1, 40) FROM memories "
                                  "WHERE title = 'Huge'").fetchall()
        prefix = b"commit 33333333\n\n"
        self.assertEqual(stored, [(len(prefix) + count * len(line) - 1, (prefix + line * 3)[:40].decode())])
        self.assertLessEqual(peak - baseline, 2.5 * count * len(line),
                             f"peak {peak >> 20} MiB, small-message peak {baseline >> 20} MiB")


class LargeConsolidationTest(unittest.TestCase):
    PAGE_TYPES = ["architecture", "bug", "fix", "regression", "decision"]
    COUNT = 4096
    CONTENT_BYTES = 12 << 10

    def setUp(self):
        self.home = harness.TempHome()
        self.addCleanup(self.home.cleanup)
        self.env = harness.base_env(self.home.path)
        harness.run("lorekeep", b"", env=self.env)  # creates the file
        line = " ".join(WORDS) + "\n"
        content = (line * (self.CONTENT_BYTES // len(line) + 1))[:self.CONTENT_BYTES]
        rows = [(f"m{i}", "big", self.PAGE_TYPES[i % len(self.PAGE_TYPES)], f"title {i}", content, "a b", "mcp", i)
                for i in range(self.COUNT)]
        rows.append(("s0", "small", "bug", "small", "A small memory.", "", "mcp", 0))
        with closing(sqlite3.connect(os.path.join(self.home.app_dir, "index.db"))) as conn:
            conn.executemany("INSERT INTO memories (id, project_id, type, title, content, tags, source, created_at, "
                             "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", [row + (row[-1],) for row in rows])
            conn.commit()

    def consolidate_peak(self, project):
        """Consolidates the project in a server of its own; returns its peak resident bytes."""
        line = harness.call(1, "consolidate_memory", {"projectId": project}).encode() + b"\n"
        proc = harness.popen_measured([harness.binary("lorekeep")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, env=self.env)
        out, err = proc.communicate(line, timeout=600)
        self.assertEqual((proc.returncode, err), (0, b""))
        answer = out.decode()
        self.assertEqual(harness.tool_text(answer)[1], False, answer)
        return harness.peak_resident_kib(proc) * 1024

    def test_memories_are_held_once(self):
        # Every memory lands on a page, so a page list that copied its
        # memories would hold the text a second time: about three times the
        # text in all (list, copies, pages) against about twice without.
        baseline = self.consolidate_peak("small")
        peak = self.consolidate_peak("big")
        text = self.COUNT * self.CONTENT_BYTES
        self.assertLessEqual(peak - baseline, 2.6 * text,
                             f"peak {peak >> 20} MiB, small-project peak {baseline >> 20} MiB, text {text >> 20} MiB")


if __name__ == "__main__":
    unittest.main()
