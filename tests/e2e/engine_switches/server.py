#!/usr/bin/env python3
"""The web servers of the engine switches test, on 127.0.0.1 with free ports.

/secret answers a text without any CORS header; /report?TEXT appends TEXT to FOLDER/reports
(to any origin); /tls.html is a page that reports "case:tls-page:loaded" to its own server.
The same answers come over plain HTTP and over HTTPS with the self-signed certificate given.
It also names a free port, where nothing listens, for the engine's inspector server.
Usage: server.py FOLDER CERT KEY  (writes FOLDER/ports, "SERVER INSPECTOR TLS", once listening)
"""
import http.server
import os
import socket
import ssl
import sys
import threading
import urllib.parse

folder = sys.argv[1]
reports = os.path.join(folder, "reports")
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, body, extra=(), kind="text/plain"):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        if parsed.path == "/secret":
            self.reply(b"SECRET-73a1")
        elif parsed.path == "/report":
            with lock, open(reports, "a") as out:
                out.write(urllib.parse.unquote(parsed.query) + "\n")
            self.reply(b"ok", [("Access-Control-Allow-Origin", "*")])
        elif parsed.path == "/tls.html":
            self.reply(b"<!DOCTYPE html><title>tls</title><script>"
                       b"fetch('/report?case:tls-page:loaded', {cache: 'no-store'});"
                       b"</script>", kind="text/html")
        else:
            self.send_error(404)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
secure.socket = context.wrap_socket(secure.socket, server_side=True)
threading.Thread(target=secure.serve_forever, daemon=True).start()
with open(os.path.join(folder, "ports.tmp"), "w") as ports:
    ports.write("%d %d %d" % (server.server_address[1], free_port(), secure.server_address[1]))
os.rename(os.path.join(folder, "ports.tmp"), os.path.join(folder, "ports"))
server.serve_forever()
