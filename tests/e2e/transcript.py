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

On a difference the first differing output line is shown with its column and
the text around it. To record what the programs answer now, run with
HALVORA_RECORD=1 (python3 transcript.py --record ... does the same): the "<"
and "@request" lines of each file are rewritten from the real output, every
other line stays; then read the diff before committing it.
"""
import difflib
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


def first_difference(expected, got, context=60):
    """Where two lists of lines first part, as text: the output line, the
    column, the line before it, and the text around the column in both with a
    caret under it; with the index of that line. None when they are equal."""
    for n in range(max(len(expected), len(got))):
        want = expected[n] if n < len(expected) else None
        have = got[n] if n < len(got) else None
        if want == have:
            continue
        before = f"\n  after:    {expected[n - 1][:2 * context]}" if n else ""
        if want is None or have is None:
            what = f"not expected: {have[:2 * context]}" if want is None else f"missing: {want[:2 * context]}"
            return n, f"output line {n + 1}: {what}{before}"
        column = next((i for i, (a, b) in enumerate(zip(want, have)) if a != b), min(len(want), len(have)))
        start = max(0, column - context)
        lead = "..." if start else ""
        caret = " " * (len(lead) + column - start)
        return n, (f"output line {n + 1}, column {column + 1} ({len(want)} characters expected, {len(have)} got):"
                f"{before}\n  expected: {lead}{want[start:column + context]}"
                f"\n  got:      {lead}{have[start:column + context]}\n            {caret}^")
    return None


def run_transcript(path, server, lines, every_server=False):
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
        written, written_requests = [], []  # the same lines as the file writes them
        expected_at, requests_at = [], []  # the file's line number of each expected line
        exit_code, stderr = 0, b""
        for number, raw in enumerate(lines, start=1):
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
                written_requests.append(raw.rstrip("\n")[9:])
                requests_at.append(number)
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
                written.append(raw.rstrip("\n")[2:])
                expected_at.append(number)
            else:
                raise ValueError(f"{path}: cannot read line: {raw!r}")
        proc = subprocess.run([harness.binary(server)], input=stdin, capture_output=True,
                              env=env, timeout=600)
        got = proc.stdout.decode("utf-8", errors="replace").splitlines()
        got_requests = [f"{r.method} {r.target}" for r in graph.requests]
        problems = []
        if got != expected:
            n, where = first_difference(expected, got)
            in_file = f" (line {expected_at[n]} of the file)" if n < len(expected_at) else ""
            problems.append(f"stdout differs ({len(expected)} line(s) expected, {len(got)} got) at {where}"
                            .replace(":", in_file + ":", 1))
        if got_requests != expected_requests:
            problems.append(f"stand-in requests differ:\n  expected {expected_requests}\n  got {got_requests}")
        if proc.returncode != exit_code:
            problems.append(f"exit status {proc.returncode}, expected {exit_code}")
        if proc.stderr != stderr:
            problems.append(f"stderr {proc.stderr!r}, expected {stderr!r}")
        # What a re-recording writes: a line that matched stays as written;
        # a new one gets its placeholders back ({name} and {unknown} only in
        # a file run against every server).
        placeholders = sorted(((k, v) for k, v in subst.items() if every_server or k not in ("{name}", "{unknown}")),
                              key=lambda kv: -len(kv[1]))

        def unexpand(text):
            for k, v in placeholders:
                text = text.replace(v, k)
            return text

        def edits(old, at, new, prefix):
            """(file line numbers to drop, line number after which to add,
            lines to add) turning the file's lines of one kind into `new`;
            lines that still match stay as they are written."""
            found = []
            for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, old, new, autojunk=False).get_opcodes():
                if tag != "equal":
                    # In place of what it replaces, else just before the next
                    # line of its kind (after the inputs that come first).
                    after = at[i1] - 1 if i1 < len(at) else None
                    found.append((tuple(at[i1:i2]), after, tuple(prefix + unexpand(t) + "\n" for t in new[j1:j2])))
            return found

        return problems, tuple(edits(expected, expected_at, got, "< ") +
                               edits(expected_requests, requests_at, got_requests, "@request "))
    finally:
        graph.close()
        home.cleanup()


def rewrite(lines, edits):
    """The transcript's lines with the edits of a re-recording applied. Lines
    added after the last of their kind go after the last input line or the
    last line of theirs, whichever comes later."""
    last = [n for n, l in enumerate(lines, start=1) if l.startswith((">", "<", "@request "))]
    dropped, added = set(), {}
    for drop, after, new in edits:
        dropped.update(drop)
        if after is None:
            after = last[-1] if last else len(lines)
        added.setdefault(after, []).extend(new)
    result = list(added.get(0, []))
    for n, l in enumerate(lines, start=1):
        if n not in dropped:
            result.append(l)
        result += added.get(n, [])
    return result


def main(paths):
    record = os.environ.get("HALVORA_RECORD") == "1" or "--record" in paths
    paths = [p for p in paths if p != "--record"]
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
        recordings = set()
        for server in targets:
            problems, edits = run_transcript(path, server, lines, every_server=servers[0] == "all")
            recordings.add(edits)
            status = "ok" if not problems else ("recorded" if record else "FAIL")
            print(f"{status}  {os.path.relpath(path)} [{server}]")
            for p in problems:
                print("    " + p.replace("\n", "\n    "))
            failures += bool(problems) and not record
        if record:
            if len(recordings) > 1:
                print(f"    not rewritten: the servers of {os.path.relpath(path)} answer differently")
                failures += 1
                continue
            new_lines = rewrite(lines, recordings.pop())
            if new_lines != lines:
                with open(path, "w", encoding="utf-8") as f:
                    f.writelines(new_lines)
                print(f"    rewritten: {os.path.relpath(path)}")
    print(f"{len(files)} transcript(s), {failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
