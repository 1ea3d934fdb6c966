#!/usr/bin/env python3
"""Serves a folder on two ports of 127.0.0.1 and appends the text of every /report?TEXT
request to a file, which /reports answers with (to any origin); a page asked for with
"csp=sandbox" in its query comes with the header "Content-Security-Policy: sandbox
allow-scripts". /redirect?case=NAME&to=URL (GET or POST) answers "302 Location: URL" and
reports "redirected:NAME". Writes "PORT_A PORT_B" to the ports file once both listen; with a
certificate and its key (self-signed) it also serves HTTPS, on 127.0.0.1 and on 127.0.0.2 (two
hosts for the engine: a certificate allowed for one is refused again on the other), and writes
"PORT_A PORT_B TLS_PORT OTHER_TLS_PORT".
Usage: report_server.py FOLDER REPORT_FILE PORTS_FILE [CERT KEY]"""
import functools
import http.server
import ssl
import sys
import threading
import urllib.parse

folder, report_file, ports_file = sys.argv[1:4]
cert_files = sys.argv[4:6]
lock = threading.Lock()


def append_report(text):
    with lock, open(report_file, "a") as out:
        out.write(text + "\n")


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        if parsed.path == "/report":
            append_report(urllib.parse.unquote(parsed.query))
            self.send_response(204)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.end_headers()
            return
        if parsed.path == "/reports":
            with lock, open(report_file, "rb") as source:
                body = source.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.send_header("Access-Control-Allow-Origin", "*")
            self.end_headers()
            self.wfile.write(body)
            return
        if parsed.path == "/redirect":
            self.redirect(parsed.query)
            return
        super().do_GET()

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        parsed = urllib.parse.urlsplit(self.path)
        if parsed.path != "/redirect":
            self.send_error(405)
            return
        self.redirect(parsed.query)

    def redirect(self, query):
        fields = urllib.parse.parse_qs(query)
        append_report("redirected:" + fields.get("case", [""])[0])
        self.send_response(302)
        self.send_header("Location", fields.get("to", [""])[0])
        self.send_header("Content-Length", "0")
        self.end_headers()

    def end_headers(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        if query.get("csp") == ["sandbox"]:
            self.send_header("Content-Security-Policy", "sandbox allow-scripts")
        super().end_headers()

    def log_message(self, *args):
        pass


servers = []
addresses = ["127.0.0.1", "127.0.0.1"] + (["127.0.0.1", "127.0.0.2"] if cert_files else [])
for index, address in enumerate(addresses):
    server = http.server.ThreadingHTTPServer(
        (address, 0), functools.partial(Handler, directory=folder))
    if index >= 2:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*cert_files)
        # The handshake happens in each connection's own thread: a client that leaves one
        # unfinished (the engine gives up on a certificate it refuses) never holds up the next.
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    servers.append(server)
    threading.Thread(target=server.serve_forever, daemon=True).start()
with open(ports_file + ".tmp", "w") as out:
    out.write(" ".join(str(s.server_address[1]) for s in servers) + "\n")
import os
os.replace(ports_file + ".tmp", ports_file)
threading.Event().wait()
