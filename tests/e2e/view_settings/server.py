#!/usr/bin/env python3
"""The web server of the view-settings test, on 127.0.0.1 with a free port.

/secret answers a text without any CORS header (only a document of its own origin, or one the
engine lets past the check, can read it); /untrusted.html is the page of an untrusted site;
/headers answers, to any origin, the request's User-Agent and Accept-Language as JSON;
/report?TEXT appends TEXT to the reports file, which /reports answers with (to any origin).
Usage: server.py FOLDER  (writes FOLDER/port once listening, FOLDER/reports as reports come)
"""
import http.server
import json
import os
import sys
import threading
import urllib.parse

folder = sys.argv[1]
reports = os.path.join(folder, "reports")
lock = threading.Lock()
untrusted = os.path.join(os.path.dirname(os.path.abspath(__file__)), "untrusted.html")
SECRET = b"SECRET-7a41"


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, content_type, body, anyone=False):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        if anyone:
            self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        if parsed.path == "/secret":
            self.reply("text/plain", SECRET)
        elif parsed.path == "/untrusted.html":
            with open(untrusted, "rb") as page:
                self.reply("text/html; charset=utf-8", page.read())
        elif parsed.path == "/headers":
            seen = {"userAgent": self.headers.get("User-Agent", ""),
                    "acceptLanguage": self.headers.get("Accept-Language", "")}
            self.reply("application/json", json.dumps(seen).encode(), anyone=True)
        elif parsed.path == "/report":
            with lock, open(reports, "a") as out:
                out.write(urllib.parse.unquote(parsed.query) + "\n")
            self.reply("text/plain", b"ok", anyone=True)
        elif parsed.path == "/reports":
            with lock:
                body = open(reports, "rb").read() if os.path.exists(reports) else b""
            self.reply("text/plain", body, anyone=True)
        else:
            self.send_error(404)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(folder, "port.tmp"), "w") as port:
    port.write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
