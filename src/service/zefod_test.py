#!/usr/bin/env python3
"""zefod against real clients and a raw socket: a private service per test on a socket in a
temporary folder, with its own AppFolder (the build's database and settings).

Usage: zefod_test.py ZEFOD ZEFO_CLI SOURCE_DIR
"""
import array
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, where python3-pyclamd lives


def exchange(path, data, fds=(), timeout=5.0, family=socket.AF_UNIX):
    """Sends data (with fds on its last byte) and reads until the service closes."""
    s = socket.socket(family)
    s.connect(path)  # blocking: a full backlog makes it wait, as for any client
    s.settimeout(timeout)
    if fds:
        s.sendall(data[:-1])
        s.sendmsg([data[-1:]], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))])
    else:
        s.sendall(data)
    out = b""
    try:
        while True:
            d = s.recv(65536)
            if not d:
                break
            out += d
    except socket.timeout:
        out += b"<TIMEOUT>"
    s.close()
    return out


def chunk(data):
    return struct.pack(">I", len(data)) + data


def instream(data, prefix=b"z"):
    return prefix + b"INSTREAM" + (b"\0" if prefix == b"z" else b"\n") + chunk(data) + chunk(b"")


ZEFOD, CLI, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
BIN = os.path.dirname(os.path.abspath(CLI))
SAMPLES = os.path.join(SOURCE, "samples")
EICAR = open(os.path.join(SAMPLES, "eicar.com"), "rb").read()
IS_ROOT = os.geteuid() == 0


class Service:
    """A private zefod: its folder, AppFolder, machine, socket and log."""

    def __init__(self, conf="", args=(), foreground=True):
        self.dir = tempfile.mkdtemp(prefix="zefod-test-")
        os.chmod(self.dir, 0o755)
        self.app = os.path.join(self.dir, "app")
        os.makedirs(os.path.join(self.app, "VirDb"))
        shutil.copy(os.path.join(BIN, "VirDb", "db1.dbC"), os.path.join(self.app, "VirDb", "db1.dbC"))
        shutil.copy(os.path.join(BIN, "Setting.ini"), os.path.join(self.app, "Setting.ini"))
        self.sock = os.path.join(self.dir, "zefod.sock")
        self.log = os.path.join(self.dir, "zefod.log")
        self.conf = os.path.join(self.dir, "zefod.conf")
        with open(self.conf, "w") as f:
            f.write("LocalSocket %s\nLogFile %s\nScanArchive yes\nStateDirectory %s/state\n%s" % (self.sock, self.log, self.dir,
                                                                        conf.replace("{dir}", self.dir)))
        self.cmd = [ZEFOD, "--config=" + self.conf, "--app-folder=" + self.app,
                    "--machine=" + os.path.join(self.dir, "machine")] + list(args)
        if foreground:
            self.cmd.append("--foreground")
            self.proc = subprocess.Popen(self.cmd, stderr=subprocess.DEVNULL)
        else:
            done = subprocess.run(self.cmd, timeout=30)
            assert done.returncode == 0, done
            self.proc = None
        self.wait_ready()

    def wait_ready(self, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                if exchange(self.sock, b"zPING\0", timeout=1) == b"PONG\0":
                    return
            except OSError:
                pass
            if self.proc and self.proc.poll() is not None:
                raise AssertionError("zefod ended with status %d" % self.proc.returncode)
            time.sleep(0.02)
        raise AssertionError("zefod never answered PING")

    def ask(self, data, **kw):
        return exchange(self.sock, data, **kw)

    def pid(self):
        if self.proc:
            return self.proc.pid
        out = subprocess.run(["fuser", self.sock], capture_output=True, text=True).stdout.split()
        return int(out[0])

    def log_text(self):
        with open(self.log) as f:
            return f.read()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class ServiceCase(unittest.TestCase):
    conf = ""

    def setUp(self):
        self.svc = Service(self.conf)
        self.files = os.path.join(self.svc.dir, "files")
        shutil.copytree(SAMPLES, self.files)
        self.addCleanup(self.svc.stop)

    def path(self, *parts):
        return os.path.join(self.files, *parts)


class Protocol(ServiceCase):
    def test_replies_byte_for_byte(self):
        e, clean = self.path("eicar.com").encode(), self.path("notes.txt").encode()
        version = self.svc.ask(b"nVERSION\n")
        self.assertRegex(version, rb"^ZEFO 2\.3/\d+/[^\n]+\n$")
        v = version[:-1]
        cases = [
            (b"zPING\0", b"PONG\0"),
            (b"nPING\n", b"PONG\n"),
            (b"PING\n", b"PONG\n"),
            (b"zPING\0zPING\0", b"PONG\0"),  # one command outside a session
            (b"zVERSION\0", v + b"\0"),
            (b"nVERSIONCOMMANDS\n", v + b"| COMMANDS: SCAN QUIT RELOAD PING CONTSCAN VERSIONCOMMANDS VERSION "
             b"END SHUTDOWN MULTISCAN FILDES STATS IDSESSION INSTREAM ALLMATCHSCAN SCANROWS ONACCESSSTATUS SUBSCRIBE\n"),
            (b"VERSIONCOMMANDS\n", b"UNKNOWN COMMAND\n"),
            (b"zFOO\0", b"UNKNOWN COMMAND\0"),
            (b"zping\0", b"UNKNOWN COMMAND\0"),
            (b"nEND\n", b"UNKNOWN COMMAND\n"),
            (b"zSCAN " + e + b"\0", e + b": EICAR-Test-File FOUND\0"),
            (b"nSCAN " + e + b"\n", e + b": EICAR-Test-File FOUND\n"),
            (b"SCAN " + e + b"\n", e + b": EICAR-Test-File FOUND\n"),
            (b"zSCAN /" + e + b"/\0", e + b": EICAR-Test-File FOUND\0"),
            (b"zSCAN " + clean + b"\0", clean + b": OK\0"),
            (b"zSCAN " + e + b".missing\0", e + b".missing: No such file or folder. ERROR\0"),
            (b"zSCAN relative\0", b"relative: Not an absolute path. ERROR\0"),
            (b"zSCAN \0", b": Not an absolute path. ERROR\0"),
            (b"zSCAN /dev/null\0", b"/dev/null: Not a regular file or folder. ERROR\0"),
            (instream(EICAR), b"stream: EICAR-Test-File FOUND\0"),
            (instream(b"hello\n", b"n"), b"stream: OK\n"),
            (b"INSTREAM\n" + chunk(b"x"), b"UNKNOWN COMMAND\n"),
            (b"zINSTREAM\0\x7f\xff\xff\xff", b"INSTREAM size limit exceeded. ERROR\0"),
            (b"zIDSESSION\0zPING\0nVERSION\nzEND\0", b"1: PONG\0" + b"2: " + v + b"\n"),
            (b"zIDSESSION\0zSCAN " + e + b"\0zEND\0", b"1: " + e + b": EICAR-Test-File FOUND\0"),
            (b"zIDSESSION\0" + instream(EICAR) + b"zEND\0", b"1: stream: EICAR-Test-File FOUND\0"),
            (b"zIDSESSION\0zCONTSCAN /\0zPING\0", b"1: Command invalid inside IDSESSION. ERROR\0"),
            (b"zIDSESSION\0zIDSESSION\0", b"1: Command invalid inside IDSESSION. ERROR\0"),
            (b"zIDSESSION\0zRELOAD\0", b"1: Command invalid inside IDSESSION. ERROR\0"),
        ]
        for request, reply in cases:
            with self.subTest(request=request[:60]):
                self.assertEqual(self.svc.ask(request), reply)

    def test_path_scans_go_to_the_services_history(self):
        pe = self.path("pe")
        lines = self.svc.ask(b"zCONTSCAN " + pe.encode() + b"\0").split(b"\0")[:-1]
        done = subprocess.run([CLI, "--machine=" + os.path.join(self.svc.dir, "machine"), "history", "list", "--json",
                               "--db=" + os.path.join(self.svc.dir, "state", "history.sqlite")],
                              capture_output=True, text=True)
        import json
        scans = [json.loads(l) for l in done.stdout.splitlines() if not l.startswith('{"summary"')]
        self.assertEqual([(s["kind"], s["targets"], s["detected"]) for s in scans], [("service", [pe], len(lines))])
        self.assertEqual(scans[0]["scanned"], len(os.listdir(pe)))

    def test_folders_and_archives(self):
        pe = self.path("pe")
        scan = self.svc.ask(b"zSCAN " + pe.encode() + b"\0").split(b"\0")[:-1]
        self.assertEqual(len(scan), 1)  # SCAN ends a folder at its first detection
        cont = sorted(self.svc.ask(b"zCONTSCAN " + pe.encode() + b"\0").split(b"\0")[:-1])
        multi = sorted(self.svc.ask(b"zMULTISCAN " + pe.encode() + b"\0").split(b"\0")[:-1])
        self.assertGreater(len(cont), 3)
        self.assertEqual(cont, multi)
        self.assertIn(scan[0], cont)
        # An archive's hits name the archive; ALLMATCHSCAN gives every one.
        bundle = self.path("archive", "bundle.zip").encode()
        one = self.svc.ask(b"zSCAN " + bundle + b"\0").split(b"\0")[:-1]
        every = self.svc.ask(b"zALLMATCHSCAN " + bundle + b"\0").split(b"\0")[:-1]
        self.assertEqual(len(one), 1)
        self.assertGreater(len(every), 1)
        self.assertEqual(every[0], one[0])
        self.assertTrue(all(l.startswith(bundle + b": ") and l.endswith(b" FOUND") for l in every))
        empty = os.path.join(self.files, "empty")
        os.mkdir(empty)
        for command in (b"SCAN", b"CONTSCAN", b"MULTISCAN"):
            self.assertEqual(self.svc.ask(b"z" + command + b" " + empty.encode() + b"\0"), empty.encode() + b": OK\0")

    def test_passed_descriptor(self):
        for name in ("eicar.com", os.path.join("archive", "bundle.zip"), "notes.txt"):
            fd = os.open(self.path(name), os.O_RDONLY)
            try:
                reply = self.svc.ask(b"zFILDES\0\0", fds=[fd])
            finally:
                os.close(fd)
            self.assertRegex(reply, rb"^fd\[\d+\]: " + (rb"OK" if name == "notes.txt" else rb".+ FOUND") + rb"\0$")
        # Only a descriptor open for reading, of a regular file.
        fd = os.open(self.path("eicar.com"), os.O_WRONLY)
        self.assertRegex(self.svc.ask(b"zFILDES\0\0", fds=[fd]), rb"^fd\[\d+\]: Not open for reading\. ERROR\0$")
        os.close(fd)
        r, w = os.pipe()
        self.assertRegex(self.svc.ask(b"nFILDES\n\0", fds=[r]), rb"^fd\[\d+\]: Not a regular file\. ERROR\n$")
        os.close(r)
        os.close(w)
        self.assertEqual(self.svc.ask(b"zFILDES\0x"), b"FILDES: no file descriptor received. ERROR\0")


class Exclusion(ServiceCase):
    conf = "ExcludePath {dir}/files/pe\nExcludePath *.VBS\n"

    def test_excluded_paths(self):
        svc2, files = self.svc, self.files
        os.makedirs(os.path.join(files, "pe-more"))
        shutil.copy(os.path.join(SAMPLES, "eicar.com"), os.path.join(files, "pe-more", "x.com"))
        lines = svc2.ask(b"zCONTSCAN " + files.encode() + b"\0").decode().split("\0")[:-1]
        self.assertIn(files + "/pe: Excluded", lines)
        self.assertIn(files + "/zefo-sample-worm.vbs: Excluded", lines)
        self.assertIn(files + "/pe-more/x.com: EICAR-Test-File FOUND", lines)  # /pe is not /pe-more
        self.assertFalse([l for l in lines if l.startswith(files + "/pe/")])
        self.assertEqual(svc2.ask(b"zSCAN " + (files + "/pe/virut.exe").encode() + b"\0"),
                         (files + "/pe/virut.exe: Excluded\0").encode())


class ExclusionList(ServiceCase):
    def test_the_appfolder_list_is_read_at_start_and_reload(self):
        files = self.files
        notes = os.path.join(files, "scripts")
        with open(os.path.join(self.svc.app, "Exclusions.txt"), "w") as f:
            f.write(notes + "\n")
        scan = lambda: self.svc.ask(b"zCONTSCAN " + notes.encode() + b"\0")
        self.assertNotEqual(scan(), (notes + ": Excluded\0").encode())  # read at the next load
        self.assertEqual(self.svc.ask(b"zRELOAD\0"), b"RELOADING\0")
        deadline = time.time() + 10
        while scan() != (notes + ": Excluded\0").encode() and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(scan(), (notes + ": Excluded\0").encode())
        base = [CLI, "--app-folder=" + self.svc.app, "--machine=" + os.path.join(self.svc.dir, "machine"), "scan"]
        served = subprocess.run(base + ["--show-excluded", "--service=" + self.svc.sock, files], capture_output=True,
                                text=True).stdout.splitlines()
        alone = subprocess.run(base + ["--show-excluded", files], capture_output=True, text=True).stdout.splitlines()
        self.assertIn(notes + ": Excluded", served)
        self.assertEqual([l for l in served if not l.startswith("Time")], [l for l in alone if not l.startswith("Time")])


class SameVerdicts(ServiceCase):
    def test_contscan_gives_each_file_the_cli_verdict(self):
        cli = subprocess.run([CLI, "--app-folder=" + self.svc.app, "--machine=" + os.path.join(self.svc.dir, "machine"),
                              "scan", "--archives", self.files], capture_output=True, text=True)
        first = {}
        for line in cli.stdout.splitlines():
            if line.endswith(" FOUND"):
                path, name = line[:-len(" FOUND")].split(": ", 1)
                first.setdefault(path.split("|> ")[0], name)
        reply = self.svc.ask(b"zCONTSCAN " + self.files.encode() + b"\0").decode()
        service = dict(l[:-len(" FOUND")].split(": ", 1) for l in reply.split("\0") if l.endswith(" FOUND"))
        self.assertGreater(len(first), 10)
        self.assertEqual(service, first)


    def test_cli_through_the_service_prints_what_it_prints_alone(self):
        base = [CLI, "--app-folder=" + self.svc.app, "--machine=" + os.path.join(self.svc.dir, "machine"), "scan"]
        for options in (["--archives"], ["--archives", "--filter-ext", "--json"], ["--no-heuristics"],
                        ["--entry=realtime"]):
            with self.subTest(options=options):
                targets = [self.files, self.path("eicar.com")]
                alone = subprocess.run(base + options + targets, capture_output=True, text=True)
                served = subprocess.run(base + options + ["--service=" + self.svc.sock] + targets,
                                        capture_output=True, text=True)
                self.assertEqual(served.returncode, alone.returncode)
                strip = lambda out: [l for l in out.splitlines() if not l.startswith(("Time: ", '{"summary"'))]
                self.assertEqual(strip(served.stdout), strip(alone.stdout))
                self.assertGreater(len(strip(alone.stdout)), 5)
        clean = subprocess.run(base + ["--service=" + self.svc.sock, self.path("notes.txt")], capture_output=True, text=True)
        self.assertEqual(clean.returncode, 0)
        gone = subprocess.run(base + ["--service=" + os.path.join(self.svc.dir, "none.sock"), self.files],
                              capture_output=True, text=True)
        self.assertEqual(gone.returncode, 2)
        self.assertIn("does not answer", gone.stderr)


class NotFullyScanned(ServiceCase):
    conf = "AlertExceedsMax yes\nMaxFileSize 5M\n"

    def test_limits_are_detections_with_alert_exceeds_max_and_rows_through_the_cli(self):
        tree = os.path.join(self.svc.dir, "limits")
        os.makedirs(tree)
        with open(os.path.join(tree, "huge.zip"), "wb") as f:
            f.write(b"PK\x03\x04" + os.urandom(6 << 20))
        with open(os.path.join(tree, "note.txt"), "w") as f:
            f.write("hello")
        subprocess.run(["zip", "-q", "-j", "-P", "pw", os.path.join(tree, "locked.zip"), os.path.join(tree, "note.txt")],
                       check=True)
        lines = sorted(self.svc.ask(b"zCONTSCAN " + tree.encode() + b"\0").decode().split("\0")[:-1])
        self.assertEqual(lines, [tree + "/huge.zip: Heuristics.Limits.Exceeded.MaxFileSize FOUND",
                                 tree + "/locked.zip: Heuristics.Limits.Exceeded.Encrypted FOUND"])
        base = [CLI, "--app-folder=" + self.svc.app, "--machine=" + os.path.join(self.svc.dir, "machine"), "scan",
                "--archives", "--max-filesize=5M"]
        for options in (["--show-skipped"], ["--alert-exceeds-max"], ["--json", "--show-skipped"]):
            with self.subTest(options=options):
                alone = subprocess.run(base + options + [tree], capture_output=True, text=True)
                served = subprocess.run(base + options + ["--service=" + self.svc.sock, tree], capture_output=True,
                                        text=True)
                strip = lambda out: [l for l in out.splitlines() if not l.startswith(("Time: ", '{"summary"'))]
                self.assertEqual((served.returncode, strip(served.stdout)), (alone.returncode, strip(alone.stdout)))
                self.assertTrue(any("MaxFileSize" in l for l in strip(alone.stdout)))

    def test_the_command_lines_limits_go_with_it_and_only_lower_the_services(self):
        tree = os.path.join(self.svc.dir, "members")
        os.makedirs(tree)
        with open(os.path.join(tree, "mid.bin"), "wb") as f:
            f.write(os.urandom(3 << 20))
        subprocess.run(["zip", "-q", "-0", "-j", os.path.join(tree, "mid.zip"), os.path.join(tree, "mid.bin")], check=True)
        with open(os.path.join(tree, "huge.zip"), "wb") as f:
            f.write(b"PK\x03\x04" + os.urandom(6 << 20))
        base = [CLI, "--app-folder=" + self.svc.app, "--machine=" + os.path.join(self.svc.dir, "machine"), "scan",
                "--archives", "--show-skipped"]
        strip = lambda out: sorted(l for l in out.splitlines() if l.endswith(" SKIPPED"))
        served = lambda *o: strip(subprocess.run(base + list(o) + ["--service=" + self.svc.sock, tree],
                                                 capture_output=True, text=True).stdout)
        alone = lambda *o: strip(subprocess.run(base + list(o) + [tree], capture_output=True, text=True).stdout)
        # The service's MaxFileSize is 5M: a lower one reaches it, a higher one does not.
        self.assertEqual(served("--max-filesize=1M"), alone("--max-filesize=1M"))
        self.assertEqual(served("--max-filesize=1M"),
                         [os.path.join(tree, n) + ": MaxFileSize SKIPPED" for n in ("huge.zip", "mid.bin", "mid.zip")])
        self.assertEqual(served("--max-filesize=50M"), alone("--max-filesize=5M"))
        self.assertEqual(served(), [os.path.join(tree, "huge.zip") + ": MaxFileSize SKIPPED"])


class AllMatch(unittest.TestCase):
    """A ClamAV set of the service's own where a hash and a body signature name one file, and
    two body signatures another: ALLMATCHSCAN gives one line for each name, SCAN the first;
    a folder's walk ends at its first file named, with every name of it."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="zefod-allmatch-")
        self.addCleanup(shutil.rmtree, self.work, True)
        files, sigs = os.path.join(self.work, "files"), os.path.join(self.work, "sigs")
        os.makedirs(files)
        os.makedirs(sigs)
        self.one, self.two = os.path.join(files, "one.txt"), os.path.join(files, "two.txt")
        with open(self.one, "wb") as f:
            f.write(b"zefo-allmatch-synthetic-sample-one\n")
        with open(self.two, "wb") as f:
            f.write(b"zefo-allmatch-synthetic-sample-two\n")
        import hashlib
        data = open(self.one, "rb").read()
        with open(os.path.join(sigs, "test.hdb"), "w") as f:
            f.write("%s:%d:Test.Hash.One\n" % (hashlib.md5(data).hexdigest(), len(data)))
        with open(os.path.join(sigs, "test.ndb"), "w") as f:
            f.write("Test.Body.Sample:0:*:%s\nTest.Body.Two:0:*:%s\n" % (b"allmatch-synthetic".hex(),
                                                                        b"sample-two".hex()))
        self.files = files
        self.svc = Service("DatabaseDirectory %s\nCacheDirectory %s/cache\n" % (sigs, self.work))
        self.addCleanup(self.svc.stop)

    def test_every_name_of_a_file_is_a_line(self):
        one, two = self.one.encode(), self.two.encode()
        cases = [
            # Patterns name a file before its hash does, as in clamd.
            (b"zSCAN " + one + b"\0", one + b": Test.Body.Sample.UNOFFICIAL FOUND\0"),
            (b"zALLMATCHSCAN " + one + b"\0",
             one + b": Test.Body.Sample.UNOFFICIAL FOUND\0" + one + b": Test.Hash.One.UNOFFICIAL FOUND\0"),
            (b"nALLMATCHSCAN " + two + b"\n",
             two + b": Test.Body.Sample.UNOFFICIAL FOUND\n" + two + b": Test.Body.Two.UNOFFICIAL FOUND\n"),
            (b"zCONTSCAN " + two + b"\0", two + b": Test.Body.Sample.UNOFFICIAL FOUND\0"),
        ]
        for request, reply in cases:
            with self.subTest(request=request):
                self.assertEqual(self.svc.ask(request), reply)
        lines = self.svc.ask(b"zALLMATCHSCAN " + self.files.encode() + b"\0").split(b"\0")[:-1]
        first = lines[0].split(b": ")[0]
        self.assertIn(first, (one, two))
        self.assertEqual(len(lines), 2)
        self.assertTrue(all(l.startswith(first + b": ") for l in lines), lines)
        self.assertEqual(len(self.svc.ask(b"zCONTSCAN " + self.files.encode() + b"\0").split(b"\0")[:-1]), 2)


@unittest.skipUnless(shutil.which("clamdscan"), "clamdscan is not installed")
class Clamdscan(ServiceCase):
    def clamdscan(self, *args):
        conf = os.path.join(self.svc.dir, "clamd.conf")
        with open(conf, "w") as f:
            f.write("LocalSocket %s\n" % self.svc.sock)
        done = subprocess.run(["clamdscan", "-c", conf, "--no-summary"] + list(args), capture_output=True, text=True,
                              timeout=60)
        return done.returncode, sorted(done.stdout.splitlines())

    def test_modes_give_the_same_lines_and_status(self):
        targets = [self.path("pe"), self.path("archive"), self.path("scripts"), self.path("notes.txt")]
        rc, plain = self.clamdscan(*targets)
        self.assertEqual(rc, 1)
        self.assertIn(self.path("notes.txt") + ": OK", plain)
        self.assertIn(self.path("archive", "bundle.zip") + ": Heuristic.Eicar !!! FOUND", plain)
        for mode in (["--multiscan"], ["--fdpass"], ["--multiscan", "--fdpass"]):
            with self.subTest(mode=mode):
                self.assertEqual(self.clamdscan(*(mode + targets)), (1, plain))
        # Streamed bytes have no name: the checks that go by names (scripts) do not apply.
        unnamed = targets[:2] + targets[3:]
        self.assertEqual(self.clamdscan("--stream", *unnamed), self.clamdscan(*unnamed))
        self.assertEqual(self.clamdscan(self.path("notes.txt")), (0, [self.path("notes.txt") + ": OK"]))
        self.assertEqual(self.clamdscan(self.path("missing"))[0], 2)


@unittest.skipUnless(os.path.exists(SYSTEM_PYTHON) and subprocess.run(
    [SYSTEM_PYTHON, "-c", "import pyclamd"], capture_output=True).returncode == 0, "python3-pyclamd is not installed")
class Pyclamd(ServiceCase):
    def test_library_calls(self):
        script = """
import pyclamd, sys
c = pyclamd.ClamdUnixSocket(filename=sys.argv[1])
print(c.ping())
print(c.version())
print(c.scan_file(sys.argv[2]))
print(c.scan_file(sys.argv[3]))
print(c.scan_stream(open(sys.argv[2], 'rb').read()))
print(c.scan_stream(b'hello'))
"""
        out = subprocess.run([SYSTEM_PYTHON, "-c", script, self.svc.sock, self.path("eicar.com"), self.path("notes.txt")],
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(out.returncode, 0, out.stderr)
        lines = out.stdout.splitlines()
        self.assertEqual(lines[0], "True")
        self.assertRegex(lines[1], r"^ZEFO 2\.3/\d+/")
        self.assertEqual(lines[2], "{%r: ('FOUND', 'EICAR-Test-File')}" % self.path("eicar.com"))
        self.assertEqual(lines[3], "None")
        self.assertEqual(lines[4], "{'stream': ('FOUND', 'EICAR-Test-File')}")
        self.assertEqual(lines[5], "None")


@unittest.skipUnless(IS_ROOT, "the trust cases need root (a service that can take a client's identity)")
class Trust(unittest.TestCase):
    def setUp(self):
        self.svc = Service("LocalSocketMode 666\nMaxFileSize 5M\n")
        self.addCleanup(self.svc.stop)
        self.secret_dir = os.path.join(self.svc.dir, "private")
        os.mkdir(self.secret_dir, 0o700)
        self.secret = os.path.join(self.secret_dir, "eicar.com")
        shutil.copy(os.path.join(SAMPLES, "eicar.com"), self.secret)
        self.hidden = os.path.join(self.svc.dir, "hidden.com")
        shutil.copy(os.path.join(SAMPLES, "eicar.com"), self.hidden)
        os.chmod(self.hidden, 0o600)
        self.public = os.path.join(self.svc.dir, "public.com")
        shutil.copy(os.path.join(SAMPLES, "eicar.com"), self.public)
        os.chmod(self.public, 0o644)

    def as_nobody(self, data):
        client = ("import socket, sys\ns = socket.socket(socket.AF_UNIX)\ns.settimeout(5)\ns.connect(sys.argv[1])\n"
                  "s.sendall(bytes.fromhex(sys.argv[2]))\nout = b''\nwhile True:\n    d = s.recv(65536)\n"
                  "    if not d: break\n    out += d\nprint(repr(out))\n")
        out = subprocess.run([SYSTEM_PYTHON, "-c", client, self.svc.sock, data.hex()], cwd="/",
                             capture_output=True, text=True, user=65534, group=65534, extra_groups=[], timeout=30)
        self.assertEqual(out.returncode, 0, out.stderr)
        return eval(out.stdout)

    def test_default_socket_is_root_group_0660(self):
        svc = Service()
        self.addCleanup(svc.stop)
        st = os.stat(svc.sock)
        self.assertEqual((st.st_mode & 0o777, st.st_gid), (0o660, 0))

    def test_client_learns_only_what_it_could_read(self):
        for path in (self.secret, self.hidden):
            self.assertEqual(self.as_nobody(b"zSCAN " + path.encode() + b"\0"), path.encode() + b": Access denied. ERROR\0")
            self.assertEqual(self.svc.ask(b"zSCAN " + path.encode() + b"\0"), path.encode() + b": EICAR-Test-File FOUND\0")
        self.assertEqual(self.as_nobody(b"zSCAN " + self.public.encode() + b"\0"),
                         self.public.encode() + b": EICAR-Test-File FOUND\0")
        # A walk by nobody reports what it may not read and never what is inside.
        walk = self.as_nobody(b"zCONTSCAN " + self.svc.dir.encode() + b"\0")
        self.assertIn(self.hidden.encode() + b": Access denied. ERROR\0", walk)
        self.assertIn(self.public.encode() + b": EICAR-Test-File FOUND\0", walk)
        self.assertNotIn(self.secret.encode(), walk)
        multi = self.as_nobody(b"zMULTISCAN " + self.svc.dir.encode() + b"\0")
        self.assertEqual(sorted(multi.split(b"\0")), sorted(walk.split(b"\0")))
        self.assertEqual(self.as_nobody(instream(EICAR)), b"stream: EICAR-Test-File FOUND\0")

    def test_one_tree_has_the_same_outcomes_through_every_door(self):
        # Found, clean, not fully scanned (a member over its limit, an encrypted one), and a
        # folder the client may not enter: the command line alone, the command line through
        # the service, and the service's own walks, each as a user who may not read all.
        tree = os.path.join(self.svc.dir, "table")
        os.makedirs(os.path.join(tree, "closed"))
        shutil.copy(os.path.join(SAMPLES, "eicar.com"), os.path.join(tree, "found.com"))
        shutil.copy(os.path.join(SAMPLES, "eicar.com"), os.path.join(tree, "closed", "inside.com"))
        with open(os.path.join(tree, "plain.txt"), "w") as f:
            f.write("hello")
        with open(os.path.join(tree, "huge.zip"), "wb") as f:
            f.write(b"PK\x03\x04" + os.urandom(6 << 20))
        subprocess.run(["zip", "-q", "-j", "-P", "pw", os.path.join(tree, "locked.zip"), os.path.join(tree, "plain.txt")],
                       check=True)
        for p in [tree] + [os.path.join(tree, n) for n in os.listdir(tree)]:
            os.chmod(p, 0o755 if os.path.isdir(p) else 0o644)
        os.chmod(os.path.join(tree, "closed"), 0o700)
        own = os.path.join(self.svc.dir, "nobody")
        os.makedirs(own)
        os.chown(own, 65534, 65534)
        # The member over its limit: the service's MaxFileSize is 5M, and so is the command line's.
        base = [CLI, "--app-folder=" + self.svc.app, "--machine=" + os.path.join(own, "machine"), "scan", "--archives",
                "--show-skipped", "--max-filesize=5M"]

        def cli(*args):
            p = subprocess.run(base + list(args) + [tree], capture_output=True, text=True, user=65534, group=65534,
                               extra_groups=[], cwd="/", env=dict(os.environ, HOME=own, XDG_DATA_HOME=own,
                                                                  XDG_CACHE_HOME=own), timeout=60)
            # stderr: the errors of the scan (the archive readers' messages are the command line's own).
            return (p.returncode, [l for l in p.stdout.splitlines() if not l.startswith("Time: ")],
                    sorted(l for l in p.stderr.splitlines() if l.endswith(": Access denied")))
        alone = cli()
        served = cli("--service=" + self.svc.sock)
        self.assertEqual(served, alone)
        rc, out, err = alone
        self.assertEqual(rc, 1)
        self.assertIn(os.path.join(tree, "found.com") + ": EICAR-Test-File FOUND", out)
        self.assertIn(os.path.join(tree, "huge.zip") + ": MaxFileSize SKIPPED", out)
        self.assertIn(os.path.join(tree, "locked.zip") + "|> plain.txt: Encrypted SKIPPED", out)
        self.assertIn(os.path.join(tree, "closed") + ": Unreadable SKIPPED", out)
        self.assertIn("Not fully scanned: 3", out)
        self.assertEqual(err, [os.path.join(tree, "closed") + ": Access denied"])
        self.assertFalse([l for l in out if "inside.com" in l])
        for command in (b"CONTSCAN", b"MULTISCAN"):
            reply = sorted(self.as_nobody(b"z" + command + b" " + tree.encode() + b"\0").decode().split("\0")[:-1])
            self.assertEqual(reply, [os.path.join(tree, "closed") + ": Access denied. ERROR",
                                     os.path.join(tree, "found.com") + ": EICAR-Test-File FOUND"], command)

    def test_only_root_or_the_group_stops_or_reloads(self):
        self.assertEqual(self.as_nobody(b"zRELOAD\0"), b"RELOAD: Access denied. ERROR\0")
        self.assertEqual(self.as_nobody(b"zSHUTDOWN\0"), b"SHUTDOWN: Access denied. ERROR\0")
        self.assertEqual(self.svc.ask(b"zPING\0"), b"PONG\0")
        self.assertEqual(self.svc.ask(b"zRELOAD\0"), b"RELOADING\0")
        self.assertEqual(self.svc.ask(b"zSHUTDOWN\0"), b"")
        self.assertEqual(self.svc.proc.wait(5), 0)
        self.assertFalse(os.path.exists(self.svc.sock))


class Lifecycle(unittest.TestCase):
    def db_add(self, svc, name):
        db = os.path.join(svc.app, "VirDb", "db1.dbC")
        done = subprocess.run([CLI, "--app-folder=" + svc.app, "--machine=" + os.path.join(svc.dir, "machine"),
                               "db", "add", db, name, os.path.join(SAMPLES, "notes.txt")], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)

    def records(self, svc):
        return int(svc.ask(b"zVERSION\0").split(b"/")[1])

    def wait_for(self, check, seconds=10):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if check():
                return True
            time.sleep(0.05)
        return False

    def test_reload_swaps_or_keeps_the_database(self):
        svc = Service()
        self.addCleanup(svc.stop)
        notes = os.path.join(SAMPLES, "notes.txt").encode()
        before = self.records(svc)
        self.assertEqual(svc.ask(b"zSCAN " + notes + b"\0"), notes + b": OK\0")
        self.db_add(svc, "Test.Notes")
        self.assertEqual(svc.ask(b"zRELOAD\0"), b"RELOADING\0")
        self.assertTrue(self.wait_for(lambda: self.records(svc) == before + 1))
        self.assertEqual(svc.ask(b"zSCAN " + notes + b"\0"), notes + b": Test.Notes FOUND\0")
        self.db_add(svc, "Test.Notes2")
        os.kill(svc.proc.pid, signal.SIGUSR2)
        self.assertTrue(self.wait_for(lambda: self.records(svc) == before + 2))
        # A database that cannot be read keeps the loaded one, and the log says why.
        os.remove(os.path.join(svc.app, "VirDb", "db1.dbC"))
        self.assertEqual(svc.ask(b"zRELOAD\0"), b"RELOADING\0")
        self.assertTrue(self.wait_for(lambda: "reload failed" in svc.log_text()))
        self.assertEqual(self.records(svc), before + 2)
        self.assertEqual(svc.ask(b"zSCAN " + notes + b"\0"), notes + b": Test.Notes FOUND\0")

    def test_sighup_opens_the_log_again(self):
        svc = Service()
        self.addCleanup(svc.stop)
        os.rename(svc.log, svc.log + ".1")
        os.kill(svc.proc.pid, signal.SIGHUP)
        self.assertTrue(self.wait_for(lambda: os.path.exists(svc.log)))
        self.assertEqual(svc.ask(b"zPING\0"), b"PONG\0")  # still serving

    def test_sigterm_ends_at_once_and_removes_the_socket(self):
        svc = Service()
        self.addCleanup(svc.stop)
        waiting = socket.socket(socket.AF_UNIX)
        waiting.connect(svc.sock)
        waiting.sendall(b"zIDSESSION\0zPING\0")  # a session left open
        started = time.time()
        svc.proc.send_signal(signal.SIGTERM)
        self.assertEqual(svc.proc.wait(5), 0)
        self.assertLess(time.time() - started, 2.0)
        self.assertFalse(os.path.exists(svc.sock))
        waiting.close()

    def test_background_start_returns_when_ready(self):
        svc = Service(foreground=False)
        self.addCleanup(svc.stop)
        self.assertEqual(svc.ask(b"zPING\0"), b"PONG\0")
        pid = svc.pid()
        os.kill(pid, signal.SIGTERM)
        self.assertTrue(self.wait_for(lambda: not os.path.exists(svc.sock), 3))

    def test_a_second_service_on_the_socket_is_refused(self):
        svc = Service()
        self.addCleanup(svc.stop)
        done = subprocess.run(svc.cmd, capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 2)
        self.assertIn("already answers", done.stderr)
        self.assertEqual(svc.ask(b"zPING\0"), b"PONG\0")

    def test_bad_configuration_names_its_line(self):
        svc = Service()
        self.addCleanup(svc.stop)
        bad = os.path.join(svc.dir, "bad.conf")
        with open(bad, "w") as f:
            f.write("LocalSocket /tmp/x.sock\nMaxThreads many\n")
        done = subprocess.run([ZEFOD, "--config=" + bad, "--foreground"], capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 2)
        self.assertIn("bad.conf:2: bad value for MaxThreads: many", done.stderr)


class Bounds(unittest.TestCase):
    def setUp(self):
        self.svc = Service("CommandReadTimeout 1\nIdleTimeout 2\nStreamMaxLength 1K\nMaxConnections 1200\n")
        self.addCleanup(self.svc.stop)

    def rss_kib(self):
        with open("/proc/%d/status" % self.svc.proc.pid) as f:
            return int([l for l in f if l.startswith("VmRSS:")][0].split()[1])

    def test_stalls_garbage_and_cut_streams(self):
        started = time.time()
        self.assertEqual(self.svc.ask(b"zSCA", timeout=5), b"COMMAND READ TIMED OUT\n")
        self.assertLess(time.time() - started, 3)
        self.assertEqual(self.svc.ask(b"", timeout=5), b"COMMAND READ TIMED OUT\n")
        self.assertEqual(self.svc.ask(b"zIDSESSION\0", timeout=6), b"")  # an idle session is closed
        self.assertEqual(self.svc.ask(os.urandom(4096).replace(b"z", b"a").replace(b"n", b"b") + b"\n"),
                         b"UNKNOWN COMMAND\n")
        self.assertEqual(self.svc.ask(b"z" + b"A" * 20000 + b"\0"), b"COMMAND TOO LONG. ERROR\0")
        self.assertEqual(self.svc.ask(instream(b"x" * 2000)), b"INSTREAM size limit exceeded. ERROR\0")
        for cut in (b"zINSTREAM\0" + struct.pack(">I", 500) + b"abc", b"zINSTREAM\0\0\0", b"zFILDES\0"):
            s = socket.socket(socket.AF_UNIX)
            s.connect(self.svc.sock)
            s.sendall(cut)
            s.close()
        self.assertEqual(self.svc.ask(instream(EICAR)), b"stream: EICAR-Test-File FOUND\0")

    def test_a_thousand_idle_connections_stop_nobody(self):
        import resource
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
        before = self.rss_kib()
        idle = []
        for i in range(1000):
            s = socket.socket(socket.AF_UNIX)
            s.connect(self.svc.sock)
            s.sendall(b"zIDSESSION\0" if i % 2 else b"zSCAN /")  # sessions and half commands
            idle.append(s)
        started = time.time()
        self.assertEqual(self.svc.ask(b"zPING\0"), b"PONG\0")
        self.assertLess(time.time() - started, 1.0)
        self.assertLess(self.rss_kib() - before, 64 * 1024)
        for s in idle:
            s.close()
        self.assertEqual(self.svc.ask(instream(EICAR)), b"stream: EICAR-Test-File FOUND\0")

    def test_a_client_that_does_not_read(self):
        tree = os.path.join(self.svc.dir, "tree")
        for i in range(300):
            d = os.path.join(tree, "d%03d" % i)
            os.makedirs(d)
            shutil.copy(os.path.join(SAMPLES, "eicar.com"), os.path.join(d, "e" * 200 + ".com"))
        s = socket.socket(socket.AF_UNIX)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.connect(self.svc.sock)
        s.sendall(b"zCONTSCAN " + tree.encode() + b"\0")
        time.sleep(0.5)  # replies pile up unread
        self.assertEqual(self.svc.ask(b"zPING\0"), b"PONG\0")
        out = b""
        s.settimeout(10)
        while True:
            d = s.recv(65536)
            if not d:
                break
            out += d
        self.assertEqual(out.count(b" FOUND\0"), 300)


class Tcp(unittest.TestCase):
    def test_loopback_stream_and_paths_as_nobody(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        svc = Service("TCPSocket %d\n" % port)
        self.addCleanup(svc.stop)
        addr = ("127.0.0.1", port)
        self.assertEqual(exchange(addr, b"zPING\0", family=socket.AF_INET), b"PONG\0")
        self.assertEqual(exchange(addr, instream(EICAR), family=socket.AF_INET), b"stream: EICAR-Test-File FOUND\0")
        self.assertEqual(exchange(addr, b"zSHUTDOWN\0", family=socket.AF_INET), b"SHUTDOWN: Access denied. ERROR\0")
        listening = subprocess.run(["ss", "-Hltn", "sport = :%d" % port], capture_output=True, text=True).stdout
        if listening:
            self.assertIn("127.0.0.1:%d" % port, listening)
        if IS_ROOT:
            hidden = os.path.join(svc.dir, "hidden.com")
            shutil.copy(os.path.join(SAMPLES, "eicar.com"), hidden)
            os.chmod(hidden, 0o600)
            self.assertEqual(exchange(addr, b"zSCAN " + hidden.encode() + b"\0", family=socket.AF_INET),
                             hidden.encode() + b": Access denied. ERROR\0")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
