"""Hostile peers: a Graph stand-in and a broker stand-in that break the
protocol. Each tool answers a clear error and the same process then answers
the next request normally; no token ever reaches the output."""
import json
import os
import re
import select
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
# What a write whose answer was lost says (the Meta servers; keyporter).
META_UNKNOWN = "se envió la solicitud completa, pero no llegó una respuesta completa; puede que Meta la haya aplicado"
BROKER_UNKNOWN = "the broker may have carried it out"
MIB50 = 50 * 1024 * 1024
MIB15 = 15 * 1024 * 1024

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
        self.proc = harness.popen_measured([harness.binary(server)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, env=env)
        self.peak_kib = None
        self.next_id = 1

    def send(self, tool, arguments):
        self.proc.stdin.write(harness.call(self.next_id, tool, arguments).encode() + b"\n")
        self.proc.stdin.flush()
        self.next_id += 1

    def answer(self, timeout=600):
        # A server that hangs fails the test instead of hanging it.
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            self.proc.kill()
            self.test.fail("no answer within %d s" % timeout)
        raw = self.proc.stdout.readline()
        self.test.assertTrue(raw.endswith(b"\n"), raw[:200])
        line = raw.decode("utf-8")  # fails on invalid UTF-8
        for secret in (META_TOKEN, BROKER_TOKEN):
            self.test.assertNotIn(secret, line)
        return harness.tool_text(line)

    def call(self, tool, arguments, timeout=600):
        self.send(tool, arguments)
        return self.answer(timeout)

    def close(self):
        self.proc.stdin.close()
        rest = self.proc.stdout.read()
        err = self.proc.stderr.read()
        self.proc.stdout.close()
        self.proc.stderr.close()
        self.test.assertEqual(self.proc.wait(timeout=600), 0)
        self.peak_kib = harness.peak_resident_kib(self.proc)  # over the process's whole life
        self.test.assertEqual((rest, err), (b"", b""))


class HostilePeerTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.TempHome()
        self.peer = StubServer()
        self.env = harness.base_env(self.home.path)
        self.env["META_USER_ACCESS_TOKEN"] = META_TOKEN
        self.point_at(self.peer)

    def point_at(self, peer):
        self.env["HALVORA_GRAPH_API_BASE_URL"] = peer.base_url
        discovery = {"baseUrl": peer.base_url, "token": BROKER_TOKEN}
        self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = self.home.write_app_file("broker.json", json.dumps(discovery))

    def tearDown(self):
        self.peer.close()
        self.home.cleanup()

    def arguments(self, server):
        return {"terminalId": "w1"} if server == "keyporter" else {}

    def hostile_then_normal(self, server, reply):
        """Calls the server's tool once against `reply` and once against a
        normal answer, in one process; returns the first (text, is_error).
        The process's peak memory is left in self.peak_kib."""
        tool, route, normal = PEERS[server]
        self.peer.clear()
        self.peer.reply(*route, reply, normal)
        session = Session(self, server, self.env)
        try:
            first = session.call(tool, self.arguments(server))
            second = session.call(tool, self.arguments(server))
        finally:
            session.close()
        self.peak_kib = session.peak_kib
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
                    self.assertNotIn(META_UNKNOWN if server != "keyporter" else BROKER_UNKNOWN, text)

    def write_session(self, server):
        """A process ready to make `server`'s write: postdeck has prepared a
        post first. Returns the session and the write's (tool, arguments)."""
        session = Session(self, server, self.env)
        if server == "spendwatch":
            return session, ("meta_ads_pause_campaign", {"campaign_id": "42", "confirm": True})
        if server == "keyporter":
            return session, ("request_with_secret", {"terminalId": "w1", "key": "K", "url": "https://x.example/"})
        text, is_error = session.call("meta_social_prepare_post", {"caption": "Pan", "target_ids": ["202"],
                                                                   **self.picture})
        self.assertFalse(is_error, text)
        approval_id = re.search(r'approval_id="([0-9a-f-]{36})"', text).group(1)
        return session, ("meta_social_publish", {"approval_id": approval_id, "confirm": True})

    def test_a_write_whose_answer_is_lost_is_said_as_unknown(self):
        """A write that went out in full and lost its answer (closed,
        reset, cut short, stalled) may have been carried out: the answer says
        so, in the server's language; a refused connection never does, and
        the process answers the next request."""
        self.env["HALVORA_NETWORK_STALL_SECONDS"] = "2"
        page = {"id": "202", "name": "Sol", "access_token": "reliability-page-token-202"}
        image = self.home.write_app_file("pan.png", b"\x89PNG\r\n\x1a\n" + b"p" * 300000)
        writes = {"spendwatch": ("POST", "/v21.0/42"), "postdeck": ("POST", "/v21.0/202/photos"),
                  "keyporter": ("POST", "/request")}
        phrases = {"spendwatch": META_UNKNOWN, "postdeck": META_UNKNOWN, "keyporter": BROKER_UNKNOWN}
        cases = (("closed", hostile.dropped()), ("reset", hostile.dropped(reset=True)),
                 ("cut short", hostile.truncated()), ("stalled", hostile.silent()), ("refused", None))
        pictures = {"spendwatch": [{}], "keyporter": [{}],
                    "postdeck": [{"image_url": "https://img/pan.jpg"}, {"image_path": image}]}
        for name, reply in cases:
            for server in PEERS:
                for self.picture in pictures[server]:
                    with self.subTest(case=name, server=server, picture=sorted(self.picture)):
                        self.peer.clear()
                        self.peer.reply("GET", "/v21.0/me/accounts", (200, {"data": [page]}))
                        self.peer.reply(*writes[server], reply or (500, {}))
                        session, (tool, arguments) = self.write_session(server)
                        try:
                            if reply is None:
                                self.peer.close()  # nothing listens any more: the write is refused
                            text, is_error = session.call(tool, arguments)
                            self.assertEqual(session.call("ping_unknown_tool", {})[1], True)
                        finally:
                            session.close()
                            if reply is None:
                                self.peer = StubServer()
                                self.point_at(self.peer)
                        self.assertEqual(is_error, server != "postdeck", text)
                        if reply is None:
                            self.assertNotIn(phrases[server], text)
                        else:
                            self.assertIn(phrases[server], text)
                        self.assertNotIn("\n", text.rstrip("\n").split("\n", 1)[-1])
        # One exact text, for the words around the phrase.
        self.peer.clear()
        self.peer.reply(*writes["spendwatch"], hostile.dropped())
        session, (tool, arguments) = self.write_session("spendwatch")
        try:
            self.assertEqual(session.call(tool, arguments), (
                "no se pudo conectar con Meta: se envió la solicitud completa, pero no llegó una respuesta "
                "completa; puede que Meta la haya aplicado: revisá en Meta antes de intentarlo de nuevo", True))
        finally:
            session.close()

    def test_a_structure_draft_names_what_exists_and_what_may(self):
        """The ad set's answer is lost: the campaign exists and the ad set may."""
        self.peer.reply("POST", "/v21.0/act_555/campaigns", (200, {"id": "c1"}))
        self.peer.reply("POST", "/v21.0/act_555/adsets", hostile.dropped())
        arguments = {"account_id": "555", "page_id": "p1", "campaign_name": "Lanzamiento",
                     "daily_budget_minor_units": "2500", "countries": ["CO"],
                     "destination_url": "https://tienda.example/promo", "message": "Hola", "confirm": True}
        session = Session(self, "spendwatch", self.env)
        try:
            self.assertEqual(session.call("meta_ads_create_structure_draft", arguments), (
                "no se pudo conectar con Meta: " + META_UNKNOWN + ": revisá en Meta antes de intentarlo de nuevo. "
                "No se activó ningún recurso; recursos PAUSED ya creados: campaña=c1", True))
        finally:
            session.close()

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

    def test_an_answer_over_16_mib_is_refused_and_memory_stays_bounded(self):
        """Reading stops at 16 MiB of decoded body, for a plain 50 MiB body
        and for 200 KB of gzip that inflate to 200 MiB: the call fails with
        the server's own text, the process never holds the whole answer, and
        it answers the next call."""
        too_large = {"spendwatch": "la respuesta de Meta supera el límite de 16 MiB",
                     "postdeck": "no se pudo leer la respuesta de Meta: supera el límite de 16 MiB",
                     "keyporter": "list_halvora_secrets failed: broker response is larger than 16 MiB"}
        # The error member sits after the padding: a client that read everything would show it.
        graph = hostile.huge(b'{"pad":"', b'","error":{"message":"demasiado grande"}}', MIB50)
        broker = hostile.huge(b'{"pad":"', b'","error":"too big to list"}', MIB50, status=403)
        plain = {"spendwatch": graph, "postdeck": graph, "keyporter": broker}
        for name, reply_for in (("plain", plain.get), ("gzip", lambda server: hostile.gzip_bomb())):
            for server in PEERS:
                with self.subTest(case=name, server=server):
                    self.assertEqual(self.hostile_then_normal(server, reply_for(server)), (too_large[server], True))
                    self.assertLess(self.peak_kib, 200 * 1024)

    def test_a_body_nested_too_deep_is_refused(self):
        deep = hostile.huge(b"", b"", MIB15, pad=b"[")
        for server in PEERS:
            with self.subTest(server=server):
                text, is_error = self.hostile_then_normal(server, deep)
                self.assertTrue(is_error, text)
                if server != "keyporter":
                    self.assertEqual(text, "respuesta inesperada de Meta (HTTP 200)")

    def test_a_redirect_is_an_answer_and_is_not_followed(self):
        """The request carries a token; it goes to the address we chose and
        nowhere else. The 3xx is decoded like any other status."""
        elsewhere = StubServer()
        self.addCleanup(elsewhere.close)
        expected = {"spendwatch": "Meta respondió vacío (HTTP 307)", "postdeck": "Meta respondió vacío (HTTP 307)",
                    "keyporter": "list_halvora_secrets failed: error decoding response body: "}
        for server in PEERS:
            with self.subTest(server=server):
                elsewhere.clear()
                text, is_error = self.hostile_then_normal(server, hostile.redirect(elsewhere.base_url + "/steal"))
                self.assertTrue(is_error, text)
                self.assertTrue(text.startswith(expected[server]), text)
                self.assertEqual(elsewhere.requests, [])

    def test_silence_is_given_up_after_the_stall_time_and_a_slow_drip_is_not(self):
        """With a stall time of 2 s: a body that drips one byte every quarter
        second for longer than that completes; a peer that accepts and then
        says nothing, before or after its status line, fails the call once
        no byte has moved for the stall time; the server answers the next
        call. Nothing is retried."""
        self.env["HALVORA_NETWORK_STALL_SECONDS"] = "2"
        stalled = {"spendwatch": "Meta dejó de responder: ningún dato en 2 s; se abandonó la llamada",
                   "postdeck": "Meta dejó de responder: ningún dato en 2 s; se abandonó la llamada",
                   "keyporter": "list_halvora_secrets failed: broker stopped answering: no data for 2 s; "
                                "the request was abandoned"}
        head_only = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n\r\n"
        for server in PEERS:
            with self.subTest(server=server):
                tool, route, normal = PEERS[server]
                body = b" " * 16 + json.dumps(normal[1]).encode()
                self.peer.clear()
                self.peer.reply(*route, hostile.slow_drip(body, 0.25), hostile.silent(),
                                hostile.silent(head=head_only), normal)
                session = Session(self, server, self.env)
                try:
                    arguments = self.arguments(server)
                    self.assertFalse(session.call(tool, arguments, timeout=120)[1])
                    self.assertEqual(session.call(tool, arguments, timeout=120), (stalled[server], True))
                    self.assertEqual(session.call(tool, arguments, timeout=120), (stalled[server], True))
                    self.assertFalse(session.call(tool, arguments, timeout=120)[1])
                finally:
                    session.close()
                self.assertEqual(len(self.peer.requests), 4)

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

    def test_echoed_secrets_are_hidden_in_every_written_form(self):
        """Whatever form a peer echoes a secret in (raw, percent-encoded in
        either hex case with "+" or "%20" for the space, every byte encoded,
        JSON-escaped), and whatever path the text takes to the result (a
        Graph error, a decode error, a 2xx broker reply the tool prints), the
        secret does not come out."""
        from urllib.parse import quote, quote_plus
        meta = 'odd tok/en+"' + META_TOKEN
        page = 'page "tok"/' + META_TOKEN
        broker = 'odd "broker"/' + BROKER_TOKEN
        self.env["META_USER_ACCESS_TOKEN"] = meta
        discovery = {"baseUrl": self.peer.base_url, "token": broker}
        self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = self.home.write_app_file("broker.json", json.dumps(discovery))

        def forms(secret):
            upper = quote(secret, safe="")
            return {"raw": secret, "upper hex": upper,
                    "lower hex": re.sub("%[0-9A-F]{2}", lambda m: m.group(0).lower(), upper),
                    "plus for space": quote_plus(secret), "every byte": "".join("%%%02X" % b for b in secret.encode()),
                    "json": json.dumps(secret)[1:-1], "json unicode": "".join("\\u%04x" % ord(c) for c in secret)}

        for form, echoed in forms(meta).items():
            for server in ("spendwatch", "postdeck"):
                with self.subTest(form=form, server=server):
                    reply = (400, {"error": {"message": "echo: " + echoed}})
                    self.assertEqual(self.hostile_then_normal(server, reply), ("echo: ***", True))
        # keyporter prints the broker's JSON: the raw form reaches the text JSON-escaped already.
        for form, echoed in forms(broker).items():
            if form.startswith("json"):
                continue
            with self.subTest(form=form, server="keyporter"):
                self.assertEqual(self.hostile_then_normal("keyporter", (200, {"secrets": [echoed]})),
                                 ('{"secrets":["***"]}', False))
        # A /me/accounts answer that puts a token where an object belongs: the
        # decode error quotes the value, the user token or a Page token read in that same answer.
        for name, value in (("user token", meta), ("page token", page)):
            with self.subTest(case=name, server="postdeck"):
                pages = {"data": [{"access_token": page, "id": "101", "name": "P", "instagram_business_account": value}]}
                text, is_error = self.hostile_then_normal("postdeck", (200, pages))
                self.assertTrue(is_error, text)
                self.assertTrue(text.startswith("respuesta inesperada al listar cuentas de Meta: "), text)
                self.assertIn("***", text)
                self.assertNotIn(META_TOKEN, text)

    def test_a_token_holding_a_backslash_is_hidden_where_it_is_quoted_escaped(self):
        """A backslash in the token may be a byte of it or the start of an
        escape: the broker's echo printed as JSON and postdeck's decode error
        both quote it JSON-escaped, and neither shows it."""
        token = 'Zq7|"to/k\\en|5531-' + META_TOKEN
        self.env["META_USER_ACCESS_TOKEN"] = token
        discovery = {"baseUrl": self.peer.base_url, "token": token}
        self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = self.home.write_app_file("broker.json", json.dumps(discovery))
        self.assertEqual(self.hostile_then_normal("keyporter", (200, {"secrets": [token]})),
                         ('{"secrets":["***"]}', False))
        pages = {"data": [{"access_token": "page-token-1234", "id": "101", "name": "P",
                           "instagram_business_account": token}]}
        text, is_error = self.hostile_then_normal("postdeck", (200, pages))
        self.assertTrue(is_error, text)
        self.assertTrue(text.startswith("respuesta inesperada al listar cuentas de Meta: "), text)
        self.assertIn("***", text)
        self.assertNotIn("5531-", text)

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
                self.assertEqual(session.proc.wait(timeout=600), 0)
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
                deadline = time.monotonic() + 120
                while not self.peer.requests and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertTrue(self.peer.requests)
                session.proc.terminate()
                out, err = session.proc.communicate(timeout=600)
                self.assertEqual(out, b"")
                self.assertNotIn(META_TOKEN.encode(), err)


if __name__ == "__main__":
    unittest.main()
