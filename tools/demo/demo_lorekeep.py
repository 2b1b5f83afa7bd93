"""lorekeep part of the demo: remember and search over MCP, then the
`lorekeep remember` one-shot command, all in the throwaway HOME given."""
import json
import os
import subprocess
import tempfile

from session import Session


def remember_one_shot(binary, home, event):
    line = json.dumps(event, ensure_ascii=False)
    print(f"$ echo '{line}' | lorekeep remember")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"}
    proc = subprocess.run([binary, "remember"], input=line.encode(), capture_output=True, env=env, timeout=60)
    print(proc.stdout.decode(), end="")
    if proc.stderr:
        print(proc.stderr.decode(), end="")
    print(f"(exit status {proc.returncode})")


def run(bin_dir, home):
    binary = os.path.join(bin_dir, "lorekeep")
    project = os.path.realpath(tempfile.mkdtemp(prefix="shop-", dir=home))
    s = Session(binary, home, cwd=project)
    s.send("initialize", {"protocolVersion": "2024-11-05", "capabilities": {},
                          "clientInfo": {"name": "demo", "version": "1"}})
    # Without projectId the project key is the working directory.
    s.call("remember_memory", {"type": "bug", "title": "OAuth login loop",
                               "content": "The Supabase callback redirected back to /login forever.",
                               "tags": ["oauth", "supabase"]})
    s.call("remember_memory", {"type": "fix", "title": "Keep the session cookie",
                               "content": "SameSite=Lax on the auth cookie ends the loop."})
    s.close()

    print()
    remember_one_shot(binary, home, {"projectId": project, "type": "decision", "title": "Auth stays on Supabase",
                                     "content": "Decided after the login loop was fixed.", "tags": ["auth"],
                                     "source": "demo-script"})
    print()

    s = Session(binary, home, cwd=project)
    s.call("search_memory", {"query": "login auth"})
    s.call("search_memory", {"query": "oauth", "limit": 1})
    s.call("search_memory", {"query": "payments"})
    s.close()
