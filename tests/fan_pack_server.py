"""Serves a folder over HTTP on 127.0.0.1 at a free port, which it prints as
the first line of its output once it listens. A path below /short/ names a
file of the folder whose full length is announced but only half is sent
before the connection closes, like a transfer that breaks off.

A path below /held/ names a file of which the first half is sent at once and
the rest only once a file of the same name plus ".release" appears in the
folder (or after two minutes), so a test sees the download in progress for
as long as it needs.

A path below /stall/ names a file of which the first half is sent, after a
header that announces it whole, and then nothing more while the connection
stays open (for two minutes at most), like a server that stops sending.

A path below /slow/ names a file that is announced whole and sent in
pieces of 1 KiB, one every 0.1 s at most (two minutes at most), like a
server that sends a few bytes a second: at most 10 KiB in any second,
however fast the machine.

A path below /endless/ (the name does not matter) answers with a body
without a length that never ends (two minutes at most), like a server that
sends forever."""
import functools
import http.server
import os
import sys
import time
import urllib.parse

HOLD_LIMIT_SECONDS = 120
SLOW_PIECE = 1024
SLOW_PAUSE_SECONDS = 0.1


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        modes = {
            "/short/": self.send_short,
            "/held/": self.send_held,
            "/stall/": self.send_stalled,
            "/slow/": self.send_slowly,
        }
        for prefix, send in modes.items():
            if self.path.startswith(prefix):
                return send(urllib.parse.unquote(self.path[len(prefix):]))
        if self.path.startswith("/endless/"):
            return self.send_endless()
        return super().do_GET()

    def send_first_half(self, path):
        """Announces the whole file and sends its first half; the body, or
        None after a 404."""
        try:
            with open(path, "rb") as f:
                body = f.read()
        except OSError:
            self.send_error(404)
            return None
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        return body

    def send_short(self, name):
        if self.send_first_half(os.path.join(self.directory, name)) is not None:
            self.close_connection = True

    def send_held(self, name):
        path = os.path.join(self.directory, name)
        body = self.send_first_half(path)
        if body is None:
            return
        deadline = time.monotonic() + HOLD_LIMIT_SECONDS
        while not os.path.exists(path + ".release") and time.monotonic() < deadline:
            time.sleep(0.01)
        self.wfile.write(body[len(body) // 2 :])

    def send_stalled(self, name):
        if self.send_first_half(os.path.join(self.directory, name)) is not None:
            time.sleep(HOLD_LIMIT_SECONDS)

    def send_slowly(self, name):
        try:
            with open(os.path.join(self.directory, name), "rb") as f:
                body = f.read()
        except OSError:
            return self.send_error(404)
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        deadline = time.monotonic() + HOLD_LIMIT_SECONDS
        try:
            for at in range(0, len(body), SLOW_PIECE):
                if time.monotonic() >= deadline:
                    break
                self.wfile.write(body[at : at + SLOW_PIECE])
                self.wfile.flush()
                time.sleep(SLOW_PAUSE_SECONDS)
        except OSError:
            pass  # the client went away
        self.close_connection = True

    def send_endless(self):
        self.send_response(200)
        self.end_headers()
        chunk = b"\x5a" * 65536
        deadline = time.monotonic() + HOLD_LIMIT_SECONDS
        try:
            while time.monotonic() < deadline:
                self.wfile.write(chunk)
        except OSError:
            pass  # the client went away
        self.close_connection = True


def main():
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
