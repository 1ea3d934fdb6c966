"""What the end-to-end tests' small web servers share: an answer with its length and headers, no
request log on the console, and a server on 127.0.0.1 (or another address) at a free port that writes the port to a
file (whole, by a rename) once it listens. A server imports it from this folder:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
"""
import http.server
import os


class QuietHandler(http.server.BaseHTTPRequestHandler):
    def reply(self, status, body, headers=()):
        """Answers STATUS with BODY (bytes) and HEADERS (a dict or name and value pairs), with
        its Content-Length."""
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (headers.items() if isinstance(headers, dict) else headers):
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve(handler, port_file, address="127.0.0.1"):
    """Serves HANDLER's requests at ADDRESS for ever, once its port is in PORT_FILE."""
    server = http.server.ThreadingHTTPServer((address, 0), handler)
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()
