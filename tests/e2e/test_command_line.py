"""`--version` and `--help`: answered at once, before any file is opened or
any input is read; every other argument keeps its meaning."""
import os
import shutil
import subprocess
import tempfile
import unittest

import harness

SERVERS = ["lorekeep", "spendwatch", "postdeck", "keyporter"]
# The variables each program's help names besides HOME and HALVORA_LOG.
OWN_VARIABLES = {
    "lorekeep": ["PATH"],
    "spendwatch": ["META_USER_ACCESS_TOKEN", "HALVORA_GRAPH_API_BASE_URL", "HALVORA_NETWORK_STALL_SECONDS"],
    "postdeck": ["META_USER_ACCESS_TOKEN", "HALVORA_GRAPH_API_BASE_URL", "HALVORA_FACEBOOK_WEB_BASE_URL",
                 "HALVORA_INSTAGRAM_WEB_BASE_URL", "HALVORA_NETWORK_STALL_SECONDS"],
    "keyporter": ["HALVORA_AGENT_SECRET_BROKER_FILE", "HALVORA_NETWORK_STALL_SECONDS"],
}
# Long enough for any machine; it only keeps a program that waits on its input from hanging the suite.
HANG_GUARD_SECONDS = 120


class VersionAndHelpTest(unittest.TestCase):
    def setUp(self):
        # An empty home: the test sees whatever a program would create in it.
        self.home = tempfile.mkdtemp(prefix="halvora-home-")
        self.env = dict(harness.base_env(self.home), HALVORA_LOG="1")

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def answer(self, server, option):
        """Runs `server option` with standard input a pipe that is never
        closed; returns (stdout, stderr, status)."""
        proc = subprocess.Popen([harness.binary(server), option], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env)
        try:
            proc.wait(timeout=HANG_GUARD_SECONDS)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            self.fail(f"{server} {option} waited on its input")
        finally:
            out, err = proc.stdout.read(), proc.stderr.read()
            proc.stdin.close()
            proc.stdout.close()
            proc.stderr.close()
        return out.decode("utf-8"), err, proc.returncode

    def test_version_is_one_line_and_touches_nothing(self):
        for server in SERVERS:
            with self.subTest(server=server):
                out, err, code = self.answer(server, "--version")
                self.assertEqual((out, err, code), (f"{server} 0.3.1\n", b"", 0))
                self.assertEqual(os.listdir(self.home), [], "nothing is created, not even the database")

    def test_help_says_what_the_program_is_and_touches_nothing(self):
        data_dir = harness.app_data_dir(self.home)
        for server in SERVERS:
            with self.subTest(server=server):
                out, err, code = self.answer(server, "--help")
                self.assertEqual((err, code), (b"", 0))
                self.assertTrue(out.startswith(f"{server} 0.3.1: "), out)
                for text in ["Usage:", f"  {server}  ", f"  {server} --version  ", f"  {server} --help  ",
                             "Environment:", "  HOME  ", "  HALVORA_LOG  ", f"here: {data_dir}\n",
                             "share/doc/halvora-servers/README.md", *OWN_VARIABLES[server]]:
                    self.assertIn(text, out)
                self.assertEqual(os.listdir(self.home), [])
        out, _, _ = self.answer("lorekeep", "--help")
        for text in ["  lorekeep remember  ", "  lorekeep capture-commit  ", "index.db"]:
            self.assertIn(text, out)


class OtherArgumentsTest(harness.ServerTest):
    """Only the exact first argument `--version` or `--help` is an option."""

    def test_other_first_arguments_run_the_server(self):
        for server in SERVERS:
            for args in (["-h"], ["--Version"], ["--help=1"], ["foo", "--help"]):
                with self.subTest(server=server, args=args):
                    out = self.run_lines(['{"id":1,"method":"ping"}'], name=server, args=args)
                    self.assertEqual(out, ['{"id":1,"jsonrpc":"2.0","result":{}}'])

    def test_lorekeep_commands_keep_their_meaning_with_an_option_after_them(self):
        out, err, code = harness.run("lorekeep", "", env=self.env, args=["remember", "--help"])
        self.assertEqual((out, code), ([], 1))
        self.assertTrue(err.startswith(b"invalid MemoryEvent JSON: "), err)
        out, err, code = harness.run("lorekeep", "", env=self.env, args=["capture-commit", "--version"],
                                     cwd=self.home.path)
        self.assertEqual((out, err, code), ([], b"", 0))


if __name__ == "__main__":
    unittest.main()
