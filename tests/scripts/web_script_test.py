#!/usr/bin/env python3
"""scripts/web.sh and the server it starts (scripts/serve_page.py), without
building the page: the port is checked before anything is set up, and the
server is tried on a folder of its own.

    web_script_test.py SOURCE_DIR CASE
"""

import http.client
import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

BUSY = "port %d is in use; give another: scripts/web.sh PORT\n"
BAD_PORT = "korvel web: give a port from 1 to 65535: scripts/web.sh [PORT]\n"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listening_addresses(port):
    """The local addresses of the IPv4 and IPv6 sockets listening on the port."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for line in f.readlines()[1:]:
                local, state = line.split()[1], line.split()[3]
                address, local_port = local.split(":")
                if state == "0A" and int(local_port, 16) == port:
                    found.append(address)
    return found


def web_sh_refuses_bad_ports(source):
    # Each is refused at once, before any set-up or build, with one line.
    for arguments in (["99999"], ["0"], ["65536"], ["-b0.0.0.0"], ["8000x"], [""], [" 80"], ["8000", "9000"],
                      ["\u0663\u0663"]):
        started = time.monotonic()
        done = subprocess.run([os.path.join(source, "scripts", "web.sh"), *arguments], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=30)
        assert done.returncode == 2, "%r: exit status %d, stderr %r" % (arguments, done.returncode, done.stderr)
        assert done.stderr == BAD_PORT and done.stdout == "", "%r: %r %r" % (arguments, done.stdout, done.stderr)
        assert time.monotonic() - started < 5, "%r: refused only after %.1f s" % (arguments, time.monotonic() - started)


def serve(source, folder, port, descriptors=None):
    """The server on `folder` and `port`, with at most `descriptors` open files when given."""
    limit = None if descriptors is None else (lambda: resource.setrlimit(resource.RLIMIT_NOFILE,
                                                                           (descriptors, descriptors)))
    return subprocess.Popen([sys.executable, os.path.join(source, "scripts", "serve_page.py"), folder, str(port)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            preexec_fn=limit)


def cpu_seconds(pid):
    """The user and system time the process has taken so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def page_folder(folder):
    for name, data in (("index.html", b"<p>page</p>"), ("korvel.wasm", b"\0asm\1\0\0\0")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def serve_page_port_in_use(source):
    with tempfile.TemporaryDirectory() as folder, socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        server = serve(source, folder, port)
        out, err = server.communicate(timeout=30)
        assert server.returncode == 1, "exit status %d, stderr %r" % (server.returncode, err)
        assert err == BUSY % port and out == "", "output %r, stderr %r" % (out, err)


def serve_page_serves_what_it_prints(source):
    with tempfile.TemporaryDirectory() as folder:
        page_folder(folder)
        port = free_port()
        server = serve(source, folder, port)
        try:
            line = server.stdout.readline()
            want = "korvel: open http://127.0.0.1:%d/ (Ctrl+C here stops the server)\n" % port
            assert line == want, "printed %r, want %r" % (line, want)
            # Only the loopback address listens, on the port printed.
            assert listening_addresses(port) == ["0100007F"], "listening on %r" % listening_addresses(port)
            with urllib.request.urlopen("http://127.0.0.1:%d/index.html" % port, timeout=10) as reply:
                assert reply.read() == b"<p>page</p>"
            with urllib.request.urlopen("http://127.0.0.1:%d/korvel.wasm" % port, timeout=10) as reply:
                kind = reply.headers["Content-Type"]
                assert kind == "application/wasm", "korvel.wasm served as %r" % kind
            # Ctrl+C ends it by that signal, without a traceback.
            server.send_signal(signal.SIGINT)
            server.wait(timeout=10)
            assert server.returncode == -signal.SIGINT, "after SIGINT: exit status %d" % server.returncode
            err = server.stderr.read()
            assert "Traceback" not in err, "stderr %r" % err
        finally:
            server.kill()
            server.wait()


def serve_page_at_its_descriptor_limit(source):
    # Far more connections that never send a request than the server has
    # descriptors: it neither spins on accept nor stops serving, and a new
    # client is served once the idle ones have timed out.
    with tempfile.TemporaryDirectory() as folder:
        page_folder(folder)
        port = free_port()
        server = serve(source, folder, port, descriptors=40)
        idle = []
        try:
            server.stdout.readline()
            for _ in range(60):
                connection = socket.socket()
                connection.setblocking(False)
                connection.connect_ex(("127.0.0.1", port))
                idle.append(connection)
                # Time for the server to take each before the next comes.
                time.sleep(0.02)
            time.sleep(0.5)
            before = cpu_seconds(server.pid)
            time.sleep(2)
            spent = cpu_seconds(server.pid) - before
            assert spent < 0.5, "%.2f s of CPU in 2 s with every descriptor taken" % spent
            with urllib.request.urlopen("http://127.0.0.1:%d/index.html" % port, timeout=20) as reply:
                assert reply.read() == b"<p>page</p>"
            # The idle connection still held is closed after a while.
            idle[-1].settimeout(20)
            try:
                assert idle[-1].recv(1) == b"", "an idle connection was sent something"
            except socket.timeout:
                assert False, "an idle connection was held for 20 s"
            assert server.poll() is None, "the server ended with %r" % server.returncode
        finally:
            for connection in idle:
                connection.close()
            server.kill()
            server.wait()
        err = server.stderr.read()
        assert "Traceback" not in err, "stderr %r" % err


def serve_page_keeps_to_its_folder(source):
    # Links that lead out of the folder, and names the system cannot take,
    # are not found; a link within it is followed.
    with tempfile.TemporaryDirectory() as top:
        folder = os.path.join(top, "page")
        os.mkdir(folder)
        page_folder(folder)
        with open(os.path.join(top, "secret"), "wb") as f:
            f.write(b"secret")
        os.symlink("../secret", os.path.join(folder, "secret"))
        os.symlink(top, os.path.join(folder, "up"))
        os.symlink("/etc", os.path.join(folder, "etc"))
        os.symlink("index.html", os.path.join(folder, "start.html"))
        port = free_port()
        server = serve(source, folder, port)
        try:
            server.stdout.readline()
            for path, status in (("/secret", 404), ("/up/secret", 404), ("/up/", 404), ("/etc/passwd", 404),
                                 ("/%00", 404), ("/index.html%00", 404), ("/%00/../index.html", 404),
                                 ("/%ED%A0%80", 404), ("/start.html", 200), ("/index.html", 200)):
                for method in ("GET", "HEAD"):
                    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                    try:
                        connection.request(method, path)
                        reply = connection.getresponse()
                        body = reply.read()
                    finally:
                        connection.close()
                    assert reply.status == status, "%s %s: %d, want %d" % (method, path, reply.status, status)
                    assert b"secret" not in body and b"root:" not in body, "%s %s: %r" % (method, path, body)
            assert server.poll() is None, "the server ended with %r" % server.returncode
        finally:
            server.kill()
            server.wait()
        err = server.stderr.read()
        assert "Traceback" not in err, "stderr %r" % err


def main():
    source, name = sys.argv[1], sys.argv[2]
    cases = {case.__name__: case for case in (web_sh_refuses_bad_ports, serve_page_port_in_use,
                                              serve_page_serves_what_it_prints, serve_page_at_its_descriptor_limit,
                                              serve_page_keeps_to_its_folder)}
    try:
        cases[name](source)
    except AssertionError as failure:
        print("FAIL %s: %s" % (name, failure))
        return 1
    print("ok " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
