"""An interactive MCP session over pipes that prints what goes each way."""
import json
import os
import subprocess


class Session:
    def __init__(self, binary, home, env=None, args=(), cwd=None):
        full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"}
        full_env.update(env or {})
        self.proc = subprocess.Popen([binary, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env=full_env, cwd=cwd)
        self.next_id = 1

    def send(self, method, params=None, show=True):
        msg = {"id": self.next_id, "jsonrpc": "2.0", "method": method}
        if params is not None:
            msg["params"] = params
        self.next_id += 1
        line = json.dumps(msg, separators=(",", ":"), sort_keys=True, ensure_ascii=False)
        if show:
            print(f"-> {line}")
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()
        reply = self.proc.stdout.readline().decode().rstrip("\n")
        if show:
            print(f"<- {reply}")
        return json.loads(reply)

    def call(self, tool, arguments=None, show=True):
        reply = self.send("tools/call", {"name": tool, "arguments": arguments or {}}, show=show)
        return reply["result"]["content"][0]["text"]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)
