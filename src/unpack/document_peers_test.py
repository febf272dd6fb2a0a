#!/usr/bin/env python3
"""Mail, documents and web pages made by real tools (mpack, uuencode, Python's email and
mailbox, qpdf) and by the small writers in tests/fixtures, and Debian's clamav-testfiles:
zefo-cli finds the payload inside each wherever clamscan does (a hash signature of the same
payload), and zefod gives a stream sent by clamdscan --stream the verdict a path scan gives.

Usage: document_peers_test.py ZEFO_CLI ZEFOD SOURCE_DIR
"""
import array
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

CLI, ZEFOD, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]
BIN = os.path.dirname(CLI)
FIXTURES = os.path.join(SOURCE, "tests", "fixtures")
TESTFILES = "/usr/share/clamav-testfiles"
TEN = ["clam.mail", "clam.exe.mbox.base64", "clam.exe.mbox.uu", "clam.tnef", "clam.exe.binhex", "clam.ole.doc",
       "clam.ppt", "clam.pdf", "clam.exe.rtf", "clam.exe.html"]
PAYLOAD = b"ZEFO document payload, harmless bytes, not a program.\r\n" + bytes((i * 7 + 3) % 251 for i in range(3000))
sys.path.insert(0, FIXTURES)
import synthetic  # noqa: E402

NOTE = synthetic.EICAR + b"\r\n" + b"A line of a harmless note, long enough to be cut by quoted-printable = yes.\r\n" * 6


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=120, **kw)


class Peers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zefo-documents-")
        t = cls.tmp
        cls.machine = os.path.join(t, "machine")
        for name, data in (("payload.exe", PAYLOAD), ("note.txt", NOTE)):
            with open(os.path.join(t, name), "wb") as f:
                f.write(data)
        cls.docs, cls.mail = os.path.join(t, "docs"), os.path.join(t, "mail")
        subprocess.run([sys.executable, os.path.join(FIXTURES, "make_documents.py"), cls.docs,
                        os.path.join(t, "payload.exe")], check=True)
        subprocess.run([sys.executable, os.path.join(FIXTURES, "make_mail.py"), cls.mail, os.path.join(t, "payload.exe"),
                        os.path.join(t, "note.txt")], check=True)
        cls.tools = []
        if shutil.which("mpack"):
            run(["mpack", "-s", "made by mpack", "-o", os.path.join(cls.mail, "mpack.eml"), os.path.join(t, "payload.exe")])
            cls.tools.append("mpack.eml")
        if shutil.which("uuencode"):
            body = run(["uuencode", os.path.join(t, "payload.exe"), "payload.exe"]).stdout
            with open(os.path.join(cls.mail, "uuencode.eml"), "wb") as f:
                f.write(b"From: a@example.com\nTo: b@example.com\nSubject: uu\n\nSee below.\n\n" + body)
            cls.tools.append("uuencode.eml")
        if shutil.which("qpdf"):
            src = os.path.join(cls.docs, "pdf-embedded-file.pdf")
            run(["qpdf", "--object-streams=generate", "--compress-streams=y", src, os.path.join(cls.docs, "qpdf-objstm.pdf")])
            run(["qpdf", "--encrypt", "user", "owner", "256", "--", src, os.path.join(t, "qpdf-encrypted.pdf")])
        # The database: the shipped one and the payloads' fingerprints; clamscan's: their MD5s.
        cls.db = os.path.join(t, "db1.dbC")
        shutil.copy(os.path.join(BIN, "VirDb", "db1.dbC"), cls.db)
        cls.clamdb = os.path.join(t, "clamdb")
        os.makedirs(cls.clamdb)
        samples = [("Zefo.Test.Payload", PAYLOAD), ("Zefo.Test.Note", NOTE),
                   ("Zefo.Test.Macro", read(os.path.join(cls.docs, "macro-source.txt")))]
        if os.path.exists(os.path.join(TESTFILES, "clam.exe")):
            samples.append(("ClamAV.Test.File", read(os.path.join(TESTFILES, "clam.exe"))))
        lines = []
        for name, data in samples:
            path = os.path.join(t, name + ".sample")
            with open(path, "wb") as f:
                f.write(data)
            assert cls.cli("db", "add", cls.db, name, path).returncode == 0
            lines.append("%s:%d:%s" % (hashlib.md5(data).hexdigest(), len(data), name))
        with open(os.path.join(cls.clamdb, "payloads.hdb"), "w") as f:
            f.write("\n".join(lines) + "\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def cli(cls, *args):
        return run([CLI, "--machine=" + cls.machine, *args])

    def zefo(self, path):
        """The scan's lines for the file: (path, name or reason, FOUND/SKIPPED)."""
        p = self.cli("scan", "--no-cache", "--db=" + self.db, "--show-skipped", path)
        self.assertIn(p.returncode, (0, 1), p.stderr)
        rows = []
        for line in p.stdout.decode("utf-8", "replace").splitlines():
            for status in (" FOUND", " SKIPPED"):
                if line.endswith(status):
                    where, _, what = line[: -len(status)].rpartition(": ")
                    rows.append((where, what, status.strip()))
        return rows

    def clam(self, path):
        p = run(["clamscan", "-d", self.clamdb, "--no-summary", path])
        line = p.stdout.decode("utf-8", "replace").strip()
        return line.rsplit(": ", 1)[1].replace(".UNOFFICIAL", "").replace(" FOUND", "") if line.endswith("FOUND") else None

    def found(self, path, name, inner):
        rows = self.zefo(path)
        self.assertIn((path + "|> " + inner, name, "FOUND"), rows, rows)

    @unittest.skipUnless(os.path.exists(os.path.join(TESTFILES, "clam.exe")), "clamav-testfiles is not installed")
    def test_the_ten_testfiles_are_found_as_clamscan_finds_them(self):
        for name in TEN:
            path = os.path.join(TESTFILES, name)
            with self.subTest(file=name):
                rows = self.zefo(path)
                self.assertEqual([r[1:] for r in rows], [("ClamAV.Test.File", "FOUND")], rows)
                self.assertTrue(rows[0][0].startswith(path + "|> "), rows)
                if shutil.which("clamscan"):
                    self.assertEqual(self.clam(path), "ClamAV.Test.File")

    def test_mail_made_by_tools_names_each_part(self):
        cases = [("nested.eml", "r\u00e9sum\u00e9.exe", "Zefo.Test.Payload"),
                 ("encoded-word.eml", "\u00fcber.exe", "Zefo.Test.Payload"),
                 ("quoted-printable.eml", "note.txt", None),
                 ("three.mbox", "last.exe", "Zefo.Test.Payload")]
        cases += [(tool, "payload.exe", "Zefo.Test.Payload") for tool in self.tools]
        # A text part's bytes as clamscan hashes them have its own line ends: no peer verdict.
        for file, part, name in cases:
            path = os.path.join(self.mail, file)
            with self.subTest(file=file):
                self.found(path, name or "Zefo.Test.Note", part)
                if name and shutil.which("clamscan"):
                    self.assertEqual(self.clam(path), name)

    def test_documents_through_every_container(self):
        cases = [("word-with-object.doc", "ObjectPool/_1234567/payload.exe"), ("rtf-with-object.rtf", "payload.exe"),
                 ("pdf-embedded-file.pdf", "payload.exe"), ("page-with-data-uri.html", "data-1")]
        cases += [("pdf-%s.pdf" % f, "obj-3") for f in ("FlateDecode", "ASCIIHexDecode", "ASCII85Decode", "LZWDecode",
                                                        "RunLengthDecode", "chain", "chain-hex-lzw", "predictor")]
        if os.path.exists(os.path.join(self.docs, "qpdf-objstm.pdf")):
            cases.append(("qpdf-objstm.pdf", "payload.exe"))
        # Streams clamscan 1.4.6 does not decode (seen): RunLength, LZW alone, predictors.
        clam_misses = {"pdf-RunLengthDecode.pdf", "pdf-LZWDecode.pdf", "pdf-predictor.pdf"}
        for file, inner in cases:
            path = os.path.join(self.docs, file)
            with self.subTest(file=file):
                self.found(path, "Zefo.Test.Payload", inner)
                if shutil.which("clamscan"):
                    self.assertEqual(self.clam(path), None if file in clam_misses else "Zefo.Test.Payload")

    def test_macro_source_is_seen(self):
        # The embedded payload is named first; a database without it shows the macro's source.
        db_only_macro = os.path.join(self.tmp, "macro-only.dbC")
        shutil.copy(os.path.join(BIN, "VirDb", "db1.dbC"), db_only_macro)
        self.cli("db", "add", db_only_macro, "Zefo.Test.Macro", os.path.join(self.tmp, "Zefo.Test.Macro.sample"))
        p = self.cli("scan", "--no-cache", "--db=" + db_only_macro, os.path.join(self.docs, "word-with-object.doc"))
        self.assertIn("word-with-object.doc|> Macros/VBA/Module1.vba: Zefo.Test.Macro FOUND", p.stdout.decode())

    def test_encrypted_pdf_is_not_fully_scanned(self):
        path = os.path.join(self.tmp, "qpdf-encrypted.pdf")
        if not os.path.exists(path):
            self.skipTest("qpdf is not installed")
        self.assertEqual(self.zefo(path), [(path, "Encrypted", "SKIPPED")])

    def test_broken_mail_gives_what_it_can_and_is_damaged(self):
        path = os.path.join(self.mail, "cut.eml")
        rows = self.zefo(path)
        self.assertIn((path + "|> r\u00e9sum\u00e9.exe", "Zefo.Test.Payload", "FOUND"), rows)
        # Cut where nothing is found any more: a damaged message, no crash.
        data = read(os.path.join(self.mail, "quoted-printable.eml"))
        for keep in range(50, len(data), max(1, len(data) // 23)):
            cut = os.path.join(self.tmp, "cut-%d.eml" % keep)
            with open(cut, "wb") as f:
                f.write(data[:keep])
            rows = self.zefo(cut)
            if not any(r[2] == "FOUND" for r in rows) and b"boundary" in data[:keep] and keep > data.find(b"\n--"):
                self.assertIn((cut, "Damaged", "SKIPPED"), rows)


class Service:
    """A private zefod on a socket of its own, with the test's database."""

    def __init__(self, db):
        self.dir = tempfile.mkdtemp(prefix="zefod-documents-")
        os.chmod(self.dir, 0o755)
        app = os.path.join(self.dir, "app")
        os.makedirs(os.path.join(app, "VirDb"))
        shutil.copy(db, os.path.join(app, "VirDb", "db1.dbC"))
        shutil.copy(os.path.join(BIN, "Setting.ini"), os.path.join(app, "Setting.ini"))
        self.sock = os.path.join(self.dir, "zefod.sock")
        conf = os.path.join(self.dir, "zefod.conf")
        with open(conf, "w") as f:
            f.write("LocalSocket %s\nLogFile %s/zefod.log\nScanArchive yes\nStateDirectory %s/state\n"
                    % (self.sock, self.dir, self.dir))
        self.proc = subprocess.Popen([ZEFOD, "--config=" + conf, "--app-folder=" + app, "--foreground",
                                      "--machine=" + os.path.join(self.dir, "machine")], stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                with socket.socket(socket.AF_UNIX) as s:
                    s.settimeout(1)
                    s.connect(self.sock)
                    s.sendall(b"zPING\0")
                    if s.recv(16) == b"PONG\0":
                        return
            except OSError:
                time.sleep(0.05)
        raise AssertionError("zefod never answered PING")

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


@unittest.skipUnless(shutil.which("clamdscan"), "clamdscan is not installed")
class Streams(unittest.TestCase):
    def test_streams_get_the_verdict_of_the_path(self):
        tmp = tempfile.mkdtemp(prefix="zefo-streams-")
        self.addCleanup(shutil.rmtree, tmp, True)
        db = os.path.join(tmp, "db1.dbC")
        shutil.copy(os.path.join(BIN, "VirDb", "db1.dbC"), db)
        files = os.path.join(tmp, "files")
        shutil.copytree(os.path.join(SOURCE, "samples"), files)
        if os.path.exists(os.path.join(TESTFILES, "clam.exe")):
            run([CLI, "--machine=" + os.path.join(tmp, "m"), "db", "add", db, "ClamAV.Test.File",
                 os.path.join(TESTFILES, "clam.exe")])
            for name in TEN:
                shutil.copy(os.path.join(TESTFILES, name), os.path.join(files, name))
        svc = Service(db)
        self.addCleanup(svc.stop)
        conf = os.path.join(tmp, "clamd.conf")
        with open(conf, "w") as f:
            f.write("LocalSocket %s\n" % svc.sock)
        paths = sorted(os.path.join(d, n) for d, _, ns in os.walk(files) for n in ns)

        def verdicts(*mode):
            out = {}
            for p in paths:
                line = run(["clamdscan", "-c", conf, "--no-summary", *mode, p]).stdout.decode().strip()
                out[os.path.relpath(p, files)] = line.rsplit(": ", 1)[-1]
            return out

        by_path, by_stream = verdicts(), verdicts("--stream")
        for p in sorted(by_path):
            print("%-28s path: %-34s stream: %s" % (p, by_path[p], by_stream[p]), file=sys.stderr)
        # Every sample's kind shows in its bytes (what only a name can show, such as the words of
        # a Conficker file named *VMX, is not among them).
        found = [p for p, v in by_path.items() if v.endswith("FOUND")]
        for p in sorted(by_path):
            with self.subTest(file=p):
                self.assertEqual(by_stream[p], by_path[p])
        print("\npath scan finds %d, stream scan finds %d of them" %
              (len(found), sum(by_stream[p] == by_path[p] for p in found)), file=sys.stderr)
        # FILDES of a file without a name (removed once open) is typed as a stream is.
        for p in ("shortcut/readme.lnk", "scripts/installer.vbs", "html/page.html", "autorun/autorun.inf"):
            with self.subTest(fildes=p):
                copy = os.path.join(tmp, "unnamed")
                shutil.copy(os.path.join(files, p), copy)
                with open(copy, "rb") as f:
                    os.unlink(copy)
                    with socket.socket(socket.AF_UNIX) as s:
                        s.settimeout(10)
                        s.connect(svc.sock)
                        s.sendall(b"zFILDES\0")
                        s.sendmsg([b"\0"], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", [f.fileno()]))])
                        reply = s.recv(4096).decode().rstrip("\0")
                self.assertEqual(reply.split(": ", 1)[1], by_path[p])


if __name__ == "__main__":
    unittest.main()
