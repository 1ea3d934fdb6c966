#!/usr/bin/env python3
"""The web servers of the cross-origin routes test.

"report" runs on 127.0.0.1 (a free port, written to FOLDER/report-port): /report?TEXT appends
TEXT to FOLDER/reports and /reports answers them (both to any origin); it is also the loopback
target. "target" runs at ADDRESS (inside the test's network namespace; its port written to
FOLDER/target-port) and is the target that is not loopback. Both answer, without any CORS
header: /secret a text; a POST to /echo 201 with an "X-Reply" header and "METHOD BODY X-CUSTOM",
where a multipart body reads "multipart[NAME=FILE NAME:CONTENT;...]"; /page?who=NAME (GET or
POST) a page whose script reports "case:NAME:dapp=TYPE duvo=TYPE at=ORIGIN field=FIELD" to the
report server, FIELD being the posted form field "f".
Usage: server.py report FOLDER | server.py target FOLDER ADDRESS REPORT_PORT
"""
import os
import re
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_server import QuietHandler, serve  # noqa: E402

role, folder = sys.argv[1], sys.argv[2]
reports = os.path.join(folder, "reports")
report_port = sys.argv[4] if role == "target" else None
lock = threading.Lock()
SECRET = b"SECRET-7d2a"
PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>target</title></head><body><script>
fetch('http://127.0.0.1:%s/report?' + encodeURIComponent('case:%s:dapp=' + typeof dapp +
      ' duvo=' + typeof duvo + ' at=' + location.origin + ' field=%s'),
      {mode: 'no-cors', cache: 'no-store'});
</script></body></html>
"""


def summary(content_type, body):
    match = re.search(r"boundary=([^;]+)", content_type or "")
    if not content_type.startswith("multipart/form-data") or not match:
        return body
    parts = []
    for part in body.split(b"--" + match.group(1).strip('"').encode())[1:-1]:
        head, _, content = part.partition(b"\r\n\r\n")
        name = re.search(rb'name="([^"]*)"', head)
        file_name = re.search(rb'filename="([^"]*)"', head)
        parts.append(b"%s=%s:%s" % (name.group(1) if name else b"",
                                    file_name.group(1) if file_name else b"",
                                    content[:-2] if content.endswith(b"\r\n") else content))
    return b"multipart[" + b";".join(parts) + b"]"


class Handler(QuietHandler):
    def answer(self, status, content_type, body, extra=()):
        self.reply(status, body, [("Content-Type", content_type), ("Cache-Control", "no-store")]
                   + list(extra))

    def page(self, query, form):
        who = re.sub(r"[^a-z-]", "", query.get("who", [""])[0])
        field = re.sub(r"[^a-z0-9]", "", form.get("f", [""])[0])
        port = report_port or str(self.server.server_address[1])
        self.answer(200, "text/html; charset=utf-8", (PAGE % (port, who, field)).encode())

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        anyone = [("Access-Control-Allow-Origin", "*")]
        if parsed.path == "/secret":
            self.answer(200, "text/plain", SECRET)
        elif parsed.path == "/page":
            self.page(urllib.parse.parse_qs(parsed.query), {})
        elif parsed.path == "/report":
            with lock, open(reports, "a") as out:
                out.write(urllib.parse.unquote(parsed.query) + "\n")
            self.answer(200, "text/plain", b"ok", anyone)
        elif parsed.path == "/reports":
            with lock:
                body = open(reports, "rb").read() if os.path.exists(reports) else b""
            self.answer(200, "text/plain", body, anyone)
        else:
            self.send_error(404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        parsed = urllib.parse.urlsplit(self.path)
        content_type = self.headers.get("Content-Type", "")
        if parsed.path == "/page":
            form = {}
            if content_type.startswith("application/x-www-form-urlencoded"):
                form = urllib.parse.parse_qs(body.decode("utf-8", "replace"))
            self.page(urllib.parse.parse_qs(parsed.query), form)
        elif parsed.path == "/echo":
            answer = b"%s %s %s" % (self.command.encode(), summary(content_type, body),
                                     self.headers.get("X-Custom", "").encode())
            self.answer(201, "text/plain", answer, [("X-Reply", "echoed")])
        else:
            self.send_error(404)


serve(Handler, os.path.join(folder, role + "-port"),
      sys.argv[3] if role == "target" else "127.0.0.1")
