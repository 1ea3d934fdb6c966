#!/usr/bin/env python3
"""The web server of the application-services test, on 127.0.0.1 with a free port.

/page.html sets three cookies (one of them HTTP-only) and loads /sub.js and /style.css; every
request's "X-App" and "X-Num" headers are logged; /report takes the page's results.
Usage: server.py FOLDER  (writes FOLDER/port when listening, FOLDER/requests.log and
FOLDER/report.json as requests come)
"""
import http.server
import json
import os
import sys

folder = sys.argv[1]
page_source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page.html")


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def record(self):
        with open(os.path.join(folder, "requests.log"), "a") as log:
            log.write(json.dumps({"path": self.path,
                                  "x-app": self.headers.get("X-App"),
                                  "x-num": self.headers.get("X-Num")}) + "\n")

    def reply(self, status, content_type, body, cookies=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for cookie in cookies:
            self.send_header("Set-Cookie", cookie)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        path = self.path.split("?")[0]
        if path == "/page.html":
            with open(page_source, "rb") as source:
                body = source.read()
            self.reply(200, "text/html; charset=utf-8", body,
                       ["a=1; Path=/", "b=2; Path=/", "h=3; Path=/; HttpOnly"])
        elif path == "/sub.js":
            self.reply(200, "application/javascript", b"window.subLoaded = true;")
        elif path == "/style.css":
            self.reply(200, "text/css", b"body { margin: 0; }")
        else:
            self.reply(404, "text/plain", b"not found")

    def do_POST(self):
        self.record()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path == "/report":
            with open(os.path.join(folder, "report.json"), "wb") as report:
                report.write(body)
        self.reply(200, "text/plain", b"ok")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(folder, "port.tmp"), "w") as port:
    port.write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
