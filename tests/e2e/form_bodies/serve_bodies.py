#!/usr/bin/env python3
"""The web server of the form bodies test, on 127.0.0.1 with a free port. A POST to
/attach?tag=TAG keeps the body it got, byte for byte, under TAG and answers with 100 bytes as
an attachment named TAG.bin (with &hold=1 only once GET /release?tag=TAG came, a minute at
most); a POST to /redirect?code=CODE&tag=TAG answers CODE with the way to
/attach?tag=TAG (a 307 or 308 passes the POST and its body on); GET /recorded?tag=TAG gives the
kept body (404 while none came), to any origin.
Usage: serve_bodies.py PORT_FILE"""
import os
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_server import QuietHandler, serve  # noqa: E402

port_file = sys.argv[1]
lock = threading.Lock()
bodies = {}
releases = {}


def release(tag):
    with lock:
        return releases.setdefault(tag, threading.Event())


DOWNLOAD = b"posted form download\n" * 4 + b"0123456789012345"


class Handler(QuietHandler):
    def tag(self):
        return urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("tag", [""])[0]

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        path = urllib.parse.urlsplit(self.path).path
        if path == "/attach":
            with lock:
                bodies[self.tag()] = body
            if "hold=1" in self.path:
                release(self.tag()).wait(60)
            self.reply(200, DOWNLOAD, {"Content-Type": "application/octet-stream",
                                       "Content-Disposition": 'attachment; filename="%s.bin"' % self.tag()})
        elif path == "/redirect":
            code = int(urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)["code"][0])
            self.reply(code, b"", {"Location": "/attach?tag=" + urllib.parse.quote(self.tag())})
        else:
            self.reply(404, b"", {})

    def do_GET(self):
        if urllib.parse.urlsplit(self.path).path == "/release":
            release(self.tag()).set()
            return self.reply(200, b"", {"Access-Control-Allow-Origin": "*"})
        with lock:
            body = bodies.get(self.tag())
        if urllib.parse.urlsplit(self.path).path != "/recorded" or body is None:
            self.reply(404, b"", {"Access-Control-Allow-Origin": "*"})
        else:
            self.reply(200, body, {"Content-Type": "application/octet-stream",
                                   "Access-Control-Allow-Origin": "*"})


serve(Handler, port_file)
