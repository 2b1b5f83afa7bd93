"""spendwatch's Graph client against the local Graph stand-in: the exact
requests it sends and the texts it makes of every kind of answer.

The client is driven through spendwatch_graph_probe, a small program that
makes one call with HttpMetaAds exactly as the tools do."""
import socket
import subprocess
import unittest

import harness
import texts
from stub_http import Reply, StubServer

TOKEN = "EAAB tok+en/=&?"  # characters that form encoding must escape
ENCODED_TOKEN = "EAAB+tok%2Ben%2F%3D%26%3F"
NOT_CONNECTED = texts.SPENDWATCH_NOT_CONNECTED
INSIGHT_FIELDS = ("date_start%2Cdate_stop%2Cspend%2Cimpressions%2Cclicks%2Cactions%2Caction_values"
                  "%2Cconversion_values%2Cpurchase_roas")


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class GraphClientTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.TempHome()
        self.graph = StubServer()
        self.env = harness.base_env(self.home.path)
        self.env["HALVORA_GRAPH_API_BASE_URL"] = self.graph.base_url
        self.env["META_USER_ACCESS_TOKEN"] = TOKEN

    def tearDown(self):
        self.graph.close()
        self.home.cleanup()

    def probe(self, *args):
        """(kind, text) where kind is "ok" or "error"; stderr must stay empty."""
        proc = subprocess.run([harness.binary("spendwatch_graph_probe"), *args], capture_output=True,
                              env=self.env, timeout=600)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(proc.stderr, b"")
        out = proc.stdout.decode("utf-8")
        self.assertNotIn(TOKEN, out)
        self.assertNotIn(ENCODED_TOKEN, out)
        kind, _, text = out.rstrip("\n").partition(" ")
        return kind, text

    def test_without_token_nothing_is_sent(self):
        del self.env["META_USER_ACCESS_TOKEN"]
        self.graph.reply("GET", "/v21.0/me/adaccounts", (200, {"data": []}))
        for args in (["request", "GET", "/me/adaccounts", "fields=id"], ["snapshot", "1"],
                     ["insights", "1", "2024-01-01", "2024-01-31", "daily"], ["currency", "act_1"]):
            self.assertEqual(self.probe(*args), ("error", NOT_CONNECTED))
        self.env["META_USER_ACCESS_TOKEN"] = " \t "  # blank counts as no token
        self.assertEqual(self.probe("request", "POST", "/1", "status=PAUSED"), ("error", NOT_CONNECTED))
        self.assertEqual(self.graph.requests, [])

    def test_token_file_is_used_when_the_variable_is_absent(self):
        del self.env["META_USER_ACCESS_TOKEN"]
        self.home.write_app_file("meta_user_token", "\n  file-token \n")
        self.graph.reply("GET", "/v21.0/me", (200, {"id": "7"}))
        self.assertEqual(self.probe("request", "GET", "/me"), ("ok", '{"id":"7"}'))
        self.assertEqual(self.graph.requests[0].query, "access_token=file-token")

    def test_get_encodes_parameters_in_order_with_the_token_last(self):
        self.graph.reply("GET", "/v21.0/me/adaccounts", (200, {"data": [{"id": "act_1"}]}))
        kind, text = self.probe("request", "GET", "/me/adaccounts", "fields=id,name",
                                "effective_status=['ACTIVE','PAUSED']", "limit=25", "q=a b+ñ")
        self.assertEqual((kind, text), ("ok", '{"data":[{"id":"act_1"}]}'))
        (req,) = self.graph.requests
        self.assertEqual(req.method, "GET")
        self.assertEqual(req.path, "/v21.0/me/adaccounts")
        self.assertEqual(req.query, "fields=id%2Cname&effective_status=%5B%27ACTIVE%27%2C%27PAUSED%27%5D"
                                    "&limit=25&q=a+b%2B%C3%B1&access_token=" + ENCODED_TOKEN)
        self.assertEqual(req.query_pairs()[-1], ("access_token", TOKEN))
        self.assertEqual(req.body, b"")

    def test_post_carries_parameters_in_the_query_and_no_body(self):
        self.graph.reply("POST", "/v21.0/act_1/campaigns", (200, {"id": "99"}))
        kind, text = self.probe("request", "POST", "/act_1/campaigns", "name=Verano 2024", "status=PAUSED",
                                "special_ad_categories=[]")
        self.assertEqual((kind, text), ("ok", '{"id":"99"}'))
        (req,) = self.graph.requests
        self.assertEqual(req.method, "POST")
        self.assertEqual(req.query, "name=Verano+2024&status=PAUSED&special_ad_categories=%5B%5D"
                                    "&access_token=" + ENCODED_TOKEN)
        self.assertEqual(req.body, b"")
        self.assertIn(req.headers.get("Content-Length"), (None, "0"))

    def test_answers_become_values_or_texts(self):
        cases = [
            ((200, b'{"error":{"message":"x"}}'), ("error", "x")),
            ((403, b'{"error":{"message":"x","code":190}}'), ("error", "token inválido, expirado o sin permisos: x")),
            ((401, b'{"error":{}}'), ("error", "token inválido, expirado o sin permisos: error desconocido")),
            ((400, b'{"error":{"message":"(#100) Invalid parameter"}}'), ("error", "(#100) Invalid parameter")),
            ((204, b""), ("ok", "null")),
            ((500, b""), ("error", "Meta respondió vacío (HTTP 500)")),
            ((502, b"<html><body>Bad gateway</body></html>"), ("error", "respuesta inesperada de Meta (HTTP 502)")),
            ((500, b"{}"), ("ok", "{}")),
            ((200, b'{"name":"caf\xe9"}'), ("ok", '{"name":"caf\ufffd"}')),  # invalid UTF-8 is replaced
            # a token echoed by the peer never reaches the caller
            ((400, ('{"error":{"message":"bad token ' + TOKEN + '"}}').encode()), ("error", "bad token ***")),
        ]
        for reply, expected in cases:
            with self.subTest(reply=reply):
                self.graph.clear()
                self.graph.reply("GET", "/v21.0/42", reply)
                self.assertEqual(self.probe("request", "GET", "/42", "fields=id"), expected)

    def test_unreachable_host(self):
        self.env["HALVORA_GRAPH_API_BASE_URL"] = f"http://127.0.0.1:{closed_port()}"
        kind, text = self.probe("request", "GET", "/me/adaccounts", "fields=id")
        self.assertEqual(kind, "error")
        self.assertTrue(text.startswith("no se pudo conectar con Meta: "), text)
        self.assertNotIn("v21.0", text)
        self.assertNotIn("http://", text)
        self.assertNotIn("tok", text)

    def test_server_reports_an_unreachable_host_without_url_or_token(self):
        self.env["HALVORA_GRAPH_API_BASE_URL"] = f"http://127.0.0.1:{closed_port()}"
        out, err, code = harness.run("spendwatch", [harness.call(1, "meta_ads_list_accounts", {}),
                                                    harness.call(2, "meta_ads_list_pages")], env=self.env)
        self.assertEqual((err, code), (b"", 0))
        self.assertEqual(len(out), 2)
        for line in out:
            text, is_error = harness.tool_text(line)
            self.assertTrue(is_error)
            self.assertTrue(text.startswith("no se pudo conectar con Meta: "), text)
            for secret_or_url in (TOKEN, ENCODED_TOKEN, "v21.0", "http://"):
                self.assertNotIn(secret_or_url, line)

    def test_refused_base_url_fails_before_any_traffic(self):
        self.env["HALVORA_GRAPH_API_BASE_URL"] = "http://example.com"
        kind, text = self.probe("request", "GET", "/me", "fields=id")
        self.assertEqual(kind, "error")
        self.assertIn("HALVORA_GRAPH_API_BASE_URL", text)
        del self.env["META_USER_ACCESS_TOKEN"]  # the missing token is reported first
        self.assertEqual(self.probe("request", "GET", "/me"), ("error", NOT_CONNECTED))

    def test_body_broken_off_is_reported_without_prefix(self):
        def half_body(handler):
            handler.send_response(200)
            handler.send_header("Content-Length", "100")
            handler.end_headers()
            handler.wfile.write(b'{"data":[')
            handler.wfile.flush()
            handler.close_connection = True

        self.graph.reply("GET", "/v21.0/me", Reply(raw=half_body))
        kind, text = self.probe("request", "GET", "/me")
        self.assertEqual(kind, "error")
        self.assertTrue(text)
        self.assertFalse(text.startswith("no se pudo conectar con Meta"), text)
        self.assertNotIn("v21.0", text)

    def test_campaign_snapshot_and_insights_requests(self):
        self.graph.reply("GET", "/v21.0/42", (200, {"id": "42"}))
        self.graph.reply("GET", "/v21.0/42/insights", (200, {"data": []}))
        self.assertEqual(self.probe("snapshot", "42"), ("ok", '{"id":"42"}'))
        self.assertEqual(self.probe("insights", "42", "2024-02-01", "2024-03-01", "total"), ("ok", '{"data":[]}'))
        self.assertEqual(self.probe("insights", "42", "2024-02-01", "2024-03-01", "daily"), ("ok", '{"data":[]}'))
        time_range = "%7B%22since%22%3A%222024-02-01%22%2C%22until%22%3A%222024-03-01%22%7D"
        self.assertEqual([r.target for r in self.graph.requests], [
            "/v21.0/42?fields=id%2Cname%2Cstatus%2Ceffective_status%2Cdaily_budget%2Caccount_id"
            "&access_token=" + ENCODED_TOKEN,
            f"/v21.0/42/insights?fields={INSIGHT_FIELDS}&time_range={time_range}&access_token=" + ENCODED_TOKEN,
            f"/v21.0/42/insights?fields={INSIGHT_FIELDS}&time_range={time_range}&time_increment=1"
            "&access_token=" + ENCODED_TOKEN,
        ])
        self.assertEqual(self.graph.requests[1].query_pairs()[1],
                         ("time_range", '{"since":"2024-02-01","until":"2024-03-01"}'))

    def test_account_currency(self):
        invalid = ("error", "Meta no devolvió una moneda ISO válida para la cuenta")
        cases = [
            ({"currency": " usd "}, ("ok", '"USD"')),
            ({"currency": "JPY"}, ("ok", '"JPY"')),
            ({"currency": "US"}, invalid),
            ({"currency": "U5D"}, invalid),
            ({"currency": "USDX"}, invalid),
            ({"currency": 840}, invalid),
            ({"id": "act_1"}, invalid),
            ([], invalid),
        ]
        for body, expected in cases:
            with self.subTest(body=body):
                self.graph.clear()
                self.graph.reply("GET", "/v21.0/act_1", (200, body))
                self.assertEqual(self.probe("currency", "act_1"), expected)
                self.assertEqual(self.graph.requests[0].query, "fields=currency&access_token=" + ENCODED_TOKEN)
        self.graph.clear()
        self.graph.reply("GET", "/v21.0/act_1", (400, {"error": {"message": "Unsupported get request."}}))
        self.assertEqual(self.probe("currency", "act_1"), ("error", "Unsupported get request."))


if __name__ == "__main__":
    unittest.main()
