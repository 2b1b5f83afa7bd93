"""The README's `claude mcp` commands, run by Claude Code itself (pinned in
tests/claude_code, installed from npm once per build directory) in a throwaway
home: each is accepted and configures the server, program and environment it
says. Nothing is signed in to and no prompt is sent."""
import json
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

import harness

README = os.path.join(harness.HERE, "..", "..", "README.md")
PACKAGE_DIR = os.path.join(harness.HERE, "..", "claude_code")
# The installation is kept in the build directory and made again only when the pinned files change.
INSTALL_DIR = os.environ.get("HALVORA_CLAUDE_CODE_DIR") or os.path.join(harness.BIN_DIR, "..", "claude-code")
PROGRAMS = {"halvora-memory": "lorekeep", "halvora-meta-ads": "spendwatch",
            "halvora-meta-social": "postdeck", "halvora-agent-secret": "keyporter"}
# The one form the README uses: the name before any option that takes several values.
ADD_FORM = re.compile(r"claude mcp add (--scope \w+ )?(?P<name>[\w-]+)( -e \S+=\S*)* -- /\S+/(?P<program>\w+)$")


def readme_commands():
    """Every `claude mcp …` command of the README in document order, from
    code blocks and from inline code."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    return [m.group(1).strip() for m in re.finditer(r"(?m)(?:^|`)(claude mcp (?:add|remove) [^`\n]*)", text)]


def claude_env(home):
    return {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
            "DISABLE_AUTOUPDATER": "1", "DISABLE_TELEMETRY": "1", "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1"}


def install_claude_code():
    """The path of the pinned `claude`, or the reason it cannot be had."""
    claude = os.path.join(INSTALL_DIR, "node_modules", ".bin", "claude")
    lock = os.path.join(PACKAGE_DIR, "package-lock.json")
    installed_lock = os.path.join(INSTALL_DIR, "package-lock.json")
    if os.path.exists(claude) and os.path.exists(installed_lock):
        with open(lock, "rb") as a, open(installed_lock, "rb") as b:
            if a.read() == b.read():
                return claude, None
    npm = shutil.which("npm")
    if npm is None:
        return None, "npm is not installed"
    ping = subprocess.run([npm, "ping", "--fetch-retries=1"], capture_output=True, text=True, timeout=300)
    if ping.returncode != 0:
        said = [line for line in ping.stderr.splitlines() if "error" in line and "A complete log" not in line]
        return None, "npm cannot reach the registry: " + (said[0] if said else "npm ping failed")
    shutil.rmtree(INSTALL_DIR, ignore_errors=True)
    os.makedirs(INSTALL_DIR)
    for name in ("package.json", "package-lock.json"):
        shutil.copy(os.path.join(PACKAGE_DIR, name), INSTALL_DIR)
    subprocess.run([npm, "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=INSTALL_DIR, check=True,
                   capture_output=True, timeout=900)
    return claude, None


class ReadmeClaudeCodeCommandsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.claude, reason = install_claude_code()
        if cls.claude is None:
            raise unittest.SkipTest(reason)

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="halvora-claude-home-")
        self.project = os.path.join(self.home, "project")
        os.mkdir(self.project)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def claude_run(self, args):
        return subprocess.run([self.claude, *args], cwd=self.project, env=claude_env(self.home),
                              capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=600)

    def configured(self, name):
        """The server entry Claude Code wrote for `name` (user or local scope)."""
        with open(os.path.join(self.home, ".claude.json"), encoding="utf-8") as f:
            config = json.load(f)
        local = config.get("projects", {}).get(self.project, {}).get("mcpServers", {})
        return config.get("mcpServers", {}).get(name) or local.get(name)

    def test_every_readme_command_configures_what_it_says(self):
        commands = readme_commands()
        self.assertGreaterEqual(len([c for c in commands if " add " in c]), 5, commands)
        expected = {}
        for command in commands:
            with self.subTest(command=command):
                words = shlex.split(command)
                if words[2] == "remove":
                    self.assertEqual(self.claude_run(words[1:]).returncode, 0)
                    expected.pop(words[-1], None)
                    continue
                form = ADD_FORM.match(command)
                name = form.group("name") if form else None
                if name in expected:  # added before in the README: a person removes it first, as it says
                    scope = words[words.index("--scope") + 1] if "--scope" in words else "local"
                    self.assertEqual(self.claude_run(["mcp", "remove", name, "-s", scope]).returncode, 0)
                # The README's install folder stands for where this build put the program.
                program = os.path.basename(words[-1])
                if program in PROGRAMS.values():
                    words[-1] = harness.binary(program)
                added = self.claude_run(words[1:])
                self.assertEqual(added.returncode, 0, added.stderr)
                self.assertIsNotNone(form, "not in the form `claude mcp add [--scope s] NAME [-e K=V] -- PATH`")
                self.assertEqual(program, PROGRAMS[name])
                env = dict(w.split("=", 1) for w in words[words.index(name) + 1:words.index("--")] if "=" in w)
                expected[name] = {"type": "stdio", "command": words[-1], "args": [], "env": env}
                self.assertEqual(self.configured(name), expected[name])
                shown = self.claude_run(["mcp", "get", name])
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertIn("Command: " + words[-1], shown.stdout)
                for key, value in env.items():
                    self.assertIn(f"{key}={value}", shown.stdout)
        self.assertEqual(sorted(expected), sorted(PROGRAMS))


if __name__ == "__main__":
    unittest.main()
