#!/usr/bin/env python3
"""Benchmarks of the four servers, side by side with the reference MCP memory
server (Node.js), written to bench/RESULTS.md and bench/search_latency.png.

Usage: python3 bench/bench.py <bin dir> [--quick]
"""
import datetime
import json
import os
import platform
import random
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import APP_ID, app_data_dir  # noqa: E402  (the servers' data directory, per platform)

PEER_JS = os.path.join(HERE, "peer", "node_modules", "@modelcontextprotocol", "server-memory", "dist", "index.js")
PROJECT = "bench-project"  # names no path, so it is used as the project key unchanged

QUICK = "--quick" in sys.argv
SIZES = [1000, 10000] if QUICK else [1000, 10000, 100000]
COLD_RUNS = 10 if QUICK else 30
LONG_QUERY_WORDS = [8, 64, 65, 100000]  # 64 terms is the most a search allows
SEARCH_QUERIES = 50 if QUICK else 200


# ---------------------------------------------------------------- statistics
def pct(values, p):
    values = sorted(values)
    k = (len(values) - 1) * p / 100.0
    lo, hi = int(k), min(int(k) + 1, len(values) - 1)
    return values[lo] + (values[hi] - values[lo]) * (k - lo)


def summary(values):
    return {"median": statistics.median(values), "p10": pct(values, 10), "p90": pct(values, 90),
            "p50": pct(values, 50), "p99": pct(values, 99), "n": len(values)}


# ---------------------------------------------------------------- processes
def line(msg):
    return (json.dumps(msg, separators=(",", ":")) + "\n").encode()


def initialize_msg(i=0):
    return {"jsonrpc": "2.0", "id": i, "method": "initialize",
            "params": {"protocolVersion": "2024-11-05", "capabilities": {},
                       "clientInfo": {"name": "bench", "version": "1"}}}


class Server:
    def __init__(self, cmd, env):
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)
        self.next_id = 1

    def send(self, msg):
        self.proc.stdin.write(line(msg))
        self.proc.stdin.flush()

    def ask(self, method, params=None):
        msg = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        self.next_id += 1
        if params is not None:
            msg["params"] = params
        self.send(msg)
        return json.loads(self.proc.stdout.readline())

    def start(self):
        self.send(initialize_msg())
        self.proc.stdout.readline()
        self.send({"jsonrpc": "2.0", "method": "notifications/initialized"})
        return self

    def call(self, tool, arguments):
        return self.ask("tools/call", {"name": tool, "arguments": arguments})

    def rss_kib(self):
        try:
            with open(f"/proc/{self.proc.pid}/status") as f:
                for row in f:
                    if row.startswith("VmRSS:"):
                        return int(row.split()[1])
        except FileNotFoundError:  # no /proc (macOS): ps knows it too
            rss = subprocess.run(["ps", "-o", "rss=", "-p", str(self.proc.pid)],
                                 capture_output=True, text=True).stdout.strip()
            return int(rss) if rss else 0
        return 0

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)


def cold_start(cmd, env):
    times = []
    for _ in range(COLD_RUNS):
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, env=env)
        proc.stdin.write(line(initialize_msg()))
        proc.stdin.flush()
        proc.stdout.readline()
        times.append((time.perf_counter() - start) * 1000)
        proc.stdin.close()
        proc.wait(timeout=60)
    return summary(times)


def idle_rss(cmd, env):
    s = Server(cmd, env).start()
    s.ask("tools/list")
    time.sleep(0.3)
    rss = s.rss_kib()
    s.close()
    return rss


def sequential_ping(cmd, env, n=2000):
    s = Server(cmd, env).start()
    times = []
    for _ in range(n):
        start = time.perf_counter()
        s.ask("ping")
        times.append((time.perf_counter() - start) * 1e6)
    s.close()
    return summary(times)


def pipelined(cmd, env, messages):
    """Writes every message at once; returns answers per second."""
    s = Server(cmd, env).start()
    payload = b"".join(line(m) for m in messages)
    start = time.perf_counter()
    writer = threading.Thread(target=lambda: (s.proc.stdin.write(payload), s.proc.stdin.flush()))
    writer.start()
    for _ in messages:
        s.proc.stdout.readline()
    elapsed = time.perf_counter() - start
    writer.join()
    s.close()
    return len(messages) / elapsed


def pings(n):
    return [{"jsonrpc": "2.0", "id": i + 1, "method": "ping"} for i in range(n)]


# ---------------------------------------------------------------- data
WORDS = ("auth oauth token session login logout refresh cookie header redirect callback supabase postgres "
         "sqlite index query migration schema column table trigger cache redis queue worker cron job retry "
         "timeout deadline latency throughput memory leak crash panic stack trace heap buffer overflow "
         "parser lexer grammar compiler linker build release deploy rollback canary staging production "
         "docker image container kubernetes pod service ingress certificate tls https proxy gateway "
         "webhook stripe payment invoice refund subscription plan customer account user admin role "
         "permission policy audit log metric alert dashboard grafana tracing span sentry error warning "
         "react component hook state effect render router page layout style theme dark mode mobile "
         "android ios swift kotlin rust golang python typescript javascript node deno bun vite webpack "
         "test unit integration e2e fixture mock snapshot coverage flaky regression bisect commit branch "
         "merge rebase conflict review approve pipeline action runner artifact secret vault key rotate "
         "backup restore replica failover shard partition vacuum analyze explain plan cost estimate "
         "decision architecture module layer boundary interface adapter port domain event command").split()


STOP_WORDS = ("the a to of and in is it that for on with as was we this not be are by when after "
              "before from but at or if so then now because should must can need".split())


def vocabulary():
    """About 12 000 distinct words: stop words, the technical words, their
    inflections and two-word compounds, ranked for a Zipf-like mix."""
    rng = random.Random(3)
    words = list(STOP_WORDS) + list(WORDS)
    words += [w + suffix for w in WORDS for suffix in ("s", "ed", "ing", "er", "able", "ation")]
    words += [rng.choice(WORDS) + rng.choice(WORDS) for _ in range(9000)]
    seen, ranked = set(), []
    for w in words:
        if w not in seen:
            seen.add(w)
            ranked.append(w)
    return ranked


VOCAB = vocabulary()
WEIGHTS = [1.0 / (rank + 1) ** 1.07 for rank in range(len(VOCAB))]


def sentence(rng, n):
    return " ".join(rng.choices(VOCAB, weights=WEIGHTS, k=n))


def memories(n, seed=7):
    rng = random.Random(seed)
    types = ["bug", "fix", "decision", "architecture", "user_preference", "command", "deployment", "regression"]
    base = 1_700_000_000_000
    for i in range(n):
        yield (str(uuid.UUID(int=rng.getrandbits(128), version=4)), PROJECT, rng.choice(types),
               sentence(rng, rng.randint(5, 10)), sentence(rng, rng.randint(30, 80)),
               " ".join(rng.sample(WORDS, 3)), "mcp", 1.0, base + i, base + i)


def queries(n, seed=11):
    """What people search for: one to three content words of middling frequency."""
    rng = random.Random(seed)
    pool = VOCAB[len(STOP_WORDS): 3000]
    return [" ".join(rng.sample(pool, rng.randint(1, 3))) for _ in range(n)]


def home_with_db(root, name):
    home = os.path.join(root, name)
    os.makedirs(app_data_dir(home))
    return home


def db_path(home):
    return os.path.join(app_data_dir(home), "index.db")


def fill_lorekeep_db(bin_dir, home, n):
    env = base_env(home)
    subprocess.run([os.path.join(bin_dir, "lorekeep")], input=b"", env=env, check=True)  # creates the schema
    conn = sqlite3.connect(db_path(home))
    conn.executemany("INSERT INTO memories (id, project_id, type, title, content, tags, source, confidence, "
                     "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?)", memories(n))
    conn.commit()
    conn.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    conn.close()


def fill_peer(env, n):
    s = Server(["node", PEER_JS], env).start()
    batch = []
    for row in memories(n):
        batch.append({"name": f"{row[3]} #{row[0][:8]}", "entityType": row[2], "observations": [row[4]]})
        if len(batch) == 5000:
            s.call("create_entities", {"entities": batch})
            batch = []
    if batch:
        s.call("create_entities", {"entities": batch})
    s.close()


def timed_calls(server, tool, args_list):
    times = []
    for args in args_list:
        start = time.perf_counter()
        reply = server.call(tool, args)
        times.append((time.perf_counter() - start) * 1e6)
        if "error" in reply:
            raise RuntimeError(f"{tool} failed: {reply}")
    return times


def callgrind_instructions(cmd, env, stdin_bytes):
    """Instructions executed by a whole run, counted by valgrind (repeatable,
    whatever else the machine is doing)."""
    with tempfile.NamedTemporaryFile(suffix=".cg") as out:
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out.name}", *cmd],
                       input=stdin_bytes, env=env, capture_output=True, check=True)
        with open(out.name) as f:
            for row in f:
                if row.startswith("totals:") or row.startswith("summary:"):
                    return int(row.split()[1])
    raise RuntimeError("no totals in the callgrind output")


def instructions_per_search(bin_dir, home, qs, qfile):
    """(ours, raw) instructions per search: each run minus the same run with no
    search, divided by the number of searches."""
    env = base_env(home)
    lorekeep = [os.path.join(bin_dir, "lorekeep")]
    requests = b"".join(line({"jsonrpc": "2.0", "id": i + 1, "method": "tools/call",
                              "params": {"name": "search_memory", "arguments": {"query": q, "projectId": PROJECT}}})
                        for i, q in enumerate(qs))
    ours = callgrind_instructions(lorekeep, env, requests) - callgrind_instructions(lorekeep, env, b"")
    empty = os.path.join(os.path.dirname(qfile), "no-queries.txt")
    open(empty, "w").close()
    raw_cmd = [os.path.join(bin_dir, "db_bench"), "raw-search", db_path(home), PROJECT, "20"]
    raw = callgrind_instructions(raw_cmd + [qfile], env, b"") - callgrind_instructions(raw_cmd + [empty], env, b"")
    return ours / len(qs), raw / len(qs)


def base_env(home, **extra):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"}
    env.update(extra)
    return env


# ---------------------------------------------------------------- benchmarks
def server_figures(bin_dir, root):
    """Start-up, memory and ping figures for our four servers and the peer."""
    rows = {}
    home = home_with_db(root, "servers")
    broker = os.path.join(root, "no-broker.json")
    env = base_env(home, META_USER_ACCESS_TOKEN="bench-token", HALVORA_GRAPH_API_BASE_URL="http://127.0.0.1:9",
                   HALVORA_AGENT_SECRET_BROKER_FILE=broker)
    commands = {name: [os.path.join(bin_dir, name)] for name in ("lorekeep", "spendwatch", "postdeck", "keyporter")}
    commands["peer (node)"] = ["node", PEER_JS]
    peer_env = dict(env, MEMORY_FILE_PATH=os.path.join(root, "peer-idle.jsonl"))
    for name, cmd in commands.items():
        e = peer_env if name.startswith("peer") else env
        print(f"  {name}: cold start, memory, ping", flush=True)
        rows[name] = {
            "cold_ms": cold_start(cmd, e),
            "rss_kib": idle_rss(cmd, e),
            "ping_us": sequential_ping(cmd, e),
            "pipelined_per_s": pipelined(cmd, e, pings(10000)),
        }
    return rows


def lorekeep_figures(bin_dir, root):
    figures = {}
    work = os.path.join(root, "dbs")
    os.makedirs(work)
    db_bench = os.path.join(bin_dir, "db_bench")
    out = subprocess.run([db_bench, "create", work, str(COLD_RUNS)], capture_output=True, text=True, check=True)
    figures["create_ms"] = summary([float(x) / 1000 for x in out.stdout.split()])
    existing = os.path.join(work, "fresh-0.db")
    out = subprocess.run([db_bench, "open", existing, "100"], capture_output=True, text=True, check=True)
    figures["open_ms"] = summary([float(x) / 1000 for x in out.stdout.split()])

    home = home_with_db(root, "remember")
    env = base_env(home)
    n = 2000
    calls = [{"jsonrpc": "2.0", "id": i + 1, "method": "tools/call",
              "params": {"name": "remember_memory",
                         "arguments": {"type": "decision", "title": f"title {i}", "content": sentence(random.Random(i), 40),
                                       "tags": ["bench"], "projectId": PROJECT}}} for i in range(n)]
    figures["remember_per_s"] = pipelined([os.path.join(bin_dir, "lorekeep")], env, calls)
    return figures


def search_figures(bin_dir, root):
    results = []
    qs = queries(SEARCH_QUERIES)
    qfile = os.path.join(root, "queries.txt")
    with open(qfile, "w") as f:
        f.write("\n".join(qs) + "\n")
    for n in SIZES:
        print(f"  search at {n} memories", flush=True)
        home = home_with_db(root, f"search-{n}")
        fill_lorekeep_db(bin_dir, home, n)
        env = base_env(home)
        s = Server([os.path.join(bin_dir, "lorekeep")], env).start()
        timed_calls(s, "search_memory", [{"query": q, "projectId": PROJECT} for q in qs])  # warm-up pass
        ours = timed_calls(s, "search_memory", [{"query": q, "projectId": PROJECT} for q in qs])
        consolidate = None
        if n == 10000:
            consolidate = timed_calls(s, "consolidate_memory", [{"projectId": PROJECT}] * 5)
        s.close()
        raw_cmd = [os.path.join(bin_dir, "db_bench"), "raw-search", db_path(home), PROJECT, "20", qfile]
        subprocess.run(raw_cmd, capture_output=True, check=True)  # warm-up pass, as for ours
        out = subprocess.run(raw_cmd, capture_output=True, text=True, check=True)
        raw = [float(x) for x in out.stdout.split()]
        out = subprocess.run([os.path.join(bin_dir, "db_bench"), "long-query", db_path(home), PROJECT,
                              *map(str, LONG_QUERY_WORDS)], capture_output=True, text=True, check=True)
        long_query = [(int(words), float(us) / 1000) for words, us in (row.split() for row in out.stdout.splitlines())]

        peer_file = os.path.join(root, f"peer-{n}.jsonl")
        penv = base_env(home, MEMORY_FILE_PATH=peer_file)
        fill_peer(penv, n)
        ps = Server(["node", PEER_JS], penv).start()
        peer_q = qs if n < 100000 else qs[: max(20, SEARCH_QUERIES // 10)]
        timed_calls(ps, "search_nodes", [{"query": q} for q in peer_q[:3]])
        peer = timed_calls(ps, "search_nodes", [{"query": q} for q in peer_q])
        ps.close()
        # Service time without the client's own work: the same searches written at
        # once, answered one after another; total time over the number of searches.
        calls = [{"jsonrpc": "2.0", "id": i + 1, "method": "tools/call",
                  "params": {"name": "search_memory", "arguments": {"query": q, "projectId": PROJECT}}}
                 for i, q in enumerate(qs)]
        ours_pipelined_mean = 1e6 / pipelined([os.path.join(bin_dir, "lorekeep")], env, calls)
        instructions = instructions_per_search(bin_dir, home, qs, qfile) if shutil.which("valgrind") else None
        results.append({"n": n, "ours": summary(ours), "raw": summary(raw), "peer": summary(peer),
                        "ours_pipelined_mean": ours_pipelined_mean, "raw_mean": statistics.mean(raw),
                        "instructions": instructions, "long_query_ms": long_query,
                        "consolidate_ms": summary([t / 1000 for t in consolidate]) if consolidate else None})
    return results


# ---------------------------------------------------------------- report
def fmt(x, digits=1):
    return f"{x:,.{digits}f}"


def spread(s, digits=1):
    return f"{fmt(s['median'], digits)} ({fmt(s['p10'], digits)}–{fmt(s['p90'], digits)})"


def write_plot(search, png):
    data = os.path.join(os.path.dirname(png), "search_latency.dat")
    with open(data, "w") as f:
        f.write("# n ours_p50_us raw_p50_us peer_p50_us\n")
        for r in search:
            f.write(f"{r['n']} {r['ours']['p50']} {r['raw']['p50']} {r['peer']['p50']}\n")
    script = f"""
set terminal pngcairo size 900,560 noenhanced
set output '{png}'
set title 'search latency (p50) against number of memories'
set logscale xy
set xlabel 'memories'
set ylabel 'microseconds per search'
set key top left
set grid
plot '{data}' using 1:2 with linespoints title 'lorekeep search_memory (MCP round trip)', \\
     '{data}' using 1:3 with linespoints title 'raw SQLite statement', \\
     '{data}' using 1:4 with linespoints title 'reference memory server search_nodes'
"""
    if shutil.which("gnuplot"):
        subprocess.run(["gnuplot"], input=script.encode(), check=True)
    os.remove(data)


def write_report(path, servers, lore, search):
    peer = servers["peer (node)"]
    lk = servers["lorekeep"]
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
    except (OSError, StopIteration):
        pass
    out = []
    out.append("# Benchmark results\n")
    out.append(f"Run on {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, {os.cpu_count()} cores ({cpu}), "
               f"{'quick run' if QUICK else 'full run'}, load average {os.getloadavg()[0]:.1f} at the end. "
               "Medians with the 10th–90th percentile spread in brackets.\n")
    out.append("Produced by `bash bench/run.sh`; nothing here is asserted by the tests.\n")
    out.append("## Servers\n")
    out.append("| server | cold start to `initialize` answer (ms) | idle RSS after `tools/list` (MiB) | sequential `ping` round trip (µs) | pipelined `ping` throughput (/s) |")
    out.append("|---|---|---|---|---|")
    for name, r in servers.items():
        out.append(f"| {name} | {spread(r['cold_ms'], 2)} | {fmt(r['rss_kib'] / 1024)} | {spread(r['ping_us'])} | {fmt(r['pipelined_per_s'], 0)} |")
    out.append("")
    out.append("## lorekeep\n")
    out.append(f"- fresh database with every migration: {spread(lore['create_ms'], 2)} ms")
    out.append(f"- open of an existing, current database: {spread(lore['open_ms'], 3)} ms")
    out.append(f"- `remember_memory` over MCP, pipelined: {fmt(lore['remember_per_s'], 0)} stores/s")
    for r in search:
        out.append(f"- one search of two-letter words at {r['n']:,} memories (more than 64 are refused): " +
                   ", ".join(f"{words} words {fmt(ms, 2)} ms" for words, ms in r["long_query_ms"]))
    for r in search:
        if r["consolidate_ms"]:
            out.append(f"- `consolidate_memory` at {r['n']:,} memories: {spread(r['consolidate_ms'], 1)} ms")
    out.append("")
    out.append("### Search latency (µs)\n")
    out.append("| memories | `search_memory` p50 | p99 | raw statement p50 | p99 | ours / raw (p50) | peer `search_nodes` p50 | p99 | peer / ours (p50) |")
    out.append("|---|---|---|---|---|---|---|---|---|")
    for r in search:
        o, w, p = r["ours"], r["raw"], r["peer"]
        out.append(f"| {r['n']:,} | {fmt(o['p50'])} | {fmt(o['p99'])} | {fmt(w['p50'])} | {fmt(w['p99'])} | "
                   f"{o['p50'] / w['p50']:.2f}× | {fmt(p['p50'])} | {fmt(p['p99'])} | {p['p50'] / o['p50']:.1f}× |")
    out.append("")
    out.append("Round trips are timed one search at a time from a Python client, so they include the client's own work "
               "(writing the request, reading and decoding the answer). The service time below writes the same searches "
               "at once and divides the total by their number: what the server itself spends per search, against the "
               "same statement run in-process (means, because the total is one figure).\n")
    out.append("| memories | `search_memory` service time, mean | raw statement, mean | ours / raw |")
    out.append("|---|---|---|---|")
    for r in search:
        out.append(f"| {r['n']:,} | {fmt(r['ours_pipelined_mean'])} | {fmt(r['raw_mean'])} | "
                   f"{r['ours_pipelined_mean'] / r['raw_mean']:.2f}× |")
    out.append("")
    if all(r["instructions"] for r in search):
        out.append("Instructions per search, counted by `valgrind --tool=callgrind` (independent of machine load): "
                   "the whole lorekeep process (reading the request, search, formatting, writing the answer) against "
                   "the statement alone, each less the same run without searches.\n")
        out.append("| memories | `search_memory` instructions | raw statement instructions | ours / raw |")
        out.append("|---|---|---|---|")
        for r in search:
            o, w = r["instructions"]
            out.append(f"| {r['n']:,} | {fmt(o, 0)} | {fmt(w, 0)} | {o / w:.2f}× |")
        out.append("")
    out.append("![search latency](search_latency.png)\n")
    biggest = search[-1]
    goals = [
        ("cold start ≥ 20× faster than the peer", peer["cold_ms"]["median"] / lk["cold_ms"]["median"], 20, True),
        ("idle memory ≤ 1/5 of the peer (peer ÷ ours)", peer["rss_kib"] / lk["rss_kib"], 5, True),
        ("pipelined ping ≥ 5× the peer", lk["pipelined_per_s"] / peer["pipelined_per_s"], 5, True),
        (f"search at {biggest['n']:,} ≥ 50× faster than the peer", biggest["peer"]["p50"] / biggest["ours"]["p50"], 50, True),
        (f"search at {biggest['n']:,} within 1.3× of the raw statement (round trip p50)",
         biggest["ours"]["p50"] / biggest["raw"]["p50"], 1.3, False),
        (f"search at {biggest['n']:,} within 1.3× of the raw statement (service time, mean)",
         biggest["ours_pipelined_mean"] / biggest["raw_mean"], 1.3, False),
    ]
    if biggest["instructions"]:
        goals.append((f"search at {biggest['n']:,} within 1.3× of the raw statement (instructions)",
                      biggest["instructions"][0] / biggest["instructions"][1], 1.3, False))
    out.append("## Goals (lorekeep against the peer, same run)\n")
    out.append("| goal | ratio | met |")
    out.append("|---|---|---|")
    for text, ratio, bound, higher in goals:
        met = ratio >= bound if higher else ratio <= bound
        out.append(f"| {text} | {ratio:.2f}× | {'yes' if met else 'no'} |")
    out.append("")
    with open(path, "w") as f:
        f.write("\n".join(out))


def main():
    bin_dir = os.path.abspath(next((a for a in sys.argv[1:] if not a.startswith("--")), "build/bin"))
    if not os.path.exists(PEER_JS):
        sys.exit("the peer is missing: run `npm ci` in bench/peer (bench/run.sh does)")
    root = tempfile.mkdtemp(prefix="halvora-bench-")
    try:
        print("servers", flush=True)
        servers = server_figures(bin_dir, root)
        print("lorekeep database", flush=True)
        lore = lorekeep_figures(bin_dir, root)
        print("search", flush=True)
        search = search_figures(bin_dir, root)
        write_plot(search, os.path.join(HERE, "search_latency.png"))
        write_report(os.path.join(HERE, "RESULTS.md"), servers, lore, search)
        print(open(os.path.join(HERE, "RESULTS.md")).read())
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
