#!/usr/bin/env python3
"""HTTP(S) server for the transfer tests, on 127.0.0.1 and an ephemeral port.

Prints its port as the first line on stdout. Every request except those to /log and /reset is
recorded (method, path, headers, body length and text, and for multipart bodies their parts);
GET /log returns the records as JSON, /reset forgets them.

Paths:
  /file    a resource of `size` bytes (byte i is i % 251). Query options:
           size=N, ranges=1 (announce and honour "Range: bytes=N-"; ranges=ignored announces
           them and always sends the whole resource), disposition=TEXT (the
           Content-Disposition value), type=TEXT (Content-Type, default
           application/octet-stream), nolength=1 (no Content-Length; the body ends with the
           connection), status=N (status of GET and POST; the body is sent anyway),
           chunk=N and delay=MS (send in pieces of N bytes with a pause after each),
           stall=N (send N bytes, then nothing more until the client goes),
           rev=NAME (the resource has versions: byte i of version v is (i + 7 * v) % 251,
           version 0 first; /version?rev=NAME&is=V makes version V current), etag=1 (an ETag naming
           the version; etag=weak makes it weak), modified=1 (a Last-Modified date that
           changes with the version). A Range with an If-Range that names another version, or
           a weak tag, is ignored: the whole resource comes.
           only=METHOD answers any other method with 405 and none of these headers.
  /echo    answers with a JSON object of the request: method, path, headers, body.
  /upload  parses a multipart body and answers with status `status` (default 200).
  /redirect?to=PATH  302 to PATH.
CONNECT to a loopback address tunnels there (and is recorded), so the server is also a proxy
for the others.
Options: --tls CERT KEY serves HTTPS with that certificate.
"""
import email.utils
import json
import select
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

RECORDS = []
RECORDS_LOCK = threading.Lock()
VERSIONS = {}


def resource_bytes(start, end, version=0):
    return bytes((i + 7 * version) % 251 for i in range(start, end))


def parse_multipart(content_type, body):
    boundary = None
    for piece in content_type.split(";"):
        piece = piece.strip()
        if piece.startswith("boundary="):
            boundary = piece[len("boundary="):].strip('"')
    if not boundary:
        return None
    parts = []
    delimiter = b"--" + boundary.encode()
    for chunk in body.split(delimiter)[1:]:
        if chunk.startswith(b"--"):
            break
        chunk = chunk[2:] if chunk.startswith(b"\r\n") else chunk
        head, _, data = chunk.partition(b"\r\n\r\n")
        if data.endswith(b"\r\n"):
            data = data[:-2]
        headers = {}
        for line in head.decode("utf-8", "replace").split("\r\n"):
            if ":" in line:
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
        disposition = headers.get("content-disposition", "")
        fields = {}
        for item in disposition.split(";")[1:]:
            key, _, value = item.strip().partition("=")
            fields[key] = value.strip('"')
        parts.append({
            "name": fields.get("name", ""),
            "filename": fields.get("filename", ""),
            "contentType": headers.get("content-type", ""),
            "size": len(data),
            "text": data.decode("latin-1"),
        })
    return parts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            return self.rfile.read(length)
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        return b""

    def record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "bodyLength": len(body),
            "body": body.decode("latin-1"),
        }
        content_type = self.headers.get("Content-Type", "")
        if content_type.startswith("multipart/"):
            entry["parts"] = parse_multipart(content_type, body)
        with RECORDS_LOCK:
            RECORDS.append(entry)
        return entry

    def send_body(self, status, body, content_type="application/json", extra=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (extra or []):
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_HEAD(self):
        self.handle_any()

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def do_CONNECT(self):
        host, _, port = self.path.rpartition(":")
        if host not in ("127.0.0.1", "localhost"):
            return self.send_body(403, b"loopback only", "text/plain")
        self.record(b"")
        upstream = socket.create_connection((host, int(port)))
        self.send_response(200, "Connection established")
        self.end_headers()
        self.close_connection = True
        ends = {self.connection: upstream, upstream: self.connection}
        try:
            while True:
                readable, _, _ = select.select(list(ends), [], [], 60)
                if not readable:
                    return
                for end in readable:
                    data = end.recv(65536)
                    if not data:
                        return
                    ends[end].sendall(data)
        except OSError:
            pass
        finally:
            upstream.close()

    def handle_any(self):
        url = urlsplit(self.path)
        query = {k: v[-1] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        if url.path == "/log":
            with RECORDS_LOCK:
                text = json.dumps(RECORDS)
            return self.send_body(200, text.encode())
        if url.path == "/reset":
            with RECORDS_LOCK:
                RECORDS.clear()
            return self.send_body(200, b"{}")
        if url.path == "/version":
            with RECORDS_LOCK:
                VERSIONS[query.get("rev", "")] = int(query.get("is", "0"))
                text = json.dumps(VERSIONS)
            return self.send_body(200, text.encode())
        body = self.read_body()
        entry = self.record(body)
        if url.path == "/echo":
            return self.send_body(200, json.dumps(entry).encode())
        if url.path == "/upload":
            status = int(query.get("status", "200"))
            parts = entry.get("parts") or []
            return self.send_body(status, json.dumps(parts).encode())
        if url.path == "/redirect":
            return self.send_body(302, b"", "text/plain", [("Location", query.get("to", "/file"))])
        if url.path == "/file":
            return self.serve_file(query)
        return self.send_body(404, b"not found", "text/plain")

    def serve_file(self, query):
        if "only" in query and self.command != query["only"]:
            return self.send_body(405, b"not allowed", "text/plain", [("Allow", query["only"])])
        size = int(query.get("size", "1000"))
        ranges = query.get("ranges") == "1"
        status = int(query.get("status", "200"))
        with RECORDS_LOCK:
            version = VERSIONS.get(query["rev"], 0) if "rev" in query else 0
        validators = []
        if "etag" in query:
            tag = '"%s-%d"' % (query.get("rev", ""), version)
            validators.append(("ETag", "W/" + tag if query["etag"] == "weak" else tag))
        if "modified" in query:
            validators.append(("Last-Modified", email.utils.formatdate(
                1700000000 + 86400 * version, usegmt=True)))
        start = 0
        requested = self.headers.get("Range", "")
        condition = self.headers.get("If-Range")
        # Only a strong tag or a date of the current version lets the range through.
        current = condition is None or (
            not condition.startswith("W/") and condition in [value for _, value in validators])
        if ranges and requested.startswith("bytes=") and status == 200 and current:
            start = int(requested[len("bytes="):].split("-")[0] or 0)
            if start >= size:
                return self.send_body(416, b"", "text/plain",
                                      [("Content-Range", "bytes */%d" % size)])
            status = 206 if start > 0 else 200
        self.send_response(status)
        self.send_header("Content-Type", query.get("type", "application/octet-stream"))
        if ranges or query.get("ranges") == "ignored":
            self.send_header("Accept-Ranges", "bytes")
        for name, value in validators:
            self.send_header(name, value)
        if "disposition" in query:
            self.send_header("Content-Disposition", query["disposition"])
        if start > 0:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
        if query.get("nolength") == "1":
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(size - start))
        self.end_headers()
        if self.command == "HEAD":
            return
        chunk = int(query.get("chunk", "65536"))
        delay = int(query.get("delay", "0")) / 1000.0
        stall = int(query["stall"]) if "stall" in query else None
        position = start
        try:
            while position < size:
                end = min(size, position + chunk)
                if stall is not None:
                    end = min(end, stall)
                if end > position:
                    self.wfile.write(resource_bytes(position, end, version))
                    self.wfile.flush()
                    position = end
                if stall is not None and position >= stall:
                    self.wait_for_client_to_go()
                    return
                if delay:
                    time.sleep(delay)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def wait_for_client_to_go(self):
        self.close_connection = True
        deadline = time.time() + 60
        self.connection.settimeout(0.1)
        while time.time() < deadline:
            try:
                if self.connection.recv(1, socket.MSG_PEEK) == b"":
                    return
            except socket.timeout:
                continue
            except (OSError, ssl.SSLError):
                return


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # Clients that break a request off (a probe, a cancel) are part of the tests.
        pass


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) >= 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    # Ends with the test that started it: stdin closes when that process goes.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
