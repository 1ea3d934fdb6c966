#!/usr/bin/env python3
"""The web servers of the cross-origin list test: two on 127.0.0.1, each with a free port.

The first serves the white-listed target (as "localhost", another origin than 127.0.0.1) and
the untrusted origin's pages; the second is the origin the application trusts. Both answer:
/secret a text without any CORS header; /reader.html?who=NAME&port=PORT a page that tries to
read http://localhost:PORT/secret and reports "case:NAME:read ..." or "case:NAME:refused";
/sandboxed.html the same page served under "Content-Security-Policy: sandbox allow-scripts"
(an opaque origin); /redirect?URL a 302 to URL; a POST to /echo answers 201 with an
"X-Reply" header and "METHOD BODY X-CUSTOM" (none of them with CORS headers); /report?TEXT appends TEXT to the reports file, /reports answers it (both
to any origin).
Usage: server.py FOLDER  (writes FOLDER/ports, "FIRST SECOND", once listening)
"""
import http.server
import os
import sys
import threading
import urllib.parse

folder = sys.argv[1]
reports = os.path.join(folder, "reports")
lock = threading.Lock()
SECRET = b"SECRET-5c1e"
READER = b"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>reader</title></head><body><script>
var query = new URLSearchParams(location.search);
function report(text) {
  return fetch('/report?' + encodeURIComponent(text), {cache: 'no-store'}).catch(function () {});
}
fetch('http://localhost:' + query.get('port') + '/secret', {cache: 'no-store'})
  .then(function (r) { return r.text(); })
  .then(function (body) { return 'read ' + body; }, function () { return 'refused'; })
  .then(function (outcome) { report('case:' + query.get('who') + ':' + outcome); });
</script></body></html>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, content_type, body, extra=()):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        anyone = [("Access-Control-Allow-Origin", "*")]
        if parsed.path == "/secret":
            self.reply("text/plain", SECRET)
        elif parsed.path == "/reader.html":
            self.reply("text/html; charset=utf-8", READER)
        elif parsed.path == "/sandboxed.html":
            self.reply("text/html; charset=utf-8", READER,
                       [("Content-Security-Policy", "sandbox allow-scripts")])
        elif parsed.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", urllib.parse.unquote(parsed.query))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif parsed.path == "/report":
            with lock, open(reports, "a") as out:
                out.write(urllib.parse.unquote(parsed.query) + "\n")
            self.reply("text/plain", b"ok", anyone)
        elif parsed.path == "/reports":
            with lock:
                body = open(reports, "rb").read() if os.path.exists(reports) else b""
            self.reply("text/plain", body, anyone)
        else:
            self.send_error(404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        if urllib.parse.urlsplit(self.path).path != "/echo":
            self.send_error(404)
            return
        answer = b"%s %s %s" % (self.command.encode(), body,
                                 self.headers.get("X-Custom", "").encode())
        self.send_response(201)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(answer)))
        self.send_header("X-Reply", "echoed")
        self.end_headers()
        self.wfile.write(answer)


servers = [http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler) for _ in range(2)]
for server in servers[1:]:
    threading.Thread(target=server.serve_forever, daemon=True).start()
with open(os.path.join(folder, "ports.tmp"), "w") as ports:
    ports.write(" ".join(str(server.server_address[1]) for server in servers))
os.rename(os.path.join(folder, "ports.tmp"), os.path.join(folder, "ports"))
servers[0].serve_forever()
