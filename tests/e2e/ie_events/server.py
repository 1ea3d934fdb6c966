#!/usr/bin/env python3
"""The web server of the IE page events test, on 127.0.0.1 with a free port. Each request
goes, one a line, to FOLDER/hits as "METHOD PATH" (a POST with " BODY" after it). Pages:
/links.html (a link to /target.html whose query holds "http://"), /target.html, /form.html
(a form that posts two fields to /submit, which answers with a page), /frames.html (an iframe
of /inner.html, which retitles its parent once it runs), /dl.html?NAME (links to
/download?name=NAME), /dlform.html (a form that posts three fields to /download, and one that posts two as
multipart/form-data),
/download?name=NAME (1000 bytes as an attachment named NAME), /closing.html, and for anything
else 404 with a page titled "not found here".
Usage: server.py FOLDER  (writes FOLDER/port when listening)
"""
import os
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_server import QuietHandler, serve  # noqa: E402

folder = sys.argv[1]
lock = threading.Lock()
DOWNLOAD = b"duvo3 IE download\n" * 55 + b"0123456789"


def page(title, body=""):
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title></head>"
            "<body>%s</body></html>" % (title, body)).encode("utf-8")


PAGES = {
    "/links.html": page("links page", '<a id="go" href="/target.html?next=http://x.invalid/">go</a>'),
    "/target.html": page("target page"),
    "/form.html": page("form page", '<form method="post" action="/submit">'
                                    '<input name="a" value="1 2"><input name="b" value="x&amp;y"></form>'),
    "/frames.html": page("framed page", '<iframe src="/inner.html"></iframe>'),
    "/inner.html": page("inner page", "<script>parent.document.title = 'framed page loaded';</script>"),
    "/dl.html": page("download page", '<a id="go">file</a><script>document.getElementById("go").href = '
                                      '"/download?name=" + location.search.substring(1);</script>'),
    "/dlform.html": page("download form page",
                         '<form method="post" action="/download?name=posted.zip">'
                         '<input name="a" value="1 2"><input name="b" value="x&amp;y">'
                         '<textarea name="t">one\ntwo \u00fc</textarea></form>'
                         '<form method="post" enctype="multipart/form-data" action="/download?name=posted-multi.zip">'
                         '<input name="a" value="1 2"><textarea name="t">one\ntwo \u00fc</textarea></form>'),
    "/closing.html": page("closing page"),
}


def answer(method, parts):
    """(status, content type, content, further headers) for the request."""
    if parts.path == "/submit" and method == "POST":
        return 200, "text/html; charset=utf-8", page("submitted"), []
    if parts.path in PAGES and method == "GET":
        return 200, "text/html; charset=utf-8", PAGES[parts.path], []
    if parts.path == "/download":
        name = urllib.parse.parse_qs(parts.query).get("name", ["file.bin"])[0]
        return (200, "application/octet-stream", DOWNLOAD,
                [("Content-Disposition", 'attachment; filename="%s"' % name)])
    return 404, "text/html; charset=utf-8", page("not found here"), []


class Handler(QuietHandler):
    def do_GET(self):
        self.respond(None)

    def do_POST(self):
        self.respond(self.rfile.read(int(self.headers.get("Content-Length", "0"))))

    def respond(self, body):
        line = "%s %s" % (self.command, self.path)
        if body is not None:
            line += " " + body.decode("utf-8", "replace")
        with lock, open(os.path.join(folder, "hits"), "a") as hits:
            hits.write(line + "\n")
        status, content_type, content, headers = answer(self.command, urllib.parse.urlsplit(self.path))
        self.reply(status, content, [("Content-Type", content_type), ("Cache-Control", "no-store")] + headers)


serve(Handler, os.path.join(folder, "port"))
