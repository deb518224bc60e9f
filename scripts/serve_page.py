#!/usr/bin/env python3
"""Serves the built page's folder on 127.0.0.1 until Ctrl+C.

    scripts/serve_page.py FOLDER PORT

PORT is a number from 1 to 65535. Prints the address it really serves, once
it is listening; a port that is taken, or any other failure to listen, is one
line on standard error and exit status 1; a bad port, exit status 2.

Only what is in FOLDER is served, links followed: a link that leads out of
it, or a NUL byte in the path, is 404. A connection idle for IDLE_SECONDS is
closed, and as many are open at once as the limit of open files leaves room
for; at that limit the one that has waited longest for its request makes
room for a new client.
"""

import collections
import errno
import functools
import http.server
import os
import resource
import signal
import socket
import sys
import threading
import time
import urllib.parse

USAGE = "give a port from 1 to 65535: scripts/web.sh [PORT]"

# A connection that sends or takes nothing for this long is closed, so that
# idle ones cannot hold every descriptor.
IDLE_SECONDS = 5
# How long to wait before accepting again when no descriptor or connection
# slot is free, instead of trying again at once.
BACK_OFF_SECONDS = 0.25
# Descriptors kept for the server itself (standard streams, the listening
# socket, its selector, Python's own).
OWN_DESCRIPTORS = 16


def connection_slots():
    """How many connections may be open at once: each holds its socket and,
    while it is served, the file it reads."""
    soft, _ = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft == resource.RLIM_INFINITY:
        soft = 4096
    return max(1, (soft - OWN_DESCRIPTORS) // 2)


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # The browser compiles the program while it loads only when it comes as application/wasm.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}
    timeout = IDLE_SECONDS

    def parse_request(self):
        # The request line has come: the connection is no longer idle.
        self.server.no_longer_waiting(self.request)
        return super().parse_request()

    def send_head(self):
        # Only what is in the folder, links followed: a link that leads out
        # of it, or a name the system cannot take (a NUL byte), is not found.
        try:
            named = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path, errors="surrogatepass")
            path = os.path.realpath(self.translate_path(self.path))
            folder = os.path.realpath(self.directory)
            inside = "\0" not in named and os.path.commonpath([folder, path]) == folder
            os.fsencode(path)
        except ValueError:
            inside = False
        if not inside:
            self.send_error(404, "File not found")
            return None
        return super().send_head()


class PageServer(http.server.ThreadingHTTPServer):
    # Connections the kernel holds for the server until it takes them:
    # socketserver's 5 has new clients dropped and retried seconds later
    # while idle ones fill the queue.
    request_queue_size = 128

    def __init__(self, address, handler):
        self.slots = threading.BoundedSemaphore(connection_slots())
        # The connections that have not sent their request line yet, oldest
        # first.
        self.waiting = collections.OrderedDict()
        self.waiting_lock = threading.Lock()
        super().__init__(address, handler)

    def no_longer_waiting(self, request):
        with self.waiting_lock:
            self.waiting.pop(request, None)

    def get_request(self):
        # At the limit, the connection that has waited longest without
        # asking for anything is closed to make room, so that a new client
        # is served even while idle ones hold every slot; with none such,
        # wait for a connection to end before accepting the next (the
        # listening socket stays readable meanwhile, and trying again at once
        # would spin).
        if not self.slots.acquire(blocking=False):
            with self.waiting_lock:
                oldest = self.waiting.popitem(last=False)[0] if self.waiting else None
            if oldest is not None:
                try:
                    oldest.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            if not self.slots.acquire(timeout=BACK_OFF_SECONDS):
                raise OSError(errno.EMFILE, "no connection slot free")
        try:
            request, client_address = super().get_request()
        except OSError as error:
            self.slots.release()
            if error.errno in (errno.EMFILE, errno.ENFILE, errno.ENOBUFS, errno.ENOMEM):
                time.sleep(BACK_OFF_SECONDS)
            raise
        with self.waiting_lock:
            self.waiting[request] = True
        return request, client_address

    def shutdown_request(self, request):
        self.no_longer_waiting(request)
        super().shutdown_request(request)
        self.slots.release()

    def handle_error(self, request, client_address):
        # A client that went away or timed out mid-reply: one line, no traceback.
        error = sys.exc_info()[1]
        if isinstance(error, OSError):
            print("korvel web: %s:%d: %s" % (client_address[0], client_address[1], error), file=sys.stderr)
        else:
            super().handle_error(request, client_address)


def port_number(text):
    """The port, or None when the text is not a number from 1 to 65535."""
    if not text.isascii() or not text.isdigit() or len(text) > 5:
        return None
    port = int(text)
    return port if 1 <= port <= 65535 else None


def main():
    if len(sys.argv) != 3 or port_number(sys.argv[2]) is None:
        print("korvel web: " + USAGE, file=sys.stderr)
        return 2
    folder, port = sys.argv[1], port_number(sys.argv[2])
    # Ctrl+C ends the server as it ends any program, without a traceback.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    try:
        server = PageServer(("127.0.0.1", port), functools.partial(PageHandler, directory=folder))
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            print("port %d is in use; give another: scripts/web.sh PORT" % port, file=sys.stderr)
        else:
            print("korvel web: cannot serve on 127.0.0.1:%d: %s" % (port, error.strerror), file=sys.stderr)
        return 1
    host, served = server.server_address[:2]
    print("korvel: open http://%s:%d/ (Ctrl+C here stops the server)" % (host, served), flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
