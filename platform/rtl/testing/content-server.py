#!/usr/bin/env python3
"""The programs' content and check servers for the tours, on loopback:
  content-server.py PORT LOG [MODE]
Every request's method, host and path go to LOG, one a line, before the
answer, with the "version" the program sent when it sent one: the servers'
CGI scripts answer "done, nothing new" (code 1, no data), every other path
an empty page. The file MODE, read at each request, may turn the CGI
scripts silent ("silent": the request is taken and never answered, until
the client lets go) or failing ("failing": code 3, the server's own
failure), or every path silent ("silent-all": the connection check's hosts
too, as an internet that takes requests and answers none). Ends when its
input closes."""
import http.server
import re
import sys
import threading

port, log = int(sys.argv[1]), sys.argv[2]
mode_file = sys.argv[3] if len(sys.argv) > 3 else None
CGI = b"<cgi_status><code>1</code><format>0</format></cgi_status><cgi_data></cgi_data>"
FAILED = b"<cgi_status><code>3</code></cgi_status>"


def mode():
    try:
        with open(mode_file) as f:
            return f.read().strip()
    except (OSError, TypeError):
        return ""


class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        sent = self.rfile.read(min(length, 1 << 20)) if length else b""
        version = re.search(rb"version=([0-9.]+)", sent)
        with open(log, "a") as f:
            f.write(f"{self.command} {self.headers.get('Host', '')} {self.path}")
            f.write(f" version={version.group(1).decode()}\n" if version else "\n")
        cgi = self.path.startswith("/cgi-bin/")
        how = mode()
        if how == "silent-all":
            how = "silent"
        elif not cgi:
            how = ""
        if how == "silent":
            while self.rfile.read(1):
                pass
            self.close_connection = True
            return
        body = (FAILED if how == "failing" else CGI) if cgi else b""
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_POST = do_HEAD = answer

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
print("ready", flush=True)
sys.stdin.read()
