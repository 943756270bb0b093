"""A stand-in collection service for the sender tests.

Usage: track_server.py LOG STATUS
Answers every GET with the status named in the file STATUS (200 when it is absent), holds the
request without answering when the file says "hang", or closes the connection without an answer
when it says "drop". Each request's raw path is appended to LOG
as one line; "OVERLAP" is logged when two requests are in progress at once. Prints its port.
"""

import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

log_path, status_path = sys.argv[1], sys.argv[2]
lock = threading.Lock()
active = 0


def current_status():
    try:
        with open(status_path) as f:
            return f.read().split()[0]
    except (OSError, IndexError):
        return "200"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        global active
        status = current_status()
        with lock:
            active += 1
            with open(log_path, "a") as f:
                if active > 1:
                    f.write("OVERLAP\n")
                f.write(self.path + "\n")
        if status == "hang":
            time.sleep(120)
            return
        if status == "drop":
            with lock:
                active -= 1
            self.close_connection = True
            return
        time.sleep(0.01)  # lets a second request overlap if the sender ever starts one
        with lock:
            active -= 1
        self.send_response(int(status))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
