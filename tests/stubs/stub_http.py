"""A scripted HTTP stand-in on 127.0.0.1 for the Graph API and the secret broker.

Every request is recorded (method, path, raw query, headers, body). Replies are
scripted per (method, path): a queue of replies is used in order and its last
reply repeats. Unscripted requests get 404 with a JSON error body.
"""
import http.server
import json
import threading
from dataclasses import dataclass, field


@dataclass
class Recorded:
    method: str
    path: str
    query: str  # raw query string, exactly as sent ("" when none)
    headers: dict
    body: bytes
    # The client's (address, port): requests that share it came over one
    # kept-alive connection.
    peer: tuple = None

    @property
    def target(self):
        return self.path + ("?" + self.query if self.query else "")

    def query_pairs(self):
        """The query as an ordered list of (name, value) with form decoding."""
        from urllib.parse import parse_qsl
        return parse_qsl(self.query, keep_blank_values=True)


@dataclass
class Reply:
    status: int = 200
    body: bytes = b""
    headers: dict = field(default_factory=dict)
    # Optional hook for misbehaving peers: called with the handler instead of
    # the normal reply (write raw bytes, close the socket, ...).
    raw: object = None


def as_reply(value):
    if isinstance(value, Reply):
        return value
    status, body = value[0], value[1]
    headers = value[2] if len(value) > 2 else {}
    if not isinstance(body, (bytes, str)):
        body = json.dumps(body, separators=(",", ":"))
        headers = {"Content-Type": "application/json", **headers}
    if isinstance(body, str):
        body = body.encode("utf-8")
    return Reply(status, body, headers)


class StubServer:
    def __init__(self):
        self.requests = []
        self.routes = {}
        self._lock = threading.Lock()
        stub = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):  # keep test output clean
                pass

            def _handle(self):
                path, _, query = self.path.partition("?")
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                rec = Recorded(self.command, path, query, dict(self.headers.items()), body, self.client_address)
                with stub._lock:
                    stub.requests.append(rec)
                    reply = stub._next_reply(self.command, path)
                if reply.raw is not None:
                    reply.raw(self)
                    return
                self.send_response(reply.status)
                for k, v in reply.headers.items():
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(reply.body)))
                self.end_headers()
                self.wfile.write(reply.body)

            do_GET = _handle
            do_POST = _handle
            do_PUT = _handle
            do_DELETE = _handle

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.base_url = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
        self.thread.start()

    def _next_reply(self, method, path):
        queue = self.routes.get((method, path))
        if not queue:
            return as_reply((404, {"error": {"message": f"no stub for {method} {path}"}}))
        return queue.pop(0) if len(queue) > 1 else queue[0]

    def reply(self, method, path, *replies):
        """Script replies for (method, path): each reply is a Reply or
        (status, body[, headers]) where a non-text body is sent as JSON."""
        with self._lock:
            self.routes.setdefault((method, path), []).extend(as_reply(r) for r in replies)
        return self

    def clear(self):
        with self._lock:
            self.requests.clear()
            self.routes.clear()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
