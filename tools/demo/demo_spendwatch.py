"""spendwatch part of the demo."""
import os

from session import Session


def run(bin_dir, home):
    s = Session(os.path.join(bin_dir, "spendwatch"), home)
    s.send("initialize", {"protocolVersion": "2024-11-05", "capabilities": {}, "clientInfo": {"name": "demo", "version": "1"}})
    s.send("ping")
    s.close()
