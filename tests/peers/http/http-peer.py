#!/ usr / bin / env python3
"""Loopback HTTP and HTTPS server for the HTTP client's tests.

usage: http-peer.py CERT KEY SELF_SIGNED_CERT SELF_SIGNED_KEY

Listens on 127.0.0.1 with three free ports: plain HTTP, HTTPS with CERT (signed by the test
authority) and HTTPS with SELF_SIGNED_CERT. Prints one line "http=PORT https=PORT self_signed=PORT"
when ready and serves until it is killed.

Paths (any method):
  /echo                          200, JSON {method, path, headers: [[name, value]...], body_base64}
  /bytes?hex=..&type=..&status=N  the given bytes, Content-Type and status (default 200)
  /redirect?status=N&to=URL[&set_cookie=1]
                                 a redirect with that status and Location (and a Set-Cookie)
  /chain?n=N                     N redirects (302) in a row, then 200 "end of chain"
"""
import base64
import http.server
import json
import ssl
import sys
import threading
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        route = {
            "/echo": self.echo,
            "/bytes": self.bytes,
            "/redirect": self.redirect,
            "/chain": self.chain,
            "/large": self.large,
        }.get(url.path)
        if route is None:
            self.answer(404, b"no such path", "text/plain")
        else:
            route(query, body)

    def answer(self, status, body, content_type=None, extra_headers=()):
        self.send_response(status)
        if content_type is not None:
            self.send_header("Content-Type", content_type)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def echo(self, query, body):
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body_base64": base64.b64encode(body).decode(),
        }
        self.answer(200, json.dumps(record).encode(), "application/json")

    def bytes(self, query, body):
        content_type = query.get("type")
        self.answer(int(query.get("status", "200")), bytes.fromhex(query.get("hex", "")),
                    content_type if content_type else None)

    def redirect(self, query, body):
        headers = [("Location", query["to"])]
        if query.get("set_cookie"):
            headers.append(("Set-Cookie", "from_redirect=1; Path=/"))
        self.answer(int(query.get("status", "302")), b"", "text/plain", headers)

    def chain(self, query, body):
        left = int(query["n"])
        if left == 0:
            self.answer(200, b"end of chain", "text/plain")
        else:
            self.answer(302, b"", "text/plain", [("Location", f"/chain?n={left - 1}")])

    def large(self, query, body):
        """size bytes of "x"; with declared=1 under a Content-Length, else until the close."""
        size = int(query["size"])
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if query.get("declared") == "1":
            self.send_header("Content-Length", str(size))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        chunk = b"x" * (1 << 20)
        try:
            while size > 0:
                self.wfile.write(chunk[:size])
                size -= len(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped reading, as it should past its limit

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = handle_any


def serve(certificate=None, key=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
#The handshake runs in the request's thread, so a client that gives up cannot stall
#the accepting loop.
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    certificate, key, self_signed_certificate, self_signed_key = sys.argv[1:5]
    ports = {
        "http": serve(),
        "https": serve(certificate, key),
        "self_signed": serve(self_signed_certificate, self_signed_key),
    }
    print(" ".join(f"{name}={port}" for name, port in ports.items()), flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
