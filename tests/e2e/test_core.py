"""Shared loop behaviour that transcripts cannot express (sizes, closed pipes)."""
import os
import subprocess
import unittest

import harness

SERVERS = ["lorekeep", "spendwatch", "postdeck", "keyporter"]


class CoreLoopTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.TempHome()
        self.env = harness.base_env(self.home.path)

    def tearDown(self):
        self.home.cleanup()

    def test_hostile_nesting_is_a_parse_error_and_the_loop_goes_on(self):
        line = '{"id":' + "[" * 100000 + "]" * 100000 + ',"method":"ping"}'
        for server in SERVERS:
            with self.subTest(server=server):
                out, err, code = harness.run(server, [line, '{"id":2,"method":"ping"}'], env=self.env)
                self.assertEqual(code, 0)
                self.assertEqual(err, b"")
                self.assertEqual(out, [
                    '{"error":{"code":-32700,"message":"parse error: recursion limit exceeded at line 1 column 133"},"id":null,"jsonrpc":"2.0"}',
                    '{"id":2,"jsonrpc":"2.0","result":{}}',
                ])

    def test_closed_stdout_ends_with_status_zero(self):
        for server in SERVERS:
            with self.subTest(server=server):
                r, w = os.pipe()
                os.close(r)  # nobody reads: the first response write fails
                proc = subprocess.Popen([harness.binary(server)], stdin=subprocess.PIPE,
                                        stdout=w, stderr=subprocess.PIPE, env=self.env)
                os.close(w)
                _, err = proc.communicate(b'{"id":1,"method":"ping"}\n{"id":2,"method":"ping"}\n', timeout=600)
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(err, b"")

    def test_responses_follow_request_order_when_pipelined(self):
        lines = [harness.request(i, "ping") for i in range(2000)]
        for server in SERVERS:
            with self.subTest(server=server):
                out, _, code = harness.run(server, lines, env=self.env)
                self.assertEqual(code, 0)
                self.assertEqual(out, [f'{{"id":{i},"jsonrpc":"2.0","result":{{}}}}' for i in range(2000)])

    def test_nul_bytes_inside_strings_are_escaped(self):
        for server in SERVERS:
            with self.subTest(server=server):
                out, _, _ = harness.run(server, ['{"id":"a\\u0000b","method":"ping"}'], env=self.env)
                self.assertEqual(out, ['{"id":"a\\u0000b","jsonrpc":"2.0","result":{}}'])


if __name__ == "__main__":
    unittest.main()
