#!/usr/bin/env python3
"""The test's web server on 127.0.0.1: a titled page with an icon that logs to the console,
a download with a hostile suggested name, an echo of the request headers, a page that goes
back in history, a login whose 302 answer sets a cookie and points to ?to=URL, and 404 for
everything else. Writes its port to argv[1]."""
import http.server
import json
import os
import sys
import urllib.parse

DOWNLOAD = b"duvo3 download body\n" * 50
# A 1x1 PNG.
ICON = bytes.fromhex(
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"
    "0000000d49444154789c6360f8cfc0f01f0005000201a5b5a3f70000000049454e44ae426082")
TITLED = b"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>Events Title</title>
<link rel="icon" type="image/png" href="/icon.png"></head>
<body><script>console.log("e2e-console-marker");</script>titled</body></html>"""
AWAY = b"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>away</title></head>
<body><script>addEventListener("load", function () { history.back(); });</script>away</body></html>"""


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/titled.html":
            self.reply(200, "text/html; charset=utf-8", TITLED)
        elif path == "/echo-headers":
            body = json.dumps({name.lower(): value for name, value in self.headers.items()})
            self.reply(200, "application/json", body.encode(),
                       {"Access-Control-Allow-Origin": "*"})
        elif path == "/away.html":
            self.reply(200, "text/html; charset=utf-8", AWAY)
        elif path == "/login":
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            self.reply(302, "text/plain", b"", {"Location": query["to"][0],
                                                "Set-Cookie": "session=42; Path=/"})
        elif path == "/icon.png":
            self.reply(200, "image/png", ICON)
        elif path == "/download":
            self.reply(200, "application/octet-stream", DOWNLOAD,
                       {"Content-Disposition": 'attachment; filename="..\\\\..\\\\evil name.bin"'})
        else:
            self.send_error(404)

    def reply(self, status, content_type, body, headers=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1] + ".tmp", "w") as out:
    out.write(str(server.server_address[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
