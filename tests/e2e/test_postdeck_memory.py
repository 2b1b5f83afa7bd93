"""postdeck's memory over many listings: the Page tokens of each listing are
held so that no echo of them is printed, but a peer that hands out fresh
tokens on every call must not make the process grow without end. Peak
resident set of the real program over pipes; memory figures mean nothing
under the sanitizers."""
import json
import random
import subprocess
import unittest

import harness
from stub_http import StubServer

PAGES = 10000  # about 2 MiB of tokens a listing
LISTINGS = 6
ACCOUNTS = "/v21.0/me/accounts"


def listing(rng, number):
    return {"data": [{"id": str(100000 + i), "name": "Página %d-%d" % (number, i),
                      "access_token": "EAAG%0200x" % rng.getrandbits(800)} for i in range(PAGES)]}


class PostdeckMemoryTest(harness.ServerTest):
    def setUp(self):
        super().setUp()
        self.graph = StubServer()
        self.addCleanup(self.graph.close)
        self.env["HALVORA_GRAPH_API_BASE_URL"] = self.graph.base_url
        self.env["META_USER_ACCESS_TOKEN"] = "EAAGmemoryUserToken0123456789"

    def test_fresh_tokens_on_every_listing_are_not_all_kept(self):
        rng = random.Random(5)
        listings = [listing(rng, n) for n in range(LISTINGS + 2)]
        for answer in listings:
            self.graph.reply("GET", ACCOUNTS, (200, answer))
        proc = subprocess.Popen([harness.binary("postdeck")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env)

        def list_targets(id_):
            proc.stdin.write((harness.call(id_, "meta_social_list_targets", {}) + "\n").encode())
            proc.stdin.flush()
            text, is_error = harness.tool_text(proc.stdout.readline().decode())
            self.assertFalse(is_error, text[:200])
            self.assertIn("Página %d-0 " % (id_ - 1), text)

        try:
            for id_ in range(1, 3):
                list_targets(id_)
            after_two = harness.peak_resident_kib(proc.pid)
            for id_ in range(3, 3 + LISTINGS):
                list_targets(id_)
            after_more = harness.peak_resident_kib(proc.pid)
        finally:
            _, err = proc.communicate(timeout=600)
        self.assertEqual((err, proc.returncode), (b"", 0))
        # Keeping every listing's tokens (and a matcher over them) would add
        # tens of MiB a listing.
        self.assertLess(after_more - after_two, 24 * 1024, "peak KiB after 2 listings %d, after %d more %d"
                        % (after_two, LISTINGS, after_more))


if __name__ == "__main__":
    unittest.main()
