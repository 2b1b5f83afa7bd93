"""64 MiB input lines: a request padded to 64 MiB is answered, 64 MiB of
garbage or of nesting is one short parse error, a tool argument of 64 MiB gets
one answer; after each the same process answers the next request. A document
shaped to cost far more memory than its size (a request line, a broker
answer) is refused before the process grows past about ten times it."""
import json
import queue
import resource
import subprocess
import threading
import unittest

import harness
import hostile_replies as hostile
from stub_http import StubServer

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


def list_of(item, size):
    """A JSON list of `item` repeated to about `size` bytes."""
    return b"[" + b",".join([item] * ((size - 2) // (len(item) + 1))) + b"]"


class MemoryBudgetTest(unittest.TestCase):
    """The peak resident set of the whole process stays under 12 times the
    document plus a constant (before, 16 MiB of empty objects took over 500
    MiB); it is read from /proc before the process exits, so a busy machine
    changes nothing."""

    REFUSED = "document too large to hold at line 1 column "

    def setUp(self):
        self.home = harness.TempHome()
        self.addCleanup(self.home.cleanup)
        self.env = harness.base_env(self.home.path)

    def session(self, server, lines, answers):
        proc = harness.popen_measured([harness.binary(server)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, env=self.env)
        # Answers are read on a thread of their own: one readline may take in
        # several answers at once (a busy machine lets them pile up in the
        # pipe), which waiting for the descriptor would then never see.
        received = queue.Queue()

        def pump():
            for got in iter(proc.stdout.readline, b""):
                received.put(got.decode())
            received.put(None)  # end of output

        reader = threading.Thread(target=pump, daemon=True)
        reader.start()
        proc.stdin.write(b"".join(line + b"\n" for line in lines))
        proc.stdin.flush()
        out = []
        for _ in range(answers):
            # A line left unanswered fails the test instead of hanging it.
            try:
                got = received.get(timeout=300)
            except queue.Empty:
                got = None
            if got is None:
                proc.kill()
                proc.wait()
                self.fail("no answer within 300 s after %r" % out)
            out.append(got)
        proc.stdin.close()
        self.assertEqual((received.get(timeout=600), proc.stderr.read(), proc.wait(timeout=600)), (None, b"", 0))
        peak_kib = harness.peak_resident_kib(proc)
        reader.join(timeout=600)
        proc.stdout.close()
        proc.stderr.close()
        return out, peak_kib

    def assert_bounded(self, peak_kib, document):
        self.assertLess(peak_kib * 1024, 12 * len(document) + 24 * 1024 * 1024)

    def test_a_request_line_of_empty_objects(self):
        line = list_of(b"{}", 16 * 1024 * 1024)
        (refused, pong), peak_kib = self.session("lorekeep", [line, PING.encode()], 2)
        message = json.loads(refused)
        self.assertEqual((message["id"], message["error"]["code"]), (None, -32700))
        self.assertTrue(message["error"]["message"].startswith("parse error: " + self.REFUSED), message)
        self.assertEqual(pong, PONG + "\n")
        self.assert_bounded(peak_kib, line)

    def test_a_broker_answer_of_small_values(self):
        broker = StubServer()
        self.addCleanup(broker.close)
        self.env["HALVORA_AGENT_SECRET_BROKER_FILE"] = self.home.write_app_file(
            "broker.json", json.dumps({"baseUrl": broker.base_url, "token": "budget-broker-token"}))
        body = list_of(b"0", 15 * 1024 * 1024)
        broker.reply("GET", "/inventory", hostile.plain(200, body), (200, {"secrets": []}))
        call = harness.call(1, "list_halvora_secrets", {"terminalId": "w1"}).encode()
        answers, peak_kib = self.session("keyporter", [call, call.replace(b'"id":1', b'"id":2')], 2)
        self.assertEqual([harness.tool_text(line)[1] for line in answers], [True, False])
        self.assertTrue(harness.tool_text(answers[0])[0].startswith(
            "list_halvora_secrets failed: error decoding response body: " + self.REFUSED), answers[0][:300])
        self.assert_bounded(peak_kib, body)


def sanitized(path):
    """Whether a binary carries a sanitizer's run-time, which reserves far
    more address space than any limit here allows."""
    with open(path, "rb") as f:
        data = f.read()
    return b"__asan_init" in data or b"__tsan_init" in data


class OutOfMemoryTest(unittest.TestCase):
    """Running out of memory while an answer comes in is an error of that
    call, not the end of the process: spendwatch under an address-space limit
    12 MiB above what it holds after a first call gets a 14 MiB answer (its
    body cannot grow that far), answers an error, and then the next request
    as usual (before, the exception went through libcurl's frames and left
    its handle unusable, or the process aborted)."""

    def test_an_answer_too_large_for_the_memory_left(self):
        if not hasattr(resource, "prlimit"):
            self.skipTest("an address-space limit is set on a running process on Linux only")
        if sanitized(harness.binary("spendwatch")):
            self.skipTest("a sanitizer's run-time cannot run under an address-space limit")
        home = harness.TempHome()
        self.addCleanup(home.cleanup)
        env = harness.base_env(home.path)
        graph = StubServer()
        self.addCleanup(graph.close)
        env["HALVORA_GRAPH_API_BASE_URL"] = graph.base_url
        env["META_USER_ACCESS_TOKEN"] = "out-of-memory-meta-token"
        small = (200, {"data": []})
        graph.reply("GET", "/v21.0/me/adaccounts", small,
                    hostile.huge(b'{"data":[],"pad":"', b'"}', total=14 * 1024 * 1024), small)
        proc = subprocess.Popen([harness.binary("spendwatch")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env)
        answers = []
        for n in (1, 2, 3):
            proc.stdin.write(harness.call(n, "meta_ads_list_accounts", {}).encode() + b"\n")
            proc.stdin.flush()
            answers.append(proc.stdout.readline())
            if n == 1:
                with open("/proc/%d/status" % proc.pid) as status:
                    size_kib = next(int(line.split()[1]) for line in status if line.startswith("VmSize:"))
                limit = (size_kib + 12 * 1024) * 1024
                resource.prlimit(proc.pid, resource.RLIMIT_AS, (limit, limit))
        proc.stdin.close()
        rest, err, code = proc.stdout.read(), proc.stderr.read(), proc.wait(timeout=600)
        proc.stdout.close()
        proc.stderr.close()
        self.assertEqual((err, code, rest), (b"", 0, b""))
        texts = [harness.tool_text(line) for line in answers]
        self.assertEqual(texts[0], texts[2])
        self.assertEqual(texts[1], ("internal error: std::bad_alloc", True))
        self.assertFalse(texts[2][1], texts)


if __name__ == "__main__":
    unittest.main()
