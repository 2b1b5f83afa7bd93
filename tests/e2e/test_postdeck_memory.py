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

    def peak_after_listings(self, rng, count):
        """The lifetime peak (KiB) of one postdeck process that lists its
        targets `count` times, fresh tokens each time."""
        self.graph.clear()  # the stand-in repeats its last reply: none left from another process
        for number in range(count):
            self.graph.reply("GET", ACCOUNTS, (200, listing(rng, number)))
        proc = harness.popen_measured([harness.binary("postdeck")], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        try:
            for number in range(count):
                proc.stdin.write((harness.call(number + 1, "meta_social_list_targets", {}) + "\n").encode())
                proc.stdin.flush()
                text, is_error = harness.tool_text(proc.stdout.readline().decode())
                self.assertFalse(is_error, text[:200])
                self.assertIn("Página %d-0 " % number, text)
        finally:
            _, err = proc.communicate(timeout=600)
        self.assertEqual((err, proc.returncode), (b"", 0))
        return harness.peak_resident_kib(proc)

    def test_fresh_tokens_on_every_listing_are_not_all_kept(self):
        rng = random.Random(5)
        after_two = self.peak_after_listings(rng, 2)
        after_more = self.peak_after_listings(rng, 2 + LISTINGS)
        # Keeping every listing's tokens (and a matcher over them) would add
        # tens of MiB a listing.
        self.assertLess(after_more - after_two, 24 * 1024, "peak KiB with 2 listings %d, with %d more %d"
                        % (after_two, LISTINGS, after_more))


if __name__ == "__main__":
    unittest.main()
