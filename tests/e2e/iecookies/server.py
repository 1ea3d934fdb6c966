#!/usr/bin/env python3
"""The web server of the IE cookie test, on 127.0.0.1 with a free port: serves the files of
SITE; /check.html also sets the browser views' cookie "browser=b1". Each request goes, one a
line, to FOLDER/requests.log as "PATH COOKIE-HEADER" ("-" without one); a POST to /report
leaves its body in FOLDER/report.txt.
Usage: server.py FOLDER SITE  (writes FOLDER/port when listening)
"""
import http.server
import os
import sys

folder, site = sys.argv[1:3]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=site, **kwargs)

    def log_message(self, *args):
        pass

    def record(self):
        with open(os.path.join(folder, "requests.log"), "a") as log:
            log.write("%s %s\n" % (self.path, self.headers.get("Cookie", "-")))

    def do_GET(self):
        self.record()
        super().do_GET()

    def end_headers(self):
        if self.path.split("?")[0] == "/check.html":
            self.send_header("Set-Cookie", "browser=b1; Path=/")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_POST(self):
        self.record()
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/report":
            with open(os.path.join(folder, "report.tmp"), "wb") as report:
                report.write(body)
            os.rename(os.path.join(folder, "report.tmp"), os.path.join(folder, "report.txt"))
        self.send_response(204)
        self.end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(folder, "port.tmp"), "w") as out:
    out.write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
