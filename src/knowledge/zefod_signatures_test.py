#!/usr/bin/env python3
"""zefod with a ClamAV signature set (DatabaseDirectory): path scans and INSTREAM name what
the set names, a RELOAD with a broken set keeps the loaded one, and SelfCheck swaps in a set
changed on disk."""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

ZEFOD = os.path.abspath(sys.argv[1])
BIN = os.path.dirname(os.path.abspath(sys.argv[2]))
del sys.argv[1:3]

BODY = b"\x00\x01zefo-service-mark\x00\x02"


def exchange(path, data, timeout=10.0):
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(timeout)
    s.connect(path)
    s.sendall(data)
    out = b""
    while not out.endswith(b"\0"):
        chunk = s.recv(65536)
        if not chunk:
            break
        out += chunk
    s.close()
    return out


class ZefodSignaturesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zefod-signatures-")
        self.app = os.path.join(self.dir, "app")
        os.makedirs(os.path.join(self.app, "VirDb"))
        shutil.copy(os.path.join(BIN, "VirDb", "db1.dbC"), os.path.join(self.app, "VirDb", "db1.dbC"))
        if os.path.exists(os.path.join(BIN, "Setting.ini")):
            shutil.copy(os.path.join(BIN, "Setting.ini"), os.path.join(self.app, "Setting.ini"))
        self.db = os.path.join(self.dir, "clamav")
        os.makedirs(self.db)
        self.write("a.ndb", "Svc.Body:0:*:%s\n" % b"zefo-service-mark".hex())
        self.sample = os.path.join(self.dir, "sample.bin")
        with open(self.sample, "wb") as f:
            f.write(BODY)
        self.sock = os.path.join(self.dir, "zefod.sock")
        conf = os.path.join(self.dir, "zefod.conf")
        with open(conf, "w") as f:
            f.write("LocalSocket %s\nLogFile %s/zefod.log\nStateDirectory %s/state\nDatabaseDirectory %s\nSelfCheck 1\n"
                    % (self.sock, self.dir, self.dir, self.db))
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(self.dir, "cache"))
        self.proc = subprocess.Popen([ZEFOD, "--config=" + conf, "--app-folder=" + self.app,
                                      "--machine=" + os.path.join(self.dir, "machine"), "--foreground"],
                                     stderr=subprocess.DEVNULL, env=env)
        deadline = time.time() + 30
        while time.time() < deadline:
            try:
                if exchange(self.sock, b"zPING\0", timeout=1) == b"PONG\0":
                    return
            except OSError:
                time.sleep(0.05)
        self.fail("zefod never answered PING")

    def tearDown(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.db, name)
        with open(path + ".tmp", "w") as f:
            f.write(text)
        os.replace(path + ".tmp", path)

    def scan(self):
        return exchange(self.sock, ("zSCAN %s\0" % self.sample).encode())

    def test_path_scan_and_instream_name_the_sets_signature(self):
        self.assertEqual(self.scan(), ("%s: Svc.Body.UNOFFICIAL FOUND\0" % self.sample).encode())
        stream = b"zINSTREAM\0" + struct.pack(">I", len(BODY)) + BODY + struct.pack(">I", 0)
        self.assertEqual(exchange(self.sock, stream), b"stream: Svc.Body.UNOFFICIAL FOUND\0")

    def test_broken_set_keeps_the_loaded_one_and_a_changed_set_is_swapped_in(self):
        self.write("b.ndb", "Broken:0:*:41zz43\n")
        self.assertEqual(exchange(self.sock, b"zRELOAD\0"), b"RELOADING\0")
        time.sleep(1.5)
        self.assertIn(b"Svc.Body.UNOFFICIAL FOUND", self.scan())
        # Mended and changed: SelfCheck notices within its interval.
        self.write("b.ndb", "Svc.Second:0:*:%s\n" % b"service-mark".hex())
        os.remove(os.path.join(self.db, "a.ndb"))
        deadline = time.time() + 20
        while time.time() < deadline and b"Svc.Second" not in self.scan():
            time.sleep(0.2)
        self.assertEqual(self.scan(), ("%s: Svc.Second.UNOFFICIAL FOUND\0" % self.sample).encode())


if __name__ == "__main__":
    unittest.main()
