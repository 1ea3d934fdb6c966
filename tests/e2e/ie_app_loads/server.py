#!/usr/bin/env python3
"""The attacker's web server of the IE application loads test, an origin the application does
not trust, on 127.0.0.1 with a free port. Each request goes, one a line, to HITS as
"PORT PATH". Paths: /drop (the connection closes without an answer), /download (200 bytes as an
attachment), /newer.html?KEY (a page that asks for /newer-ran?KEY once it has loaded), anything
else a plain page.
Usage: server.py PORT_FILE HITS  (writes the port to PORT_FILE when listening)
"""
import os
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_server import QuietHandler, serve  # noqa: E402

port_file, hits = sys.argv[1], sys.argv[2]
lock = threading.Lock()


def page(title, body=""):
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title></head>"
            "<body>%s</body></html>" % (title, body)).encode("utf-8")


NEWER = page("newer page", "<script>addEventListener('load', function () {"
                           "new Image().src = '/newer-ran' + location.search; });</script>")


class Handler(QuietHandler):
    def do_GET(self):
        with lock, open(hits, "a") as out:
            out.write("%d %s\n" % (self.server.server_address[1], self.path))
        parts = urllib.parse.urlsplit(self.path)
        if parts.path == "/drop":
            self.close_connection = True
            return
        if parts.path == "/download":
            self.answer(200, "application/octet-stream", b"x" * 200,
                        [("Content-Disposition", 'attachment; filename="replayed.bin"')])
        elif parts.path == "/newer.html":
            self.answer(200, "text/html; charset=utf-8", NEWER, [])
        else:
            self.answer(200, "text/html; charset=utf-8", page("plain page"), [])

    def answer(self, status, content_type, content, headers):
        self.reply(status, content, [("Content-Type", content_type), ("Cache-Control", "no-store")] + headers)


serve(Handler, port_file)
