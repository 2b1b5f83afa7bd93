"""postdeck part of the demo: list targets, prepare a post, publish it after
approval, and cancel a second one, against a local Graph API stand-in."""
import os
import re

from session import Session
from stub_http import StubServer

PAGE_TOKEN = "demo-page-token"


def script_graph(graph):
    graph.reply("GET", "/v21.0/me/accounts", (200, {"data": [{
        "id": "1001", "name": "Café Luna", "access_token": PAGE_TOKEN,
        "instagram_business_account": {"id": "9001", "username": "cafeluna"}}]}))
    graph.reply("POST", "/v21.0/1001/photos", (200, {"id": "5501", "post_id": "1001_5501"}))
    graph.reply("GET", "/v21.0/1001_5501", (200, {"permalink_url": "https://www.facebook.com/cafeluna/posts/5501"}))
    graph.reply("POST", "/v21.0/9001/media", (200, {"id": "17890001"}))
    graph.reply("POST", "/v21.0/9001/media_publish", (200, {"id": "17990001"}))
    graph.reply("GET", "/v21.0/17990001", (200, {"permalink": "https://www.instagram.com/p/DEMO123/"}))


def approval_id_of(preview):
    return re.search(r'approval_id="([^"]+)"', preview).group(1)


def run(bin_dir, home):
    image = os.path.join(home, "menu-del-dia.jpg")
    with open(image, "wb") as f:
        f.write(b"\xff\xd8\xff\xe0 demo jpeg")
    with StubServer() as graph:
        script_graph(graph)
        env = {"META_USER_ACCESS_TOKEN": "demo-user-token", "HALVORA_GRAPH_API_BASE_URL": graph.base_url}
        s = Session(os.path.join(bin_dir, "postdeck"), home, env=env)
        s.send("initialize", {"protocolVersion": "2024-11-05", "capabilities": {},
                              "clientInfo": {"name": "demo", "version": "1"}})
        s.call("meta_social_list_targets")
        preview = s.call("meta_social_prepare_post", {
            "caption": "Hoy: menú del día con pan de masa madre.",
            "image_url": "https://cdn.example.com/menu-del-dia.jpg",
            "image_path": image,
            "target_ids": ["1001", "9001"]})
        approval_id = approval_id_of(preview)
        # Without confirm=true nothing is published and the approval stays.
        s.call("meta_social_publish", {"approval_id": approval_id})
        s.call("meta_social_publish", {"approval_id": approval_id, "confirm": True})
        second = s.call("meta_social_prepare_post", {
            "caption": "Mañana cerramos por inventario.",
            "image_url": "https://cdn.example.com/cerrado.jpg",
            "target_ids": ["1001"]})
        s.call("meta_social_cancel_post", {"approval_id": approval_id_of(second)})
        s.close()
        print("Graph stand-in saw (tokens not shown):")
        for r in graph.requests:
            print(f"  {r.method} {r.path}")
