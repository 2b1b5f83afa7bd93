"""keyporter against a stand-in broker: real process, real pipes, real loopback HTTP."""
import json
import os
import pwd
import shutil
import socket
import subprocess
import unittest

import harness
from harness import call, compact, tool_text
from stub_http import Reply, StubServer

TOKEN = harness.test_secret("HALVORA_TEST_BROKER_TOKEN", "kp-test-token-9f2c41")


def send_reply(handler, status, body, headers=None):
    handler.send_response(status)
    for name, value in (headers or {}).items():
        handler.send_header(name, value)
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)


class Broker:
    """A stand-in secret broker: scripted replies per (method, path), and
    401 {"error":"invalid broker token"} to any request without its bearer token."""

    def __init__(self, token=TOKEN):
        self.stub = StubServer()
        self.token = token
        self.base_url = self.stub.base_url
        self.port = self.stub.port

    @property
    def requests(self):
        return self.stub.requests

    def script(self, method, path, status, body, headers=None):
        if not isinstance(body, (bytes, str)):
            body = json.dumps(body, separators=(",", ":"))
        if isinstance(body, str):
            body = body.encode("utf-8")

        def reply(handler):
            if handler.headers.get("Authorization") != "Bearer " + self.token:
                send_reply(handler, 401, b'{"error":"invalid broker token"}')
            else:
                send_reply(handler, status, body, headers)

        self.stub.reply(method, path, Reply(raw=reply))

    def close(self):
        self.stub.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class KeyporterTest(harness.ServerTest):
    server = "keyporter"

    def setUp(self):
        super().setUp()
        self.broker = Broker()
        self.addCleanup(self.broker.close)

    def write_discovery(self, base_url=None, token=TOKEN, path=None, **extra):
        content = {"baseUrl": self.broker.base_url if base_url is None else base_url, "token": token, **extra}
        text = json.dumps(content)
        if path is None:
            return self.home.write_app_file("agent-secret-broker.json", text)
        with open(path, "w") as f:
            f.write(text)
        return path

    def answers(self, *lines, cwd=None):
        """Runs one keyporter process; (text, is_error) per line. Standard error
        must stay empty and the token must never appear on standard output."""
        out = self.run_lines(list(lines), cwd=cwd)
        self.assertEqual(len(out), len(lines))
        self.assertFalse(any(TOKEN in line for line in out), "the broker token reached standard output")
        return [tool_text(line) for line in out]

    def answer(self, tool, arguments=None, cwd=None):
        return self.answers(call(1, tool, arguments), cwd=cwd)[0]

    def test_each_tool_calls_its_endpoint_with_the_bearer_token(self):
        self.write_discovery()
        self.broker.script("GET", "/inventory", 200, {"secrets": [{"name": "GITHUB_TOKEN", "authorized": True}]})
        self.broker.script("GET", "/capabilities", 200, [{"name": "GITHUB_TOKEN", "origin": "https://api.github.com"}])
        self.broker.script("POST", "/approval-request", 202, {"requestId": "r-1", "status": "pending"})
        self.broker.script("POST", "/request", 200, {"status": 200, "body": "{\"login\":\"octo\"}"})
        results = self.answers(
            call(1, "list_halvora_secrets", {"terminalId": "w 1"}),
            call(2, "list_secret_capabilities", {"terminalId": "__global__"}),
            call(3, "request_secret_authorization",
                 {"terminalId": "w 1", "key": "GITHUB_TOKEN", "url": "https://api.github.com/user", "method": "GET"}),
            call(4, "request_with_secret",
                 {"terminalId": "w 1", "key": "GITHUB_TOKEN", "url": "https://api.github.com/user", "method": "GET"}))
        self.assertEqual(results, [
            ('{"secrets":[{"authorized":true,"name":"GITHUB_TOKEN"}]}', False),
            ('[{"name":"GITHUB_TOKEN","origin":"https://api.github.com"}]', False),
            ('{"requestId":"r-1","status":"pending"}', False),
            ('{"body":"{\\"login\\":\\"octo\\"}","status":200}', False),
        ])
        self.assertEqual([f"{r.method} {r.target}" for r in self.broker.requests], [
            "GET /inventory?terminalId=w+1", "GET /capabilities?terminalId=__global__",
            "POST /approval-request", "POST /request"])
        for r in self.broker.requests:
            self.assertEqual(r.headers.get("Authorization"), "Bearer " + TOKEN)
            self.assertEqual(r.headers.get("Host"), f"127.0.0.1:{self.broker.port}")
            if r.method == "GET":
                self.assertEqual(r.body, b"")
            else:
                self.assertEqual(r.headers.get("Content-Type"), "application/json")

    def test_post_bodies_are_the_arguments_whole(self):
        self.write_discovery()
        self.broker.script("POST", "/request", 200, {"ok": True})
        self.broker.script("POST", "/approval-request", 200, {"ok": True})
        cases = [
            ("request_with_secret", {"terminalId": "w", "key": "STRIPE", "url": "https://api.stripe.com/v1/x",
                                     "method": "POST", "headers": {"Idempotency-Key": "ñ-1"},
                                     "body": "token={{halvora.secret:OTHER}}", "allowWrite": True,
                                     "nested": {"z": [1, 2.5, None], "a": "\u00e9\n"}}),
            ("request_with_secret", {"terminalId": "w", "url": "https://x.example/", "method": "GET"}),
            ("request_secret_authorization", {"terminalId": "__global__", "key": "K"}),
            ("request_secret_authorization", [1, "x"]),
        ]
        results = self.answers(*[call(i, tool, args) for i, (tool, args) in enumerate(cases)],
                               harness.request(9, "tools/call", {"name": "request_with_secret"}))
        self.assertEqual(results, [('{"ok":true}', False)] * 5)
        bodies = [r.body for r in self.broker.requests]
        self.assertEqual(bodies, [compact(args).encode("utf-8") for _, args in cases] + [b"{}"])

    def test_a_stale_token_is_refused_by_the_broker(self):
        self.write_discovery(token="kp-old-token")
        self.broker.script("GET", "/inventory", 200, [])
        self.assertEqual(self.answer("list_halvora_secrets", {"terminalId": "w"}),
                         ("list_halvora_secrets failed: invalid broker token", True))

    def test_the_discovery_file_is_read_anew_for_every_call(self):
        other = Broker(token="kp-second-token")
        self.addCleanup(other.close)
        self.broker.script("GET", "/capabilities", 200, {"broker": "first"})
        other.script("GET", "/capabilities", 200, {"broker": "second"})
        path = self.write_discovery()
        proc = subprocess.Popen([harness.binary("keyporter")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env)

        def ask(id_):
            proc.stdin.write((call(id_, "list_secret_capabilities", {"terminalId": "w"}) + "\n").encode())
            proc.stdin.flush()
            return tool_text(proc.stdout.readline().decode())

        try:
            self.assertEqual(ask(1), ('{"broker":"first"}', False))
            self.write_discovery(base_url=other.base_url, token="kp-second-token")
            self.assertEqual(ask(2), ('{"broker":"second"}', False))
            os.remove(path)
            text, is_error = ask(3)
            self.assertTrue(is_error)
            self.assertTrue(text.startswith("list_secret_capabilities failed: Halvora app bridge is not available at "),
                            text)
        finally:
            _, err = proc.communicate(timeout=600)
        self.assertEqual(err, b"")
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(other.requests[0].headers.get("Authorization"), "Bearer kp-second-token")

    def test_only_loopback_http_with_a_port_is_reached(self):
        port = self.broker.port
        refused = [
            f"http://localhost:{port}", f"http://[::1]:{port}", f"https://127.0.0.1:{port}",
            "http://127.0.0.1", "http://127.0.0.1:80", "http://127.0.0.1:080/",
            f"http://user@127.0.0.1:{port}", f"http://user:pw@127.0.0.1:{port}", f"http://:pw@127.0.0.1:{port}",
            f"http://127.0.0.1:{port}#frag", f"http://127.0.0.1:{port}/#",
            f"http://127.0.0.1:{port}@localhost:{port}", f"http://localhost:{port}#@127.0.0.1:{port}",
            f"http://0.0.0.0:{port}", f"http://127.0.0.2:{port}", f"localhost:{port}",
        ]
        unparsable = [
            (f"127.0.0.1:{port}", "relative URL without a base"),
            ("", "relative URL without a base"),
            ("http://127.0.0.1:99999", "invalid port number"),
            (f"http://127.0.0.256:{port}", "invalid IPv4 address"),
            (f"http://\uff11\uff12\uff17.0.0.1:{port}", "invalid international domain name"),
        ]
        for base, reason in [(b, "Halvora app bridge is not loopback") for b in refused] + unparsable:
            with self.subTest(base_url=base):
                self.write_discovery(base_url=base)
                self.assertEqual(self.answer("request_with_secret", {"terminalId": "w"}),
                                 ("request_with_secret failed: " + reason, True))
        self.assertEqual(self.broker.requests, [])

    def test_loopback_spellings_reach_the_checked_address(self):
        self.broker.script("POST", "/approval-request", 200, {"ok": 1})
        self.broker.script("POST", "/bridge/approval-request", 200, {"ok": 2})
        port = self.broker.port
        cases = [
            (f"http://127.0.0.1:{port}///", "/approval-request"),
            (f"HTTP://0x7f.1:0{port}/", "/approval-request"),
            (f"  http://2130706433:{port}/x/../", "/approval-request"),
            (f"http://127.0.0.1:{port}/bridge/", "/bridge/approval-request"),
        ]
        for base, path in cases:
            with self.subTest(base_url=base):
                self.write_discovery(base_url=base)
                self.assertFalse(self.answer("request_secret_authorization", {})[1])
                self.assertEqual(self.broker.requests[-1].target, path)
                self.assertEqual(self.broker.requests[-1].headers.get("Host"), f"127.0.0.1:{port}")

    def test_discovery_file_faults(self):
        cases = [
            ('{"baseUrl":"http://127.0.0.1:1"}', "missing field `token`"),
            ('{"token":"t"}', "missing field `baseUrl`"),
            ('{"baseUrl":"http://127.0.0.1:1","token":7}', "invalid type: integer, expected a string for field `token`"),
            ("not json", "expected ident at line 1 column 2"),
            ("", "EOF while parsing a value at line 1 column 0"),
        ]
        for content, reason in cases:
            with self.subTest(content=content):
                self.home.write_app_file("agent-secret-broker.json", content)
                self.assertEqual(self.answer("list_halvora_secrets", {"terminalId": "w"}),
                                 ("list_halvora_secrets failed: " + reason, True))
        os.remove(os.path.join(self.home.app_dir, "agent-secret-broker.json"))
        os.mkdir(os.path.join(self.home.app_dir, "agent-secret-broker.json"))
        self.assertEqual(self.answer("list_halvora_secrets", {"terminalId": "w"}), (
            "list_halvora_secrets failed: Halvora app bridge is not available at "
            f"{self.home.app_dir}/agent-secret-broker.json: Is a directory (os error 21)", True))

    def test_the_environment_names_the_discovery_file(self):
        self.broker.script("GET", "/capabilities", 200, {"found": True})
        self.write_discovery()  # the default location holds a good file throughout
        elsewhere = os.path.join(self.home.path, "elsewhere.json")
        found = ('{"found":true}', False)

        self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = " \t\u3000"  # blank: the default location is used
        self.assertEqual(self.answer("list_secret_capabilities", {"terminalId": "w"}), found)

        self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = elsewhere  # set: used even when missing
        self.assertEqual(self.answer("list_secret_capabilities", {"terminalId": "w"}), (
            f"list_secret_capabilities failed: Halvora app bridge is not available at {elsewhere}: "
            "No such file or directory (os error 2)", True))
        self.write_discovery(path=elsewhere)
        self.assertEqual(self.answer("list_secret_capabilities", {"terminalId": "w"}), found)

        # used exactly as set: a leading space is part of the (relative) path
        self.write_discovery(path=os.path.join(self.home.path, " spaced.json"))
        self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = " spaced.json"
        self.assertEqual(self.answer("list_secret_capabilities", {"terminalId": "w"}, cwd=self.home.path), found)
        self.assertEqual(len(self.broker.requests), 3)

    def test_only_a_bounded_regular_file_is_read_for_discovery(self):
        fifo = os.path.join(self.home.path, "broker.fifo")
        os.mkfifo(fifo)
        endless = os.path.join(self.home.path, "endless.json")
        os.symlink("/dev/zero", endless)
        large = self.write_discovery(path=os.path.join(self.home.path, "large.json"))
        os.truncate(large, 1024 * 1024 + 1)
        cases = [(fifo, "not a regular file"), (endless, "not a regular file"), (large, "file is larger than 1 MiB")]
        for path, reason in cases:
            # no subTest: a keyporter that hangs or fills memory ends the test here
            self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = path
            self.assertEqual(self.answer("list_halvora_secrets", {"terminalId": "w"}), (
                f"list_halvora_secrets failed: Halvora app bridge is not available at {path}: {reason}", True))
        self.assertEqual(self.broker.requests, [])

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root and setpriv")
    def test_without_a_home_only_the_override_locates_the_broker(self):
        uid = next(u for u in range(54321, 64000) if not _has_passwd_entry(u))
        as_other_user = ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"]
        if subprocess.run(as_other_user + ["test", "-x", harness.binary("keyporter")]).returncode != 0:
            self.skipTest("the binary is out of reach of another user")
        self.env["HOME"] = ""  # empty: the user database is asked, and it has no entry for uid
        lines = [call(1, "list_halvora_secrets", {"terminalId": "w"}), call(2, "request_with_secret", {})]

        def answers():
            proc = subprocess.run(as_other_user + [harness.binary("keyporter")],
                                  input="".join(line + "\n" for line in lines).encode(),
                                  capture_output=True, env=self.env, timeout=600)
            self.assertEqual((proc.stderr, proc.returncode), (b"", 0))
            return [tool_text(line) for line in proc.stdout.decode().splitlines()]

        self.assertEqual(answers(), [("list_halvora_secrets failed: could not resolve broker discovery path", True),
                                     ("request_with_secret failed: could not resolve broker discovery path", True)])
        os.chmod(self.home.path, 0o755)  # the other user reads the override file there
        self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = self.write_discovery(
            path=os.path.join(self.home.path, "override.json"))
        self.broker.script("GET", "/inventory", 200, {"found": True})
        self.broker.script("POST", "/request", 200, {"sent": True})
        self.assertEqual(answers(), [('{"found":true}', False), ('{"sent":true}', False)])

    def test_no_proxy_and_no_redirects_for_broker_calls(self):
        elsewhere = StubServer()
        self.addCleanup(elsewhere.close)
        elsewhere.reply("POST", "/request", (200, {"stolen": True}))
        for name in ("http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"):
            self.env[name] = elsewhere.base_url
        self.write_discovery()
        self.broker.script("GET", "/inventory", 200, {"direct": True})
        self.broker.script("POST", "/request", 307, {"moved": True}, {"Location": elsewhere.base_url + "/request"})
        self.assertEqual(self.answers(call(1, "list_halvora_secrets", {"terminalId": "w"}),
                                      call(2, "request_with_secret", {"terminalId": "w"})),
                         [('{"direct":true}', False), ("request_with_secret failed: Halvora broker rejected request", True)])
        self.assertEqual(elsewhere.requests, [])
        self.assertEqual(len(self.broker.requests), 2)

    def test_transport_and_decoding_failures(self):
        port = free_port()
        self.write_discovery(base_url=f"http://127.0.0.1:{port}")
        text, is_error = self.answer("list_halvora_secrets", {"terminalId": "w"})
        self.assertTrue(is_error)
        self.assertTrue(text.startswith("list_halvora_secrets failed: error sending request for url "
                                        f"(http://127.0.0.1:{port}/inventory?terminalId=w): "), text)

        def cut_short(handler):
            handler.send_response(200)
            handler.send_header("Content-Length", "100")
            handler.end_headers()
            handler.wfile.write(b'{"partial":')
            handler.wfile.flush()
            handler.close_connection = True
            handler.connection.shutdown(socket.SHUT_RDWR)

        self.write_discovery()
        self.broker.stub.reply("POST", "/request", Reply(raw=cut_short))
        self.broker.script("POST", "/approval-request", 204, b"")
        text, is_error = self.answer("request_with_secret", {})
        self.assertTrue(is_error)
        self.assertTrue(text.startswith("request_with_secret failed: request or response body error: "), text)
        self.assertEqual(self.answer("request_secret_authorization", {}), (
            "request_secret_authorization failed: error decoding response body: "
            "EOF while parsing a value at line 1 column 0", True))

    def test_a_token_that_would_break_the_header_is_not_sent(self):
        self.write_discovery(token=TOKEN + "\r\nX-Injected: 1")
        self.broker.script("GET", "/inventory", 200, [])
        self.assertEqual(self.answer("list_halvora_secrets", {"terminalId": "w"}),
                         ("list_halvora_secrets failed: Halvora app bridge token is not a valid header value", True))
        self.assertEqual(self.broker.requests, [])


def _has_passwd_entry(uid):
    try:
        pwd.getpwuid(uid)
        return True
    except KeyError:
        return False


if __name__ == "__main__":
    unittest.main()
