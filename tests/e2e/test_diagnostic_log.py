"""The diagnostic log on standard error: each real server, with HALVORA_LOG=1,
through tool calls against a stand-in (Graph, broker, a real database), shows
the lines a person needs and none of the tokens, argument values or query
strings; with the variable unset, empty or 0 standard error stays empty."""
import json
import os
import re
import sqlite3
import unittest

import harness
from harness import call
import hostile_replies
from stub_http import Reply, StubServer

USER_TOKEN = harness.test_secret("HALVORA_TEST_META_USER_TOKEN", "USER-TOKEN-log-5d1e")
PAGE_TOKEN = harness.test_secret("HALVORA_TEST_META_PAGE_TOKEN", "PAGE-TOKEN-log-8c4a")
BROKER_TOKEN = harness.test_secret("HALVORA_TEST_BROKER_TOKEN", "broker-token-log-3f7b")

MS = r"ms=\d+\.\d"
GRAPH_401 = {"error": {"message": "Invalid OAuth access token - Cannot parse access token", "code": 190}}


class Scenario:
    """One server, the lines it reads, its environment and what may never
    appear in its log."""

    def __init__(self, server, lines, env, forbidden):
        self.server, self.lines, self.env, self.forbidden = server, lines, env, forbidden


class DiagnosticLogTest(unittest.TestCase):

    def setUp(self):
        self.home = harness.TempHome()
        self.addCleanup(self.home.cleanup)
        self.stub = StubServer()
        self.addCleanup(self.stub.close)

    def env(self, **extra):
        return {**harness.base_env(self.home.path), **extra}

    # ------------------------------------------------------------ scenarios
    def spendwatch(self):
        """Two calls of one tool: Meta refuses the token, then answers with a
        redirect that carries the token on to another address."""
        self.stub.reply("GET", "/v21.0/me/adaccounts", (401, GRAPH_401), Reply(
            302, b"", {"Location": f"http://127.0.0.2:9/steal?access_token={USER_TOKEN}&where=elsewhere"}))
        env = self.env(META_USER_ACCESS_TOKEN=USER_TOKEN, HALVORA_GRAPH_API_BASE_URL=self.stub.base_url)
        lines = [call(1, "meta_ads_list_accounts"), call(2, "meta_ads_list_accounts")]
        return Scenario("spendwatch", lines, env, [USER_TOKEN, "access_token", "fields", "?", "Invalid OAuth",
                                                   "steal", "elsewhere"])

    def postdeck(self):
        """Targets from Meta with their Page tokens, then a post prepared with
        a local image that is a FIFO."""
        self.home.write_app_file("meta_user_token", USER_TOKEN + "\n")
        self.stub.reply("GET", "/v21.0/me/accounts",
                        (200, {"data": [{"id": "101", "name": "PageNameLuna", "access_token": PAGE_TOKEN}]}))
        self.fifo = os.path.join(self.home.path, "photo.jpg")
        os.mkfifo(self.fifo)
        lines = [call(1, "meta_social_list_targets"),
                 call(2, "meta_social_prepare_post",
                      {"caption": "CaptionArgValue about the launch", "target_ids": ["101"], "image_path": self.fifo})]
        return Scenario("postdeck", lines, self.env(HALVORA_GRAPH_API_BASE_URL=self.stub.base_url),
                        [USER_TOKEN, PAGE_TOKEN, "CaptionArgValue", "PageNameLuna", "access_token", "fields", "?"])

    def keyporter(self):
        """A workspace id that travels in the query string only."""
        self.home.write_app_file("agent-secret-broker.json",
                                 json.dumps({"baseUrl": self.stub.base_url, "token": BROKER_TOKEN}))
        self.stub.reply("GET", "/inventory", (200, {"secrets": [{"name": "SecretNameGH", "authorized": True}]}))
        lines = [call(1, "list_halvora_secrets", {"terminalId": "workspace-ArgValue-9"})]
        return Scenario("keyporter", lines, self.env(), [BROKER_TOKEN, "workspace-ArgValue-9", "terminalId",
                                                         "SecretNameGH", "?"])

    def lorekeep(self):
        """A fresh database, a memory stored and searched for."""
        lines = [call(1, "remember_memory", {"type": "bug", "title": "TitleArgValue", "content": "ContentArgValue",
                                             "projectId": "project-ArgValue"}),
                 call(2, "search_memory", {"query": "QueryArgValue", "projectId": "project-ArgValue"})]
        return Scenario("lorekeep", lines, self.env(), ["TitleArgValue", "ContentArgValue", "QueryArgValue",
                                                        "project-ArgValue"])

    def scenarios(self):
        return [self.spendwatch, self.postdeck, self.keyporter, self.lorekeep]

    # ------------------------------------------------------------ helpers
    def run_logged(self, scenario, value="1"):
        env = dict(scenario.env)
        if value is not None:
            env["HALVORA_LOG"] = value
        out, err, code = harness.run(scenario.server, scenario.lines, env=env)
        self.assertEqual(code, 0)
        self.assertEqual(len(out), len(scenario.lines), out)
        return err

    def log_lines(self, scenario):
        err = self.run_logged(scenario).decode("utf-8")
        lines = err.splitlines()
        self.assertTrue(err.endswith("\n"), f"no whole log lines on standard error: {err!r}")
        for line in lines:
            self.assertTrue(line.startswith(scenario.server + ": "), line)
        for text in scenario.forbidden:
            self.assertNotIn(text, err)
        return lines

    def assert_lines_in_order(self, lines, patterns):
        """Each pattern matches a whole line, after the line the previous one matched."""
        at = 0
        for pattern in patterns:
            for i in range(at, len(lines)):
                if re.fullmatch(pattern, lines[i]):
                    at = i + 1
                    break
            else:
                self.fail(f"no line after #{at} matches {pattern!r} in:\n" + "\n".join(lines))

    # ------------------------------------------------------------ tests
    def test_spendwatch_logs_start_token_source_graph_exchanges_and_the_redirect_refused(self):
        scenario = self.spendwatch()
        lines = self.log_lines(scenario)
        host = re.escape(f"127.0.0.1:{self.stub.port}")
        self.assert_lines_in_order(lines, [
            rf"spendwatch: start version=\d+\.\d+\.\d+ data_dir={re.escape(self.home.app_dir)}",
            r"spendwatch: meta token found=yes source=META_USER_ACCESS_TOKEN",
            rf"spendwatch: http method=GET host={host} path=/v21\.0/me/adaccounts status=401 bytes=\d+ {MS} "
            r"connection=new",
            rf"spendwatch: tool name=meta_ads_list_accounts {MS} error=yes bytes=\d+",
            rf"spendwatch: http method=GET host={host} path=/v21\.0/me/adaccounts status=302 bytes=0 {MS} "
            r"connection=reused",
            r"spendwatch: refused reason=redirect-not-followed status=302 path=/v21\.0/me/adaccounts",
            rf"spendwatch: tool name=meta_ads_list_accounts {MS} error=yes bytes=\d+",
        ])
        self.assertEqual(len(self.stub.requests), 2)  # the redirect was not followed

    def test_postdeck_logs_token_file_exchange_and_the_refused_image(self):
        scenario = self.postdeck()
        lines = self.log_lines(scenario)
        self.assert_lines_in_order(lines, [
            rf"postdeck: start version=\S+ data_dir={re.escape(self.home.app_dir)}",
            rf"postdeck: meta token found=yes source=file path={re.escape(self.home.app_dir)}/meta_user_token",
            r"postdeck: http method=GET host=\S+ path=/v21\.0/me/accounts status=200 bytes=\d+ " + MS +
            r" connection=new",
            rf"postdeck: tool name=meta_social_list_targets {MS} error=no bytes=\d+",
            rf"postdeck: refused reason=not-a-regular-file path={re.escape(self.fifo)}",
            rf"postdeck: tool name=meta_social_prepare_post {MS} error=yes bytes=\d+",
        ])

    def test_keyporter_logs_discovery_file_and_broker_exchange_without_the_query(self):
        scenario = self.keyporter()
        lines = self.log_lines(scenario)
        discovery = os.path.join(self.home.app_dir, "agent-secret-broker.json")
        self.assert_lines_in_order(lines, [
            rf"keyporter: start version=\S+ data_dir=\S+ discovery={re.escape(discovery)}",
            rf"keyporter: http method=GET host=127\.0\.0\.1:{self.stub.port} path=/inventory status=200 "
            rf"bytes=\d+ {MS} connection=new",
            rf"keyporter: tool name=list_halvora_secrets {MS} error=no bytes=\d+",
        ])
        self.assertEqual(self.stub.requests[0].query, "terminalId=workspace-ArgValue-9")

    def test_keyporter_logs_a_broker_address_that_is_not_loopback(self):
        scenario = self.keyporter()
        self.home.write_app_file("agent-secret-broker.json",
                                 json.dumps({"baseUrl": f"http://localhost:{self.stub.port}", "token": BROKER_TOKEN}))
        lines = self.log_lines(scenario)
        self.assert_lines_in_order(lines, [
            r"keyporter: refused reason=broker-not-loopback",
            rf"keyporter: tool name=list_halvora_secrets {MS} error=yes bytes=\d+",
        ])
        self.assertFalse(any("localhost" in line for line in lines))
        self.assertEqual(self.stub.requests, [])

    def test_keyporter_logs_an_answer_over_the_limit_and_a_stalled_broker(self):
        cases = [
            (hostile_replies.huge(b'{"a":"', b'"}', total=17 * 1024 * 1024),
             r"keyporter: refused reason=answer-over-limit limit_bytes=16777216 path=/inventory"),
            (hostile_replies.silent(seconds=60.0), r"keyporter: refused reason=stalled-peer seconds=1 path=/inventory"),
        ]
        for reply, refusal in cases:
            with self.subTest(refusal=refusal):
                self.start_afresh()
                scenario = self.keyporter()
                scenario.env["HALVORA_NETWORK_STALL_SECONDS"] = "1"
                self.stub.clear()
                self.stub.reply("GET", "/inventory", reply)
                lines = self.log_lines(scenario)
                self.assert_lines_in_order(lines, [
                    r"keyporter: http method=GET host=\S+ path=/inventory .*",
                    refusal,
                    rf"keyporter: tool name=list_halvora_secrets {MS} error=yes bytes=\d+",
                ])

    def test_lorekeep_logs_database_open_migrations_and_tool_calls(self):
        scenario = self.lorekeep()
        lines = self.log_lines(scenario)
        path = os.path.join(self.home.app_dir, "index.db")
        db = re.escape(path)
        # The last version is the one the program recorded, not a number written here.
        with sqlite3.connect(path) as connection:
            (latest,) = connection.execute("SELECT max(version) FROM schema_version").fetchone()
        self.assertFalse(any(f"Applying migration version={latest + 1}" in line for line in lines), lines)
        self.assert_lines_in_order(lines, [
            rf"lorekeep: start version=\S+ data_dir={re.escape(self.home.app_dir)} mode=server",
            r"lorekeep: Applying migration version=1",
            r"lorekeep: migration objects already exist, treating as applied level=warning version=33 "
            r'error="duplicate column name: \w+"',
            rf"lorekeep: Applying migration version={latest}",
            rf"lorekeep: SQLite index opened path={db}",
            rf"lorekeep: database path={db} schema_version={latest}",
            rf"lorekeep: tool name=remember_memory {MS} error=no bytes=\d+",
            rf"lorekeep: tool name=search_memory {MS} error=no bytes=\d+",
        ])
        # A second start finds the file current: no migration runs.
        again = self.log_lines(scenario)
        self.assertFalse(any("migration" in line for line in again), again)
        self.assertIn(f"lorekeep: database path={path} schema_version={latest}",
                      again)

    def test_every_server_keeps_standard_error_empty_unless_the_variable_is_1(self):
        for make in self.scenarios():
            for value in (None, "", "0"):
                with self.subTest(server=make.__name__, HALVORA_LOG=value):
                    self.start_afresh()
                    self.assertEqual(self.run_logged(make(), value), b"")

    def start_afresh(self):
        """A fresh home and stand-in for the next scenario of one test."""
        self.home.cleanup()
        self.home = harness.TempHome()
        self.addCleanup(self.home.cleanup)
        self.stub.clear()


if __name__ == "__main__":
    unittest.main()
