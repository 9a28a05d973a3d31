#!/usr/bin/python3
"""Serves the browser build on this machine: each file as it is, or its precompressed copy made by the
build (<file>.br, <file>.gz) when the browser's Accept-Encoding takes that encoding, with the matching
Content-Encoding, the Content-Type of the file itself and "Vary: Accept-Encoding".
  web/serve.py [--port PORT] [--bind ADDRESS] [--directory SITE]
PORT 0 picks a free port. The first line printed is the page's address."""
import argparse
import email.utils
import http.server
import os
import sys
import urllib.parse
from pathlib import Path

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".css": "text/css; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".ogv": "video/ogg",
    ".txt": "text/plain; charset=utf-8",
}
# The encodings the build makes copies in, best first, with the copy's suffix.
ENCODINGS = [("br", ".br"), ("gzip", ".gz")]


def accepted(header):
    """The encodings an Accept-Encoding header takes (q above 0), lower case; "*" stands for any."""
    taken = set()
    for item in (header or "").split(","):
        name, _, params = item.strip().partition(";")
        name = name.strip().lower()
        if not name:
            continue
        q = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if q > 0:
            taken.add(name)
    return taken


def choose(file, header):
    """The (encoding, path) to send for `file`: a precompressed copy the header takes, else the file."""
    taken = accepted(header)
    for encoding, suffix in ENCODINGS:
        copy = file.with_name(file.name + suffix)
        if (encoding in taken or "*" in taken) and copy.is_file():
            return encoding, copy
    return None, file


class Handler(http.server.BaseHTTPRequestHandler):
    site = Path(".")
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.answer(body=True)

    def do_HEAD(self):
        self.answer(body=False)

    def answer(self, body):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        try:
            relative = urllib.parse.unquote(path, errors="strict").lstrip("/")
        except UnicodeDecodeError:
            self.send_error(400, "the address is not UTF-8")
            return
        file = (self.site / (relative or "index.html")).resolve()
        if file.is_dir():
            file = file / "index.html"
        if self.site not in file.parents or not file.is_file():
            self.send_error(404, "no such file")
            return
        encoding, sent = choose(file, self.headers.get("Accept-Encoding"))
        size = sent.stat().st_size
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(file.suffix, "application/octet-stream"))
        self.send_header("Content-Length", str(size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if any(file.with_name(file.name + suffix).is_file() for _, suffix in ENCODINGS):
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", email.utils.formatdate(file.stat().st_mtime, usegmt=True))
        # The page is rebuilt in place: the browser asks again each time instead of keeping a stale copy.
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if body:
            with open(sent, "rb") as f:
                while chunk := f.read(1 << 16):
                    self.wfile.write(chunk)

    def log_message(self, format, *args):
        if os.environ.get("QUARRO_SERVE_LOG"):
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8080, help="the port (0: a free one)")
    parser.add_argument("--bind", default="127.0.0.1", help="the address to listen on")
    parser.add_argument("--directory", default="build/web", help="the built page (./run.sh web makes build/web)")
    options = parser.parse_args()
    if not 0 <= options.port <= 65535:
        parser.error(f"--port {options.port}: a port is 0 to 65535")
    site = Path(options.directory).resolve()
    if not (site / "index.html").is_file():
        sys.exit(f"web/serve.py: --directory {options.directory}: no index.html there (build the page first: ./run.sh web)")
    Handler.site = site
    try:
        server = http.server.ThreadingHTTPServer((options.bind, options.port), Handler)
    except OSError as e:
        sys.exit(f"web/serve.py: cannot listen on {options.bind}:{options.port}: {e.strerror}")
    host, port = server.server_address[:2]
    print(f"Quarro in the browser: http://{host}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
