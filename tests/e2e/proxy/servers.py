#!/usr/bin/env python3
"""The servers of the proxy test, on 127.0.0.1 with free ports.

An HTTP proxy that answers every request for a name under ".test" itself with the fixed body
"proxied PATH" once the request carries the expected Basic proxy credentials (407 before), and
records each request it gets as a JSON line in FOLDER/proxy.log; asked for its own
/proxy.pac, it serves a proxy auto-configuration script that sends ".test" names through it,
except direct-pac.test, and every other host direct (each fetch of the script is a line of
FOLDER/scripts.log); and an HTTPS server with the
self-signed certificate FOLDER/cert.pem (key FOLDER/key.pem) that answers "secure".
Usage: servers.py FOLDER USER PASSWORD  (writes FOLDER/ports, "PROXY_PORT HTTPS_PORT", when
both listen; ends by itself after fifteen minutes at the latest, the test's own bound)
"""
import base64
import http.server
import json
import os
import ssl
import sys
import threading
import urllib.parse

folder, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
expected = "Basic " + base64.b64encode((user + ":" + password).encode()).decode()
log_lock = threading.Lock()
SCRIPT = """function FindProxyForURL(url, host) {
  if (host == "direct-pac.test") return "DIRECT";
  if (dnsDomainIs(host, ".test")) return "PROXY 127.0.0.1:%d";
  return "DIRECT";
}
"""


def reply(handler, status, body, headers=()):
    data = body.encode()
    handler.send_response(status)
    handler.send_header("Content-Type", "text/plain")
    handler.send_header("Content-Length", str(len(data)))
    handler.send_header("Access-Control-Allow-Origin", "*")
    handler.send_header("Cache-Control", "no-store")
    for name, value in headers:
        handler.send_header(name, value)
    handler.end_headers()
    handler.wfile.write(data)


class Proxy(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/proxy.pac":
            with log_lock, open(os.path.join(folder, "scripts.log"), "a") as log:
                log.write(self.path + "\n")
            reply(self, 200, SCRIPT % self.server.server_address[1])
            return
        target = urllib.parse.urlsplit(self.path)
        authorized = self.headers.get("Proxy-Authorization") == expected
        with log_lock, open(os.path.join(folder, "proxy.log"), "a") as log:
            log.write(json.dumps({"target": self.path, "host": target.hostname,
                                  "authorized": authorized,
                                  "auth": self.headers.get("Proxy-Authorization")}) + "\n")
        if target.scheme != "http" or not (target.hostname or "").endswith(".test"):
            reply(self, 400, "not a proxy request")
        elif not authorized:
            reply(self, 407, "credentials needed",
                  [("Proxy-Authenticate", 'Basic realm="duvo3-e2e"')])
        else:
            reply(self, 200, "proxied " + target.path)


class Secure(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        reply(self, 200, "secure")


proxy = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Secure)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
secure.socket = context.wrap_socket(secure.socket, server_side=True)
for server in (proxy, secure):
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
with open(os.path.join(folder, "ports.tmp"), "w") as ports:
    ports.write("%d %d\n" % (proxy.server_address[1], secure.server_address[1]))
os.rename(os.path.join(folder, "ports.tmp"), os.path.join(folder, "ports"))
threading.Event().wait(900)
