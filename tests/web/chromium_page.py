"""The built page in a real headless Chromium, driven over the DevTools
protocol: a static server on 127.0.0.1 for the page's folder, the browser,
one tab, and PNG screenshots decoded to pixels."""

import base64
import functools
import http.server
import json
import os
import shutil
import socketserver
import struct
import subprocess
import tempfile
import threading
import time
import urllib.request
import zlib

# Debian's chromium; KORVEL_CHROMIUM names another build of it.
CHROMIUM = os.environ.get("KORVEL_CHROMIUM", "/usr/bin/chromium")


def missing_tools():
    """What the checks need that is not installed, as one line, or None."""
    if not os.access(CHROMIUM, os.X_OK):
        return "no Chromium at %s: install it with scripts/setup.sh (Debian's chromium)" % CHROMIUM
    try:
        import websocket  # noqa: F401
    except ImportError:
        return "no Python websocket module: install it with scripts/setup.sh (Debian's python3-websocket)"
    return None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class PageServer:
    """Serves `folder` on 127.0.0.1 at a free port, from a thread."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        socketserver.TCPServer.allow_reuse_address = True
        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Browser:
    """A headless Chromium of its own (own profile), and one tab of it; with
    `env` naming an X display and headless False, a Chromium window there."""

    def __init__(self, width=1000, height=800, extra_args=(), headless=True, env=None):
        self.profile = tempfile.mkdtemp(prefix="korvel-chromium-")
        args = [CHROMIUM, *(["--headless=new"] if headless else []), "--no-sandbox", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--mute-audio", "--hide-scrollbars",
                "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                "--remote-allow-origins=*", "--user-data-dir=" + self.profile,
                "--window-size=%d,%d" % (width, height), *extra_args, "about:blank"]
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True, env=env)
        import websocket  # Debian's python3-websocket; listing the checks needs none

        port = self._port()
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=10))
        page = next(t for t in targets if t["type"] == "page")
        self.target_id = page["id"]
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.worker_source = None
        self.workers = []  # the sessions of the tab's workers, oldest first
        self.call("Page.enable")
        self.call("Runtime.enable")

    def _port(self):
        path = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("chromium exited with %d" % self.process.returncode)
            try:
                with open(path) as f:
                    first = f.readline().strip()
                if first:
                    return int(first)
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        raise RuntimeError("chromium gave no DevTools port")

    def call(self, method, session=None, **params):
        self.next_id += 1
        ident = self.next_id
        message = {"id": ident, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == ident:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if message.get("method") == "Target.attachedToTarget":
                self._worker_started(message["params"])
            elif "method" in message:
                self.events.append(message)

    def _worker_started(self, params):
        """Runs the worker script in a worker held at its start, then lets
        it go on."""
        session = params["sessionId"]
        if params["targetInfo"]["type"] == "worker":
            self.workers.append(session)
            for method, extra in (("Runtime.evaluate", {"expression": self.worker_source or ""}),
                                  ("Runtime.runIfWaitingForDebugger", {})):
                self.next_id += 1
                self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": extra,
                                             "sessionId": session}))
        else:
            self.next_id += 1
            self.socket.send(json.dumps({"id": self.next_id, "method": "Runtime.runIfWaitingForDebugger",
                                         "sessionId": session}))

    def add_worker_script(self, source):
        """Runs `source` in each worker the tab starts, before the worker's
        own script."""
        self.worker_source = source
        self.call("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=True, flatten=True)

    def evaluate_in_worker(self, expression):
        """`expression` in the tab's newest worker (add_worker_script first)."""
        assert self.workers, "the tab started no worker"
        result = self.call("Runtime.evaluate", session=self.workers[-1], expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("worker script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def wait_for(self, expression, timeout, interval=0.05):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(interval)
        raise AssertionError("timed out after %g s waiting for %s" % (timeout, expression))

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def key(self, code, key, key_code, modifiers=0):
        """A key pressed and released; modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift."""
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, code=code, key=key, windowsVirtualKeyCode=key_code,
                      modifiers=modifiers)

    def hide(self):
        """Hides the tab behind a new one; show() brings it back."""
        self.other_tab = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.call("Target.activateTarget", targetId=self.other_tab)

    def show(self):
        self.call("Target.activateTarget", targetId=self.target_id)
        self.call("Target.closeTarget", targetId=self.other_tab)

    def viewport(self, width, height, ratio):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                  mobile=False)

    def phone(self, width, height, ratio):
        """A phone's screen: mobile metrics and touch."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                  mobile=True, screenOrientation={"type": "portraitPrimary" if height > width else
                                                  "landscapePrimary", "angle": 0 if height > width else 90})
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def tap(self, x, y):
        """A finger's tap at (x, y) in CSS pixels."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        time.sleep(0.05)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def click(self, x, y):
        """A click of the mouse's left button at (x, y) in CSS pixels."""
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def screenshot(self):
        """The tab as (width, height, rows of RGB bytes)."""
        data = base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])
        return decode_png(data)

    def close(self):
        try:
            self.socket.close()
        finally:
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
            shutil.rmtree(self.profile, ignore_errors=True)


def decode_png(data):
    """A non-interlaced 8-bit RGB, RGBA or palette PNG as (width, height,
    rows of RGB bytes)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at = 8
    compressed = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 3, 6) and interlace == 0, "unexpected PNG kind"
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    channels = {2: 3, 3: 1, 6: 4}[colour]
    raw = zlib.decompress(compressed)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if channels == 1:
            rows.append(b"".join(palette[i] for i in line))
        elif channels == 4:
            rgb = bytearray(width * 3)
            rgb[0::3] = line[0::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[2::4]
            rows.append(bytes(rgb))
        else:
            rows.append(bytes(line))
    return width, height, rows
