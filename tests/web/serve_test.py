"""The page's server script: the isolation headers on every answer, bound to
127.0.0.1, and nothing served but the files right in its folder.

    serve_test.py SERVE_WEB
"""
import http.client
import os
import subprocess
import sys
import tempfile
import unittest

SERVE_WEB = None


class ServeWebTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        root = self.tmp.name
        self.page = os.path.join(root, "page")
        os.makedirs(os.path.join(self.page, "release"))
        for name, text in [("brevandor.html", "<html>"), ("brevandor.wasm", "\0asm"),
                           ("release/CMakeCache.txt", "cache"), ("../secret.txt", "secret")]:
            with open(os.path.join(self.page, name), "w") as f:
                f.write(text)
        os.symlink(os.path.join(root, "secret.txt"), os.path.join(self.page, "link.txt"))
        self.server = subprocess.Popen([sys.executable, SERVE_WEB, self.page, "--port", "0"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.url = self.server.stdout.readline().strip()
        self.port = int(self.url.split(":")[2].split("/")[0])

    def tearDown(self):
        self.server.terminate()
        self.server.wait(timeout=10)
        self.server.stdout.close()
        self.tmp.cleanup()

    def get(self, path):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request("GET", path)
        r = conn.getresponse()
        body = r.read()
        conn.close()
        return r, body

    def test_prints_the_pages_address_on_the_loopback(self):
        self.assertEqual(self.url, "http://127.0.0.1:%d/brevandor.html" % self.port)

    def test_serves_the_page_with_the_isolation_headers(self):
        for path, kind in [("/brevandor.html", "text/html"), ("/brevandor.wasm", "application/wasm"),
                           ("/brevandor.html?v=2", "text/html")]:
            with self.subTest(path=path):
                r, _ = self.get(path)
                self.assertEqual(r.status, 200)
                self.assertEqual(r.getheader("Content-Type"), kind)
                self.assertEqual(r.getheader("Cross-Origin-Opener-Policy"), "same-origin")
                self.assertEqual(r.getheader("Cross-Origin-Embedder-Policy"), "require-corp")

    def test_refuses_all_but_the_files_in_its_folder(self):
        for path in ["/", "/release/", "/release/CMakeCache.txt", "/../secret.txt",
                     "/%2e%2e/secret.txt", "/link.txt", "/missing.js"]:
            with self.subTest(path=path):
                r, body = self.get(path)
                self.assertEqual(r.status, 404)
                self.assertNotIn(b"secret", body)
                self.assertNotIn(b"cache", body)


if __name__ == "__main__":
    SERVE_WEB = sys.argv.pop(1)
    unittest.main()
