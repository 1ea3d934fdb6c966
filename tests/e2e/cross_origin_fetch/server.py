#!/usr/bin/env python3
"""The servers of the cross-origin fetch test, on 127.0.0.1 with free ports.

Two plain HTTP servers (the white-listed target, read as "localhost", and a second origin on
another port) answer:
  /slow?ID        1 KiB at once, then nothing until the client goes (at most ten minutes);
  /endless?ID     16 KiB every 20 ms until the client goes (at most ten minutes); when a write
                  fails the server notes ID as closed;
  /never?ID       reads the request and never answers (until the client goes, at most ten
                  minutes);
  /closed?ID      "closed" once the server noted ID, else "open";
  /secret         "SECRET-77";
  /set-cookie?N=V sets the cookie N=V (path /) and answers "set";
  /echo-cookie    the Cookie header it got ("" when none);
  /echo-auth      the Authorization header it got ("" when none);
  /redirect?URL   a 302 to URL;
  POST /sink      the number of body bytes it read (as its Content-Length gave them) and
                  whether they were all "u".
A request whose query holds "cors" (/secret?cors) is answered with the CORS headers that admit
its Origin with credentials (the engine then reads it itself); others carry none. A preflight
(OPTIONS) is admitted the same way.
An HTTP proxy answers every request for a name under ".test" itself with "proxied PATH" once
it carries the Basic proxy credentials USER:PASSWORD (407 before), with "Access-Control-Allow-
Origin: *". An HTTPS server with FOLDER/cert.pem (key FOLDER/key.pem) answers "secure" (with
"Access-Control-Allow-Origin: *" when its query holds "cors").
Usage: server.py FOLDER USER PASSWORD  (writes FOLDER/ports, "TARGET SECOND PROXY HTTPS", once
all listen; ends by itself after fifteen minutes at the latest)
"""
import base64
import http.server
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

folder, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
expected = "Basic " + base64.b64encode((user + ":" + password).encode()).decode()
closed = set()
lock = threading.Lock()
LONGEST = 600


def client_gone(connection):
    """True once the peer closed the connection (or reset it)."""
    try:
        connection.setblocking(False)
        try:
            data = connection.recv(1, socket.MSG_PEEK)
            return data == b""
        except BlockingIOError:
            return False
        finally:
            connection.setblocking(True)
    except OSError:
        return True


class Target(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def cors(self):
        origin = self.headers.get("Origin")
        if "cors" not in urllib.parse.urlsplit(self.path).query or not origin:
            return []
        return [("Access-Control-Allow-Origin", origin),
                ("Access-Control-Allow-Credentials", "true"),
                ("Access-Control-Allow-Headers", "authorization, x-duvo3-credentials"),
                ("Access-Control-Expose-Headers", "*")]

    def reply(self, status, body, extra=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        for name, value in list(extra) + self.cors():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def hold(self):
        """Waits until the client goes or the longest wait passed."""
        ends = time.time() + LONGEST
        while time.time() < ends and not client_gone(self.connection):
            time.sleep(0.1)
        self.close_connection = True

    def do_OPTIONS(self):
        self.reply(204, b"")

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        query = parsed.query
        if parsed.path == "/slow":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(1024 * 1024))
            for name, value in self.cors():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(b"s" * 1024)
            self.wfile.flush()
            self.hold()
        elif parsed.path == "/endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            for name, value in self.cors():
                self.send_header(name, value)
            self.end_headers()
            chunk = b"e" * 16384
            ends = time.time() + LONGEST
            try:
                while time.time() < ends:
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    time.sleep(0.02)
            except OSError:
                with lock:
                    closed.add(query.split("&")[0])
            self.close_connection = True
        elif parsed.path == "/never":
            self.hold()
        elif parsed.path == "/closed":
            with lock:
                state = "closed" if query.split("&")[0] in closed else "open"
            self.reply(200, state)
        elif parsed.path == "/secret":
            self.reply(200, "SECRET-77")
        elif parsed.path == "/set-cookie":
            pair = query.split("&")[0]
            self.reply(200, "set", [("Set-Cookie", pair + "; Path=/")])
        elif parsed.path == "/echo-cookie":
            self.reply(200, self.headers.get("Cookie", ""))
        elif parsed.path == "/echo-auth":
            self.reply(200, self.headers.get("Authorization", ""))
        elif parsed.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", urllib.parse.unquote(query))
            self.send_header("Content-Length", "0")
            for name, value in self.cors():
                self.send_header(name, value)
            self.end_headers()
        else:
            self.reply(404, "missing")


    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        left, whole = length, True
        while left > 0:
            data = self.rfile.read(min(left, 1 << 20))
            if not data:
                break
            whole = whole and data.count(b"u") == len(data)
            left -= len(data)
        self.reply(200, "%d %s" % (length - left, "whole" if whole else "changed"))


class Proxy(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body, extra=()):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Cache-Control", "no-store")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        target = urllib.parse.urlsplit(self.path)
        if target.scheme != "http" or not (target.hostname or "").endswith(".test"):
            self.reply(400, "not a proxy request")
        elif self.headers.get("Proxy-Authorization") != expected:
            self.reply(407, "credentials needed",
                       [("Proxy-Authenticate", 'Basic realm="duvo3-e2e"')])
        else:
            self.reply(200, "proxied " + target.path)


class Secure(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        data = b"secure"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        if "cors" in urllib.parse.urlsplit(self.path).query:
            self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(data)


servers = [http.server.ThreadingHTTPServer(("127.0.0.1", 0), Target),
           http.server.ThreadingHTTPServer(("127.0.0.1", 0), Target),
           http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy),
           http.server.ThreadingHTTPServer(("127.0.0.1", 0), Secure)]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
servers[3].socket = context.wrap_socket(servers[3].socket, server_side=True)
for server in servers:
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
with open(os.path.join(folder, "ports.tmp"), "w") as ports:
    ports.write(" ".join(str(server.server_address[1]) for server in servers) + "\n")
os.rename(os.path.join(folder, "ports.tmp"), os.path.join(folder, "ports"))
threading.Event().wait(900)
