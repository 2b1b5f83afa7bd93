#!/usr/bin/env python3
"""What the diagnostic log costs a tool call: the same batch of calls with
HALVORA_LOG=1 (standard error into a file, as a client keeps it) and without,
alternating, several rounds; the fastest round of each counts. CPU time is the
server process's own (user + system, from the kernel's accounting of the
child), so the Python stand-in does not blur it; wall time is shown too, and
the user-space instructions per call that valgrind counts, which no load on
the machine changes. Prints a Markdown section; nothing here is asserted by tests.

Usage: python3 bench/log_cost.py <bin dir> [--quick]
"""
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "stubs"))
from bench import callgrind_instructions  # noqa: E402
from harness import app_data_dir  # noqa: E402
from stub_http import StubServer  # noqa: E402

QUICK = "--quick" in sys.argv
ROUNDS = 3 if QUICK else 7
CALLS = 300 if QUICK else 1500
# Calls on one kept-alive connection to the Python stand-in wait for its
# delayed acknowledgement (about 40 ms each), so fewer of them.
GRAPH_CALLS = 40 if QUICK else 150


def payload(tool, arguments, n):
    return b"".join((json.dumps({"jsonrpc": "2.0", "id": i + 1, "method": "tools/call",
                                 "params": {"name": tool, "arguments": arguments}}) + "\n").encode()
                    for i in range(n))


def one_batch(command, env, data, n, log):
    env = dict(env)
    if log:
        env["HALVORA_LOG"] = "1"
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        proc = subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=err, env=env, check=True)
        wall = time.perf_counter() - start
        err.seek(0, os.SEEK_END)
        log_bytes = err.tell()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    assert proc.stdout.count(b"\n") == n, "a call went unanswered"
    assert (log_bytes > 0) == log, "the log switch did not do what it should"
    return cpu / n * 1e6, wall / n * 1e6, log_bytes / n


def measure(command, env, tool, arguments, n=CALLS):
    data = payload(tool, arguments, n)
    off, on = [], []
    for _ in range(ROUNDS):
        off.append(one_batch(command, env, data, n, False))
        on.append(one_batch(command, env, data, n, True))
    best = lambda rows, k: min(r[k] for r in rows)  # noqa: E731
    return {"cpu_off": best(off, 0), "cpu_on": best(on, 0), "wall_off": best(off, 1), "wall_on": best(on, 1),
            "log_bytes": on[0][2]}


def instructions(command, env, data, log):
    """User-space instructions of a whole run, counted by valgrind: the same
    whatever else the machine is doing (the write(2) itself is not counted)."""
    env = dict(env)
    if log:
        env["HALVORA_LOG"] = "1"
    return callgrind_instructions(command, env, data)


def instructions_per_call(command, env, tool, arguments, n):
    """Per call, with the log off and on: a run of n calls less a run of none."""
    data = payload(tool, arguments, n)
    return tuple((instructions(command, env, data, log) - instructions(command, env, b"", log)) / n
                 for log in (False, True))


def env_for(home, **extra):
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8", **extra}


def main():
    bin_dir = sys.argv[1]
    root = tempfile.mkdtemp(prefix="halvora-log-bench-")
    stub = StubServer()
    rows = []
    try:
        home = os.path.join(root, "home")
        os.makedirs(app_data_dir(home))
        env = env_for(home)
        lorekeep = [os.path.join(bin_dir, "lorekeep")]
        # A project with a few hundred memories to search.
        fill = payload("remember_memory", {"type": "bug", "title": "oauth login fails", "projectId": "bench",
                                           "content": "the oauth callback drops the session cookie"}, 300)
        subprocess.run(lorekeep, input=fill, stdout=subprocess.DEVNULL, env=env, check=True)
        rows.append(("lorekeep `search_memory` (database)",
                     measure(lorekeep, env, "search_memory", {"query": "oauth session", "projectId": "bench"}),
                     instructions_per_call(lorekeep, env, "search_memory",
                                           {"query": "oauth session", "projectId": "bench"}, 200)))

        stub.reply("GET", "/v21.0/me/adaccounts",
                   (200, {"data": [{"id": "act_1", "name": "Main", "account_status": 1, "currency": "EUR",
                                    "amount_spent": "1234"}]}))
        graph_env = dict(env, META_USER_ACCESS_TOKEN="bench-token-0123456789",
                         HALVORA_GRAPH_API_BASE_URL=stub.base_url)
        spendwatch = [os.path.join(bin_dir, "spendwatch")]
        rows.append(("spendwatch `meta_ads_list_accounts` (Graph stand-in)",
                     measure(spendwatch, graph_env, "meta_ads_list_accounts", {}, GRAPH_CALLS),
                     instructions_per_call(spendwatch, graph_env, "meta_ads_list_accounts", {}, 40)))

        with open(os.path.join(app_data_dir(home), "agent-secret-broker.json"), "w") as f:
            json.dump({"baseUrl": stub.base_url, "token": "bench-broker-token-0123"}, f)
        stub.reply("GET", "/inventory", (200, {"secrets": [{"name": "GITHUB_TOKEN", "authorized": True}]}))
        keyporter = [os.path.join(bin_dir, "keyporter")]
        rows.append(("keyporter `list_halvora_secrets` (broker stand-in)",
                     measure(keyporter, env, "list_halvora_secrets", {"terminalId": "w1"}),
                     instructions_per_call(keyporter, env, "list_halvora_secrets", {"terminalId": "w1"}, 200)))
    finally:
        stub.close()
        shutil.rmtree(root, ignore_errors=True)

    print("\n## Diagnostic log\n")
    print(f"Cost of `HALVORA_LOG=1` per tool call: {CALLS} calls per process ({GRAPH_CALLS} for spendwatch), "
          "standard error into a file, "
          f"fastest of {ROUNDS} alternating rounds. CPU time is the server's own; wall time includes the "
          "stand-in's.\n")
    print("| tool call | CPU off (µs) | CPU on (µs) | on / off | wall off (µs) | wall on (µs) | on / off "
          "| instructions off | instructions on | on / off | log bytes per call |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for name, r, (i_off, i_on) in rows:
        print(f"| {name} | {r['cpu_off']:.1f} | {r['cpu_on']:.1f} | {r['cpu_on'] / r['cpu_off']:.3f}× "
              f"| {r['wall_off']:.1f} | {r['wall_on']:.1f} | {r['wall_on'] / r['wall_off']:.3f}× "
              f"| {i_off:,.0f} | {i_on:,.0f} | {i_on / i_off:.3f}× | {r['log_bytes']:.0f} |")
    print("\nInstructions are counted by valgrind (callgrind) per call, a run of calls less a run of none; "
          "they leave out the kernel's work, which the CPU column holds.")

if __name__ == "__main__":
    main()
