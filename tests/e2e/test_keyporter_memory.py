"""keyporter's memory over many calls: a broker token that changes on every
call must not be kept once its call is over. Peak resident set of the real
program over pipes; memory figures mean nothing under the sanitizers."""
import json
import secrets
import socket
import subprocess
import unittest

import harness
from harness import call, tool_text

TOKEN_BYTES = 900 * 1024  # the discovery file holds at most 1 MiB
CALLS = 40


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class KeyporterMemoryTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.TempHome()
        self.addCleanup(self.home.cleanup)
        self.env = harness.base_env(self.home.path)
        self.discovery = self.home.write_app_file("agent-secret-broker.json", "{}")
        self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = self.discovery
        self.base_url = "http://127.0.0.1:%d" % closed_port()  # nothing listens: each call fails fast

    def peak_after_calls(self, calls):
        """The peak resident KiB over the life of one keyporter that answers
        `calls` calls, each with a token written just before it."""
        proc = harness.popen_measured([harness.binary("keyporter")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, env=self.env)

        def rotated_call(id_):
            token = secrets.token_hex(TOKEN_BYTES // 2)
            with open(self.discovery, "w") as f:
                json.dump({"baseUrl": self.base_url, "token": token}, f)
            proc.stdin.write((call(id_, "list_halvora_secrets", {"terminalId": "w"}) + "\n").encode())
            proc.stdin.flush()
            text, is_error = tool_text(proc.stdout.readline().decode())
            self.assertTrue(is_error, text)
            self.assertTrue(text.startswith("list_halvora_secrets failed: error sending request"), text[:200])
            self.assertNotIn(token[:64], text)

        try:
            for id_ in range(1, calls + 1):
                rotated_call(id_)
        finally:
            _, err = proc.communicate(timeout=600)
        self.assertEqual((err, proc.returncode), (b"", 0))
        return harness.peak_resident_kib(proc)

    def test_a_token_rotated_before_every_call_is_not_kept(self):
        after_few = self.peak_after_calls(3)
        after_many = self.peak_after_calls(3 + CALLS)
        # Keeping every token would add CALLS × 900 KiB (about 35 MiB).
        self.assertLess(after_many - after_few, 8 * 1024, "peak KiB after 3 calls %d, after %d more %d"
                        % (after_few, CALLS, after_many))


if __name__ == "__main__":
    unittest.main()
