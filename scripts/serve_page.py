#!/usr/bin/env python3
"""Serves the built page's folder on 127.0.0.1 until Ctrl+C.

    scripts/serve_page.py FOLDER PORT

PORT is a number from 1 to 65535. Prints the address it really serves, once
it is listening; a port that is taken, or any other failure to listen, is one
line on standard error and exit status 1; a bad port, exit status 2.
"""

import errno
import functools
import http.server
import signal
import sys

USAGE = "give a port from 1 to 65535: scripts/web.sh [PORT]"


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # The browser compiles the program while it loads only when it comes as application/wasm.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}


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
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                                 functools.partial(PageHandler, directory=folder))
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
