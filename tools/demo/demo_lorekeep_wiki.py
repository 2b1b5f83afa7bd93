"""lorekeep wiki and business facts part of the demo: a few memories, one
consolidation (printing where the wiki lands and its index page) and a
business fact stored once, then recognised as already known."""
import os
import tempfile
import time

from session import Session


def run(bin_dir, home):
    project = tempfile.mkdtemp(prefix="demo-project-", dir=home)
    s = Session(os.path.join(bin_dir, "lorekeep"), home, cwd=project)
    s.send("initialize", {"protocolVersion": "2024-11-05", "capabilities": {},
                          "clientInfo": {"name": "demo", "version": "1"}})
    s.call("remember_memory", {"type": "architecture", "title": "Storage",
                               "content": "Memories live in the shared SQLite file.", "tags": ["db"]})
    time.sleep(0.002)  # distinct creation times keep "Recent" in the order shown here
    s.call("remember_memory", {"type": "bug", "title": "Login loop",
                               "content": "Redirect loop after the OAuth callback."})
    time.sleep(0.002)
    s.call("remember_memory", {"type": "decision", "title": "Use FTS5",
                               "content": "Ranked search without another service."})
    reply = s.call("consolidate_memory", {})
    wiki_dir = reply.rsplit(" under ", 1)[1]
    print(f"\nThe wiki landed in {wiki_dir}:")
    for name in sorted(os.listdir(wiki_dir)):
        print(f"  {name}")
    print("\nindex.md:")
    with open(os.path.join(wiki_dir, "index.md"), encoding="utf-8") as f:
        print("  " + f.read().rstrip("\n").replace("\n", "\n  "))
    print()
    s.call("remember_business", {"category": "offering", "content": "Logo design: 120 USD"})
    s.call("remember_business", {"category": "offering", "content": "  logo DESIGN: 120 usd "})
    s.call("search_memory", {"query": "logo", "projectId": "__business__"})
    s.close()
