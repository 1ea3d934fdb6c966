#!/usr/bin/env python3
"""The web server of the two-instances test, on 127.0.0.1 with a free port.

/page.html?who=X sets the cookie who=X and serves the checking page; /stored?who=X notes that
instance X has stored its values (FOLDER/stored-X); POST /report?who=X keeps its results
(FOLDER/report-X.json).
Usage: server.py FOLDER  (writes FOLDER/port when listening)
"""
import http.server
import os
import sys
import urllib.parse

folder = sys.argv[1]
page_source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page.html")


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, content_type, body, cookies=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for cookie in cookies:
            self.send_header("Set-Cookie", cookie)
        self.end_headers()
        self.wfile.write(body)

    def who(self):
        query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
        who = query.get("who", [""])[0]
        return who if who in ("A", "B") else ""

    def do_GET(self):
        path = urllib.parse.urlparse(self.path).path
        who = self.who()
        if path == "/page.html" and who:
            with open(page_source, "rb") as source:
                body = source.read()
            self.reply(200, "text/html; charset=utf-8", body, ["who=%s; Path=/" % who])
        elif path == "/stored" and who:
            open(os.path.join(folder, "stored-" + who), "w").close()
            self.reply(200, "text/plain", b"ok")
        else:
            self.reply(404, "text/plain", b"not found")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        who = self.who()
        if urllib.parse.urlparse(self.path).path == "/report" and who:
            with open(os.path.join(folder, "report-%s.json.tmp" % who), "wb") as report:
                report.write(body)
            os.rename(os.path.join(folder, "report-%s.json.tmp" % who),
                      os.path.join(folder, "report-%s.json" % who))
        self.reply(200, "text/plain", b"ok")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(folder, "port.tmp"), "w") as port:
    port.write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
