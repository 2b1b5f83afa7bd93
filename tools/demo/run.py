#!/usr/bin/env python3
"""A short, real MCP session with each server, printing every request and
response. Everything happens in a throwaway HOME; the Meta servers and
keyporter talk to local stand-ins on 127.0.0.1."""
import importlib
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "stubs"))
sys.path.insert(0, HERE)

from session import Session  # noqa: E402

# Each server's part of the demo lives in its own module: demo_<server>.py.
SERVERS = ["lorekeep", "lorekeep_wiki", "keyporter", "spendwatch", "postdeck"]


def main():
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
    home = tempfile.mkdtemp(prefix="halvora-demo-")
    try:
        for server in SERVERS:
            print(f"\n===== {server.replace('_wiki', ' (wiki and business facts)')} =====")
            module = importlib.import_module(f"demo_{server}")
            module.run(bin_dir, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print("\ndemo finished")


if __name__ == "__main__":
    main()
