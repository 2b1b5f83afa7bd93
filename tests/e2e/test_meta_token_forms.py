"""Both Meta servers hide the user token in the forms a peer may echo it in:
the token read from META_USER_ACCESS_TOKEN with white space around it is
still sent as it was read, but a peer that echoes it bare, or quoted twice as
a URL inside a URL, never gets it printed."""
import unittest
import urllib.parse

import harness
from stub_http import StubServer

BARE = "EAAPad/ded+echo41Zq9"
PADDED = "  " + BARE + " \t"
TWICE_QUOTED = urllib.parse.quote(urllib.parse.quote(BARE, safe=""), safe="")  # "%252F" for "/"

CASES = [
    ("spendwatch", "meta_ads_list_accounts", "/v21.0/me/adaccounts"),
    ("postdeck", "meta_social_list_targets", "/v21.0/me/accounts"),
]


class PaddedTokenEchoTest(harness.ServerTest):
    def setUp(self):
        super().setUp()
        self.graph = StubServer()
        self.addCleanup(self.graph.close)
        self.env["HALVORA_GRAPH_API_BASE_URL"] = self.graph.base_url
        self.env["META_USER_ACCESS_TOKEN"] = PADDED

    def test_an_echo_of_the_bare_or_twice_quoted_token_is_hidden(self):
        message = "Invalid token %s; retry at https://x.invalid/?next=%s" % (BARE, TWICE_QUOTED)
        for server, tool, path in CASES:
            with self.subTest(server=server):
                self.graph.clear()
                self.graph.reply("GET", path, (403, {"error": {"message": message}}))
                text, is_error = self.call_tool(tool, {}, name=server)
                self.assertTrue(is_error, text)
                self.assertNotIn(BARE, text)
                self.assertNotIn(TWICE_QUOTED, text)
                self.assertTrue(text.endswith("Invalid token ***; retry at https://x.invalid/?next=***"), text)
                # What is sent is the token as it was read.
                sent = [r for r in self.graph.requests if r.path == path]
                self.assertEqual(len(sent), 1)
                self.assertEqual(dict(sent[0].query_pairs()).get("access_token"), PADDED)


if __name__ == "__main__":
    unittest.main()
