#!/usr/bin/env python3
"""Runs the end-to-end suites with distinctive Meta user, Page and broker
tokens and scans every byte that any of our programs wrote to standard output
or standard error for them. Any hit fails, and so does a suite that fails.

The suites run unchanged against a folder of wrapper scripts, one per program,
each of which runs the real program with both of its streams copied into a
capture folder on their way to the test.

    HALVORA_BIN_DIR=build/bin python3 secret_scan.py [module ...]
"""
import glob
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Letters and digits only, so that form encoding and JSON escaping leave them
# as they are and a plain byte search finds every copy.
TOKENS = {
    "HALVORA_TEST_META_USER_TOKEN": "EAAHalvoraScanUser7Qz41xW",
    "HALVORA_TEST_META_PAGE_TOKEN": "EAAHalvoraScanPage3Kx88vR",
    "HALVORA_TEST_META_PAGE2_TOKEN": "EAAHalvoraScanPageTwo9Lm02",
    "HALVORA_TEST_BROKER_TOKEN": "hvbScanBroker5Tq9WnE2",
}

# Suites left out: the crash and 64 MiB suites, which hold no token and take
# long; the programs' files and the harness's measure, which hold no token and
# read the programs themselves, not the wrappers that stand in for them here.
SKIPPED_MODULES = {"test_reliability_crash", "test_reliability_large", "test_portable", "test_harness"}

# A fragment stored through lorekeep and read back: proves that the capture
# and the scan see what the programs print.
CONTROL_MARK = "ScanControlMark6Yh3"


def suites():
    names = sorted(os.path.splitext(os.path.basename(p))[0] for p in glob.glob(os.path.join(HERE, "test_*.py")))
    return [n for n in names if n not in SKIPPED_MODULES]


def transcript_dirs():
    return sorted(p for p in glob.glob(os.path.join(HERE, "transcripts", "*")) if os.path.isdir(p))


def run_control(env):
    code = ("import harness\n"
            "home = harness.TempHome()\n"
            "try:\n"
            "    harness.run('lorekeep', [harness.call(1, 'remember_memory', {'type': 'bug', 'title': '%s',\n"
            "        'content': 'c', 'projectId': 'scan'})], env=harness.base_env(home.path))\n"
            "finally:\n"
            "    home.cleanup()\n" % CONTROL_MARK)
    subprocess.run([sys.executable, "-c", code], cwd=HERE, env=env, check=True)


WRAPPER = """#!{bash}
# Runs {program} with both streams also copied to the capture folder. Absolute
# paths only: a test may run the program with any PATH, or none.
exec {program} "$@" \\
  > >(exec {tee} -a {capture}/$$.stdout) \\
  2> >(exec {tee} -a {capture}/$$.stderr >&2)
"""


def write_wrappers(bin_dir, wrapper_dir, capture_dir):
    for name in sorted(os.listdir(bin_dir)):
        program = os.path.join(os.path.abspath(bin_dir), name)
        if not (os.path.isfile(program) and os.access(program, os.X_OK)):
            continue
        path = os.path.join(wrapper_dir, name)
        with open(path, "w") as f:
            f.write(WRAPPER.format(bash=shutil.which("bash"), tee=shlex.quote(shutil.which("tee")),
                                   program=shlex.quote(program), capture=shlex.quote(capture_dir)))
        os.chmod(path, 0o755)


def scan(capture_dir, needles):
    """{needle: [file names holding it]} over every captured stream."""
    hits = {needle: [] for needle in needles}
    for path in sorted(glob.glob(os.path.join(capture_dir, "*"))):
        with open(path, "rb") as f:
            data = f.read()
        for needle in needles:
            if needle.encode() in data:
                hits[needle].append(os.path.basename(path))
    return hits


def main(argv):
    capture_dir = tempfile.mkdtemp(prefix="halvora-scan-")
    wrapper_dir = tempfile.mkdtemp(prefix="halvora-scan-bin-")
    try:
        bin_dir = os.environ.get("HALVORA_BIN_DIR", os.path.join(HERE, "..", "..", "build", "bin"))
        write_wrappers(bin_dir, wrapper_dir, capture_dir)
        env = dict(os.environ, HALVORA_BIN_DIR=wrapper_dir, **TOKENS)
        failed = []
        for module in argv or suites():
            print("== " + module, flush=True)
            if subprocess.run([sys.executable, "-m", "unittest", module], cwd=HERE, env=env).returncode != 0:
                failed.append(module)
        if not argv:
            for directory in transcript_dirs():
                print("== transcripts " + os.path.basename(directory), flush=True)
                if subprocess.run([sys.executable, "transcript.py", directory], cwd=HERE, env=env).returncode != 0:
                    failed.append("transcripts/" + os.path.basename(directory))
        run_control(env)

        streams = glob.glob(os.path.join(capture_dir, "*"))
        scanned = sum(os.path.getsize(p) for p in streams)
        hits = scan(capture_dir, [CONTROL_MARK, *TOKENS.values()])
        print("scanned %d bytes in %d captured streams for %d tokens" % (scanned, len(streams), len(TOKENS)))
        ok = True
        if not hits.pop(CONTROL_MARK):
            print("FAIL: the control mark printed by lorekeep was not captured; the scan sees nothing")
            ok = False
        for name, token in TOKENS.items():
            if hits[token]:
                # The files are named by process and stream; the token itself is not printed.
                print("FAIL: the token of %s appears in %s" % (name, ", ".join(hits[token])))
                ok = False
        if failed:
            print("FAIL: suites that failed under the scan: " + ", ".join(failed))
            ok = False
        print("secret scan: " + ("zero hits" if ok else "FAILED"))
        return 0 if ok else 1
    finally:
        shutil.rmtree(capture_dir, ignore_errors=True)
        shutil.rmtree(wrapper_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
