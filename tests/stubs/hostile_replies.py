"""Misbehaving replies for the HTTP stand-in (stub_http.StubServer).

Each function returns a Reply whose raw hook writes bytes straight to the
socket, so the stand-in can break the protocol the way a bad network or a
broken peer does: a body shorter than announced, a reset in the middle of a
body, a huge body, bytes that are not UTF-8, a body that never ends, a
connection that dies after the request arrived and before any answer.
"""
import functools
import socket
import zlib
import struct
import time

from stub_http import Reply


def _head(status, length, content_type="application/json", reason="OK"):
    head = "HTTP/1.1 %d %s\r\nContent-Type: %s\r\n" % (status, reason, content_type)
    if length is not None:
        head += "Content-Length: %d\r\n" % length
    return (head + "Connection: close\r\n\r\n").encode()


def _finish(handler, reset=False):
    handler.close_connection = True
    try:
        handler.wfile.flush()
    except OSError:
        pass
    sock = handler.connection
    if reset:
        # SO_LINGER with a zero time-out: close() sends RST instead of FIN.
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        sock.close()
        return
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


def _write(handler, data):
    try:
        handler.wfile.write(data)
        handler.wfile.flush()
        return True
    except OSError:  # the client gave up first
        return False


def truncated(sent=b'{"data":[{"id":"1"', announced=4096):
    """Announces `announced` bytes of body, sends `sent`, then closes."""
    def raw(handler):
        _write(handler, _head(200, announced) + sent)
        _finish(handler)
    return Reply(raw=raw)


def reset_mid_body(sent=b'{"data":[{"id":"1","name":"', announced=4096):
    """Sends part of the body, then resets the connection."""
    def raw(handler):
        _write(handler, _head(200, announced) + sent)
        time.sleep(0.05)
        _finish(handler, reset=True)
    return Reply(raw=raw)


def huge(prefix, suffix, total=50 * 1024 * 1024, status=200, pad=b"a"):
    """A well-formed body of about `total` bytes: prefix, padding, suffix."""
    def raw(handler):
        fill = total - len(prefix) - len(suffix)
        if not _write(handler, _head(status, len(prefix) + fill + len(suffix)) + prefix):
            return _finish(handler)
        chunk = pad * (1024 * 1024)
        left = fill
        while left > 0:
            if not _write(handler, chunk[:min(left, len(chunk))]):
                return _finish(handler)
            left -= min(left, len(chunk))
        _write(handler, suffix)
        _finish(handler)
    return Reply(raw=raw)


def dropped(reset=False):
    """Takes the whole request (the stand-in has read it, body included) and
    then closes the connection, or resets it, without a byte of answer: what
    a peer does that carried out the request and died, or whose idle
    connection timed out just as the request arrived."""
    def raw(handler):
        _finish(handler, reset=reset)
    return Reply(raw=raw)


def plain(status, body, content_type="application/json", reason="OK"):
    """A complete reply with any bytes as its body (invalid UTF-8, HTML, ...)."""
    def raw(handler):
        _write(handler, _head(status, len(body), content_type, reason) + body)
        _finish(handler)
    return Reply(raw=raw)


def never_ending(seconds, first=b'{"data":[', drip=b" "):
    """Starts a body without a length and keeps it going, one byte every
    50 ms, for `seconds`; then drops the connection without ending it."""
    def raw(handler):
        # Chunked, so the body has no announced end.
        head = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
        if not _write(handler, head + b"%x\r\n%s\r\n" % (len(first), first)):
            return _finish(handler)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not _write(handler, b"%x\r\n%s\r\n" % (len(drip), drip)):
                break
            time.sleep(0.05)
        _finish(handler)
    return Reply(raw=raw)


def not_http(data=b"SSH-2.0-OpenSSH_9.2\r\n"):
    """Answers with bytes that are no HTTP status line at all, then closes."""
    def raw(handler):
        _write(handler, data)
        _finish(handler)
    return Reply(raw=raw)


def _client_left(handler):
    """True once the client has closed its end of the connection."""
    try:
        return handler.connection.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b""
    except BlockingIOError:
        return False
    except OSError:
        return True


def silent(seconds=120.0, head=None):
    """Accepts the request and then sends nothing (or only `head`, a status
    line and headers) for `seconds`, or until the client gives up."""
    def raw(handler):
        if head is not None and not _write(handler, head):
            return _finish(handler)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not _client_left(handler):
            time.sleep(0.05)
        _finish(handler)
    return Reply(raw=raw)


def slow_drip(body, interval, status=200):
    """A complete chunked body sent one byte every `interval` seconds."""
    def raw(handler):
        head = b"HTTP/1.1 %d OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" % status
        if not _write(handler, head):
            return _finish(handler)
        for byte in body:
            time.sleep(interval)
            if not _write(handler, b"1\r\n%c\r\n" % byte):
                return _finish(handler)
        _write(handler, b"0\r\n\r\n")
        _finish(handler)
    return Reply(raw=raw)


@functools.lru_cache(maxsize=None)
def _gzip_bomb_body(inflated):
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    chunk = b"a" * (1024 * 1024)
    packed = [packer.compress(b'{"pad":"')]
    for _ in range(inflated // len(chunk)):
        packed.append(packer.compress(chunk))
    packed.append(packer.compress(b'"}'))
    packed.append(packer.flush())
    return b"".join(packed)


def gzip_bomb(inflated=200 * 1024 * 1024, status=200):
    """A small gzip body (Content-Encoding: gzip) that inflates to
    `inflated` bytes of a JSON string."""
    body = _gzip_bomb_body(inflated)

    def raw(handler):
        head = ("HTTP/1.1 %d OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                "Content-Length: %d\r\nConnection: close\r\n\r\n" % (status, len(body))).encode()
        _write(handler, head + body)
        _finish(handler)
    return Reply(raw=raw)


def redirect(location, status=307):
    """A redirect to `location` with an empty body."""
    def raw(handler):
        body = b""
        head = ("HTTP/1.1 %d Temporary Redirect\r\nLocation: %s\r\nContent-Type: application/json\r\n"
                "Content-Length: %d\r\nConnection: close\r\n\r\n" % (status, location, len(body))).encode()
        _write(handler, head + body)
        _finish(handler)
    return Reply(raw=raw)
