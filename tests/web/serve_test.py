"""The page's server script: the isolation headers on every answer, bound to
127.0.0.1 and answering only to its own names, nothing served but the
regular files right in its folder, gzip and revalidated caching, one-line
errors for a port it cannot have, and slow or many clients.

    serve_test.py SERVE_WEB [SOURCE_DIR]

SOURCE_DIR, the project's folder, is where `make play-web` is tried (on
the page its `make test-web` built, build/web/).
"""
import gzip
import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVE_WEB = None
SOURCE_DIR = None

# Generous bounds for waits only: nothing here measures speed.
PATIENCE = 60


def run_server(page, *args):
    server = subprocess.Popen([sys.executable, os.path.join(page, "serve-web"), page, "--port", "0", *args],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    url = server.stdout.readline().strip()
    return server, url, int(url.split(":")[2].split("/")[0])


def stop_server(server):
    server.terminate()
    server.wait(timeout=PATIENCE)
    server.stdout.close()
    log = server.stderr.read()
    server.stderr.close()
    return log


def raw_request(port, data):
    """Sends bytes as they are and gives the status line back."""
    with socket.create_connection(("127.0.0.1", port), timeout=PATIENCE) as s:
        s.sendall(data)
        reply = b""
        while b"\r\n" not in reply:
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
        return reply.split(b"\r\n")[0].decode("latin-1")


class Page:
    """A folder laid out as the build lays out the page, with the server's
    copy in it, and things it must not serve around it."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory()
        root = self.tmp.name
        self.dir = os.path.join(root, "page")
        os.makedirs(os.path.join(self.dir, "release"))
        self.script = b"\n" * 4096 + b"let game = 'brevandor';\n" * 4096
        for name, data in [("brevandor.html", b"<html>"), ("brevandor.wasm", b"\0asm" + bytes(range(256)) * 64),
                           ("brevandor.js", self.script), ("brevandor.data", b"data" * 1000),
                           (".hidden", b"secret"), ("release/CMakeCache.txt", b"cache"),
                           ("../secret.txt", b"secret")]:
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
        shutil.copy(SERVE_WEB, os.path.join(self.dir, "serve-web"))
        os.link(os.path.join(self.dir, "serve-web"), os.path.join(self.dir, "other-name"))
        os.symlink(os.path.join(root, "secret.txt"), os.path.join(self.dir, "link.txt"))
        os.symlink("brevandor.html", os.path.join(self.dir, "inside.html"))
        os.mkfifo(os.path.join(self.dir, "fifo.js"))

    def cleanup(self):
        self.tmp.cleanup()


class ServeWebTest(unittest.TestCase):
    def setUp(self):
        self.page = Page()
        self.server, self.url, self.port = run_server(self.page.dir)

    def tearDown(self):
        self.log = stop_server(self.server)
        self.page.cleanup()
        self.assertNotIn("Traceback", self.log)

    def get(self, path, headers=None, method="GET", host=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=PATIENCE)
        conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        conn.putheader("Host", host or "127.0.0.1:%d" % self.port)
        for k, v in (headers or {}).items():
            conn.putheader(k, v)
        conn.endheaders()
        r = conn.getresponse()
        body = r.read()
        conn.close()
        return r, body

    def test_prints_the_pages_address_on_the_loopback(self):
        self.assertEqual(self.url, "http://127.0.0.1:%d/brevandor.html" % self.port)

    def test_serves_the_page_with_the_isolation_headers(self):
        for path, kind in [("/brevandor.html", "text/html"), ("/brevandor.wasm", "application/wasm"),
                           ("/brevandor.html?v=2", "text/html"), ("/missing.js", None)]:
            with self.subTest(path=path):
                r, _ = self.get(path)
                self.assertEqual(r.status, 200 if kind else 404)
                if kind:
                    self.assertEqual(r.getheader("Content-Type"), kind)
                self.assertEqual(r.getheader("Cross-Origin-Opener-Policy"), "same-origin")
                self.assertEqual(r.getheader("Cross-Origin-Embedder-Policy"), "require-corp")

    def test_refuses_all_but_the_regular_files_right_in_its_folder(self):
        # Dotfiles, the script under any name, links (even to a file of the
        # folder), and a FIFO, which must not hang the open either.
        for path in ["/", "/release/", "/release/CMakeCache.txt", "/../secret.txt", "/%2e%2e/secret.txt",
                     "/link.txt", "/inside.html", "/missing.js", "/.hidden", "/serve-web", "/other-name",
                     "/fifo.js"]:
            with self.subTest(path=path):
                r, body = self.get(path)
                self.assertEqual(r.status, 404)
                self.assertNotIn(b"secret", body)
                self.assertNotIn(b"cache", body)
                self.assertNotIn(b"brevandor", body)

    def test_a_path_no_file_can_have_is_a_bad_request(self):
        for path in ["/%00", "/brevandor.html%00.png", "/brevandor%0a.html", "/%ff%fe.js"]:
            with self.subTest(path=path):
                r, _ = self.get(path)
                self.assertEqual(r.status, 400)
        r, _ = self.get("/brevandor.html")
        self.assertEqual(r.status, 200, "still serving")

    def test_answers_only_to_its_own_names(self):
        p = self.port
        for host, status in [("127.0.0.1:%d" % p, 200), ("localhost:%d" % p, 200), ("LocalHost:%d" % p, 200),
                             ("evil.example:%d" % p, 421), ("evil.example", 421), ("127.0.0.1", 421),
                             ("127.0.0.1:%d" % (p + 1), 421), ("127.0.0.1:%d.evil.example" % p, 421)]:
            with self.subTest(host=host):
                r, body = self.get("/brevandor.html", host=host)
                self.assertEqual(r.status, status)
                self.assertEqual(body == b"<html>", status == 200)
        self.assertEqual(raw_request(p, b"GET /brevandor.html HTTP/1.0\r\n\r\n"), "HTTP/1.0 400 Not this server's name")

    def test_gzip_for_javascript_and_wasm_when_asked(self):
        for path, data in [("/brevandor.js", self.page.script), ("/brevandor.wasm", None)]:
            with self.subTest(path=path):
                r, body = self.get(path, {"Accept-Encoding": "br, gzip;q=0.8"})
                self.assertEqual(r.status, 200)
                self.assertEqual(r.getheader("Content-Encoding"), "gzip")
                self.assertEqual(r.getheader("Vary"), "Accept-Encoding")
                self.assertEqual(int(r.getheader("Content-Length")), len(body))
                plain, same = self.get(path)
                self.assertIsNone(plain.getheader("Content-Encoding"))
                self.assertEqual(gzip.decompress(body), same)
                if data:
                    self.assertEqual(same, data)
                    self.assertLess(len(body), len(data) / 10)
        for path, coding in [("/brevandor.js", "gzip;q=0"), ("/brevandor.js", "identity"),
                             ("/brevandor.data", "gzip"), ("/brevandor.html", "gzip")]:
            with self.subTest(path=path, coding=coding):
                r, _ = self.get(path, {"Accept-Encoding": coding})
                self.assertIsNone(r.getheader("Content-Encoding"))
        r, body = self.get("/brevandor.js", {"Accept-Encoding": "gzip"}, method="HEAD")
        self.assertEqual((r.status, r.getheader("Content-Encoding"), body), (200, "gzip", b""))

    def test_cached_and_revalidated_so_a_new_build_is_seen(self):
        for coding in ["gzip", "identity"]:
            with self.subTest(coding=coding):
                r, _ = self.get("/brevandor.js", {"Accept-Encoding": coding})
                self.assertEqual(r.getheader("Cache-Control"), "no-cache")
                tag = r.getheader("ETag")
                again, body = self.get("/brevandor.js", {"Accept-Encoding": coding, "If-None-Match": tag})
                self.assertEqual((again.status, body), (304, b""))
                self.assertEqual(again.getheader("ETag"), tag)
                self.assertEqual(again.getheader("Cross-Origin-Embedder-Policy"), "require-corp")
                since, _ = self.get("/brevandor.js", {"Accept-Encoding": coding,
                                                      "If-Modified-Since": r.getheader("Last-Modified")})
                self.assertEqual(since.status, 304)
        r, _ = self.get("/brevandor.js")
        tag = r.getheader("ETag")
        with open(os.path.join(self.page.dir, "brevandor.js"), "wb") as f:
            f.write(b"rebuilt")
        r, body = self.get("/brevandor.js", {"If-None-Match": tag})
        self.assertEqual((r.status, body), (200, b"rebuilt"))
        self.assertNotEqual(r.getheader("ETag"), tag)


class PortTest(unittest.TestCase):
    """A port the server cannot have: one line, and exit status 2, through
    make play-web too."""

    def run_serve(self, *args):
        with tempfile.TemporaryDirectory() as page:
            with open(os.path.join(page, "brevandor.html"), "w") as f:
                f.write("<html>")
            return subprocess.run([sys.executable, SERVE_WEB, page, *args], capture_output=True, text=True,
                                  timeout=PATIENCE)

    def test_a_taken_or_impossible_port_is_one_line_and_status_2(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            for args, says in [(["--port", str(port)], "port %d on 127.0.0.1 is taken" % port),
                               (["--port", "70000"], "--port 70000 is not a port number"),
                               (["--port", "-1"], "--port -1 is not a port number"),
                               (["--port", "eighty"], "--port eighty is not a port number")]:
                with self.subTest(args=args):
                    r = self.run_serve(*args)
                    self.assertEqual(r.returncode, 2)
                    self.assertEqual(r.stdout, "")
                    lines = r.stderr.splitlines()
                    self.assertEqual(len(lines), 1, r.stderr)
                    self.assertTrue(lines[0].startswith("serve-web: " + says), lines[0])
                    self.assertIn("--port", lines[0])

    def test_make_play_web_shows_the_same_line(self):
        page = os.path.join(SOURCE_DIR or "", "build", "web")
        if not SOURCE_DIR or not os.path.isfile(os.path.join(page, "serve-web")):
            self.skipTest("no page built in the source folder's build/web")
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            # `web` taken as done: only the serving step runs, as a make of
            # its own (not one of the make this test may run under).
            env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
            r = subprocess.run(["make", "-s", "-o", "web", "-C", SOURCE_DIR, "play-web", "WEB_PORT=%d" % port],
                               capture_output=True, text=True, timeout=PATIENCE, env=env)
        self.assertNotEqual(r.returncode, 0)
        first = r.stderr.splitlines()[0]
        self.assertTrue(first.startswith("serve-web: port %d on 127.0.0.1 is taken" % port), r.stderr)
        self.assertIn("WEB_PORT", first)
        self.assertNotIn("Traceback", r.stderr)


class ClientsTest(unittest.TestCase):
    """Slow and many clients: a request head has a few seconds, threads are
    bounded, and a burst of connections waits in the listen queue instead
    of being turned away."""

    def setUp(self):
        self.page = Page()
        self.sockets = []

    def tearDown(self):
        for s in self.sockets:
            s.close()
        stop_server(self.server)
        self.page.cleanup()

    def connect(self, port, n, blocking=True):
        for _ in range(n):
            s = socket.socket()
            s.setblocking(blocking)
            if blocking:
                s.connect(("127.0.0.1", port))
            else:
                s.connect_ex(("127.0.0.1", port))
            self.sockets.append(s)
        return self.sockets[-n:]

    def threads(self):
        return len(os.listdir("/proc/%d/task" % self.server.pid))

    def test_a_slow_head_times_out_and_threads_stay_bounded(self):
        self.server, _, port = run_server(self.page.dir, "--threads", "4", "--head-timeout", "1")
        base = self.threads()
        # Trickled heads, a byte now and then, never finished.
        slow = self.connect(port, 12)
        for s in slow:
            s.sendall(b"GET /brevandor.html HTTP/1.0\r\nHost: 127.0.0.1:%d\r\nX: " % port)
        most = base
        deadline = time.monotonic() + PATIENCE
        left = list(slow)
        while left and time.monotonic() < deadline:
            most = max(most, self.threads())
            for s in list(left):
                try:
                    s.sendall(b"x")
                    s.settimeout(0.05)
                    if s.recv(4096) == b"":
                        left.remove(s)
                except socket.timeout:
                    pass
                except OSError:
                    left.remove(s)
        self.assertEqual(left, [], "every slow client was let go")
        self.assertLessEqual(most, base + 4, "at most --threads threads served at once")
        # A good client still gets its page.
        self.assertEqual(raw_request(port, b"GET /brevandor.html HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n\r\n" % port),
                         "HTTP/1.0 200 OK")

    def test_a_burst_of_connections_waits_in_the_listen_queue(self):
        # One thread, held by a client that sends nothing for a minute, so
        # nothing is accepted: every further connection must still be
        # taken into the listen queue by the system.
        self.server, _, port = run_server(self.page.dir, "--threads", "1", "--head-timeout", str(PATIENCE))
        self.connect(port, 1)
        burst = self.connect(port, 100, blocking=False)
        deadline = time.monotonic() + PATIENCE / 2
        pending = list(burst)
        while pending and time.monotonic() < deadline:
            for s in list(pending):
                if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
                    try:
                        s.getpeername()
                        pending.remove(s)
                    except OSError:
                        pass
            time.sleep(0.05)
        self.assertEqual(len(pending), 0, "%d of 100 connections were not taken in" % len(pending))


if __name__ == "__main__":
    SERVE_WEB = sys.argv.pop(1)
    if len(sys.argv) > 1 and os.path.isdir(sys.argv[1]):
        SOURCE_DIR = sys.argv.pop(1)
    unittest.main()
