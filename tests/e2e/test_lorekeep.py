"""lorekeep end to end: the memory tools, project keys, the two one-shot
commands and start-up failures, against real database files and real git."""
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest
from contextlib import closing

import harness
from harness import call, tool_text

ID_PATTERN = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
GIT_IDENTITY = {"GIT_AUTHOR_NAME": "Test Author", "GIT_AUTHOR_EMAIL": "author@example.test",
                "GIT_COMMITTER_NAME": "Test Committer", "GIT_COMMITTER_EMAIL": "committer@example.test"}


class LorekeepCase(harness.ServerTest):
    server = "lorekeep"

    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix="lorekeep-work-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.db_path = os.path.join(self.home.app_dir, "index.db")

    def rows(self, sql, params=()):
        with closing(sqlite3.connect(self.db_path)) as conn:
            return conn.execute(sql, params).fetchall()

    def tools(self, calls, cwd=None, args=()):
        """Runs (tool, arguments) pairs in one process; returns [(text, is_error)]."""
        out = self.run_lines([call(i + 1, tool, arguments) for i, (tool, arguments) in enumerate(calls)],
                             cwd=cwd, args=args)
        self.assertEqual(len(out), len(calls))
        return [tool_text(line) for line in out]

    def command(self, mode, stdin=b"", cwd=None, env=None):
        proc = subprocess.run([harness.binary("lorekeep"), mode], input=stdin, capture_output=True,
                              env=env or self.env, cwd=cwd, timeout=600)
        return proc.stdout, proc.stderr, proc.returncode


class MemoryToolsTest(LorekeepCase):
    def test_remember_and_search_round_trip(self):
        remembered, found, again = self.tools([
            ("remember_memory", {"type": "bug", "title": "OAuth login loop", "projectId": "proj",
                                 "content": "  Redirect loops after auth_login.\n", "tags": ["oauth flow", 3, "supabase"]}),
            ("search_memory", {"query": "oauth", "projectId": "proj"}),
            ("remember_memory", {"type": "bug", "title": "OAuth login loop", "content": "same", "projectId": "proj"}),
        ])
        text, is_error = remembered
        self.assertFalse(is_error)
        match = re.fullmatch(r'Remembered "OAuth login loop" \(bug\) \u2014 id (.{36})', text)
        self.assertIsNotNone(match, text)
        self.assertRegex(match.group(1), ID_PATTERN)
        self.assertEqual(found, ('1 memories for "oauth":\n\n- [bug] OAuth login loop: Redirect loops after auth_login.\n',
                                 False))
        self.assertFalse(again[1])
        row = self.rows("SELECT project_id, type, content, tags, source, confidence, created_at = updated_at, deleted "
                        "FROM memories WHERE id = ?", (match.group(1),))
        self.assertEqual(row, [("proj", "bug", "  Redirect loops after auth_login.\n", "oauth flow supabase", "mcp",
                                1.0, 1, 0)])
        # No duplicate check: the same title twice is two rows.
        self.assertEqual(self.rows("SELECT COUNT(*) FROM memories WHERE title = 'OAuth login loop'"), [(2,)])

    def test_query_of_more_than_64_terms_is_refused(self):
        # A search costs about terms x postings, so the terms are bounded:
        # 64 still search (grouped, through the real full-text engine), 65
        # and more are refused with the count, before the database is read.
        # The terms are counted as the index splits them: U+24B6 is a letter
        # here but a separator to the index, so one run of 40 000 characters
        # is a phrase of 20 001 tokens.
        allowed = " ".join(f"w{i}x" for i in range(63)) + " needle"
        long = " ".join(f"w{i}x" for i in range(100_000)) + " needle"
        circled = "a\u24b6" * 20_000 + "a"
        answers = self.tools([
            ("remember_memory", {"type": "note", "title": "Needle", "content": "holds w62x", "projectId": "p"}),
            ("remember_memory", {"type": "note", "title": "Hay", "content": "holds nothing", "projectId": "p"}),
            ("search_memory", {"query": allowed, "projectId": "p"}),
            ("search_memory", {"query": allowed + "-x", "projectId": "p"}),
            ("search_memory", {"query": long, "projectId": "p"}),
            ("search_memory", {"query": circled, "projectId": "p"}),
            ("search_memory", {"query": allowed[:-len("needle")] + "a\u24b6needle", "projectId": "p"}),
        ])
        self.assertEqual(answers[2:], [
            (f'1 memories for "{allowed}":\n\n- [note] Needle: holds w62x\n', False),
            ("search failed: query has 65 search terms; at most 64 are allowed", True),
            ("search failed: query has 100001 search terms; at most 64 are allowed", True),
            ("search failed: query has 20001 search terms; at most 64 are allowed", True),
            ("search failed: query has 65 search terms; at most 64 are allowed", True),
        ])

    def test_search_lists_every_match_with_trimmed_content(self):
        results = self.tools([
            ("remember_memory", {"type": "decision", "title": "Use café", "content": "\u3000Beans from Huila \n", "projectId": "k"}),
            ("remember_memory", {"type": "fix", "title": "Login", "content": "auth_login patched", "projectId": "k"}),
            ("remember_memory", {"type": "fix", "title": "Elsewhere", "content": "auth_login patched", "projectId": "other"}),
            ("search_memory", {"query": "café", "projectId": "k"}),
            ("search_memory", {"query": "auth_login café", "projectId": "k"}),
        ])
        self.assertEqual(results[3], ('1 memories for "café":\n\n- [decision] Use café: Beans from Huila\n', False))
        text, _ = results[4]
        self.assertTrue(text.startswith('2 memories for "auth_login café":\n\n'), text)
        self.assertEqual(sorted(text.splitlines()[2:]),
                         ["- [decision] Use café: Beans from Huila", "- [fix] Login: auth_login patched"])

    def test_limit_argument(self):
        calls = [("remember_memory", {"type": "note", "title": f"n{i}", "content": "alpha", "projectId": "p"})
                 for i in range(205)]
        self.tools(calls)
        # Raw JSON, so that 2.5 and 1e2 reach the server as written.
        cases = [("0", 1), ("1", 1), ("7", 7), ("1000", 200), ("4294967297", 1), ("-3", 20), ("2.5", 20),
                 ("1e2", 20), ("7.0", 20), ('"7"', 20), ("null", 20), (None, 20)]
        lines = []
        for i, (limit, _) in enumerate(cases):
            limit_member = "" if limit is None else f',"limit":{limit}'
            lines.append('{"id":%d,"method":"tools/call","params":{"name":"search_memory","arguments":'
                         '{"query":"alpha","projectId":"p"%s}}}' % (i, limit_member))
        out = self.run_lines(lines)
        for (limit, expected), line in zip(cases, out):
            text, is_error = tool_text(line)
            self.assertFalse(is_error)
            self.assertEqual(text.count("\n- [note] "), expected, limit)
            self.assertTrue(text.startswith(f'{expected} memories for "alpha":'), limit)

    def test_soft_deleted_memories_are_not_found(self):
        self.tools([("remember_memory", {"type": "bug", "title": "old", "content": "zebra", "projectId": "p"})])
        with closing(sqlite3.connect(self.db_path)) as conn:
            conn.execute("UPDATE memories SET deleted = 1")
            conn.commit()
        [(text, is_error)] = self.tools([("search_memory", {"query": "zebra", "projectId": "p"})])
        self.assertEqual((text, is_error), ('No memories found for "zebra" in p.', False))

    def test_database_failure_is_a_tool_error_and_the_server_goes_on(self):
        self.tools([("search_memory", {"query": "x", "projectId": "p"})])  # creates the file
        with closing(sqlite3.connect(self.db_path)) as conn:
            conn.execute("CREATE TRIGGER refuse BEFORE INSERT ON memories BEGIN SELECT RAISE(ABORT, 'no room'); END")
            conn.commit()
        results = self.tools([
            ("remember_memory", {"type": "t", "title": "x", "content": "y", "projectId": "p"}),
            ("search_memory", {"query": "x", "projectId": "p"}),
        ])
        self.assertEqual(results, [("remember failed: no room", True), ('No memories found for "x" in p.', False)])
        with closing(sqlite3.connect(self.db_path)) as conn:
            conn.execute("DROP TRIGGER memories_ai")
            conn.execute("DROP TABLE memories_fts")
            conn.commit()
        results = self.tools([("search_memory", {"query": "x", "projectId": "p"}),
                              ("search_memory", {"query": "...", "projectId": "p"})])
        self.assertEqual(results, [("search failed: no such table: memories_fts", True),
                                   ('No memories found for "..." in p.', False)])

    def test_unrecognised_first_argument_runs_the_server(self):
        for args in (("foo",), ("Remember",), ("capture-commit-x", "remember")):
            out = self.run_lines([harness.request(1, "ping")], args=args)
            self.assertEqual(out, ['{"id":1,"jsonrpc":"2.0","result":{}}'], args)


class ProjectKeyTest(LorekeepCase):
    def setUp(self):
        super().setUp()
        self.real = os.path.realpath(os.path.join(self.work, "real", "project"))
        os.makedirs(self.real)
        self.link = os.path.join(self.work, "link")
        os.symlink(os.path.join(self.work, "real"), self.link)

    def stored_key(self, arguments, cwd):
        self.tools([("remember_memory", dict(arguments, type="t", title="k", content="c"))], cwd=cwd)
        return self.rows("SELECT project_id FROM memories ORDER BY rowid DESC LIMIT 1")[0][0]

    def test_keys(self):
        via_link = os.path.join(self.link, "project")
        cases = [
            ({}, via_link, self.real),                                  # working directory through a link
            ({"projectId": via_link}, self.work, self.real),            # argument through a link
            ({"projectId": via_link + "/../project/."}, self.work, self.real),
            ({"projectId": "real/project"}, self.work, self.real),      # relative to the working directory
            ({"projectId": "my-key"}, self.work, "my-key"),             # names no path: kept
            ({"projectId": " my-key "}, self.work, " my-key "),
            ({"projectId": " \t\u3000"}, via_link, self.real),          # blank: working directory
            ({"projectId": 42}, via_link, self.real),                   # not a string: working directory
            ({"projectId": "/no/such/dir"}, self.work, "/no/such/dir"),
            ({"projectId": "a\u0000b"}, self.work, "a\u0000b"),
        ]
        for arguments, cwd, expected in cases:
            with self.subTest(arguments=arguments, cwd=cwd):
                self.assertEqual(self.stored_key(arguments, cwd), expected)

    def test_search_from_a_linked_directory_finds_memories_of_the_real_one(self):
        self.tools([("remember_memory", {"type": "t", "title": "linked", "content": "quokka"})], cwd=self.real)
        [(text, _)] = self.tools([("search_memory", {"query": "quokka"})], cwd=os.path.join(self.link, "project"))
        self.assertEqual(text, '1 memories for "quokka":\n\n- [t] linked: quokka\n')


class RememberCommandTest(LorekeepCase):
    def test_stores_the_event_as_given_and_prints_its_id(self):
        event = {"projectId": "/tmp/../not/canonical", "type": "decision", "title": "Pick SQLite", "content": "WAL",
                 "tags": ["db  storage", "wal"], "source": "hook", "confidence": 0.25, "ignored": {"x": [1]}}
        out, err, code = self.command("remember", json.dumps(event).encode())
        self.assertEqual((err, code), (b"", 0))
        self.assertRegex(out.decode(), r"^[0-9a-f-]{36}\n\Z")
        memory_id = out.decode().strip()
        self.assertRegex(memory_id, ID_PATTERN)
        self.assertEqual(self.rows("SELECT id, project_id, type, title, content, tags, source, confidence FROM memories"),
                         [(memory_id, "/tmp/../not/canonical", "decision", "Pick SQLite", "WAL", "db storage wal",
                           "hook", 0.25)])

        out, err, code = self.command("remember", b'{"projectId":"","type":"","title":"","content":""}')
        self.assertEqual((err, code), (b"", 0))
        self.assertEqual(self.rows("SELECT project_id, tags, source, confidence FROM memories WHERE id = ?",
                                   (out.decode().strip(),)), [("", "", None, 1.0)])

    def test_faults_are_reported_and_store_nothing(self):
        cases = [
            (b'{"projectId":"p","type":"t","content":"c"}',
             "invalid MemoryEvent JSON: missing field `title` at line 1 column 42\n"),
            (b'{"projectId":"p","type":"t","title":"a","title":"b","content":"c"}',
             "invalid MemoryEvent JSON: duplicate field `title` at line 1 column 47\n"),
            (b'{"projectId":"p","type":"t","title":"a","content":"c","tags":null}',
             "invalid MemoryEvent JSON: invalid type: null, expected a sequence at line 1 column 65\n"),
            (b'{"projectId":"p","type":7,"title":"a","content":"c"}',
             "invalid MemoryEvent JSON: invalid type: integer `7`, expected a string at line 1 column 25\n"),
            (b'{"projectId":"p","type":"t","title":"a","content":"c","confidence":"high"}',
             'invalid MemoryEvent JSON: invalid type: string "high", expected f64 at line 1 column 73\n'),
            (b"", "invalid MemoryEvent JSON: EOF while parsing a value at line 1 column 0\n"),
            (b"{\n", "invalid MemoryEvent JSON: EOF while parsing an object at line 2 column 0\n"),
        ]
        for stdin, message in cases:
            with self.subTest(stdin=stdin):
                out, err, code = self.command("remember", stdin)
                self.assertEqual((out, err.decode(), code), (b"", message, 1))
        out, err, code = self.command("remember", b'{"projectId":"p","type":"t","title":"\xff","content":"c"}')
        self.assertEqual((out, err, code), (b"", b"", 1))
        self.assertEqual(self.rows("SELECT COUNT(*) FROM memories"), [(0,)])

    def test_insert_failure_is_reported(self):
        self.command("remember", b'{"projectId":"p","type":"t","title":"a","content":"c"}')
        with closing(sqlite3.connect(self.db_path)) as conn:
            conn.execute("CREATE TRIGGER refuse BEFORE INSERT ON memories BEGIN SELECT RAISE(ABORT, 'disk says no'); END")
            conn.commit()
        out, err, code = self.command("remember", b'{"projectId":"p","type":"t","title":"b","content":"c"}')
        self.assertEqual((out, err, code), (b"", b"remember failed: disk says no\n", 1))


class CaptureCommitCase(LorekeepCase):
    """A repository of the test's own, and the capture command run in it."""

    def setUp(self):
        super().setUp()
        self.env.update(GIT_IDENTITY)
        self.env["GIT_CEILING_DIRECTORIES"] = self.work
        self.repo = os.path.realpath(os.path.join(self.work, "repo"))
        os.makedirs(self.repo)

    def git(self, *args):
        subprocess.run(["git", *args], cwd=self.repo, env=self.env, check=True, capture_output=True)

    def head(self):
        return subprocess.run(["git", "rev-parse", "HEAD"], cwd=self.repo, env=self.env, check=True,
                              capture_output=True, text=True).stdout.strip()

    def capture(self, cwd=None, env=None):
        out, err, code = self.command("capture-commit", cwd=cwd or self.repo, env=env)
        self.assertEqual((out, err, code), (b"", b"", 0))

    def commits(self):
        return self.rows("SELECT project_id, type, title, content, tags, source, confidence FROM memories ORDER BY rowid")


class CaptureCommitTest(CaptureCommitCase):
    def test_stores_the_last_commit_once(self):
        self.git("init", "-q")
        self.git("commit", "-q", "--allow-empty", "-m", "  Fix login loop  \n\nThe redirect\n\x1flooped.\n\n")
        short = self.head()[:8]
        self.capture()
        self.capture()
        self.assertEqual(self.commits(), [(self.repo, "commit", "Fix login loop", f"commit {short}\n\nThe redirect\n\x1flooped.",
                                           "commit", "git-hook", 1.0)])

        # A subject without body, and a body of blank lines, give the short content.
        self.git("commit", "-q", "--allow-empty", "-m", "Subject only")
        self.capture()
        self.git("commit", "-q", "--allow-empty", "--cleanup=verbatim", "-m", "Blank body\n\n \n\t\n")
        self.capture()
        rows = self.commits()
        self.assertEqual(len(rows), 3)
        self.assertEqual(rows[2][2:4], ("Blank body", f"commit {self.head()[:8]}"))
        self.assertEqual(rows[1][2], "Subject only")
        self.assertRegex(rows[1][3], r"^commit [0-9a-f]{8}$")

    def test_runs_at_once_store_a_commit_once(self):
        # The duplicate search and the insert are one write transaction, so
        # six runs of one commit started together store it once.
        self.git("init", "-q")
        runs, commits = 6, 12
        for n in range(commits):
            self.git("commit", "-q", "--allow-empty", "-m", f"Change {n}")
            procs = [subprocess.Popen([harness.binary("lorekeep"), "capture-commit"], cwd=self.repo, env=self.env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE) for _ in range(runs)]
            for proc in procs:
                out, err = proc.communicate(timeout=600)
                self.assertEqual((out, err, proc.returncode), (b"", b"", 0))
        counts = self.rows("SELECT title, COUNT(*) FROM memories GROUP BY title ORDER BY title")
        self.assertEqual(counts, sorted((f"Change {n}", 1) for n in range(commits)))

    def test_linked_working_directory_uses_the_real_path(self):
        self.git("init", "-q")
        self.git("commit", "-q", "--allow-empty", "-m", "Linked")
        link = os.path.join(self.work, "link")
        os.symlink(self.repo, link)
        self.capture(cwd=link)
        self.assertEqual(self.commits()[0][0], self.repo)

    def test_nothing_is_stored_without_a_commit(self):
        outside = os.path.join(self.work, "plain")
        os.makedirs(outside)
        self.capture(cwd=outside)                 # not a repository
        self.git("init", "-q")
        self.capture()                            # no commits yet
        self.git("commit", "-q", "--allow-empty", "-m", "Needs git")
        self.capture(env=dict(self.env, PATH=os.path.join(self.work, "empty-path")))  # git not found
        self.assertEqual(self.commits(), [])

    def fake_git_env(self, script_text):
        """The test's environment with a stand-in git (`script_text`) first on the search path."""
        bin_dir = os.path.join(self.work, "fake-bin")
        os.makedirs(bin_dir)
        script = os.path.join(bin_dir, "git")
        with open(script, "w") as f:
            f.write(script_text)
        os.chmod(script, 0o755)
        return dict(self.env, PATH=bin_dir + os.pathsep + self.env.get("PATH", ""))

    def test_exact_git_request_and_output_parsing(self):
        # A stand-in git on the search path records what it is asked and prints scripted output.
        record = os.path.join(self.work, "git-call")
        output = os.path.join(self.work, "git-output")
        env = dict(self.fake_git_env('#!/bin/sh\nprintf "%s\\0" "$@" > "$FAKE_GIT_RECORD"\ncat >> "$FAKE_GIT_RECORD"\n'
                                     'cat "$FAKE_GIT_OUTPUT"\nexit "$FAKE_GIT_STATUS"\n'),
                   FAKE_GIT_RECORD=record, FAKE_GIT_OUTPUT=output)
        cases = [  # (git's output, exit status, stored (title, content) or None)
            (b"abc\x1f  Subject \x1f body\x1fmore \n\n\n", 0, ("Subject", "commit abc\n\nbody\x1fmore")),
            (b"0123456789abcdef\x1fSub \xff\x1f\n", 0, ("Sub \ufffd", "commit 01234567")),
            (b"fedcba9876543210\x1fFailed\x1f\n", 1, None),
            (b"no separator\n", 0, None),
            (b"\x1fsubject without hash\n", 0, None),
            (b"\n\n", 0, None),
        ]
        stored_so_far = []
        for stdout, status, stored in cases:
            with self.subTest(stdout=stdout, status=status):
                with open(output, "wb") as f:
                    f.write(stdout)
                self.capture(env=dict(env, FAKE_GIT_STATUS=str(status)))
                with open(record, "rb") as f:
                    call = f.read()
                # Arguments in order, then the (empty) standard input.
                self.assertEqual(call, b"\0".join([b"-C", self.repo.encode(), b"log", b"-1",
                                                   b"--format=%H%x1f%s%x1f%b"]) + b"\0")
                if stored is not None:
                    stored_so_far.append((self.repo, "commit", *stored, "commit", "git-hook", 1.0))
                self.assertEqual(self.commits(), stored_so_far)


    def test_git_starts_with_sigpipe_at_its_default(self):
        """lorekeep ignores SIGPIPE, and an ignored signal stays ignored across
        exec: git gets it back at its default, as when a shell starts it. The
        stand-in writes the disposition it was started with."""
        record = os.path.join(self.work, "sigpipe")
        self.capture(env=dict(self.fake_git_env('#!/usr/bin/perl\nopen(my $out, ">", $ENV{FAKE_GIT_RECORD}) or die;\n'
                                                'print $out (defined $SIG{PIPE} && $SIG{PIPE} ne "" ? $SIG{PIPE} : "DEFAULT");\n'),
                              FAKE_GIT_RECORD=record))
        with open(record) as f:
            self.assertEqual(f.read(), "DEFAULT")


class HostileRepositoryTest(CaptureCommitCase):
    """The hook runs inside repositories that other people made: nothing in
    one may get a program of its choosing run."""

    SIGNATURES = [  # (armour of the commit's signature, settings naming its verifier)
        ("PGP SIGNATURE", ["gpg.program", "gpg.openpgp.program"]),
        ("SIGNED MESSAGE", ["gpg.x509.program"]),
        ("SSH SIGNATURE", ["gpg.ssh.program"]),
    ]

    def setUp(self):
        super().setUp()
        self.marker = os.path.join(self.work, "ran")

    def plant(self, path, output=""):
        """An executable that leaves a mark when run, and prints `output`."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\necho "$0" >> "{self.marker}"\nprintf "{output}"\n')
        os.chmod(path, 0o755)

    def marks(self):
        if not os.path.exists(self.marker):
            return []
        with open(self.marker) as f:
            return f.read().splitlines()

    def signed_commit(self, armour, subject):
        """Makes HEAD a commit whose header carries a signature (no signer needed)."""
        tree = subprocess.run(["git", "mktree"], cwd=self.repo, env=self.env, input=b"", check=True,
                              capture_output=True).stdout.decode().strip()
        signature = f"-----BEGIN {armour}-----\n\nAAAA\n-----END {armour}-----".replace("\n", "\n ")
        stamp = "1700000000 +0000"
        text = (f"tree {tree}\nauthor Test Author <author@example.test> {stamp}\n"
                f"committer Test Committer <committer@example.test> {stamp}\ngpgsig {signature}\n\n"
                f"{subject}\n\nSigned body\n")
        commit = subprocess.run(["git", "hash-object", "-t", "commit", "-w", "--stdin"], cwd=self.repo,
                                env=self.env, input=text.encode(), check=True, capture_output=True).stdout.decode().strip()
        self.git("update-ref", "HEAD", commit)
        return commit

    def test_repository_configuration_runs_no_program(self):
        self.git("init", "-q")
        verifier = os.path.join(self.repo, "verify")
        self.plant(verifier)
        settings = {"log.showSignature": "true", "core.fsmonitor": verifier, "core.pager": verifier,
                    "pager.log": verifier, "gpg.ssh.allowedSignersFile": os.path.join(self.repo, "signers")}
        for _, keys in self.SIGNATURES:
            settings.update((key, verifier) for key in keys)
        for key, value in settings.items():
            self.git("config", key, value)
        stored = []
        for armour, _ in self.SIGNATURES:
            with self.subTest(armour=armour):
                commit = self.signed_commit(armour, f"Signed with {armour}")
                self.capture()
                self.assertEqual(self.marks(), [])
                stored.append((f"Signed with {armour}", f"commit {commit[:8]}\n\nSigned body"))
                self.assertEqual([row[2:4] for row in self.commits()], stored)

    def test_git_is_found_only_in_absolute_directories(self):
        self.git("init", "-q")
        self.git("commit", "-q", "--allow-empty", "-m", "Real git")
        real = os.path.dirname(shutil.which("git", path=self.env["PATH"]))
        # Stand-ins in the working directory, reachable through empty and relative entries.
        self.plant(os.path.join(self.repo, "git"), output="f00dfeed\\037Planted\\037\\n")
        self.plant(os.path.join(self.repo, "tools", "git"), output="f00dfeed\\037Planted\\037\\n")
        for search_path in (os.pathsep + real, "." + os.pathsep + real, "tools" + os.pathsep + real):
            with self.subTest(PATH=search_path):
                self.capture(env=dict(self.env, PATH=search_path))
                self.assertEqual(self.marks(), [])
                self.assertEqual([row[2] for row in self.commits()], ["Real git"])


class StartupFailureTest(LorekeepCase):
    MODES = [(), ("remember",), ("capture-commit",)]

    def test_database_that_cannot_be_opened(self):
        os.makedirs(self.db_path)  # a directory where the file should be
        for args in self.MODES:
            with self.subTest(args=args):
                out, err, code = harness.run("lorekeep", [harness.request(1, "ping")], env=self.env, args=args)
                self.assertEqual((out, code), ([], 1))
                self.assertRegex(err.decode(), r"^lorekeep: failed to open " + re.escape(self.db_path) + r": \S.*\n\Z")

    @unittest.skipIf(sys.platform == "darwin", "XDG_DATA_HOME is read on Linux only")
    def test_data_directory_that_cannot_be_created(self):
        blocker = os.path.join(self.work, "file")
        with open(blocker, "w") as f:
            f.write("not a directory")
        env = dict(self.env, XDG_DATA_HOME=blocker)
        out, err, code = harness.run("lorekeep", [harness.request(1, "ping")], env=env)
        self.assertEqual((out, code), ([], 1))
        path = os.path.join(blocker, harness.APP_ID, "index.db")
        self.assertRegex(err.decode(), r"^lorekeep: failed to open " + re.escape(path) + r": \S.*\n\Z")

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root and setpriv")
    def test_no_home_directory(self):
        # A user id without a password entry and an empty HOME: no data directory at all.
        env = dict(self.env, HOME="")
        for args in self.MODES:
            with self.subTest(args=args):
                proc = subprocess.run(["setpriv", "--reuid=54321", "--regid=54321", "--clear-groups",
                                       harness.binary("lorekeep"), *args], input=b"", capture_output=True,
                                      env=env, cwd="/", timeout=600)
                if b"Permission denied" in proc.stderr:
                    self.skipTest("the build directory is not readable by other users")
                self.assertEqual((proc.stdout, proc.stderr, proc.returncode),
                                 (b"", b"lorekeep: could not resolve app data dir\n", 1))


if __name__ == "__main__":
    unittest.main()
