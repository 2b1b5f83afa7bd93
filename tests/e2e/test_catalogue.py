"""Each server's catalogue against what its tools do, over the real programs.

A tool's input schema (what `tools/list` shows) and its reader (what the tool
accepts and requires) are written apart; these tests hold them together:

- every required property, left out, is refused with an error that names it;
- every property, given a value of another JSON type, is refused or reads as
  absent (never taken as a value);
- every optional property, left out, is not refused as missing;
- every property is read: some value of its type changes the answer or the
  requests the tool makes.

The valid arguments each tool starts from are its fuzz seed's, so a tool
without a seed fails here too. Meta servers run with a token against a Graph
stand-in on 127.0.0.1 that answers every request with an empty object;
keyporter against a broker stand-in that echoes what it is sent; lorekeep on a
database in a temporary home. Nothing leaves the machine.
"""
import http.server
import json
import os
import re
import shutil
import threading
import unittest

import harness
from harness import call, tool_text

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus")
SERVERS = ("lorekeep", "spendwatch", "postdeck", "keyporter")
TOKEN = harness.test_secret("HALVORA_TEST_META_USER_TOKEN", "catalogue-user-token-4e1b")
BROKER_TOKEN = harness.test_secret("HALVORA_TEST_BROKER_TOKEN", "catalogue-broker-token-77d0")

# Where schema and reader differ on purpose, once: (server, tool, property) ->
# (what differs, why).
FORWARDED = ("not required by the reader; any type forwarded",
             "the arguments go to the broker exactly as sent; the broker judges them")
FIXED_DIFFERENCES = {
    **{("keyporter", tool, key): FORWARDED
       for tool in ("request_secret_authorization", "request_with_secret")
       for key in ("terminalId", "key", "url", "method", "headers", "body")},
}

# Properties read where these stand-ins cannot show it: (server, tool,
# property) -> why. Not a difference between schema and reader.
NOT_SEEN_HERE = {
    ("lorekeep", "remember_memory", "projectId"): "only in the stored row; the answer names the id",
    ("lorekeep", "remember_memory", "tags"): "only in the stored row; the answer names the id",
    ("spendwatch", "meta_ads_pacing", "days"): "after the campaign read, which the stand-in answers without a budget",
    ("spendwatch", "meta_ads_roas_with_sales", "days"): "after the campaign read, which the stand-in answers empty",
    ("spendwatch", "meta_ads_create_draft", "confirm"): "the seed's special_ad_categories is refused first",
    ("postdeck", "meta_social_list_recent_posts", "limit"): "after the targets read, which the stand-in answers empty",
    ("postdeck", "meta_social_list_recent_posts", "target_ids"): "after the targets read, which the stand-in answers "
                                                                  "empty",
}

# A value of another JSON type for each schema type.
WRONG_TYPE = {"string": 12345, "integer": "7", "number": "7.5", "boolean": "true", "array": "x",
              "object": "x"}
# Values of the schema's type that a reader which reads the property is
# expected to tell from its absence (invalid, extreme or simply different).
PROBES = {
    "string": ["", "\u0000", "zz-probe", "x" * 5000, "2026-01-01", "act_999", "https://example.com/probe"],
    "integer": [0, 1, 3, 10 ** 15],
    "number": [-1, 0, 1e300],
    "boolean": [True, False],
    "array": [[], [1], ["zz-probe"]],
    "object": [{}, {"zz": "probe"}],
}


class Echo:
    """An HTTP stand-in on 127.0.0.1: records every request and answers 200
    with a JSON object (empty, or echoing the request for the broker)."""

    def __init__(self, echo):
        self.requests = []
        echo_requests = echo
        log = self.requests

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _handle(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                seen = f"{self.command} {self.path} {body.decode('utf-8', 'replace')}"
                log.append(seen)
                answer = json.dumps({"echo": seen} if echo_requests else {}).encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

            do_GET = do_POST = do_PUT = do_DELETE = _handle

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.base_url = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def seed_calls(server):
    """tool -> the arguments of the first call of it in a seed of the server's corpus."""
    directory = os.path.join(CORPUS, server)
    calls = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                try:
                    message = json.loads(line)
                except ValueError:
                    continue
                if isinstance(message, dict) and message.get("method") == "tools/call":
                    params = message.get("params") or {}
                    calls.setdefault(params.get("name"), params.get("arguments"))
    return calls


# Texts that change from one call to the next (ids, clocks, paths of a run).
VOLATILE = re.compile(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|\d{4}-\d{2}-\d{2}[T ][\d:.]+Z?|"
                      r"\d{10,}")


class CatalogueTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Every call starts from a copy of this home: the token, the broker's
        # discovery file and a database holding a few memories to find.
        cls.template = harness.TempHome()
        cls.graph = Echo(echo=False)
        cls.broker = Echo(echo=True)
        cls.template.write_app_file("meta_user_token", TOKEN)
        cls.template.write_app_file("agent-secret-broker.json",
                                    json.dumps({"baseUrl": cls.broker.base_url, "token": BROKER_TOKEN}))
        env = cls.environment(cls.template)
        memories = [call(n, "remember_memory", {"type": "fix", "title": f"t{n}", "content": "oauth login", **project})
                    for n in range(1, 4) for project in ({}, {"projectId": "x"}, {"projectId": "/tmp/p"})]
        harness.run("lorekeep", memories, env=env)
        cls.catalogues = {}
        for server in SERVERS:
            out, _, _ = harness.run(server, [harness.request(1, "tools/list")], env=env)
            cls.catalogues[server] = json.loads(out[0])["result"]["tools"]

    @classmethod
    def tearDownClass(cls):
        cls.graph.close()
        cls.broker.close()
        cls.template.cleanup()

    @classmethod
    def environment(cls, home):
        env = harness.base_env(home.path)
        env["HALVORA_GRAPH_API_BASE_URL"] = cls.graph.base_url
        return env

    def answer(self, server, tool, arguments):
        """(text, is_error, requests) of one call in a process of its own, in a
        copy of the template home."""
        self.graph.requests.clear()
        self.broker.requests.clear()
        home = harness.TempHome()
        try:
            shutil.rmtree(home.app_dir)
            shutil.copytree(self.template.app_dir, home.app_dir)
            out, err, code = harness.run(server, [call(1, tool, arguments)], env=self.environment(home))
        finally:
            home.cleanup()
        self.assertEqual((code, len(out)), (0, 1), (server, tool, arguments, err))
        text, is_error = tool_text(out[0])
        text = text.replace(home.path, "{home}")
        requests = tuple(VOLATILE.sub("#", r) for r in self.graph.requests + self.broker.requests)
        return VOLATILE.sub("#", text), is_error, requests

    def test_every_listed_tool_has_a_fuzz_seed(self):
        for server in SERVERS:
            seeded = seed_calls(server)
            for tool in self.catalogues[server]:
                with self.subTest(server=server, tool=tool["name"]):
                    self.assertIn(tool["name"], seeded,
                                  f"no seed in tests/fuzz/corpus/{server}/ calls {tool['name']}: "
                                  "add it to tests/fuzz/make_corpus.py and run it")

    def test_each_schema_matches_what_its_reader_requires_and_reads(self):
        for server in SERVERS:
            seeded = seed_calls(server)
            for tool in self.catalogues[server]:
                name = tool["name"]
                if name not in seeded:
                    continue  # reported by the seed test
                schema = tool["inputSchema"]
                with self.subTest(server=server, tool=name):
                    self.check_tool(server, name, schema, seeded[name])

    def check_tool(self, server, tool, schema, seed):
        properties = schema.get("properties", {})
        required = schema.get("required", [])
        # The seed's arguments, kept to what the schema lists; a preview, not a write.
        base = {k: v for k, v in (seed or {}).items() if k in properties and k != "confirm"}
        for key in required:
            self.assertIn(key, base, f"{server} {tool}: the seed gives no {key}")
        absent = {key: self.answer(server, tool, {k: v for k, v in base.items() if k != key}) for key in properties}
        missing_text = {}
        for key in required:
            text, is_error, _ = absent[key]
            if FIXED_DIFFERENCES.get((server, tool, key), ("",))[0].startswith("not required by the reader"):
                continue
            self.assertTrue(is_error and key in text,
                            f"{server} {tool}: leaving out required {key} answers {text!r}")
            missing_text[key] = text
        templates = {text.replace(key, "{key}") for key, text in missing_text.items()}
        for key in properties:
            if key in required:
                continue
            text, is_error, _ = absent[key]
            self.assertFalse(is_error and any(t.replace("{key}", key) == text for t in templates),
                             f"{server} {tool}: optional {key} is refused as missing: {text!r}")
        for key, spec in properties.items():
            fixed = FIXED_DIFFERENCES.get((server, tool, key), ("",))[0]
            kind = spec.get("type")
            if kind in WRONG_TYPE and not fixed.endswith("any type forwarded"):
                wrong = self.answer(server, tool, {**base, key: WRONG_TYPE[kind]})
                self.assertTrue(wrong[1] or wrong == absent[key],
                                f"{server} {tool}: {key} given as {WRONG_TYPE[kind]!r} answers {wrong[0]!r}")
            if (server, tool, key) in NOT_SEEN_HERE:
                continue
            values = list(PROBES.get(kind, [])) + list(spec.get("enum", []))
            if key in base:
                values.insert(0, base[key])
            read = any(self.answer(server, tool, {**base, key: v}) != absent[key] for v in values)
            self.assertTrue(read, f"{server} {tool}: no value of {key} changes what the tool does")


if __name__ == "__main__":
    unittest.main()
