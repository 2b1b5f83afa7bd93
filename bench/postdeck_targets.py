#!/usr/bin/env python3
"""Time of postdeck's `meta_social_list_targets` against a local Graph
stand-in with many Pages, each with its own Page token (which the server
holds from then on and hides in everything it prints). Not asserted by any
test; the figures go into the report of a change that touches the scrub.

Usage: python3 bench/postdeck_targets.py <bin dir> [pages ...]   (default: 2000 20000)
"""
import json
import os
import random
import string
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "stubs"))
from stub_http import StubServer  # noqa: E402

CALLS = 3  # one process: the first call learns the tokens, the later ones hold them already


def cpu_seconds(pid):
    """User and system CPU time of a process so far (Linux); None elsewhere."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def page_token(rng):
    # The shape of a Meta Page token: a shared prefix and about 200 letters and digits.
    return "EAAG" + "".join(rng.choice(string.ascii_letters + string.digits) for _ in range(200))


def list_targets_calls(bin_dir, answers):
    """One postdeck process against a Graph stand-in that gives `answers` in
    turn, one `meta_social_list_targets` call per answer: the round-trip time
    and the CPU time of each call, and the process's peak RSS (KiB)."""
    graph = StubServer()
    for answer in answers:
        graph.reply("GET", "/v21.0/me/accounts", (200, answer))
    home = tempfile.mkdtemp(prefix="halvora-bench-")
    env = {"HOME": home, "PATH": os.environ.get("PATH", ""), "META_USER_ACCESS_TOKEN": "EAAGbenchUserToken0123456789",
           "HALVORA_GRAPH_API_BASE_URL": graph.base_url}
    proc = subprocess.Popen([os.path.join(bin_dir, "postdeck")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env)
    times = []
    cpu = []
    try:
        for id_ in range(1, len(answers) + 1):
            request = {"jsonrpc": "2.0", "id": id_, "method": "tools/call",
                       "params": {"name": "meta_social_list_targets", "arguments": {}}}
            begin = time.perf_counter()
            cpu_begin = cpu_seconds(proc.pid)
            proc.stdin.write((json.dumps(request) + "\n").encode())
            proc.stdin.flush()
            line = proc.stdout.readline()
            times.append(time.perf_counter() - begin)
            cpu_end = cpu_seconds(proc.pid)
            cpu.append(None if cpu_begin is None or cpu_end is None else cpu_end - cpu_begin)
            if b'"isError":true' in line:
                raise SystemExit("the tool failed: " + line[:300].decode())
        peak = peak_kib(proc.pid)
    finally:
        proc.stdin.close()
        proc.wait()
        graph.close()
    return times, cpu, peak


def run(bin_dir, pages):
    rng = random.Random(pages)
    data = [{"id": str(100000 + i), "name": "Página %d" % i, "access_token": page_token(rng)} for i in range(pages)]
    return list_targets_calls(bin_dir, [{"data": data}] * CALLS)


def peak_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            return next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
    except (OSError, StopIteration):
        return None


def main(argv):
    bin_dir = argv[0]
    for pages in [int(a) for a in argv[1:]] or [2000, 20000]:
        times, cpu, peak = run(bin_dir, pages)
        print("%6d Pages: round trip %s s; postdeck CPU %s s (calls 1..%d in one process); peak RSS %s MiB"
              % (pages, ", ".join("%.3f" % t for t in times),
                 ", ".join("n/a" if c is None else "%.2f" % c for c in cpu), CALLS,
                 "n/a" if peak is None else "%.1f" % (peak / 1024)))


if __name__ == "__main__":
    main(sys.argv[1:])
