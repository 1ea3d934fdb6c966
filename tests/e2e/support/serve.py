#!/usr/bin/env python3
"""The event tests' web servers: plain HTTP and HTTPS on 127.0.0.1 and a second HTTPS on
127.0.0.2, with the certificate and key given (self-signed). Every request's path and query
goes, one a line, to the hits file, prefixed with its scheme ("http" or "https"); a POST's
line is "SCHEME POST PATH BODY". Serves a small page, a page that reports what objects its
scripts got (/probe.html), an icon, downloads of 1000 bytes named
by ?name= (to GET and to POST; with ?status= under that HTTP status; with ?cut=N broken off
after N bytes; with ?trickle=N the rest after N bytes one byte every 0.2 seconds, and then the
line "SCHEME trickle-end PATH sent=BYTES" in the hits file, BYTES short of 1000 when the client
went away), a script of 5000 bytes (/script.js, with ?chunked sent in chunks of 1000 bytes
without a Content-Length), and 404 for everything
else. Writes "HTTP_PORT HTTPS_PORT OTHER_HTTPS_PORT" to the port file.
Usage: serve.py PORT_FILE HITS_FILE CERT KEY"""
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse

port_file, hits_file, cert, key = sys.argv[1:5]
lock = threading.Lock()
DOWNLOAD = b"duvo3 window download\n" * 45 + b"0123456789"
# A 1x1 PNG.
# A script of 5000 bytes that does nothing.
SCRIPT = b"//" + b"x" * 4997 + b"\n"
ICON = bytes.fromhex(
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"
    "0000000d49444154789c6360f8cfc0f01f0005000201a5b5a3f70000000049454e44ae426082")
PAGE = b"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>served page</title></head>
<body>served page</body></html>"""
# A page that tells the server (a request for /probe-report) whether it got window.external and
# the host's objects.
PROBE = b"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>probe page</title></head>
<body style="margin:0;background:#00ff00"><script>
var ext = window.external;
var seen = ext && typeof ext.putStr === "function" ? "present" : "none";
var objects = [typeof window.dapp, typeof window.dwin, typeof window.dpage, typeof window.duvo].join(",");
new Image().src = "/probe-report?external=" + seen + "&objects=" + objects;
</script></body></html>"""


def handler(scheme):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.hit(self.path)
            self.answer()

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            self.hit("POST " + self.path + " " + body.decode("utf-8", "replace"))
            self.answer()

        def hit(self, line):
            with lock, open(hits_file, "a") as hits:
                hits.write(scheme + " " + line + "\n")

        def answer(self):
            parts = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(parts.query)
            if parts.path in ("/page.html", "/cert"):
                self.reply(200, "text/html; charset=utf-8", PAGE)
            elif parts.path == "/probe.html":
                self.reply(200, "text/html; charset=utf-8", PROBE)
            elif parts.path == "/icon.png":
                self.reply(200, "image/png", ICON)
            elif parts.path == "/script.js" and "chunked" in parts.query.split("&"):
                self.chunked("application/javascript", SCRIPT, 1000)
            elif parts.path == "/script.js":
                self.reply(200, "application/javascript", SCRIPT)
            elif parts.path == "/download":
                name = query.get("name", ["file.bin"])[0]
                status = int(query.get("status", ["200"])[0])
                # ?cut=N announces the whole length but sends N bytes and closes the connection.
                cut = int(query.get("cut", [len(DOWNLOAD)])[0])
                trickle = query.get("trickle")
                if trickle:
                    cut = int(trickle[0])
                self.reply(status, "application/octet-stream", DOWNLOAD,
                           {"Content-Disposition": 'attachment; filename="%s"' % name}, cut)
                if trickle:
                    self.trickle(DOWNLOAD, cut)
            else:
                self.send_error(404)

        def reply(self, status, content_type, body, headers=None, cut=None):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            for name, value in (headers or {}).items():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(body[:cut])
            if cut is not None and cut < len(body):
                self.close_connection = True

        def chunked(self, content_type, body, size):
            # Chunks need an HTTP/1.1 answer; the connection ends with it.
            self.protocol_version = "HTTP/1.1"
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Cache-Control", "no-store")
            self.send_header("Connection", "close")
            self.end_headers()
            for start in range(0, len(body), size):
                piece = body[start:start + size]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
            self.close_connection = True

        def trickle(self, body, sent):
            try:
                while sent < len(body):
                    time.sleep(0.2)
                    self.wfile.write(body[sent:sent + 1])
                    self.wfile.flush()
                    sent += 1
            except OSError:
                pass
            self.close_connection = True
            self.hit("trickle-end %s sent=%d" % (self.path, sent))

        def log_message(self, *args):
            pass
    return Handler


plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler("http"))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
secure = []
# The second HTTPS server is another host for the engine: a certificate allowed for one host
# raises its error again on the other.
for address in ("127.0.0.1", "127.0.0.2"):
    server = http.server.ThreadingHTTPServer((address, 0), handler("https"))
    # The handshake happens in each connection's own thread: a client that leaves one
    # unfinished (the engine gives up on a certificate it refuses) never holds up the next.
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    secure.append(server)
with open(port_file + ".tmp", "w") as out:
    out.write("%d %d %d" % (plain.server_address[1], secure[0].server_address[1],
                            secure[1].server_address[1]))
os.rename(port_file + ".tmp", port_file)
plain.serve_forever()
