#!/usr/bin/env python3
"""The web server of the engine switches test, on 127.0.0.1 with a free port.

/secret answers a text without any CORS header; /report?TEXT appends TEXT to FOLDER/reports
(to any origin). It also names a second free port, where nothing listens, for the engine's
inspector server.
Usage: server.py FOLDER  (writes FOLDER/ports, "SERVER INSPECTOR", once listening)
"""
import http.server
import os
import socket
import sys
import threading
import urllib.parse

folder = sys.argv[1]
reports = os.path.join(folder, "reports")
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, body, extra=()):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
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
        else:
            self.send_error(404)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(folder, "ports.tmp"), "w") as ports:
    ports.write("%d %d" % (server.server_address[1], free_port()))
os.rename(os.path.join(folder, "ports.tmp"), os.path.join(folder, "ports"))
server.serve_forever()
