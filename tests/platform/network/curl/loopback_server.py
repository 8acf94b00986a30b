#!/usr/bin/env python3
"""Loopback HTTP test server for the network-layer tests.

Serves on 127.0.0.1 only (or on the loopback address --host names, such as
127.0.0.2 for a second origin), on an ephemeral port, and prints
"READY <port>" once it accepts connections. It stops when its standard input closes (the
test ended or died) or after --lifetime seconds, whichever comes first.

Modes:
  http   plain HTTP/1.1
  https  HTTP/1.1 over TLS with a self-signed certificate made at start-up
         with the openssl command-line tool (in --dir)
  h2     nghttpd (HTTP/2 over TLS) serving --dir/docroot; its verbose log,
         one "[id=N]" per connection, goes to --dir/nghttpd.log

Routes of the http and https modes:
  /echo, .../echo       the request line and headers, as received, as body
  /allow                the same, with Access-Control-Allow-Origin naming the
                        request's Origin ("*" without one)
  /redirect/N           302 to /redirect/N-1; /redirect/0 answers "done"
  /redirect-to?u=URL    302 to URL
  /redirect-keep/N?to=P status N (any 3xx) to P (default /echo); 307 and 308
                        keep the method and body
  /status/N             status N with header X-Status-Test: yes, body "status N"
                        (no body for 1xx, 204 and 304)
  .../set-cookie?c=TEXT 200 with Set-Cookie: TEXT (c may repeat), at any path
  /page?h=NAME:VALUE&b=TEXT
                        200 with body TEXT (its escapes are bytes) and the given headers (h may
                        repeat; Content-Type text/html unless given)
  /slow?ms=N            waits N ms before answering
  /stream?chunks=N&ms=M N chunks of 1 KiB, M ms apart
  /reset                a quarter of the announced body, then a connection
                        reset
  /close-early          a quarter of the announced body, then a clean close
  /bytes?n=N            N bytes, byte i being i mod 251
  /headers?n=N          200 with N extra headers X-Header-<i>: <i>
  /log                  every request received so far (request line and
                        headers), blocks separated by an empty line
  /bodies               every request received so far as its request line, a
                        line feed and its body, blocks separated by a line
                        "----"
  /files/PATH?delay=MS  the file PATH under --dir/files, typed by its
                        extension, after an optional delay; 404 when missing
                        (&acao=ORIGIN adds Access-Control-Allow-Origin)
Any OPTIONS request is answered 204 with permissive CORS headers, except
under /redirect/, where it is answered 302 to /echo.
"""

import argparse
import http.server
import os
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

FILE_TYPES = {
    ".css": "text/css",
    ".html": "text/html",
    ".js": "text/javascript",
    ".png": "image/png",
    ".txt": "text/plain",
}

LOG = []
BODIES = []
# Bytes i mod 251 from any start below 251, 64 KiB long.
PATTERN = bytes(i % 251 for i in range(65536 + 251))
LOG_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def record(self):
        block = self.requestline + "\r\n" + "".join(
            "%s: %s\r\n" % (k, v) for k, v in self.headers.items())
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with LOG_LOCK:
            LOG.append(block)
            BODIES.append(self.requestline + "\n" + body.decode("utf-8", "replace"))
        return body

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        # A 1xx, 204 or 304 answer has no body, and no length for one: bytes
        # sent after it would be read as the start of the next response on
        # the kept-alive connection. A HEAD answer states the length only.
        bodiless = status < 200 or status in (204, 304)
        if not bodiless:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD" and not bodiless:
            self.wfile.write(body)

    def do_OPTIONS(self):
        self.record()
        if self.path.startswith("/redirect/"):
            self.reply(302, b"", [("Location", "/echo")])
            return
        self.reply(204, b"", [
            ("Access-Control-Allow-Origin", self.headers.get("Origin") or "*"),
            ("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE"),
            ("Access-Control-Allow-Headers",
             self.headers.get("Access-Control-Request-Headers") or ""),
        ])

    def do_GET(self):
        body = self.record()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        path = url.path
        if path in ("/echo", "/allow") or path.endswith("/echo"):
            text = self.requestline + "\r\n" + "".join(
                "%s: %s\r\n" % (k, v) for k, v in self.headers.items())
            headers = [("Content-Type", "text/plain")]
            if path == "/allow":
                headers.append(("Access-Control-Allow-Origin", self.headers.get("Origin") or "*"))
            self.reply(200, text.encode() + b"\r\n" + body, headers)
        elif path.startswith("/redirect/"):
            n = int(path[len("/redirect/"):])
            if n <= 0:
                self.reply(200, b"done", [("Content-Type", "text/plain")])
            else:
                self.reply(302, b"", [("Location", "/redirect/%d" % (n - 1))])
        elif path.startswith("/redirect-keep/"):
            code = int(path[len("/redirect-keep/"):])
            self.reply(code, b"", [("Location", query.get("to", ["/echo"])[0])])
        elif path == "/redirect-to":
            self.reply(302, b"", [("Location", query["u"][0])])
        elif path.startswith("/status/"):
            n = int(path[len("/status/"):])
            self.reply(n, ("status %d" % n).encode(),
                       [("X-Status-Test", "yes"), ("Content-Type", "text/plain")])
        elif path == "/page":
            headers = [tuple(h.split(":", 1)) for h in query.get("h", [])]
            if not any(k.lower() == "content-type" for k, _ in headers):
                headers.append(("Content-Type", "text/html"))
            # The body's escapes are bytes, whatever their encoding.
            raw = urllib.parse.parse_qs(url.query, keep_blank_values=True, encoding="latin-1")
            self.reply(200, raw.get("b", [""])[0].encode("latin-1"), headers)
        elif path.endswith("/set-cookie"):
            self.reply(200, b"cookies", [("Set-Cookie", c) for c in query.get("c", [])])
        elif path == "/slow":
            time.sleep(int(query.get("ms", ["1000"])[0]) / 1000.0)
            self.reply(200, b"slow")
        elif path == "/stream":
            chunks = int(query.get("chunks", ["100"])[0])
            pause = int(query.get("ms", ["50"])[0]) / 1000.0
            self.send_response(200)
            self.send_header("Content-Length", str(chunks * 1024))
            self.end_headers()
            try:
                for _ in range(chunks):
                    self.wfile.write(b"x" * 1024)
                    self.wfile.flush()
                    time.sleep(pause)
            except OSError:
                pass
        elif path == "/reset":
            # Half a body, then a connection reset (RST) instead of the rest.
            self.send_response(200)
            self.send_header("Content-Length", "4096")
            self.end_headers()
            self.wfile.write(b"x" * 1024)
            self.wfile.flush()
            raw = self.connection
            raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            raw.close()
            self.close_connection = True
        elif path == "/close-early":
            # A quarter of the body, then an orderly close (FIN, no reset).
            self.send_response(200)
            self.send_header("Content-Length", "4096")
            self.end_headers()
            self.wfile.write(b"x" * 1024)
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
        elif path == "/bytes":
            n = int(query.get("n", ["0"])[0])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(n))
            self.end_headers()
            if self.command == "HEAD":
                return
            sent = 0
            try:
                while sent < n:
                    start = sent % 251
                    piece = PATTERN[start:start + min(65536, n - sent)]
                    self.wfile.write(piece)
                    sent += len(piece)
            except OSError:
                pass
        elif path == "/headers":
            n = int(query.get("n", ["0"])[0])
            try:
                self.send_response(200)
                for i in range(n):
                    self.send_header("X-Header-%d" % i, str(i))
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"ok")
            except OSError:
                # The client gave up on headers this large.
                self.close_connection = True
        elif path == "/events":
            # A server-sent event stream: each c= (bytes, latin-1 escapes)
            # sent as its own chunk, ms apart, then the end of the stream.
            raw = urllib.parse.parse_qs(url.query, keep_blank_values=True, encoding="latin-1")
            chunks = [c.encode("latin-1") for c in raw.get("c", [])]
            pause = int(query.get("ms", ["100"])[0]) / 1000.0
            self.send_response(int(query.get("status", ["200"])[0]))
            self.send_header("Content-Type", query.get("type", ["text/event-stream"])[0])
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            try:
                for chunk in chunks:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                    self.wfile.flush()
                    time.sleep(pause)
                self.wfile.write(b"0\r\n\r\n")
                self.wfile.flush()
            except OSError:
                pass
        elif path.startswith("/files/"):
            self.serve_file(path[len("/files/"):], query)
        elif path == "/bodies":
            with LOG_LOCK:
                text = "\n----\n".join(BODIES)
            self.reply(200, text.encode(), [("Content-Type", "text/plain")])
        elif path == "/log":
            with LOG_LOCK:
                text = "\r\n".join(LOG)
            self.reply(200, text.encode(), [("Content-Type", "text/plain")])
        else:
            self.reply(404, b"not found")

    def serve_file(self, relative, query):
        delay = int(query.get("delay", ["0"])[0])
        if delay > 0:
            time.sleep(delay / 1000.0)
        root = os.path.realpath(os.path.join(self.server.directory, "files"))
        target = os.path.realpath(os.path.join(root, urllib.parse.unquote(relative)))
        if not target.startswith(root + os.sep) or not os.path.isfile(target):
            self.reply(404, b"not found", [("Content-Type", "text/plain")])
            return
        with open(target, "rb") as f:
            body = f.read()
        extension = os.path.splitext(target)[1].lower()
        headers = [("Content-Type", FILE_TYPES.get(extension, "application/octet-stream"))]
        # ?csp=TEXT serves the file with that Content-Security-Policy header,
        # ?acao=ORIGIN with that Access-Control-Allow-Origin header.
        for policy in query.get("csp", []):
            headers.append(("Content-Security-Policy", policy))
        for origin in query.get("acao", []):
            headers.append(("Access-Control-Allow-Origin", origin))
        self.reply(200, body, headers)

    do_POST = do_GET
    do_PUT = do_GET
    do_DELETE = do_GET
    do_PATCH = do_GET
    do_HEAD = do_GET


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def make_certificate(directory):
    key = os.path.join(directory, "key.pem")
    cert = os.path.join(directory, "cert.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
         "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return key, cert


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, child, deadline):
    """True once the child accepts connections on the port; False when it
    exits first (the port was taken meanwhile) or the deadline passes."""
    while time.time() < deadline:
        if child.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return child.poll() is None
        except OSError:
            time.sleep(0.05)
    return False


def watch_stdin_then_exit(cleanup):
    try:
        while sys.stdin.buffer.read(1):
            pass
    except OSError:
        pass
    cleanup()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["http", "https", "h2"], default="http")
    parser.add_argument("--dir", required=True)
    parser.add_argument("--lifetime", type=float, default=300.0)
    parser.add_argument("--host", default="127.0.0.1")
    args = parser.parse_args()

    children = []

    def cleanup():
        for child in children:
            child.terminate()
            try:
                child.wait(timeout=2)
            except subprocess.TimeoutExpired:
                child.kill()

    threading.Timer(args.lifetime, lambda: (cleanup(), os._exit(0))).start()

    if args.mode == "h2":
        nghttpd = shutil.which("nghttpd") or "/usr/sbin/nghttpd"
        key, cert = make_certificate(args.dir)
        docroot = os.path.join(args.dir, "docroot")
        os.makedirs(docroot, exist_ok=True)
        with open(os.path.join(docroot, "a.txt"), "w") as f:
            f.write("first")
        with open(os.path.join(docroot, "b.txt"), "w") as f:
            f.write("second")
        # nghttpd wants a port number: take a free one and start over with
        # another when some other process bound it first.
        started = False
        deadline = time.time() + 120
        while not started and time.time() < deadline:
            port = free_port()
            log = open(os.path.join(args.dir, "nghttpd.log"), "w")
            child = subprocess.Popen(
                [nghttpd, "-v", "-d", docroot, "--address=127.0.0.1", str(port), key, cert],
                stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            children.append(child)
            started = wait_for_port(port, child, deadline)
            if not started:
                cleanup()
                children.remove(child)
        if not started:
            print("FAILED", flush=True)
            return 1
    else:
        server = Server((args.host, 0), Handler)
        server.directory = args.dir
        if args.mode == "https":
            key, cert = make_certificate(args.dir)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
            server.socket = context.wrap_socket(server.socket, server_side=True)
        port = server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()

    print("READY %d" % port, flush=True)
    watch_stdin_then_exit(cleanup)
    return 0


if __name__ == "__main__":
    sys.exit(main())
