#!/usr/bin/env python3
"""Runs transcript files against the real binaries.

A transcript is data: request lines go in, the exact response lines are
written beside them.

    # comment
    @server lorekeep           binary to run ("all" runs it against the four)
    @env NAME=VALUE            environment ({home}, {app}, {graph} expand)
    @file NAME=TEXT            file in the application data directory (\\n escapes)
    @stub GET /v21.0/me 200 {"id":"1"}   scripted reply of the local Graph stand-in
    @request GET /v21.0/me?fields=id     expected stand-in request, in order
    @exit 0                    expected exit status (default 0)
    @stderr TEXT               expected standard error (default: nothing)
    > {"id":1,"method":"ping"}  input line (sent with "\\n")
    >crlf {...}                input line sent with "\\r\\n"
    >raw \\xff\\n               input bytes, Python escapes, sent as is
    < {"id":1,...}             expected output line

With "@server all", {name} expands to the serverInfo name and {unknown} to the
server's unknown-tool prefix in every line.
"""
import os
import subprocess
import sys

import harness
from stub_http import StubServer

SERVERS = {
    "lorekeep": ("halvora-memory", "unknown tool: "),
    "spendwatch": ("halvora-meta-ads", "herramienta desconocida: "),
    "postdeck": ("halvora-meta-social", "herramienta desconocida: "),
    "keyporter": ("halvora-agent-secret", "unknown tool: "),
}


def unescape(text):
    return text.encode("utf-8").decode("unicode_escape").encode("latin-1")


def run_transcript(path, server, lines):
    name, unknown = SERVERS[server]
    home = harness.TempHome()
    graph = StubServer()
    try:
        subst = {"{home}": home.path, "{app}": home.app_dir, "{graph}": graph.base_url,
                 "{name}": name, "{unknown}": unknown}

        def expand(text):
            for k, v in subst.items():
                text = text.replace(k, v)
            return text

        env = harness.base_env(home.path)
        env["HALVORA_GRAPH_API_BASE_URL"] = graph.base_url
        stdin = b""
        expected, expected_requests = [], []
        exit_code, stderr = 0, b""
        for raw in lines:
            line = expand(raw.rstrip("\n"))
            if not line or line.startswith("#") or line.startswith("@server"):
                continue
            if line.startswith("@env "):
                k, _, v = line[5:].partition("=")
                env[k] = v
            elif line.startswith("@unset "):
                env.pop(line[7:], None)
            elif line.startswith("@file "):
                k, _, v = line[6:].partition("=")
                home.write_app_file(k, unescape(v))
            elif line.startswith("@stub "):
                method, route, status, body = line[6:].split(" ", 3)
                graph.reply(method, route, (int(status), body.encode("utf-8")))
            elif line.startswith("@request "):
                expected_requests.append(line[9:])
            elif line.startswith("@exit "):
                exit_code = int(line[6:])
            elif line.startswith("@stderr "):
                stderr = unescape(line[8:])
            elif line.startswith(">crlf "):
                stdin += line[6:].encode("utf-8") + b"\r\n"
            elif line.startswith(">raw "):
                stdin += unescape(line[5:])
            elif line.startswith("> "):
                stdin += line[2:].encode("utf-8") + b"\n"
            elif line.startswith("<"):
                expected.append(line[2:])
            else:
                raise ValueError(f"{path}: cannot read line: {raw!r}")
        proc = subprocess.run([harness.binary(server)], input=stdin, capture_output=True,
                              env=env, timeout=600)
        got = proc.stdout.decode("utf-8", errors="replace").splitlines()
        got_requests = [f"{r.method} {r.target}" for r in graph.requests]
        problems = []
        if got != expected:
            problems.append("stdout differs:\n  expected:\n    " + "\n    ".join(expected) +
                            "\n  got:\n    " + "\n    ".join(got))
        if got_requests != expected_requests:
            problems.append(f"stand-in requests differ:\n  expected {expected_requests}\n  got {got_requests}")
        if proc.returncode != exit_code:
            problems.append(f"exit status {proc.returncode}, expected {exit_code}")
        if proc.stderr != stderr:
            problems.append(f"stderr {proc.stderr!r}, expected {stderr!r}")
        return problems
    finally:
        graph.close()
        home.cleanup()


def main(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            files += sorted(os.path.join(p, f) for f in os.listdir(p) if f.endswith(".txt"))
        else:
            files.append(p)
    failures = 0
    for path in files:
        with open(path, encoding="utf-8") as f:
            lines = f.readlines()
        servers = [l.split()[1] for l in lines if l.startswith("@server ")]
        if not servers:
            print(f"{path}: no @server line")
            failures += 1
            continue
        targets = list(SERVERS) if servers[0] == "all" else servers[:1]
        for server in targets:
            problems = run_transcript(path, server, lines)
            status = "ok" if not problems else "FAIL"
            print(f"{status}  {os.path.relpath(path)} [{server}]")
            for p in problems:
                print("    " + p.replace("\n", "\n    "))
            failures += bool(problems)
    print(f"{len(files)} transcript(s), {failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
