"""Hostile peers: a Graph stand-in and a broker stand-in that break the
protocol. Each tool answers a clear error and the same process then answers
the next request normally; no token ever reaches the output."""
import json
import os
import subprocess
import time
import unittest

import harness
import hostile_replies as hostile
from stub_http import StubServer

META_TOKEN = harness.test_secret("HALVORA_TEST_META_USER_TOKEN", "reliability-meta-token")
BROKER_TOKEN = harness.test_secret("HALVORA_TEST_BROKER_TOKEN", "reliability-broker-token")

HTML_PAGE = (b"<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
             b"<body><h1>Bad Gateway</h1></body></html>")
MIB50 = 50 * 1024 * 1024

# (server, tool, route, a normal reply for the follow-up call, the text of that reply)
PEERS = {
    "spendwatch": ("meta_ads_list_accounts", ("GET", "/v21.0/me/adaccounts"), (200, {"data": []})),
    "postdeck": ("meta_social_list_targets", ("GET", "/v21.0/me/accounts"), (200, {"data": []})),
    "keyporter": ("list_halvora_secrets", ("GET", "/inventory"), (200, {"secrets": []})),
}


class Session:
    """One server process for several requests."""

    def __init__(self, test, server, env):
        self.test = test
        self.proc = subprocess.Popen([harness.binary(server)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env)
        self.next_id = 1

    def send(self, tool, arguments):
        self.proc.stdin.write(harness.call(self.next_id, tool, arguments).encode() + b"\n")
        self.proc.stdin.flush()
        self.next_id += 1

    def answer(self):
        raw = self.proc.stdout.readline()
        self.test.assertTrue(raw.endswith(b"\n"), raw[:200])
        line = raw.decode("utf-8")  # fails on invalid UTF-8
        for secret in (META_TOKEN, BROKER_TOKEN):
            self.test.assertNotIn(secret, line)
        return harness.tool_text(line)

    def call(self, tool, arguments):
        self.send(tool, arguments)
        return self.answer()

    def close(self):
        self.proc.stdin.close()
        rest = self.proc.stdout.read()
        err = self.proc.stderr.read()
        self.proc.stdout.close()
        self.proc.stderr.close()
        self.test.assertEqual(self.proc.wait(timeout=60), 0)
        self.test.assertEqual((rest, err), (b"", b""))


class HostilePeerTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.TempHome()
        self.peer = StubServer()
        self.env = harness.base_env(self.home.path)
        self.env["HALVORA_GRAPH_API_BASE_URL"] = self.peer.base_url
        self.env["META_USER_ACCESS_TOKEN"] = META_TOKEN
        discovery = {"baseUrl": self.peer.base_url, "token": BROKER_TOKEN}
        self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = self.home.write_app_file("broker.json", json.dumps(discovery))

    def tearDown(self):
        self.peer.close()
        self.home.cleanup()

    def arguments(self, server):
        return {"terminalId": "w1"} if server == "keyporter" else {}

    def hostile_then_normal(self, server, reply):
        """Calls the server's tool once against `reply` and once against a
        normal answer, in one process; returns the first (text, is_error)."""
        tool, route, normal = PEERS[server]
        self.peer.clear()
        self.peer.reply(*route, reply, normal)
        session = Session(self, server, self.env)
        try:
            first = session.call(tool, self.arguments(server))
            second = session.call(tool, self.arguments(server))
        finally:
            session.close()
        self.assertFalse(second[1], second)
        return first

    def assert_transport_error(self, server, text, is_error):
        """A body that broke off: the texts each client gives for it."""
        self.assertTrue(is_error, text)
        if server == "spendwatch":
            # The HTTP client's description alone.
            self.assertFalse(text.startswith("no se pudo conectar con Meta"), text)
            self.assertTrue(text.strip(), text)
        elif server == "postdeck":
            self.assertTrue(text.startswith("no se pudo leer la respuesta de Meta: "), text)
        else:
            self.assertTrue(text.startswith("list_halvora_secrets failed: "), text)
        if server != "keyporter":
            self.assertNotIn("127.0.0.1", text)  # no URL: it would carry the token
        self.assertNotIn("\n", text)

    def test_bodies_that_break_off(self):
        for name, reply in (("truncated", hostile.truncated()), ("reset", hostile.reset_mid_body()),
                            ("drip then drop", hostile.never_ending(0.5))):
            for server in PEERS:
                with self.subTest(case=name, server=server):
                    text, is_error = self.hostile_then_normal(server, reply)
                    self.assert_transport_error(server, text, is_error)

    def test_bodies_that_are_not_json(self):
        meta_unexpected = {200: "respuesta inesperada de Meta (HTTP 200)",
                           502: "respuesta inesperada de Meta (HTTP 502)"}
        cases = (
            ("plain text", hostile.plain(200, b"all good", "text/plain"), 200),
            ("HTML error page", hostile.plain(502, HTML_PAGE, "text/html", "Bad Gateway"), 502),
            ("half a JSON document", hostile.plain(200, b'{"data":[{"id":'), 200),
        )
        for name, reply, status in cases:
            for server in PEERS:
                with self.subTest(case=name, server=server):
                    text, is_error = self.hostile_then_normal(server, reply)
                    self.assertTrue(is_error, text)
                    if server == "keyporter":
                        self.assertTrue(text.startswith("list_halvora_secrets failed: "), text)
                        self.assertNotIn("\n", text)
                    else:
                        self.assertEqual(text, meta_unexpected[status])

    def test_a_peer_that_does_not_speak_http(self):
        # No status line arrived: for the Meta clients this is a failed connection.
        prefixes = {"spendwatch": "no se pudo conectar con Meta: ", "postdeck": "no se pudo conectar con Meta: ",
                    "keyporter": "list_halvora_secrets failed: "}
        for server, prefix in prefixes.items():
            with self.subTest(server=server):
                text, is_error = self.hostile_then_normal(server, hostile.not_http())
                self.assertTrue(is_error, text)
                self.assertTrue(text.startswith(prefix), text)
                self.assertNotIn(META_TOKEN, text)

    def test_a_50_mib_body_is_read_whole(self):
        # The error member sits after 50 MiB of padding: it is found only if the whole body is read.
        graph = hostile.huge(b'{"pad":"', b'","error":{"message":"demasiado grande"}}', MIB50)
        broker = hostile.huge(b'{"pad":"', b'","error":"too big to list"}', MIB50, status=403)
        for server, reply, expected in (("spendwatch", graph, "demasiado grande"),
                                        ("postdeck", graph, "demasiado grande"),
                                        ("keyporter", broker, "list_halvora_secrets failed: too big to list")):
            with self.subTest(server=server):
                self.assertEqual(self.hostile_then_normal(server, reply), (expected, True))

    def test_a_50_mib_body_nested_too_deep_is_refused(self):
        deep = hostile.huge(b"", b"", MIB50, pad=b"[")
        for server in PEERS:
            with self.subTest(server=server):
                text, is_error = self.hostile_then_normal(server, deep)
                self.assertTrue(is_error, text)
                if server != "keyporter":
                    self.assertEqual(text, "respuesta inesperada de Meta (HTTP 200)")

    def test_invalid_utf8_in_an_answer(self):
        # The Meta clients read the body with replacement characters.
        accounts = (b'{"data":[{"account_status":1,"amount_spent":"0","currency":"EUR","id":"act_1",'
                    b'"name":"Caf\xe9 \xff\xfe"}]}')
        pages = b'{"data":[{"access_token":"' + META_TOKEN.encode() + b'-page","id":"101","name":"Caf\xe9"}]}'
        for server, body in (("spendwatch", accounts), ("postdeck", pages)):
            with self.subTest(server=server):
                text, is_error = self.hostile_then_normal(server, hostile.plain(200, body))
                self.assertFalse(is_error, text)
                self.assertIn("Caf\ufffd", text)
        # The broker's reply must be JSON; bytes that are not UTF-8 make it fail, and nothing undecodable is echoed.
        with self.subTest(server="keyporter"):
            text, is_error = self.hostile_then_normal("keyporter", hostile.plain(200, b'{"secrets":["\xff\xfe"]}'))
            self.assertTrue(is_error, text)
            self.assertTrue(text.startswith("list_halvora_secrets failed: "), text)

    def test_a_peer_that_echoes_the_token_does_not_get_it_printed(self):
        page_token = META_TOKEN + "-page"
        echo_user = {"error": {"message": "Invalid OAuth access token: " + META_TOKEN}}
        echo_page = {"error": {"message": "Invalid OAuth access token: " + page_token}}
        for server, status in (("spendwatch", 400), ("spendwatch", 401), ("postdeck", 400), ("postdeck", 403)):
            with self.subTest(server=server, status=status):
                text, is_error = self.hostile_then_normal(server, (status, echo_user))
                self.assertTrue(is_error, text)
                self.assertTrue(text.endswith("Invalid OAuth access token: ***"), text)
        # A Page token travels only to the Page's own calls; an echo of it stays hidden too.
        self.peer.clear()
        self.peer.reply("GET", "/v21.0/me/accounts", (200, {"data": [{"access_token": page_token, "id": "101",
                                                                      "name": "Café"}]}))
        self.peer.reply("GET", "/v21.0/101/posts", (400, echo_page))
        session = Session(self, "postdeck", self.env)
        try:
            text, _ = session.call("meta_social_list_recent_posts", {"target_ids": ["101"]})
            self.assertIn("Invalid OAuth access token: ***", text)
        finally:
            session.close()
        # The broker's own refusal text is shown, without the bearer token in it.
        text, is_error = self.hostile_then_normal("keyporter", (401, {"error": "bad bearer " + BROKER_TOKEN}))
        self.assertEqual((text, is_error), ("list_halvora_secrets failed: bad bearer ***", True))

    def test_a_short_test_token_does_not_garble_the_texts(self):
        # Hiding a token must not eat into ordinary words when the token is a few letters.
        self.env["META_USER_ACCESS_TOKEN"] = "tok"
        for server in ("spendwatch", "postdeck"):
            with self.subTest(server=server):
                self.assertEqual(self.hostile_then_normal(server, (401, {"error": {"message": "Invalid token"}})),
                                 ("token inválido, expirado o sin permisos: Invalid token", True))

    def test_a_reply_that_never_ends_while_the_client_leaves(self):
        """The client sends a call and closes the server's input at once; the
        stand-in keeps the body going for two seconds and then drops the
        connection. No time-out exists, so the call waits that long; then the
        error is still answered, and the server ends with status 0."""
        for server in PEERS:
            with self.subTest(server=server):
                tool, route, _ = PEERS[server]
                self.peer.clear()
                self.peer.reply(*route, hostile.never_ending(2.0))
                session = Session(self, server, self.env)
                session.send(tool, self.arguments(server))
                started = time.monotonic()
                session.proc.stdin.close()
                out, err = session.proc.stdout.read(), session.proc.stderr.read()
                session.proc.stdout.close()
                session.proc.stderr.close()
                self.assertEqual(session.proc.wait(timeout=60), 0)
                self.assertEqual(err, b"")
                lines = out.decode("utf-8").splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assert_transport_error(server, *harness.tool_text(lines[0]))
                self.assertNotIn(META_TOKEN, out.decode())
                # It waited for the peer rather than giving up on its own.
                self.assertGreater(time.monotonic() - started, 1.0)

    def test_a_server_blocked_on_a_silent_peer_can_be_stopped(self):
        """A peer that accepts and never answers blocks the call for good; the
        client's only remedy is to end the process, which then leaves no
        partial line behind."""
        for server in PEERS:
            with self.subTest(server=server):
                tool, route, _ = PEERS[server]
                self.peer.clear()
                self.peer.reply(*route, hostile.never_ending(30.0))
                session = Session(self, server, self.env)
                session.send(tool, self.arguments(server))
                deadline = time.monotonic() + 10
                while not self.peer.requests and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertTrue(self.peer.requests)
                session.proc.terminate()
                out, err = session.proc.communicate(timeout=30)
                self.assertEqual(out, b"")
                self.assertNotIn(META_TOKEN.encode(), err)


if __name__ == "__main__":
    unittest.main()
