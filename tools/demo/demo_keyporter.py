"""keyporter part of the demo: a session against a stand-in secret broker on 127.0.0.1."""
import json
import os

from session import Session
from stub_http import StubServer

DEMO_TOKEN = "demo-broker-token"


def write_discovery(path, base_url):
    with open(path, "w") as f:
        json.dump({"baseUrl": base_url, "token": DEMO_TOKEN}, f)


def run(bin_dir, home):
    broker = StubServer()
    broker.reply("GET", "/inventory", (200, {"secrets": [
        {"name": "GITHUB_TOKEN", "authorized": False, "origin": "https://api.github.com"}]}))
    broker.reply("POST", "/approval-request", (200, {"requestId": "apr-1", "status": "pending"}))
    broker.reply("GET", "/capabilities", (200, {"capabilities": [
        {"name": "GITHUB_TOKEN", "origin": "https://api.github.com", "auth": "bearer", "allowWrite": False}]}))
    broker.reply("POST", "/request", (200, {"status": 200, "headers": {"content-type": "application/json"},
                                            "body": "{\"login\":\"octocat\"}"}))
    discovery = os.path.join(home, "agent-secret-broker.json")
    write_discovery(discovery, broker.base_url + "/")
    try:
        s = Session(os.path.join(bin_dir, "keyporter"), home, env={"HALVORA_AGENT_SECRET_BROKER_FILE": discovery})
        s.send("initialize", {"protocolVersion": "2024-11-05", "capabilities": {},
                              "clientInfo": {"name": "demo", "version": "1"}})
        tools = s.send("tools/list", show=False)["result"]["tools"]
        print("   (tools/list: " + ", ".join(t["name"] for t in tools) + ")")
        s.call("list_halvora_secrets", {"terminalId": "demo workspace"})
        s.call("request_secret_authorization", {"terminalId": "demo workspace", "key": "GITHUB_TOKEN",
                                                "url": "https://api.github.com/user", "method": "GET"})
        s.call("list_secret_capabilities", {"terminalId": "__global__"})
        s.call("request_with_secret", {"terminalId": "demo workspace", "key": "GITHUB_TOKEN",
                                       "url": "https://api.github.com/user", "method": "GET"})
        print("   (the discovery file now names localhost instead of 127.0.0.1)")
        write_discovery(discovery, f"http://localhost:{broker.port}")
        s.call("list_secret_capabilities", {"terminalId": "__global__"})
        s.close()
        print("   broker saw:")
        for r in broker.requests:
            bearer = "Bearer ***" if r.headers.get("Authorization") == "Bearer " + DEMO_TOKEN else "no token"
            body = f" {r.body.decode()}" if r.body else ""
            print(f"     {r.method} {r.target} [{bearer}]{body}")
    finally:
        broker.close()
