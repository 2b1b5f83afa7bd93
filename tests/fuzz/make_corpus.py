#!/usr/bin/env python3
"""Writes the seed corpus: real sessions that call every tool of every server.

Each seed is a whole session (initialize, the initialized notification, one or
more tool calls). The fuzz loop starts the Meta servers with a token when the
first byte of the input is odd: a seed that starts with "{" (0x7B) runs with a
token, one that starts with a line break (0x0A) runs without.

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
         "objective": "OUTCOME_SALES", "special_ad_categories": ["NONE"]}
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


if __name__ == "__main__":
    main()
