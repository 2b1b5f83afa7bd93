"""64 MiB input lines: a request padded to 64 MiB is answered, 64 MiB of
garbage or of nesting is one short parse error, a tool argument of 64 MiB gets
one answer; after each the same process answers the next request."""
import json
import subprocess
import unittest

import harness

MIB64 = 64 * 1024 * 1024
PING = harness.request(2, "ping")
PONG = '{"id":2,"jsonrpc":"2.0","result":{}}'

BIG_ARGUMENT_CALLS = {
    "lorekeep": ("remember_memory", {"type": "bug", "title": "big", "projectId": "big"}, "content"),
    "spendwatch": ("meta_ads_preview_draft", {"account_id": "act_1"}, "campaign_name"),
    "postdeck": ("meta_social_prepare_post", {"target_ids": ["1"]}, "caption"),
    "keyporter": ("request_with_secret", {"terminalId": "w", "key": "K", "url": "https://example.com/",
                                          "method": "POST"}, "body"),
}


class LargeInputTest(harness.ServerTest):
    def exchange(self, server, first_line):
        data = first_line + b"\n" + PING.encode() + b"\n"
        proc = subprocess.run([harness.binary(server)], input=data, capture_output=True, env=self.env, timeout=600)
        self.assertEqual((proc.stderr, proc.returncode), (b"", 0))
        lines = proc.stdout.split(b"\n")
        self.assertEqual(lines[-1], b"")
        self.assertEqual(len(lines), 3, [l[:200] for l in lines])
        self.assertEqual(lines[1].decode(), PONG)
        return lines[0]

    def test_64_mib_lines(self):
        padded = b'{"id":1,"method":"ping","pad":"' + b"a" * MIB64 + b'"}'
        for server in ("lorekeep", "spendwatch", "postdeck", "keyporter"):
            with self.subTest(server=server, case="padded request"):
                self.assertEqual(self.exchange(server, padded), b'{"id":1,"jsonrpc":"2.0","result":{}}')
            with self.subTest(server=server, case="64 MiB argument"):
                tool, arguments, big_key = BIG_ARGUMENT_CALLS[server]
                line = harness.call(1, tool, {**arguments, big_key: "b" * MIB64}).encode()
                answer = json.loads(self.exchange(server, line))
                self.assertEqual(answer["id"], 1)
                self.assertEqual(len(answer["result"]["content"]), 1)
            if server != "lorekeep":
                continue  # the shared loop refuses these alike in every program
            for name, line in (("garbage", b"x" * MIB64), ("nesting", b"[" * MIB64)):
                with self.subTest(server=server, case=name):
                    answer = self.exchange(server, line)
                    self.assertLess(len(answer), 1000)  # the fault is described, not echoed
                    message = json.loads(answer)
                    self.assertEqual((message["id"], message["error"]["code"]), (None, -32700))


if __name__ == "__main__":
    unittest.main()
