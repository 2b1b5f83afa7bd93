"""spendwatch part of the demo: a short session against a local stand-in of
the Meta Graph API. It lists the ad accounts, reads one campaign's insights
and asks for a budget-change preview (which never reaches Meta)."""
import datetime
import os

from session import Session
from stub_http import StubServer

DEMO_TOKEN = "demo-token"


def show_graph_requests(graph, seen):
    for r in graph.requests[seen:]:
        print(f"   Graph stand-in got: {r.method} {r.target.replace(DEMO_TOKEN, '…')}")
    return len(graph.requests)


def run(bin_dir, home):
    today = datetime.datetime.now(datetime.timezone.utc).date()
    graph = StubServer()
    graph.reply("GET", "/v21.0/me/adaccounts", (200, {"data": [
        {"id": "act_1001", "name": "Tienda Sol", "account_status": 1, "currency": "USD", "amount_spent": "1843250"},
        {"id": "act_1002", "name": "Café Luna", "account_status": 9, "currency": "EUR", "amount_spent": "50210"}]}))
    graph.reply("GET", "/v21.0/120210001/insights", (200, {"data": [
        {"spend": "412.37", "impressions": "58210", "clicks": "1290", "ctr": "2.216",
         "date_start": (today - datetime.timedelta(days=6)).isoformat(), "date_stop": today.isoformat()}]}))
    try:
        env = {"HALVORA_GRAPH_API_BASE_URL": graph.base_url, "META_USER_ACCESS_TOKEN": DEMO_TOKEN}
        s = Session(os.path.join(bin_dir, "spendwatch"), home, env=env)
        s.send("initialize", {"protocolVersion": "2024-11-05", "capabilities": {},
                              "clientInfo": {"name": "demo", "version": "1"}})
        seen = 0
        s.call("meta_ads_list_accounts")
        seen = show_graph_requests(graph, seen)
        s.call("meta_ads_insights", {"campaign_id": "120210001", "days": 7})
        seen = show_graph_requests(graph, seen)
        s.call("meta_ads_preview_budget_update", {"campaign_id": "120210001", "daily_budget_minor_units": "7500"})
        seen = show_graph_requests(graph, seen)
        print(f"   ({seen} Graph requests in all; the preview made none)")
        s.close()
    finally:
        graph.close()
