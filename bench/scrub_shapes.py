#!/usr/bin/env python3
"""What postdeck's secret scrub costs for chosen shapes, against a local Graph
stand-in. Not asserted by any test; the figures go into the report of a
change that touches the scrub.

  shapes:   `meta_social_list_targets` with one Page whose token is 2 000
            bytes and whose name is 20 000 bytes: one letter repeated against
            random letters (CPU time of the call).
  listings: 8 calls, each listing 100 000 fresh Page tokens (peak RSS and
            CPU time of the process).

Usage: python3 bench/scrub_shapes.py <bin dir> [shapes|listings ...]
"""
import json
import os
import random
import string
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "stubs"))
from stub_http import StubServer  # noqa: E402

ACCOUNTS = "/v21.0/me/accounts"
ALPHABET = string.ascii_letters + string.digits


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))


def run(bin_dir, answers):
    """One postdeck process, one list_targets call per answer; CPU per call and peak RSS."""
    graph = StubServer()
    for answer in answers:
        graph.reply("GET", ACCOUNTS, (200, answer))
    env = {"HOME": tempfile.mkdtemp(prefix="halvora-bench-"), "PATH": os.environ.get("PATH", ""),
           "META_USER_ACCESS_TOKEN": "EAAGbenchUserToken0123456789", "HALVORA_GRAPH_API_BASE_URL": graph.base_url}
    proc = subprocess.Popen([os.path.join(bin_dir, "postdeck")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env)
    cpu = []
    try:
        for id_ in range(1, len(answers) + 1):
            request = {"jsonrpc": "2.0", "id": id_, "method": "tools/call",
                       "params": {"name": "meta_social_list_targets", "arguments": {}}}
            begin = cpu_seconds(proc.pid)
            proc.stdin.write((json.dumps(request) + "\n").encode())
            proc.stdin.flush()
            line = proc.stdout.readline()
            cpu.append(cpu_seconds(proc.pid) - begin)
            if b'"isError":true' in line:
                raise SystemExit("the tool failed: " + line[:300].decode())
        peak = peak_kib(proc.pid)
    finally:
        proc.stdin.close()
        proc.wait()
        graph.close()
    return cpu, peak


def shapes(bin_dir):
    rng = random.Random(1)
    for label, token, name in [
        ("one letter", "a" * 2000, "a" * 20000),
        ("random", "".join(rng.choice(ALPHABET) for _ in range(2000)),
         "".join(rng.choice(ALPHABET) for _ in range(20000))),
    ]:
        cpu, _ = run(bin_dir, [{"data": [{"id": "1001", "name": name, "access_token": token}]}])
        print("token of 2000 bytes, name of 20000 bytes, %-10s: list_targets CPU %.2f s" % (label, cpu[0]))


def listings(bin_dir):
    rng = random.Random(2)
    answers = [{"data": [{"id": str(100000 + i), "name": "P%d" % i,
                          "access_token": "EAAG" + "".join(rng.choice(ALPHABET) for _ in range(60))}
                         for i in range(100000)]} for _ in range(8)]
    cpu, peak = run(bin_dir, answers)
    print("8 listings of 100000 fresh tokens: CPU %.1f s in all (%s); peak RSS %.0f MiB"
          % (sum(cpu), ", ".join("%.1f" % c for c in cpu), peak / 1024))


def main(argv):
    bin_dir = argv[0]
    for what in argv[1:] or ["shapes", "listings"]:
        {"shapes": shapes, "listings": listings}[what](bin_dir)


if __name__ == "__main__":
    main(sys.argv[1:])
