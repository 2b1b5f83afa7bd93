"""Runs the real server binaries over pipes for end-to-end tests."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "stubs"))

BIN_DIR = os.environ.get("HALVORA_BIN_DIR", os.path.join(HERE, "..", "..", "build", "bin"))
APP_ID = "com.halvora.desktop"


def binary(name):
    return os.path.join(BIN_DIR, name)


def test_secret(env_name, default):
    """A token chosen by a test; a whole-suite run may set distinctive ones
    (HALVORA_TEST_META_USER_TOKEN, HALVORA_TEST_META_PAGE_TOKEN,
    HALVORA_TEST_BROKER_TOKEN) to scan the servers' output for them."""
    return os.environ.get(env_name) or default


def compact(value):
    """JSON as the servers write it: compact, keys sorted, raw UTF-8."""
    return json.dumps(value, separators=(",", ":"), sort_keys=True, ensure_ascii=False)


def request(id_, method, params=None):
    msg = {"id": id_, "jsonrpc": "2.0", "method": method}
    if params is not None:
        msg["params"] = params
    return compact(msg)


def call(id_, tool, arguments=None):
    params = {"name": tool}
    if arguments is not None:
        params["arguments"] = arguments
    return request(id_, "tools/call", params)


def tool_text(response_line):
    """(text, is_error) of a tools/call response line."""
    msg = json.loads(response_line)
    result = msg["result"]
    return result["content"][0]["text"], bool(result.get("isError", False))


def app_data_dir(home, env=None):
    """The application data directory the servers use for this HOME: under
    ~/Library/Application Support on macOS; on Linux under $XDG_DATA_HOME
    when `env` sets it to an absolute path, else under ~/.local/share."""
    if sys.platform == "darwin":
        return os.path.join(home, "Library", "Application Support", APP_ID)
    xdg = (env or {}).get("XDG_DATA_HOME", "")
    if xdg.startswith("/"):
        return os.path.join(xdg, APP_ID)
    return os.path.join(home, ".local", "share", APP_ID)


# Starts the program named after the result file with this process's standard
# streams (SIGPIPE at its default, as subprocess leaves it), passes on the
# signals a test ends a program with, waits for it, writes "<exit status>
# <peak resident KiB>" to the result file and ends as the program ended.
_MEASURE = """
import os, signal, sys
child, pending = [], []
def forward(number, frame):
    if child:
        os.kill(child[0], number)
    else:
        pending.append(number)
for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(number, forward)
child.append(os.posix_spawn(sys.argv[2], sys.argv[2:], os.environ, setsigdef=(signal.SIGPIPE,)))
for number in pending:
    os.kill(child[0], number)
_, status, usage = os.wait4(child[0], 0)
code = os.waitstatus_to_exitcode(status)
with open(sys.argv[1], "w") as result:
    result.write("%d %d" % (code, usage.ru_maxrss // 1024 if sys.platform == "darwin" else usage.ru_maxrss))
if code < 0:
    signal.signal(-code, signal.SIG_DFL)
    os.kill(os.getpid(), -code)
sys.exit(code)
"""


def popen_measured(args, **kwargs):
    """subprocess.Popen of a program whose peak resident size over its whole
    life is read once it has ended (peak_resident_kib).

    The peak is the system's count for that one child after it exits (wait4's
    ru_maxrss: KiB on Linux, bytes on macOS), so a peak that has passed is
    still counted. A small process of its own starts the program, because a
    started program's count begins at its parent's peak (Linux carries it
    across fork and exec), and a test's own peak may be large."""
    fd, result = tempfile.mkstemp(prefix="halvora-peak-")
    os.close(fd)
    proc = subprocess.Popen([sys.executable, "-c", _MEASURE, result, *args], **kwargs)
    proc.peak_result = result
    return proc


def peak_resident_kib(proc):
    """The peak resident size in KiB of a program started with popen_measured,
    after it has ended (proc.wait())."""
    with open(proc.peak_result) as f:
        content = f.read()
    os.unlink(proc.peak_result)
    return int(content.split()[1])


class TempHome:
    """A throwaway HOME whose application data directory is ready to use."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="halvora-home-")
        self.app_dir = app_data_dir(self.path)
        os.makedirs(self.app_dir)

    def write_app_file(self, name, content):
        full = os.path.join(self.app_dir, name)
        mode = "wb" if isinstance(content, bytes) else "w"
        with open(full, mode) as f:
            f.write(content)
        return full

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)


def base_env(home):
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": home,
        "LANG": "C.UTF-8",
    }
    for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if key in os.environ:
            env[key] = os.environ[key]
    return env


def run(name, input_data, env=None, args=(), cwd=None, timeout=600):
    """Runs a binary to completion; returns (stdout lines, stderr bytes, exit code)."""
    if isinstance(input_data, (list, tuple)):
        input_data = "".join(line + "\n" for line in input_data)
    if isinstance(input_data, str):
        input_data = input_data.encode("utf-8")
    proc = subprocess.run([binary(name), *args], input=input_data, capture_output=True,
                          env=env, cwd=cwd, timeout=timeout)
    lines = proc.stdout.decode("utf-8", errors="replace").splitlines()
    return lines, proc.stderr, proc.returncode


class ServerTest(unittest.TestCase):
    """Base class: a temporary HOME per test and helpers to talk to a server."""

    server = None  # binary name, set by subclasses

    def setUp(self):
        self.home = TempHome()
        self.env = base_env(self.home.path)

    def tearDown(self):
        self.home.cleanup()

    def run_lines(self, lines, name=None, args=(), cwd=None, expect_stderr=b""):
        out, err, code = run(name or self.server, lines, env=self.env, args=args, cwd=cwd)
        if expect_stderr is not None:
            self.assertEqual(err, expect_stderr)
        self.assertEqual(code, 0)
        return out

    def call_tool(self, tool, arguments=None, name=None, cwd=None):
        """Calls one tool in a fresh process; returns (text, is_error)."""
        out = self.run_lines([call(1, tool, arguments)], name=name, cwd=cwd)
        self.assertEqual(len(out), 1, out)
        return tool_text(out[0])
