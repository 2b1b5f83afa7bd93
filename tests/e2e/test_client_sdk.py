"""The official MCP TypeScript SDK client talks to each server over stdio."""
import json
import os
import shutil
import subprocess
import unittest

import harness

CLIENT_DIR = os.path.join(harness.HERE, "..", "client")

# server -> (tool to call, its arguments, text the answer must contain)
CASES = {
    "lorekeep": ("remember_memory", {"type": "note", "title": "SDK check", "content": "stored", "projectId": "sdk-check"},
                 "Remembered \"SDK check\" (note) \u2014 id "),
    "spendwatch": ("meta_ads_preview_draft", {"account_id": "123", "campaign_name": "Verano"},
                   "PREVIEW (sin cambios) — borrador de Meta Ads\n· Cuenta: act_123\n· Nombre: Verano"),
    "postdeck": ("meta_social_publish", {"approval_id": "sdk-check"},
                 "publicación no ejecutada: falta confirm=true después de la aprobación explícita del preview "
                 "(approval_id=sdk-check)"),
    "keyporter": ("list_halvora_secrets", {}, "list_halvora_secrets requires terminalId"),
}
NAMES = {"lorekeep": "halvora-memory", "spendwatch": "halvora-meta-ads",
         "postdeck": "halvora-meta-social", "keyporter": "halvora-agent-secret"}


@unittest.skipUnless(shutil.which("node") and os.path.isdir(os.path.join(CLIENT_DIR, "node_modules")),
                     "node or the client SDK (npm ci in tests/client) is missing")
class ClientSdkTest(unittest.TestCase):
    def test_each_server_lists_and_calls_tools(self):
        for server, (tool, args, expected) in CASES.items():
            with self.subTest(server=server):
                home = harness.TempHome()
                try:
                    env = dict(os.environ, HALVORA_CHECK_HOME=home.path)
                    proc = subprocess.run(["node", "check.mjs", harness.binary(server), tool, json.dumps(args)],
                                          cwd=CLIENT_DIR, capture_output=True, env=env, timeout=600)
                    self.assertEqual(proc.returncode, 0, proc.stderr.decode())
                    report = json.loads(proc.stdout)
                    self.assertEqual(report["server"], NAMES[server])
                    self.assertEqual(report["version"], "0.3.1")
                    self.assertIn(expected, report["result"]["content"][0]["text"])
                finally:
                    home.cleanup()


if __name__ == "__main__":
    unittest.main()
