#!/usr/bin/env python3
"""zefod --on-access on a tmpfs of the test's own (never a system mount): written detected
files are reported to a subscriber within a second, a detected program cannot run while a
clean one does and is checked once, a modified file is checked again, the service fails
open when killed, scans inside the watched folder finish, and the deadline answers.

Needs root and fanotify; exits 77 (skipped) without them.
Usage: on_access_test.py ZEFOD ZEFO_CLI SOURCE_DIR
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ZEFOD, CLI, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
BIN = os.path.dirname(CLI)
EICAR = os.path.join(SOURCE, "samples", "eicar.com")


def script(fill):
    # Differs from the other in every sampled byte: its own fingerprint.
    return b"#!/bin/sh\n# " + fill * 300 + b"\nexit 0\n"


class Service:
    # removable: the tmpfs is mounted under /media, where mounts are removable disks.
    def __init__(self, conf="", removable=False):
        self.dir = tempfile.mkdtemp(prefix="zefo-onaccess-")
        self.mnt = tempfile.mkdtemp(prefix="zefo-onaccess-", dir="/media") if removable else os.path.join(self.dir, "mnt")
        if not removable:
            os.mkdir(self.mnt)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256m", "tmpfs", self.mnt], check=True)
        self.proc = None
        try:
            self.app = os.path.join(self.dir, "app")
            os.makedirs(os.path.join(self.app, "VirDb"))
            self.db = os.path.join(self.app, "VirDb", "db1.dbC")
            shutil.copy(os.path.join(BIN, "VirDb", "db1.dbC"), self.db)
            shutil.copy(os.path.join(BIN, "Setting.ini"), os.path.join(self.app, "Setting.ini"))
            self.bad, self.good = os.path.join(self.dir, "bad.sh"), os.path.join(self.dir, "good.sh")
            for path, fill in ((self.bad, b"b"), (self.good, b"g")):
                with open(path, "wb") as f:
                    f.write(script(fill))
                os.chmod(path, 0o755)
            self.cli("db", "add", self.db, "Test.BadScript", self.bad)
            self.sock = os.path.join(self.dir, "zefod.sock")
            self.log = os.path.join(self.dir, "zefod.log")
            conf_path = os.path.join(self.dir, "zefod.conf")
            with open(conf_path, "w") as f:
                f.write("LocalSocket %s\nLogFile %s\nOnAccessIncludePath %s\nOnAccessPrevention yes\n"
                        "StateDirectory %s\n%s" % (self.sock, self.log, self.mnt, os.path.join(self.dir, "state"), conf))
            self.proc = subprocess.Popen([ZEFOD, "--foreground", "--on-access", "--config=" + conf_path,
                                          "--app-folder=" + self.app, "--machine=" + os.path.join(self.dir, "machine")],
                                         stderr=subprocess.PIPE)
            deadline = time.time() + 20
            while time.time() < deadline:
                if self.proc.poll() is not None:
                    raise AssertionError("zefod ended: %r" % self.proc.stderr.read())
                try:
                    if self.ask(b"zPING\0") == b"PONG\0":
                        return
                except OSError:
                    time.sleep(0.02)
            raise AssertionError("zefod never answered")
        except BaseException:
            self.stop()
            raise

    def cli(self, *args):
        done = subprocess.run([CLI, "--machine=" + os.path.join(self.dir, "machine"), *args], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done.stdout

    def ask(self, data):
        s = socket.socket(socket.AF_UNIX)
        s.connect(self.sock)
        s.settimeout(60)
        s.sendall(data)
        out = b""
        while True:
            d = s.recv(65536)
            if not d:
                return out
            out += d

    def status(self):
        text = self.cli("onaccess", "status", "--service=" + self.sock)
        return dict(l.split(": ", 1) for l in text.splitlines())

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        subprocess.run(["umount", "-l", self.mnt])
        if self.mnt.startswith("/media/"):
            os.rmdir(self.mnt)
        shutil.rmtree(self.dir, ignore_errors=True)


def runs(path):
    """The program's exit status, or the errno that kept it from starting."""
    try:
        return subprocess.run([path], timeout=30).returncode
    except PermissionError as e:
        return "EPERM" if e.errno == 1 else e.errno


class OnAccessTest(unittest.TestCase):
    def start(self, conf="", removable=False):
        svc = Service(conf, removable)
        self.addCleanup(svc.stop)
        return svc

    def test_detected_program_cannot_run_and_clean_is_checked_once(self):
        svc = self.start()
        bad, good = os.path.join(svc.mnt, "bad.sh"), os.path.join(svc.mnt, "good.sh")
        shutil.copy(svc.bad, bad)
        shutil.copy(svc.good, good)
        self.assertEqual(runs(bad), "EPERM")
        for _ in range(20):
            self.assertEqual(runs(good), 0)
        st = svc.status()
        self.assertEqual(st["denied"], "1")
        checked = int(st["checked"])
        self.assertLessEqual(checked, 4)  # two written, at most one start each: then ignored
        self.assertGreaterEqual(int(st["ignore marks"]), 1)
        # Modified: the mark is gone and the file is checked again.
        with open(good, "wb") as f:
            f.write(script(b"b"))
        self.assertEqual(runs(good), "EPERM")
        self.assertGreater(int(svc.status()["checked"]), checked)
        # A reload clears the marks.
        other = os.path.join(svc.mnt, "other.sh")
        shutil.copy(svc.good, other)
        self.assertEqual(runs(other), 0)
        svc.cli("db", "add", svc.db, "Test.Other", svc.good)
        self.assertEqual(svc.ask(b"zRELOAD\0"), b"RELOADING\0")
        deadline = time.time() + 10
        while runs(other) != "EPERM" and time.time() < deadline:
            time.sleep(0.1)
        self.assertEqual(runs(other), "EPERM")

    def test_removable_disk_denies_opening_a_detected_file(self):
        os.makedirs("/media", exist_ok=True)
        svc = self.start(removable=True)
        self.assertIn("removable", svc.cli("onaccess", "status", "--service=" + svc.sock))
        bad, clean = os.path.join(svc.mnt, "eicar.com"), os.path.join(svc.mnt, "notes.txt")
        shutil.copy(EICAR, bad)
        with open(clean, "w") as f:
            f.write("hello\n")
        with self.assertRaises(PermissionError):
            open(bad, "rb").close()
        with open(clean) as f:
            self.assertEqual(f.read(), "hello\n")
        # The service's own opens inside the watched disk pass: a scan of it finishes.
        tree = os.path.join(svc.mnt, "tree")
        os.makedirs(tree)
        for i in range(2000):
            with open(os.path.join(tree, "f%04d.txt" % i), "w") as f:
                f.write("note %d\n" % i)
        self.assertEqual(svc.ask(b"zCONTSCAN " + svc.mnt.encode() + b"\0"), bad.encode() + b": EICAR-Test-File FOUND\0")

    def test_written_detection_reaches_a_subscriber_within_a_second(self):
        svc = self.start()
        sub = socket.socket(socket.AF_UNIX)
        sub.connect(svc.sock)
        sub.settimeout(5)
        sub.sendall(b"zSUBSCRIBE\0")
        self.assertEqual(sub.recv(100), b"SUBSCRIBED\0")
        target = os.path.join(svc.mnt, "downloaded.com")
        started = time.time()
        shutil.copy(EICAR, target)
        line = b""
        while not line.endswith(b"\0"):
            line += sub.recv(4096)
        self.assertLess(time.time() - started, 1.0)
        self.assertEqual(line, b"ONACCESS 0 reported 15:EICAR-Test-File" + target.encode() + b"\0")
        sub.close()
        self.assertIn(target + ": EICAR-Test-File FOUND (reported)", open(svc.log).read())
        listed = svc.cli("history", "list", "--db=" + os.path.join(svc.dir, "state", "history.sqlite"))
        self.assertEqual([l.split("\t")[3] for l in listed.splitlines()], ["on-access"])

    def test_subscribers_hear_only_of_files_they_could_read(self):
        svc = self.start("LocalSocketMode 666\n")
        os.chmod(svc.dir, 0o755)
        client = ("import socket, sys\ns = socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[1])\ns.settimeout(3)\n"
                  "s.sendall(b'zSUBSCRIBE\\0')\nout = b''\ntry:\n    while out.count(b'\\0') < 2:\n"
                  "        out += s.recv(4096)\nexcept socket.timeout:\n    pass\nprint(repr(out))\n")
        nobody = subprocess.Popen(["/usr/bin/python3", "-c", client, svc.sock], cwd="/", stdout=subprocess.PIPE,
                                  text=True, user=65534, group=65534, extra_groups=[])
        time.sleep(0.5)
        private = os.path.join(svc.mnt, "private")
        os.mkdir(private, 0o700)
        shutil.copy(EICAR, os.path.join(private, "eicar.com"))
        public = os.path.join(svc.mnt, "public.com")
        shutil.copy(EICAR, public)
        os.chmod(public, 0o644)
        heard = eval(nobody.communicate(timeout=10)[0])
        self.assertEqual(heard, b"SUBSCRIBED\0ONACCESS 0 reported 15:EICAR-Test-File" + public.encode() + b"\0")

    def test_quarantine_action(self):
        svc = self.start("OnAccessAction quarantine\n")
        target = os.path.join(svc.mnt, "eicar.com")
        shutil.copy(EICAR, target)
        deadline = time.time() + 5
        while os.path.exists(target) and time.time() < deadline:
            time.sleep(0.02)
        self.assertFalse(os.path.exists(target))
        self.assertEqual(len(os.listdir(os.path.join(svc.dir, "state", "Quarantine"))), 1)

    def test_killed_service_fails_open(self):
        svc = self.start()
        bad = os.path.join(svc.mnt, "bad.sh")
        shutil.copy(svc.bad, bad)
        self.assertEqual(runs(bad), "EPERM")
        svc.proc.kill()
        svc.proc.wait()
        started = time.time()
        self.assertEqual(runs(bad), 0)
        self.assertLess(time.time() - started, 2)

    def test_deadline_allows_and_counts(self):
        svc = self.start("OnAccessDeadline 100\nOnAccessTestDelay 1000\n")
        bad = os.path.join(svc.mnt, "bad.sh")
        shutil.copy(svc.bad, bad)
        time.sleep(1.2)  # the written file's check is done
        started = time.time()
        self.assertEqual(runs(bad), 0)
        self.assertLess(time.time() - started, 0.9)
        self.assertEqual(svc.status()["timed out"], "1")

    def test_scanning_ten_thousand_watched_files_finishes(self):
        svc = self.start()
        tree = os.path.join(svc.mnt, "tree")
        for i in range(100):
            d = os.path.join(tree, "d%02d" % i)
            os.makedirs(d)
            for j in range(100):
                with open(os.path.join(d, "f%02d.txt" % j), "w") as f:
                    f.write("note %d %d\n" % (i, j))
        out = svc.ask(b"zMULTISCAN " + tree.encode() + b"\0")
        self.assertEqual(out, tree.encode() + b": OK\0")
        big = os.path.join(svc.mnt, "big.sh")
        with open(big, "wb") as f:
            f.write(script(b"b") + b"#" * (6 << 20))
        os.chmod(big, 0o755)
        self.assertEqual(runs(big), 0)  # over the size: allowed unchecked
        self.assertGreaterEqual(int(svc.status()["over size"]), 1)


def main():
    if os.geteuid() != 0:
        print("skipped: on-access protection needs root")
        return 77
    import ctypes
    libc = ctypes.CDLL(None, use_errno=True)
    fan = libc.fanotify_init(0x8, 0)  # FAN_CLASS_CONTENT, O_RDONLY
    if fan < 0:
        print("skipped: fanotify is not available here (errno %d)" % ctypes.get_errno())
        return 77
    os.close(fan)
    probe = tempfile.mkdtemp(prefix="zefo-onaccess-probe-")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "tmpfs", probe], capture_output=True).returncode == 0
    if mounted:
        subprocess.run(["umount", probe])
    os.rmdir(probe)
    if not mounted:
        print("skipped: no tmpfs can be mounted here")
        return 77
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
