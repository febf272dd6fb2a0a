#!/usr/bin/env python3
"""zefod watches its signature folders: a database file an updater writes and renames into
place is swapped in without RELOAD (SelfCheck off), a burst of writes is one reload, and a
broken file keeps the loaded set."""
import hashlib
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ZEFOD = os.path.abspath(sys.argv[1])
BIN = os.path.dirname(os.path.abspath(sys.argv[2]))
del sys.argv[1:3]

# A harmless file of its own; a hash signature names it, as the test string would be named.
SAMPLE = b"zefo-set-watch sample, harmless bytes\n" * 8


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


class ZefodSetWatchTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zefod-set-watch-")
        self.app = os.path.join(self.dir, "app")
        os.makedirs(os.path.join(self.app, "VirDb"))
        shutil.copy(os.path.join(BIN, "VirDb", "db1.dbC"), os.path.join(self.app, "VirDb", "db1.dbC"))
        if os.path.exists(os.path.join(BIN, "Setting.ini")):
            shutil.copy(os.path.join(BIN, "Setting.ini"), os.path.join(self.app, "Setting.ini"))
        self.db = os.path.join(self.dir, "clamav")
        os.makedirs(self.db)
        self.put("base.ndb", "Watch.Base:0:*:%s\n" % b"no such bytes anywhere".hex())
        self.sample = os.path.join(self.dir, "sample.bin")
        with open(self.sample, "wb") as f:
            f.write(SAMPLE)
        self.sock = os.path.join(self.dir, "zefod.sock")
        self.log = os.path.join(self.dir, "zefod.log")
        conf = os.path.join(self.dir, "zefod.conf")
        with open(conf, "w") as f:
            f.write("LocalSocket %s\nLogFile %s\nStateDirectory %s/state\nDatabaseDirectory %s\nSelfCheck 0\n"
                    % (self.sock, self.log, self.dir, self.db))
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

    def put(self, name, text):
        """Writes a database file as an updater does: a temporary file renamed into place."""
        path = os.path.join(self.db, name)
        with open(path + ".tmp", "w") as f:
            f.write(text)
        os.replace(path + ".tmp", path)

    def hdb_line(self, name):
        return "%s:%d:%s\n" % (hashlib.md5(SAMPLE).hexdigest(), len(SAMPLE), name)

    def scan(self):
        return exchange(self.sock, ("zSCAN %s\0" % self.sample).encode())

    def reloads(self):
        with open(self.log, errors="replace") as f:
            text = f.read()
        return text.count("database reloaded"), text.count("reload failed")

    def wait_for(self, what, seconds=15):
        deadline = time.time() + seconds
        while time.time() < deadline:
            got = self.scan()
            if what in got:
                return got
            time.sleep(0.1)
        return self.scan()

    def test_a_new_database_file_is_swapped_in_without_reload(self):
        self.assertEqual(self.scan(), ("%s: OK\0" % self.sample).encode())
        self.put("extra.hdb", self.hdb_line("Watch.Sample"))
        self.assertEqual(self.wait_for(b"FOUND"), ("%s: Watch.Sample.UNOFFICIAL FOUND\0" % self.sample).encode())
        # Removed again: the sample is clean once more.
        os.remove(os.path.join(self.db, "extra.hdb"))
        self.assertEqual(self.wait_for(b"OK"), ("%s: OK\0" % self.sample).encode())

    def test_a_burst_of_writes_is_one_reload(self):
        before = self.reloads()[0]
        for i in range(12):
            self.put("burst%02d.ndb" % i, "Watch.Burst%d:0:*:%s\n" % (i, ("burst-%02d-absent" % i).encode().hex()))
            time.sleep(0.01)
        self.put("burst.hdb", self.hdb_line("Watch.Burst"))
        self.assertIn(b"Watch.Burst.UNOFFICIAL FOUND", self.wait_for(b"FOUND"))
        time.sleep(2.5)  # no second reload follows the first
        self.assertEqual(self.reloads()[0], before + 1)

    def test_a_broken_file_keeps_the_loaded_set(self):
        self.put("extra.hdb", self.hdb_line("Watch.Sample"))
        self.assertIn(b"Watch.Sample.UNOFFICIAL FOUND", self.wait_for(b"FOUND"))
        failed = self.reloads()[1]
        self.put("broken.ndb", "Broken:0:*:41zz43\n")
        deadline = time.time() + 15
        while time.time() < deadline and self.reloads()[1] == failed:
            time.sleep(0.1)
        self.assertEqual(self.reloads()[1], failed + 1)
        self.assertEqual(self.scan(), ("%s: Watch.Sample.UNOFFICIAL FOUND\0" % self.sample).encode())
        # Mended: the next change loads.
        self.put("broken.ndb", "Mended:0:*:%s\n" % b"mended-absent-bytes".hex())
        os.remove(os.path.join(self.db, "extra.hdb"))
        self.assertEqual(self.wait_for(b"OK"), ("%s: OK\0" % self.sample).encode())


if __name__ == "__main__":
    unittest.main()
