"""Odd input on standard input and a closed standard output: every server
answers, refuses or ends the way the protocol says, and never crashes."""
import json
import os
import subprocess
import unittest

import harness
from stub_http import StubServer

SERVERS = ("lorekeep", "spendwatch", "postdeck", "keyporter")
PING = harness.request(1, "ping")
PONG = '{"id":1,"jsonrpc":"2.0","result":{}}'


def parse_error(detail):
    return harness.compact({"error": {"code": -32700, "message": "parse error: " + detail}, "id": None,
                            "jsonrpc": "2.0"})


class OddInputTest(harness.ServerTest):
    def run_bytes(self, server, data, args=()):
        proc = subprocess.run([harness.binary(server), *args], input=data, capture_output=True, env=self.env,
                              timeout=600)
        return proc.stdout, proc.stderr, proc.returncode

    def test_input_cut_off_by_end_of_input(self):
        cases = (
            # A complete request without its line break is still answered.
            (b'{"id":1,"method":"ping"}', PONG.encode() + b"\n"),
            # Half a request is a parse error, then the session ends normally.
            (PING.encode() + b'\n{"id":2,"method":"pi', None),
            # Half a UTF-8 sequence is undecodable input: the loop ends without a word.
            (PING.encode() + b'\n{"id":2,"method":"ping","x":"\xc3', PONG.encode() + b"\n"),
        )
        for server in SERVERS:
            for data, expected in cases:
                with self.subTest(server=server, data=data[-12:]):
                    out, err, code = self.run_bytes(server, data)
                    self.assertEqual((err, code), (b"", 0))
                    if expected is None:
                        lines = out.decode().splitlines()
                        self.assertEqual(lines[0], PONG)
                        self.assertEqual(len(lines), 2, lines)
                        message = json.loads(lines[1])
                        self.assertEqual((message["id"], message["error"]["code"]), (None, -32700))
                        self.assertRegex(message["error"]["message"], r"^parse error: .* at line 1 column \d+$")
                    else:
                        self.assertEqual(out, expected)

    def test_raw_nul_bytes_are_parse_errors_and_the_session_goes_on(self):
        for server in SERVERS:
            for line in (b'{"id":1,"method":"pi\x00ng"}', b'\x00', b'{"id":1,"method":"ping"}\x00'):
                with self.subTest(server=server, line=line):
                    out, err, code = self.run_bytes(server, line + b"\n" + PING.encode() + b"\n")
                    self.assertEqual((err, code), (b"", 0))
                    lines = out.decode().splitlines()
                    self.assertEqual(len(lines), 2, lines)
                    self.assertEqual(json.loads(lines[0])["error"]["code"], -32700)
                    self.assertEqual(lines[1], PONG)

    def test_escaped_nul_inside_strings_is_plain_data(self):
        # The method name with an escaped NUL is a different method, echoed escaped.
        for server in SERVERS:
            with self.subTest(server=server):
                out = self.run_lines(['{"id":1,"method":"ping\\u0000"}', PING], name=server)
                self.assertEqual(out, ['{"error":{"code":-32601,"message":"method not found: ping\\u0000"},'
                                       '"id":1,"jsonrpc":"2.0"}', PONG])
        # lorekeep stores and finds a memory whose texts hold NUL characters.
        out = self.run_lines([
            harness.call(1, "remember_memory", {"type": "bug", "title": "nul\u0000title",
                                                "content": "before\u0000after nulmark", "projectId": "nul"}),
            harness.call(2, "search_memory", {"query": "nulmark", "projectId": "nul"}),
        ], name="lorekeep")
        self.assertEqual(len(out), 2)
        self.assertIn("\\u0000", out[0])
        text, is_error = harness.tool_text(out[1])
        self.assertFalse(is_error, text)
        self.assertIn("nul\u0000title", text)
        # The remember command takes the same event from standard input.
        event = harness.compact({"projectId": "nul", "type": "fix", "title": "a\u0000b", "content": "c\u0000d"})
        out, err, code = self.run_bytes("lorekeep", event.encode(), args=("remember",))
        self.assertEqual((err, code), (b"", 0))
        self.assertRegex(out.decode(), r"^[0-9a-f-]{36}\n$")

    def test_escaped_nul_reaches_peers_encoded(self):
        with StubServer() as broker:
            broker.reply("GET", "/inventory", (200, {"secrets": []}))
            self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = self.home.write_app_file(
                "broker.json", json.dumps({"baseUrl": broker.base_url, "token": "t"}))
            text, is_error = self.call_tool("list_halvora_secrets", {"terminalId": "w\u00001"}, name="keyporter")
            self.assertEqual((text, is_error), ('{"secrets":[]}', False))
            self.assertEqual(broker.requests[0].query, "terminalId=w%001")
        # The Meta servers refuse or carry such text without a crash.
        for server, tool, arguments in (
                ("spendwatch", "meta_ads_preview_draft", {"account_id": "act_1\u0000", "campaign_name": "a\u0000b"}),
                ("spendwatch", "meta_ads_insights", {"campaign_id": "12\u00003"}),
                ("postdeck", "meta_social_prepare_post", {"caption": "x\u0000y", "target_ids": ["1\u0000"]})):
            with self.subTest(server=server, tool=tool):
                out = self.run_lines([harness.call(1, tool, arguments), PING], name=server)
                self.assertEqual(len(out), 2, out)
                self.assertEqual(json.loads(out[0])["id"], 1)
                self.assertEqual(out[1], PONG)

    def test_closed_standard_output(self):
        """The client closes its end: the next response write fails and the
        server ends with status 0, quietly. Parse errors that cannot be
        written do not end the session by themselves."""
        for server in SERVERS:
            for lines in ([PING] * 200, ["not json"] * 50 + [PING] * 200):
                with self.subTest(server=server, first=lines[0]):
                    read_end, write_end = os.pipe()
                    os.close(read_end)
                    proc = subprocess.Popen([harness.binary(server)], stdin=subprocess.PIPE, stdout=write_end,
                                            stderr=subprocess.PIPE, env=self.env)
                    os.close(write_end)
                    try:
                        proc.stdin.write("".join(l + "\n" for l in lines).encode())
                        proc.stdin.close()
                    except BrokenPipeError:
                        pass  # it had already stopped reading, as it should
                    err = proc.stderr.read()
                    proc.stderr.close()
                    self.assertEqual((proc.wait(timeout=600), err), (0, b""))

    def test_remember_command_with_closed_output_stores_and_ends_without_a_signal(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        event = harness.compact({"projectId": "closed", "type": "fix", "title": "t", "content": "closed out"})
        proc = subprocess.Popen([harness.binary("lorekeep"), "remember"], stdin=subprocess.PIPE, stdout=write_end,
                                stderr=subprocess.PIPE, env=self.env)
        os.close(write_end)
        _, err = proc.communicate(event.encode(), timeout=600)
        self.assertGreaterEqual(proc.returncode, 0, "killed by a signal")
        out = self.run_lines([harness.call(1, "search_memory", {"query": "closed", "projectId": "closed"})],
                             name="lorekeep")
        self.assertIn("closed out", harness.tool_text(out[0])[0])


if __name__ == "__main__":
    unittest.main()
