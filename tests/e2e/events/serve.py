#!/usr/bin/env python3
"""The test's web server on 127.0.0.1: a titled page with an icon that logs to the console,
a download with a hostile suggested name, an echo of the request headers, a page that goes
back in history, a login whose 302 answer sets a cookie and points to ?to=URL, and 404 for
everything else. Writes its port to argv[1]."""
import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_server import QuietHandler, serve  # noqa: E402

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


class Handler(QuietHandler):
    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/titled.html":
            self.answer(200, "text/html; charset=utf-8", TITLED)
        elif path == "/echo-headers":
            body = json.dumps({name.lower(): value for name, value in self.headers.items()})
            self.answer(200, "application/json", body.encode(),
                        {"Access-Control-Allow-Origin": "*"})
        elif path == "/away.html":
            self.answer(200, "text/html; charset=utf-8", AWAY)
        elif path == "/login":
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            self.answer(302, "text/plain", b"", {"Location": query["to"][0],
                                                 "Set-Cookie": "session=42; Path=/"})
        elif path == "/icon.png":
            self.answer(200, "image/png", ICON)
        elif path == "/download":
            self.answer(200, "application/octet-stream", DOWNLOAD,
                        {"Content-Disposition": 'attachment; filename="..\\\\..\\\\evil name.bin"'})
        else:
            self.send_error(404)

    def answer(self, status, content_type, body, headers=None):
        self.reply(status, body, dict(headers or {}, **{"Content-Type": content_type}))


serve(Handler, sys.argv[1])
