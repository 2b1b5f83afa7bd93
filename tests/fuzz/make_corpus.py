#!/usr/bin/env python3
"""Writes the seed corpus: real sessions that call every tool of every server,
and the answers of the peers the servers talk to.

Each seed of corpus/<server>/ is a whole session (initialize, the initialized
notification, one or more tool calls). The fuzz loop starts the Meta servers
with a token when the first byte of the input is odd: a seed that starts with
"{" (0x7B) runs with a token, one that starts with a line break (0x0A) runs
without.

The seeds of corpus/postdeck_listing/, corpus/keyporter_reply/ and
corpus/lorekeep_search/ are laid out as their targets read them (see the head
of each fuzz_*.cpp): ordinary answers and queries, and the shapes that once
broke a bound (a query whose one counted word the index runs as thousands of
words, a self-repeating secret, a long token holding every escape byte, fresh
Page tokens on every listing) or let a token out (padded with spaces,
percent-encoded twice). Each fills the most
the fuzzer reads (MAX_LEN bytes) where its cost grows with its length.

Run it again after a catalogue changes: python3 tests/fuzz/make_corpus.py
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def line(value):
    return json.dumps(value, separators=(",", ":"), sort_keys=True, ensure_ascii=False)


def session(calls):
    lines = [
        line({"id": 0, "jsonrpc": "2.0", "method": "initialize",
              "params": {"capabilities": {}, "clientInfo": {"name": "seed", "version": "1"},
                         "protocolVersion": "2024-11-05"}}),
        line({"jsonrpc": "2.0", "method": "notifications/initialized"}),
    ]
    for n, (tool, arguments) in enumerate(calls, start=1):
        lines.append(line({"id": n, "jsonrpc": "2.0", "method": "tools/call",
                           "params": {"arguments": arguments, "name": tool}}))
    return "".join(l + "\n" for l in lines)


SALES = {"source": "crm", "campaign_id": "120", "period_start": "2026-01-01", "period_end": "2026-01-07",
         "currency": "eur", "revenue": 1250.5, "orders": 12}

STRUCTURE = {
    "account_id": "act_123", "page_id": "456", "campaign_name": "Invierno", "daily_budget_minor_units": "5000",
    "countries": ["ES", "AR"], "destination_url": "https://example.com/oferta", "message": "Nueva colección",
    "headline": "Oferta", "description": "Solo hoy", "call_to_action": "SHOP_NOW", "image_url":
    "https://example.com/a.jpg", "objective": "OUTCOME_TRAFFIC", "optimization_goal": "LINK_CLICKS",
    "ad_set_name": "Conjunto", "creative_name": "Creativo", "ad_name": "Anuncio", "special_ad_categories": [],
}
BOOST = {"account_id": "act_123", "page_id": "456", "post_id": "456_789", "campaign_name": "Impulso",
         "daily_budget_minor_units": "1500", "countries": ["MX"]}
DRAFT = {"account_id": "act_123", "campaign_name": "Borrador", "daily_budget_minor_units": "2500",
         "objective": "OUTCOME_SALES", "special_ad_categories": ["HOUSING"]}
BUDGET = {"campaign_id": "120", "daily_budget_minor_units": "7500", "expected_daily_budget_minor_units": "5000"}

SEEDS = {
    "lorekeep": {
        "remember_memory": [("remember_memory", {"type": "bug", "title": "Login loop", "content":
                                                 "OAuth callback \u00e9t\u00e9 \u2014 fixed by \u0000 reset",
                                                 "tags": ["auth", "oauth"], "projectId": "/tmp/p"})],
        "remember_business": [("remember_business", {"category": "pricing", "title": "Plan", "content":
                                                     "Pro costs 20 EUR"})],
        "search_memory": [("remember_memory", {"type": "fix", "title": "t", "content": "oauth login"}),
                          ("search_memory", {"query": "oauth login", "limit": 5}),
                          ("search_memory", {"query": "\"a* OR NEAR(b)", "projectId": "x"})],
        "consolidate_memory": [("remember_memory", {"type": "decision", "title": "d", "content": "c",
                                                    "projectId": "wiki"}),
                               ("consolidate_memory", {"projectId": "wiki"})],
    },
    "spendwatch": {
        "meta_ads_list_accounts": [("meta_ads_list_accounts", {})],
        "meta_ads_list_pages": [("meta_ads_list_pages", {})],
        "meta_ads_list_campaigns": [("meta_ads_list_campaigns", {"account_id": "act_123", "limit": 10})],
        "meta_ads_insights": [("meta_ads_insights", {"campaign_id": "120", "days": 7})],
        "meta_ads_insights_advanced": [("meta_ads_insights_advanced", {"campaign_id": "120", "days": 14,
                                                                       "breakdown": "age", "level": "ad",
                                                                       "time_increment": "1"})],
        "meta_ads_roas": [("meta_ads_roas", {"campaign_id": "120", "days": 30})],
        "meta_ads_roas_with_sales": [("meta_ads_roas_with_sales", {"campaign_id": "120", "days": 7,
                                                                   "sales_attribution": SALES})],
        "meta_ads_compare_periods": [("meta_ads_compare_periods", {"campaign_id": "120", "days": 7})],
        "meta_ads_pacing": [("meta_ads_pacing", {"campaign_id": "120", "days": 7,
                                                 "anomaly_threshold_percent": 25})],
        "meta_ads_anomalies": [("meta_ads_anomalies", {"campaign_id": "120", "days": 14,
                                                       "anomaly_threshold_percent": 40.5})],
        "meta_ads_preview_budget_update": [("meta_ads_preview_budget_update", BUDGET)],
        "meta_ads_update_budget": [("meta_ads_update_budget", BUDGET),
                                   ("meta_ads_update_budget", {**BUDGET, "confirm": True})],
        "meta_ads_preview_draft": [("meta_ads_preview_draft", DRAFT)],
        "meta_ads_create_draft": [("meta_ads_create_draft", {**DRAFT, "confirm": True})],
        "meta_ads_preview_structure_draft": [("meta_ads_preview_structure_draft", STRUCTURE)],
        "meta_ads_create_structure_draft": [("meta_ads_create_structure_draft", {**STRUCTURE, "confirm": True})],
        "meta_ads_pause_campaign": [("meta_ads_pause_campaign", {"campaign_id": "120"}),
                                    ("meta_ads_pause_campaign", {"campaign_id": "120", "confirm": True})],
        "meta_ads_resume_campaign": [("meta_ads_resume_campaign", {"campaign_id": "120", "confirm": True})],
        "meta_ads_boost_post": [("meta_ads_boost_post", {**BOOST, "confirm": True})],
        "meta_ads_preview_boost_post": [("meta_ads_preview_boost_post", BOOST)],
    },
    "postdeck": {
        "meta_social_list_targets": [("meta_social_list_targets", {})],
        "meta_social_list_recent_posts": [("meta_social_list_recent_posts", {"limit": 5,
                                                                             "target_ids": ["101", "901"]})],
        "meta_social_prepare_post": [("meta_social_prepare_post", {"caption": "Hola \U0001F600",
                                                                   "target_ids": ["101"],
                                                                   "image_url": "https://example.com/a.jpg"}),
                                     ("meta_social_prepare_post", {"caption": "x", "target_ids": ["101"],
                                                                   "image_path": "/nonexistent/a.png"})],
        "meta_social_publish": [("meta_social_publish", {"approval_id": "00000000-0000-4000-8000-000000000000",
                                                         "confirm": True})],
        "meta_social_cancel_post": [("meta_social_cancel_post",
                                     {"approval_id": "00000000-0000-4000-8000-000000000000"})],
    },
    "keyporter": {
        "list_halvora_secrets": [("list_halvora_secrets", {"terminalId": "w 1"})],
        "list_secret_capabilities": [("list_secret_capabilities", {"terminalId": "__global__"})],
        "request_secret_authorization": [("request_secret_authorization",
                                          {"terminalId": "w1", "key": "GITHUB_TOKEN",
                                           "url": "https://api.github.com/user", "method": "GET"})],
        "request_with_secret": [("request_with_secret",
                                 {"terminalId": "w1", "key": "GITHUB_TOKEN", "url": "https://api.github.com/user",
                                  "method": "POST", "headers": {"Accept": "application/json"},
                                  "body": "token={{halvora.secret:GITHUB_TOKEN}}"})],
    },
}

META_SERVERS = ("spendwatch", "postdeck")

# The most bytes a fuzz input holds (run_fuzzer.sh's -max_len).
MAX_LEN = 65536


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def peer_input(secret, numbers, answer):
    """Line 1 the secret, line 2 the numbers, then the answer byte for byte."""
    return secret + "\n" + numbers + "\n" + answer


def filled(make, fits):
    """make(n) for the largest n (doubling, then halving the step) whose UTF-8 fits."""
    n = 1
    while fits(make(n * 2)):
        n *= 2
    step = n // 2
    while step:
        if fits(make(n + step)):
            n += step
        step //= 2
    return make(n)


def fits_input(text):
    return len(text.encode("utf-8")) <= MAX_LEN


USER_TOKEN = "EAAfuzzUserToken0123456789"
PAGE_TOKEN = "EAAPageToken0123456789abcdef"
PADDED_TOKEN = "EAAfuzzPaddedToken0123456789"
ENCODED_TOKEN = "EAAfuzzEncodedToken0123456789"


def accounts(*pages):
    return compact({"data": list(pages)})


def page(page_id, name, token, instagram=None):
    entry = {"id": page_id, "name": name, "access_token": token}
    if instagram:
        entry["instagram_business_account"] = instagram
    return entry


def postdeck_listing_seeds():
    fresh = filled(lambda n: peer_input(USER_TOKEN, "200 4", accounts(*[page(str(i), "p", "EAAPage%d.{n}" % i)
                                                                for i in range(n)])), fits_input)
    repeating = filled(lambda n: peer_input(USER_TOKEN, "200", accounts(page("1", "a" * n, "a" * 2000))),
                       fits_input)
    return {
        "listing": peer_input(USER_TOKEN, "200", accounts(
            page("101", "Café Norte", PAGE_TOKEN, {"id": "901", "username": "cafe.norte"}),
            page("102", "Tienda", PAGE_TOKEN + "2", {"id": "902"}),
            page("103", "Sin Instagram", PAGE_TOKEN + "3"))),
        "listing.empty": peer_input(USER_TOKEN, "200", accounts()),
        "listing.no_token": peer_input("", "200", accounts(page("101", "Café", PAGE_TOKEN))),
        # The peer echoes the tokens it was given: in a name, percent-encoded, in a Graph error.
        "listing.echoes": peer_input(USER_TOKEN, "200 2", accounts(
            page("101", "eco " + PAGE_TOKEN + " y " + USER_TOKEN, PAGE_TOKEN),
            page("102", "%45%41%41" + PAGE_TOKEN[3:], "EAAPage2.{n}"),
            page("103", "corto", "short"))),
        "listing.bad_entry": peer_input(USER_TOKEN, "200", compact(
            {"data": [{"id": 5, "name": PAGE_TOKEN, "access_token": PAGE_TOKEN}]})),
        "graph_error.echo": peer_input(USER_TOKEN, "400", compact(
            {"error": {"message": "Invalid OAuth access token - " + USER_TOKEN, "code": 190}})),
        "server_error.not_json": peer_input(USER_TOKEN, "500", "<html>" + USER_TOKEN + "</html>"),
        # The token as set, padded; the peer echoes it as Meta reads it. (A
        # token of its own: one that an earlier input held would be hidden anyway.)
        "token.padded": peer_input(" " + PADDED_TOKEN + "\t", "400", compact(
            {"error": {"message": "token " + PADDED_TOKEN + " expired"}})),
        # The token inside a URL quoted inside a URL.
        "token.encoded_twice": peer_input(ENCODED_TOKEN, "400", compact(
            {"error": {"message": "https://x.example/?next=" +
                       "".join("%%25%02X" % ord(c) for c in ENCODED_TOKEN)}})),
        # A self-repeating Page token and a name of as many of its letter as fit.
        "token.self_repeating": repeating,
        # Fresh Page tokens on every listing: as many as fit, four listings.
        "tokens.fresh_every_listing": fresh,
        # A long self-repeating Page token that holds every byte an escape starts with.
        "token.long_with_escapes": filled(lambda n: peer_input(USER_TOKEN, "200", accounts(
            page("1", "p", "a" * n + "+%\\"))), fits_input),
    }


BROKER_TOKEN = "broker-token-0123456789abcdef"


def keyporter_reply_seeds():
    repeating = filled(lambda n: peer_input("a" * 2000, "200", compact({"note": "a" * n})), fits_input)
    return {
        "inventory": peer_input(BROKER_TOKEN, "200", compact(
            {"secrets": [{"key": "GITHUB_TOKEN", "label": "GitHub"}, {"key": "NPM_TOKEN"}]})),
        "refusal.echo": peer_input(BROKER_TOKEN, "403", compact({"error": "bad bearer " + BROKER_TOKEN})),
        "refusal.no_error": peer_input(BROKER_TOKEN, "500", compact({"detail": "down"})),
        "reply.echoes": peer_input(BROKER_TOKEN, "200", compact(
            {"echo": BROKER_TOKEN, "url": "https://x.example/?t=" + "".join("%%%02x" % ord(c) for c in BROKER_TOKEN),
             "twice": "".join("%%25%02X" % ord(c) for c in BROKER_TOKEN),
             "escaped": "\"" + BROKER_TOKEN + "\""})),
        "reply.not_json": peer_input(BROKER_TOKEN, "200", "not json " + BROKER_TOKEN),
        "token.padded": peer_input(" " + BROKER_TOKEN + " ", "401", compact({"error": "token " + BROKER_TOKEN})),
        "token.not_a_header": peer_input(BROKER_TOKEN + "\u0001", "200", compact({"ok": True})),
        # A self-repeating token and a reply of as many of its letter as fit.
        "token.self_repeating": repeating,
        # A token as long as fits that holds every byte an escape starts with.
        "token.long_with_escapes": filled(lambda n: peer_input("a" * n + "+%\\", "200", ""), fits_input),
    }


def lorekeep_search_seeds():
    # One counted word that the index splits at every U+24B6 into thousands.
    hidden = filled(lambda n: "a\u24b6" * n + "a", fits_input)
    return {
        "words": "oauth login",
        "prefix.accents": "été año a1",
        "syntax": "\"a* OR NEAR(b) AND -c:",
        "terms.64": " ".join("w%d" % i for i in range(64)),
        "terms.65": " ".join("w%d" % i for i in range(65)),
        "words.hidden_in_one": hidden,
    }


PEER_SEEDS = {
    "postdeck_listing": postdeck_listing_seeds,
    "keyporter_reply": keyporter_reply_seeds,
    "lorekeep_search": lorekeep_search_seeds,
}


def main():
    for server, seeds in SEEDS.items():
        directory = os.path.join(HERE, "corpus", server)
        os.makedirs(directory, exist_ok=True)
        tools_list = session([]) + line({"id": 9, "jsonrpc": "2.0", "method": "tools/list"}) + "\n"
        with open(os.path.join(directory, "tools_list"), "w", encoding="utf-8") as f:
            f.write(tools_list)
        for name, calls in seeds.items():
            text = session(calls)
            with open(os.path.join(directory, name), "w", encoding="utf-8") as f:
                f.write(text)
            if server in META_SERVERS:
                # A leading line break (an even first byte): the same session without a token.
                with open(os.path.join(directory, name + ".no_token"), "w", encoding="utf-8") as f:
                    f.write("\n" + text)
    # A session whose query the index runs as thousands of words (fills the input).
    hidden = filled(lambda n: session([("remember_memory", {"type": "note", "title": "a", "content": "a a a"}),
                                       ("search_memory", {"query": "a\u24b6" * n + "a"})]), fits_input)
    with open(os.path.join(HERE, "corpus", "lorekeep", "search_memory.hidden_words"), "w", encoding="utf-8") as f:
        f.write(hidden)
    for corpus, make in PEER_SEEDS.items():
        directory = os.path.join(HERE, "corpus", corpus)
        os.makedirs(directory, exist_ok=True)
        for name, text in make().items():
            assert fits_input(text), name
            with open(os.path.join(directory, name), "w", encoding="utf-8", newline="") as f:
                f.write(text)


if __name__ == "__main__":
    main()
