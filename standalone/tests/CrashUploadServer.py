"""Receives crash report uploads for the tests: each POST's body is kept as <n>.body, with its
path and content type as <n>.head, in the folder given as the first argument. Prints its port."""
import http.server
import os
import sys

folder = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        n = len([f for f in os.listdir(folder) if f.endswith(".body")])
        with open(os.path.join(folder, "%d.head" % n), "w") as out:
            out.write(self.path + "\n" + self.headers.get("Content-Type", "") + "\n")
        with open(os.path.join(folder, "%d.body" % n), "wb") as out:
            out.write(body)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
