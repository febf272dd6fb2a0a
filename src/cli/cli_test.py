#!/usr/bin/env python3
"""The zefo-cli contract: command forms, outputs, exit codes and error lines."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

CLI = sys.argv[1]
SOURCE = os.path.abspath(sys.argv[2])
del sys.argv[1:3]


def nobody_can_run():
    """Whether the build's program runs as the user nobody (root here, the build readable to all)."""
    try:
        return subprocess.run([os.path.abspath(CLI), "--help"], capture_output=True, user=65534, group=65534,
                              extra_groups=[], cwd="/").returncode == 0
    except OSError:
        return False


class CliTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zefo-cli-test-")
        self.machine = os.path.join(self.tmp, "machine")
        self.app = os.path.join(self.tmp, "app")
        os.makedirs(os.path.join(self.app, "VirDb"))
        shutil.copy(os.path.join(os.path.dirname(CLI), "VirDb", "db1.dbC"), os.path.join(self.app, "VirDb"))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_cli(self, *args):
        # The desktop's autostart entry and file-manager actions go to folders of the test.
        env = dict(os.environ, HOME=os.path.join(self.tmp, "home"), XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                   XDG_DATA_HOME=os.path.join(self.tmp, "data"), XDG_CACHE_HOME=os.path.join(self.tmp, "cache"))
        p = subprocess.run([CLI, "--machine=" + self.machine, "--app-folder=" + self.app, *args],
                           capture_output=True, timeout=60, env=env)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")

    def path(self, name, data=None):
        p = os.path.join(self.tmp, name)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p

    def test_fingerprint_prints_both_fingerprints(self):
        abc = self.path("abc", b"abc")
        empty = self.path("empty", b"")
        rc, out, _ = self.run_cli("fingerprint", abc, empty)
        self.assertEqual(rc, 0)
        self.assertEqual(out, "16\t119980\t%s\n\t\t%s\n" % (abc, empty))

    def test_bad_input_gives_one_line_exit_2_and_no_output(self):
        abc = self.path("abc", b"abc")
        cases = [
            ("fingerprint", abc, self.path("missing")),
            ("fingerprint", self.tmp),
            ("he3", "encode", self.path("missing"), self.path("out")),
            ("he3", "squash", abc, self.path("out")),
            ("xor", abc),
            ("xor", abc, self.path("out"), "--key="),
            ("db", "info", self.path("missing")),
            ("db", "info", abc),
            ("settings", "write", self.path("s.ini"), "0", "1"),
            ("settings", "write", self.path("s.ini"), *["3"] * 9),
            ("scan", self.path("missing")),
            ("scan", "--entry=nowhere", abc),
            ("scan", "--threads=0", abc),
            ("nonsense",),
        ]
        for args in cases:
            rc, out, err = self.run_cli(*args)
            self.assertEqual(rc, 2, args)
            self.assertEqual(out, "", args)
            self.assertEqual(len(err.strip().splitlines()[:1]), 1, args)
            self.assertTrue(err.startswith("zefo-cli: "), (args, err))
        self.assertFalse(os.path.exists(self.path("out")))
        self.assertFalse(os.path.exists(self.path("s.ini")))

    def test_he3_round_trip_and_rejection(self):
        src = self.path("text", b"the quick brown fox " * 50)
        packed, unpacked = self.path("packed"), self.path("unpacked")
        self.assertEqual(self.run_cli("he3", "encode", src, packed)[0], 0)
        self.assertLess(os.path.getsize(packed), os.path.getsize(src))
        self.assertEqual(self.run_cli("he3", "decode", packed, unpacked)[0], 0)
        self.assertEqual(open(unpacked, "rb").read(), open(src, "rb").read())
        bad = self.path("bad", b"HEX\rwhatever")
        out = self.path("never")
        rc, _, err = self.run_cli("he3", "decode", bad, out)
        self.assertEqual(rc, 1)
        self.assertEqual(err, "HuffmanDecode(): The data either was not compressed with HE3 or is corrupt "
                              "(identification string not found)\n")
        self.assertFalse(os.path.exists(out))

    def test_xor_with_default_and_given_key(self):
        src = self.path("plain", b"QELVUmbHRiQ")
        out = self.path("x")
        self.assertEqual(self.run_cli("xor", src, out)[0], 0)
        self.assertEqual(open(out, "rb").read(), b"\0" * 10 + b"\0")
        self.assertEqual(self.run_cli("xor", src, out, "--key=A")[0], 0)
        self.assertEqual(open(out, "rb").read(), bytes(b ^ ord("A") for b in b"QELVUmbHRiQ"))

    def test_db_add_list_lookup(self):
        db = self.path("db.dbC")
        s1, s2 = self.path("s1", b"abc"), self.path("s2", b"M")
        self.assertEqual(self.run_cli("db", "add", db, "Worm.A", s1, s2)[0], 0)
        self.assertEqual(self.run_cli("db", "add", db, "Worm.B", s1)[0], 0)
        rc, out, _ = self.run_cli("db", "list", db)
        self.assertEqual(out, "16:Worm.A\nD4:Worm.A\n16:Worm.B\n")
        self.assertEqual(self.run_cli("db", "lookup", db, "16")[:2], (0, "Worm.A\n"))
        self.assertEqual(self.run_cli("db", "lookup", db, "17")[:2], (1, ""))
        rc, out, _ = self.run_cli("db", "info", db)
        self.assertRegex(out, r"^date: \d{4}-\d\d-\d\d\nrecords: 3\n$")
        self.assertEqual(self.run_cli("db", "add", db, "Bad:Name", s1)[0], 2)

    def test_settings_write_and_show(self):
        ini = self.path("Setting.ini")
        self.assertEqual(self.run_cli("settings", "write", ini, *"1 0 1 0 0 1 1 1 0".split())[0], 0)
        self.assertEqual(self.run_cli("settings", "show", ini)[1], "1 0 1 0 0 1 1 1 0\n")
        # A file written with the design values is 18 characters of text inside the codecs.
        self.assertEqual(self.run_cli("settings", "write", ini, *"0 0 1 0 0 1 0 0 0".split())[0], 0)
        rc, out, _ = self.run_cli("xor", ini, self.path("inner"))
        self.assertEqual(self.run_cli("he3", "decode", self.path("inner"), self.path("text"))[0], 0)
        self.assertEqual(open(self.path("text"), "rb").read(), b"0\r0\r1\r0\r0\r1\r0\r0\r0\r")

    def test_scan_names_the_shipped_samples(self):
        samples = os.path.join(SOURCE, "samples")
        rc, out, _ = self.run_cli("scan", samples)
        self.assertEqual(rc, 1)
        lines = out.splitlines()
        self.assertIn("%s: EICAR-Test-File FOUND" % os.path.join(samples, "eicar.com"), lines)
        self.assertIn("%s: VBS.ZefoSample.Worm FOUND" % os.path.join(samples, "zefo-sample-worm.vbs"), lines)
        self.assertNotIn("notes.txt", out)
        rc, out, _ = self.run_cli("--machine-paths", "scan", "--json", os.path.join(samples, "eicar.com"))
        self.assertEqual(rc, 1)
        row, summary = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(summary["summary"]["detected"], 1)
        self.assertEqual(row["name"], "EICAR-Test-File")
        self.assertEqual(row["size"], "68")
        self.assertEqual(row["path"], os.path.join(samples, "eicar.com"))
        self.assertTrue(row["machine_path"].startswith("Z:\\"))
        clean = self.path("clean.txt", b"nothing here")
        rc, out, _ = self.run_cli("scan", "--filter-ext", clean, self.path("x.jpg", b"abc"))
        self.assertEqual(rc, 0)
        self.assertIn("Files scanned: 2\nFiles ignored: 1\nFiles excluded: 0\nNot fully scanned: 0\nDetected: 0\n", out)

    def test_exclusions_leave_out_folders_files_and_extensions(self):
        tree = os.path.join(self.tmp, "tree")
        for sub in ("dev", "development", "keep"):
            os.makedirs(os.path.join(tree, sub))
            shutil.copy(os.path.join(SOURCE, "samples", "eicar.com"), os.path.join(tree, sub, "e.com"))
        shutil.copy(os.path.join(SOURCE, "samples", "eicar.com"), os.path.join(tree, "keep", "e.iso"))
        for item in (os.path.join(tree, "dev") + "/", "*.ISO", os.path.join(tree, "keep", "nothing-here")):
            self.assertEqual(self.run_cli("exclude", "add", item)[0], 0)
        self.assertEqual(self.run_cli("exclude", "add", "*.")[0], 2)
        rc, out, _ = self.run_cli("exclude", "list")
        self.assertEqual(out.splitlines(), [os.path.join(tree, "dev"), "*.ISO", os.path.join(tree, "keep", "nothing-here")])
        rc, out, _ = self.run_cli("scan", "--show-excluded", tree)
        self.assertEqual(rc, 1)
        lines = out.splitlines()
        self.assertIn(os.path.join(tree, "dev") + ": Excluded", lines)
        self.assertIn(os.path.join(tree, "keep", "e.iso") + ": Excluded", lines)
        self.assertIn(os.path.join(tree, "development", "e.com") + ": EICAR-Test-File FOUND", lines)
        self.assertIn(os.path.join(tree, "keep", "e.com") + ": EICAR-Test-File FOUND", lines)
        self.assertIn("Files excluded: 2", lines)
        self.assertNotIn(os.path.join(tree, "dev", "e.com") + ": EICAR-Test-File FOUND", lines)
        rc, out, _ = self.run_cli("scan", "--json", "--show-excluded", os.path.join(tree, "dev", "e.com"))
        self.assertEqual((rc, json.loads(out.splitlines()[0])["status"]), (0, "excluded"))
        self.assertEqual(self.run_cli("exclude", "remove", os.path.join(tree, "dev"))[0], 0)
        self.assertEqual(self.run_cli("exclude", "remove", os.path.join(tree, "dev"))[0], 1)
        rc, out, _ = self.run_cli("scan", tree)
        self.assertIn(os.path.join(tree, "dev", "e.com") + ": EICAR-Test-File FOUND", out.splitlines())

    def test_history_records_each_scan_as_its_summary_says(self):
        samples = os.path.join(SOURCE, "samples")
        rc, out, _ = self.run_cli("scan", "--archives", samples)
        summary = dict(l.split(": ", 1) for l in out.splitlines() if l.startswith(("Files", "Detected", "Not fully")))
        victim = self.path("victim.com", open(os.path.join(samples, "eicar.com"), "rb").read())
        self.run_cli("scan", "--fix=quarantine", victim)
        rc, out, _ = self.run_cli("history", "list")
        rows = [l.split("\t") for l in out.splitlines()]
        self.assertEqual(len(rows), 2)
        self.assertEqual(rows[1][3:6], ["command line", summary["Files scanned"], summary["Detected"]])
        self.assertEqual(rows[1][6], samples)
        rc, out, _ = self.run_cli("history", "show", rows[0][0])
        self.assertIn(victim + ": EICAR-Test-File FOUND (quarantined)", out.splitlines())
        qfile = self.run_cli("quarantine", "list")[1].splitlines()[0].split("\t")[2]
        self.assertEqual(self.run_cli("quarantine", "restore", qfile)[0], 0)
        rc, out, _ = self.run_cli("history", "show", rows[0][0])
        self.assertIn(victim + ": EICAR-Test-File FOUND (restored)", out.splitlines())
        rc, out, _ = self.run_cli("history", "show", rows[1][0], "--json")
        shown = json.loads(out)
        self.assertEqual(len(shown["detections"]), int(summary["Detected"]))
        self.assertEqual(shown["excluded"], int(summary["Files excluded"]))
        self.assertEqual(shown["skipped"], int(summary["Not fully scanned"]))
        self.assertEqual(self.run_cli("history", "show", "99999")[0], 1)
        # A scan killed on its way (here one waiting on a service that never answers) leaves the
        # history as it was, readable.
        import socket
        silent = socket.socket(socket.AF_UNIX)
        silent.bind(os.path.join(self.tmp, "silent.sock"))
        silent.listen(1)
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(self.tmp, "data"), XDG_CONFIG_HOME=os.path.join(self.tmp, "config"))
        p = subprocess.Popen([CLI, "--machine=" + self.machine, "--app-folder=" + self.app, "scan",
                              "--service=" + os.path.join(self.tmp, "silent.sock"), samples],
                             stdout=subprocess.DEVNULL, env=env)
        conn, _ = silent.accept()
        p.kill()
        p.wait()
        conn.close()
        silent.close()
        self.assertEqual(len(self.run_cli("history", "list")[1].splitlines()), 2)
        # A damaged database is said once and the scan is recorded in a new one.
        with open(os.path.join(self.tmp, "data", "zefo", "history.sqlite"), "wb") as f:
            f.write(b"Z" * 8192)
        for leftover in ("-wal", "-shm"):
            try:
                os.remove(os.path.join(self.tmp, "data", "zefo", "history.sqlite" + leftover))
            except FileNotFoundError:
                pass
        rc, out, err = self.run_cli("scan", os.path.join(samples, "notes.txt"))
        self.assertIn("was damaged", err)
        rc, out, err = self.run_cli("history", "list")
        self.assertEqual((len(out.splitlines()), err), (1, ""))
        self.assertEqual(self.run_cli("history", "clear")[0], 0)
        self.assertEqual(self.run_cli("history", "list")[1], "")

    def test_schedules_are_user_timers_that_run_a_scan(self):
        samples = os.path.join(SOURCE, "samples")
        self.assertEqual(self.run_cli("schedule", "add", "daily", "02:30", "quick")[1], "1\n")
        self.assertEqual(self.run_cli("schedule", "add", "weekly:Sun", "23:05", samples)[1], "2\n")
        for bad in (("hourly", "02:30", "quick"), ("daily", "24:00", "quick"), ("daily", "2:30", "quick"),
                    ("weekly:Someday", "02:30", "full"), ("daily", "02:30", self.path("missing"))):
            self.assertEqual(self.run_cli("schedule", "add", *bad)[0], 2, bad)
        rc, out, _ = self.run_cli("schedule", "list")
        self.assertEqual(out.splitlines(), ["1\tdaily\t02:30\tquick", "2\tweekly:Sun\t23:05\t" + samples])
        units = os.path.join(self.tmp, "config", "systemd", "user")
        timer = open(os.path.join(units, "zefo-scan-2.timer")).read()
        self.assertIn("OnCalendar=Sun *-*-* 23:05:00\n", timer)
        self.assertIn("Persistent=true\n", timer)
        service = open(os.path.join(units, "zefo-scan-2.service")).read()
        exec_line = [l for l in service.splitlines() if l.startswith("ExecStart=")][0]
        self.assertIn('scan --history-kind=schedule "%s"' % samples, exec_line)
        if shutil.which("systemd-analyze"):
            done = subprocess.run(["systemd-analyze", "verify", os.path.join(units, "zefo-scan-2.timer"),
                                   os.path.join(units, "zefo-scan-2.service")], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
        # What the unit runs, run here: its scan lands in the history as a scheduled one.
        import shlex
        argv = shlex.split(exec_line[len("ExecStart="):])
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(self.tmp, "data"))
        self.assertEqual(subprocess.run(argv, capture_output=True, env=env).returncode, 1)
        rc, out, _ = self.run_cli("history", "list")
        self.assertEqual(out.split("\t")[3], "schedule")
        self.assertEqual(self.run_cli("schedule", "remove", "1")[0], 0)
        self.assertEqual(self.run_cli("schedule", "remove", "1")[0], 1)
        self.assertEqual(self.run_cli("schedule", "list")[1].splitlines(), ["2\tweekly:Sun\t23:05\t" + samples])
        self.assertFalse(os.path.exists(os.path.join(units, "zefo-scan-1.service")))

    def test_what_the_checks_could_not_finish_is_never_clean(self):
        tree = os.path.join(self.tmp, "skips")
        os.makedirs(tree)
        secret = os.path.join(tree, "secret.txt")
        with open(secret, "w") as f:
            f.write("the password is swordfish")
        subprocess.run(["zip", "-q", "-j", "-P", "pw", os.path.join(tree, "locked.zip"), secret], check=True)
        with open(os.path.join(tree, "huge.zip"), "wb") as f:
            f.write(b"PK\x03\x04" + os.urandom(6 << 20))
        with open(os.path.join(tree, "plain.txt"), "w") as f:
            f.write("hello")
        # The unpacker reads archives past the readers' 5 MiB: a limit of its own makes huge.zip one too big.
        rc, out, _ = self.run_cli("scan", "--archives", "--show-skipped", "--max-filesize=5M", tree)
        lines = out.splitlines()
        self.assertEqual(rc, 0)
        self.assertIn(os.path.join(tree, "locked.zip") + "|> secret.txt: Encrypted SKIPPED", lines)
        self.assertIn(os.path.join(tree, "huge.zip") + ": MaxFileSize SKIPPED", lines)
        self.assertIn("Not fully scanned: 2", lines)
        rc, out, _ = self.run_cli("scan", "--archives", "--json", "--show-skipped", "--max-filesize=5M",
                                  os.path.join(tree, "huge.zip"))
        out = out.splitlines()[0]
        self.assertEqual(json.loads(out), {"path": os.path.join(tree, "huge.zip"),
                                           "machine_path": json.loads(out)["machine_path"],
                                           "status": "skipped", "reason": "MaxFileSize"})
        rc, out, _ = self.run_cli("scan", "--archives", "--alert-exceeds-max", "--max-filesize=5M", tree)
        self.assertEqual(rc, 1)
        self.assertIn(os.path.join(tree, "huge.zip") + ": Heuristics.Limits.Exceeded.MaxFileSize FOUND", out.splitlines())
        self.assertIn("Detected: 2", out.splitlines())
        # Unreadable, as a user who may not read it (where that user can run the build's program).
        if os.geteuid() == 0 and nobody_can_run():
            for d in (self.tmp, tree):
                os.chmod(d, 0o755)
            os.chmod(secret, 0o600)
            own = os.path.join(self.tmp, "nobody")
            os.makedirs(own)
            os.chown(own, 65534, 65534)
            p = subprocess.run([os.path.abspath(CLI), "--machine=" + os.path.join(own, "machine"),
                                "--app-folder=" + os.path.dirname(os.path.abspath(CLI)), "scan", "--show-skipped", tree],
                               capture_output=True, text=True, user=65534, group=65534, extra_groups=[], cwd="/",
                               env=dict(os.environ, HOME=own, XDG_DATA_HOME=own))
            self.assertIn(secret + ": Unreadable SKIPPED", p.stdout.splitlines(), p.stderr)

    def test_a_missing_target_is_said_and_the_others_are_scanned(self):
        eicar = os.path.join(SOURCE, "samples", "eicar.com")
        clean = self.path("clean.txt", b"hello")
        missing = self.path("missing")
        rc, out, err = self.run_cli("scan", eicar, missing)
        self.assertEqual(rc, 1)
        self.assertIn(eicar + ": EICAR-Test-File FOUND", out.splitlines())
        self.assertIn("Detected: 1", out.splitlines())
        self.assertEqual(err, "zefo-cli: %s: no such file or folder\n" % missing)
        rc, out, err = self.run_cli("scan", missing, clean)
        self.assertEqual(rc, 2)
        self.assertIn("Files scanned: 1", out.splitlines())
        self.assertEqual(err, "zefo-cli: %s: no such file or folder\n" % missing)
        rc, out, err = self.run_cli("scan", missing, missing + "2")
        self.assertEqual((rc, out, len(err.splitlines())), (2, "", 2))

    def test_a_file_or_folder_that_cannot_be_read_is_an_error(self):
        if os.geteuid() == 0 and not nobody_can_run():
            self.skipTest("root reads every file, and the user nobody cannot run the build's program here")
        tree = os.path.join(self.tmp, "tree")
        os.makedirs(os.path.join(tree, "locked"))
        secret = os.path.join(tree, "secret.txt")
        with open(secret, "w") as f:
            f.write("secret")
        with open(os.path.join(tree, "locked", "inside.txt"), "w") as f:
            f.write("inside")
        with open(os.path.join(tree, "plain.txt"), "w") as f:
            f.write("plain")
        os.chmod(secret, 0o600 if os.geteuid() == 0 else 0)
        os.chmod(os.path.join(tree, "locked"), 0o700 if os.geteuid() == 0 else 0)
        # Readable again before the test's folder is removed.
        self.tearDown = lambda: (os.chmod(os.path.join(tree, "locked"), 0o755), CliTest.tearDown(self))
        for d in (self.tmp, tree):
            os.chmod(d, 0o755)
        own = os.path.join(self.tmp, "user")
        os.makedirs(own)

        def scan(*args):
            kw = {}
            if os.geteuid() == 0:  # as a user who may not read them
                os.chown(own, 65534, 65534)
                kw = dict(user=65534, group=65534, extra_groups=[])
            p = subprocess.run([os.path.abspath(CLI), "--machine=" + os.path.join(own, "machine"),
                                "--app-folder=" + os.path.dirname(os.path.abspath(CLI)), "scan", *args],
                               capture_output=True, text=True, cwd="/", timeout=60,
                               env=dict(os.environ, HOME=own, XDG_DATA_HOME=own, XDG_CACHE_HOME=own), **kw)
            return p.returncode, p.stdout.splitlines(), p.stderr.splitlines()
        rc, out, err = scan("--show-skipped", tree)
        self.assertEqual(rc, 2)
        self.assertEqual(sorted(err), sorted([secret + ": Access denied",
                                              os.path.join(tree, "locked") + ": Access denied"]))
        self.assertIn("Not fully scanned: 2", out)
        self.assertIn(secret + ": Unreadable SKIPPED", out)
        self.assertIn(os.path.join(tree, "locked") + ": Unreadable SKIPPED", out)
        rc, out, err = scan(secret)
        self.assertEqual((rc, err), (2, [secret + ": Access denied"]))
        shutil.copy(os.path.join(SOURCE, "samples", "eicar.com"), os.path.join(tree, "e.com"))
        os.chmod(os.path.join(tree, "e.com"), 0o644)
        rc, out, err = scan(tree)
        self.assertEqual(rc, 1)  # something found outweighs the errors
        self.assertEqual(len(err), 2)

    def test_a_file_written_while_it_is_read_is_not_fully_scanned(self):
        page = self.path("big.html", b"<html>" + b"x" * (60 << 20))
        stop = threading.Event()

        def grow():
            with open(page, "ab") as f:
                while not stop.is_set():
                    f.write(b"y")
                    f.flush()
                    time.sleep(0.001)
        writer = threading.Thread(target=grow)
        writer.start()
        try:
            for cache in ([], ["--no-cache"]):
                rc, out, _ = self.run_cli("scan", "--show-skipped", *cache, page)
                self.assertIn(page + ": Changed SKIPPED", out.splitlines(), cache)
                self.assertIn("Not fully scanned: 1", out.splitlines())
        finally:
            stop.set()
            writer.join()

    def test_the_clean_file_cache_never_hides_a_change(self):
        tree = os.path.join(self.tmp, "cached")
        os.makedirs(tree)
        names = ["a.txt", "b.txt", "c.vbs", "d.txt", "e.txt"]
        for n in names:
            with open(os.path.join(tree, n), "w") as f:
                f.write("plain text of %s\r\n" % n)
        cache = os.path.join(self.tmp, "cache", "zefo", "clean-files.cache")
        time.sleep(2.2)  # a file is remembered once its times are older than the clock's step

        def unchanged(out):
            for line in out.splitlines():
                if line.startswith("Unchanged, not read again: "):
                    return int(line.split(": ")[1])
            return 0
        rc, out, _ = self.run_cli("scan", tree)
        self.assertEqual((rc, unchanged(out)), (0, 0))
        self.assertEqual(os.path.getsize(cache), 40 + 20 * len(names))
        rc, out, _ = self.run_cli("scan", tree)
        self.assertEqual((rc, unchanged(out)), (0, 5))
        self.assertEqual(unchanged(self.run_cli("scan", "--no-cache", tree)[1]), 0)
        # Other options are other verdicts.
        self.assertEqual(unchanged(self.run_cli("scan", "--no-heuristics", tree)[1]), 0)

        with open(os.path.join(tree, "a.txt"), "r+b") as f:  # a write that keeps the size
            f.write(b"PLAIN")
        os.rename(os.path.join(tree, "b.txt"), os.path.join(tree, "b2.txt"))
        os.chmod(os.path.join(tree, "d.txt"), 0o600)
        rc, out, _ = self.run_cli("scan", tree)
        self.assertEqual(unchanged(out), 2)  # c.vbs, e.txt
        # A database that names a remembered file: the file is checked again and found.
        db = os.path.join(self.app, "VirDb", "db1.dbC")
        self.assertEqual(self.run_cli("db", "add", db, "Cached.Test", os.path.join(tree, "e.txt"))[0], 0)
        rc, out, _ = self.run_cli("scan", tree)
        self.assertEqual(rc, 1)
        self.assertIn(os.path.join(tree, "e.txt") + ": Cached.Test FOUND", out.splitlines())
        # A damaged cache is begun again without a word.
        with open(cache, "r+b") as f:
            f.seek(50)
            f.write(b"\xff\xff")
        rc, out, err = self.run_cli("scan", tree)
        self.assertEqual((rc, unchanged(out), err), (1, 0, ""))

    def test_quarantine_add_list_restore_delete(self):
        data = bytes(range(256)) * 3
        victim = self.path("victim.exe", data)
        rc, out, _ = self.run_cli("quarantine", "add", victim)
        self.assertEqual(rc, 0)
        qfile = out.strip()
        self.assertFalse(os.path.exists(victim))
        self.assertTrue(os.path.basename(qfile).startswith("%04dvictim.exe" % (len(victim) + 2)))
        self.assertTrue(qfile.endswith(".ZF-QUAR"))
        self.assertEqual(os.path.getsize(qfile), 2 * (len(victim) + 2 + len(data)))
        rc, out, _ = self.run_cli("quarantine", "list")
        name, old, q = out.strip().split("\t")
        self.assertEqual((name, old, q), ("victim.exe", victim, qfile))
        machine_paths = subprocess.run([CLI, "--machine=" + self.machine, "--app-folder=" + self.app, "--machine-paths",
                                        "quarantine", "list"], capture_output=True, text=True).stdout
        self.assertEqual(machine_paths.split("\t")[1], "Z:" + victim.replace("/", "\\"))
        rc, out, _ = self.run_cli("quarantine", "restore", qfile)
        self.assertEqual((rc, out.strip()), (0, victim))
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertFalse(os.path.exists(qfile))
        rc, out, _ = self.run_cli("quarantine", "add", victim)
        qfile = out.strip()
        folder = os.path.join(self.tmp, "restored")
        os.makedirs(folder)
        self.assertEqual(self.run_cli("quarantine", "restore", qfile, folder)[0], 0)
        self.assertTrue(os.path.exists(os.path.join(folder, "victim.exe")))
        self.run_cli("quarantine", "add", os.path.join(folder, "victim.exe"))
        rc, out, _ = self.run_cli("quarantine", "list")
        self.assertEqual(self.run_cli("quarantine", "delete", out.split("\t")[2].strip())[0], 0)
        self.assertEqual(self.run_cli("quarantine", "list")[1], "")
        self.assertEqual(self.run_cli("quarantine", "add", self.path("missing"))[0], 2)

    def test_scan_fix_quarantines_or_deletes_each_detection(self):
        with open(os.path.join(SOURCE, "samples", "eicar.com"), "rb") as f:
            eicar = f.read()
        folder = os.path.join(self.tmp, "found")
        os.makedirs(folder)
        one, two = os.path.join(folder, "one.com"), os.path.join(folder, "two.com")
        for p in (one, two):
            with open(p, "wb") as f:
                f.write(eicar)
        with open(os.path.join(folder, "clean.txt"), "wb") as f:
            f.write(b"clean")
        rc, out, _ = self.run_cli("scan", "--fix=quarantine", folder)
        self.assertEqual(rc, 1)
        self.assertIn("%s: Moved To Qurantine" % one, out.splitlines())
        self.assertIn("%s: Moved To Qurantine" % two, out.splitlines())
        self.assertFalse(os.path.exists(one) or os.path.exists(two))
        self.assertTrue(os.path.exists(os.path.join(folder, "clean.txt")))
        self.assertEqual(len(os.listdir(os.path.join(self.app, "Quarantine"))), 2)
        with open(one, "wb") as f:
            f.write(eicar)
        rc, out, _ = self.run_cli("scan", "--json", "--fix=delete", one)
        rows = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(rows[-2]["status"], "Success !")
        self.assertIn("summary", rows[-1])
        self.assertFalse(os.path.exists(one))
        self.assertEqual(self.run_cli("scan", "--fix=burn", folder)[0], 2)

    def test_scan_on_a_terminal_shows_a_progress_line(self):
        import pty
        master, slave = pty.openpty()
        p = subprocess.Popen([CLI, "--machine=" + self.machine, "--app-folder=" + self.app, "scan",
                              os.path.join(SOURCE, "samples")], stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        out, _ = p.communicate(timeout=60)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        os.close(master)
        self.assertRegex(shown.decode(), r"Counted: \d+\+?  Scanned: \d+  Speed: \d+ File\[s\]/s  Time: 00:00:\d\d")
        self.assertTrue(shown.endswith(b"\r\x1b[K"))  # cleared at the end
        self.assertIn(b"Files scanned: 20", out)

    def test_shipped_records_match_the_samples(self):
        samples = os.path.join(SOURCE, "samples")
        rc, listing, _ = self.run_cli("db", "list", os.path.join(self.app, "VirDb", "db1.dbC"))
        shipped = {line.split(":")[0] for line in listing.splitlines()}
        files = [os.path.join(samples, n) for n in ("eicar.com", "zefo-sample-dropper.exe", "zefo-sample-worm.vbs")]
        rc, out, _ = self.run_cli("fingerprint", *files)
        self.assertEqual({line.split("\t")[0] for line in out.splitlines()}, shipped)

    def test_drives_lock_and_attrib(self):
        drives = subprocess.run([CLI, "--machine=" + self.machine, "--machine-paths", "drives"],
                                capture_output=True, text=True)
        self.assertEqual(drives.returncode, 0)
        self.assertIn("C:\\\tfixed\n", drives.stdout)
        lock = lambda *a: subprocess.run([CLI, "--machine=" + self.machine, "--machine-paths", "lock", *a],
                                         capture_output=True, text=True)
        self.assertEqual(lock("add", "C:").stdout, "C:\\\tProtected By ZEFO Antivirus Plus\n")
        self.assertIn("C:\\\tProtected By ZEFO Antivirus Plus\n", lock("status").stdout)
        self.assertEqual(lock("remove", "c:\\").stdout, "C:\\\tUnProtected\n")
        for bad in (["add"], ["add", "C:\\x"], ["squash", "C:"]):
            p = lock(*bad)
            self.assertEqual((p.returncode, p.stdout), (2, ""), bad)
        tree = os.path.join(self.tmp, "tree")
        os.makedirs(os.path.join(tree, "a", "b"))
        self.path(os.path.join("tree", "a", "f.txt"), b"x")
        rc, out, _ = self.run_cli("attrib", "--hidden", tree)
        self.assertEqual((rc, out), (0, "files: 1\n"))
        rc, out, _ = self.run_cli("attrib", os.path.join(self.tmp, "missing"))
        self.assertEqual((rc, out), (2, ""))

    def test_registry_startup_tweak_and_shell_commands(self):
        run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
        self.assertEqual(self.run_cli("reg", "write-dword", "HKCU", "K", "d", "4294967295")[0], 0)
        self.assertEqual(self.run_cli("reg", "read-dword", "HKCU", "k", "D")[1], "4294967295\n")
        self.assertEqual(self.run_cli("reg", "write", "HKCU", "K", "", "default")[0], 0)
        self.assertEqual(self.run_cli("reg", "read", "HKCU", "K", "")[1], "default\n")
        self.assertEqual(self.run_cli("reg", "list", "HKCU", "K")[1], "\tdefault\nd\t\uffff\n".encode("utf-8").decode("latin-1"))
        self.assertEqual(self.run_cli("reg", "write", "HKXX", "K", "a", "b"), (0, "", ""))
        self.assertEqual(self.run_cli("reg", "write-dword", "HKCU", "K", "d", "-1")[0], 2)
        self.assertEqual(self.run_cli("reg", "create", "HKCU", "K\\Sub")[0], 0)
        self.assertEqual(self.run_cli("reg", "keys", "HKCU", "K")[1], "Sub\n")
        self.run_cli("reg", "delete-key", "HKCU", "K")  # has a subkey: stays
        self.assertEqual(self.run_cli("reg", "keys", "HKCU", "K")[1], "Sub\n")

        prog = os.path.join(self.machine, "drive_c", "Program Files", "Tool", "tool.exe")
        os.makedirs(os.path.dirname(prog))
        open(prog, "wb").write(b"MZ")
        self.run_cli("reg", "write", "HKLM", run_key, "Tool", '"C:\\Program Files\\Tool\\tool.exe" /tray')
        rc, out, _ = self.run_cli("startup", "list")
        self.assertEqual(out, "Tool\tHKLM\\%s\t\"C:\\Program Files\\Tool\\tool.exe\" /tray\t%s\tOptional\tEnable\n"
                         % (run_key, prog))
        self.assertEqual(self.run_cli("startup", "paths")[1], prog + "\n")
        self.assertEqual(self.run_cli("startup", "resolve", "nothing.exe /x")[1], "Failed !\n")
        self.assertEqual(self.run_cli("startup", "disable", "1")[:2], (0, "Success !\n"))
        self.assertIn("\tDisable\n", self.run_cli("startup", "list")[1])
        self.assertEqual(self.run_cli("startup", "enable", "1")[:2], (0, "Success !\n"))
        self.assertEqual(self.run_cli("startup", "delete", "2")[0], 2)
        self.assertEqual(self.run_cli("startup", "delete", "1")[:2], (0, "Success !\n"))
        self.assertEqual(self.run_cli("startup", "list")[1], "")

        rc, out, _ = self.run_cli("tweak", "apply", "Hidden=2", "DisableCMD=1", "--owner=Ann")
        self.assertEqual((rc, out), (0, "Done !\nDo you want to Restart Explorer to take the effect ?\n"))
        shown = self.run_cli("tweak", "show")[1].splitlines()
        self.assertEqual(len(shown), 21)
        self.assertIn("Hidden\t2", shown)
        self.assertIn("DisableCMD\t1", shown)
        self.assertIn("NoDesktop\t0", shown)
        self.assertEqual(shown[-2:], ["RegisteredOwner\tAnn", "RegisteredOrganization\t"])
        self.assertEqual(self.run_cli("tweak", "apply", "Bogus=1")[0], 2)

        self.assertEqual(self.run_cli("shell", "register")[0], 0)
        self.assertEqual(self.run_cli("shell", "run-at-startup", "on")[0], 0)
        status = self.run_cli("shell", "status")[1]
        self.assertIn("context-menu\t1\n", status)
        self.assertIn("run-at-startup\t" , status)
        self.assertIn(" /U %1\n", status)
        self.assertIn("autostart: " + os.path.join(self.tmp, "config", "autostart", "zefo.desktop"), status)
        self.assertEqual(self.run_cli("settings", "show", os.path.join(self.app, "Setting.ini"))[1].split()[3::5],
                         ["1", "1"])
        self.run_cli("shell", "unregister")
        self.run_cli("shell", "run-at-startup", "off")
        self.assertEqual([l for l in self.run_cli("shell", "status")[1].splitlines() if ": " in l], [])

    def test_ps_lists_pauses_resumes_and_kills_a_real_process(self):
        # A program with a name longer than the kernel's 15 characters, run at startup.
        prog = os.path.join(self.machine, "drive_c", "tools", "a-sleeper-with-a-long-name")
        os.makedirs(os.path.dirname(prog))
        shutil.copy("/bin/sleep", prog)
        self.run_cli("reg", "write", "HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Sleeper",
                     "C:\\tools\\a-sleeper-with-a-long-name")
        plain = subprocess.Popen(["sleep", "60"])
        child = subprocess.Popen([prog, "60"])
        try:
            ps = lambda *a: subprocess.run([CLI, "--machine=" + self.machine, "ps", *a], capture_output=True, text=True)
            rows = [line.split("\t") for line in ps("list").stdout.splitlines()]
            mine = [r for r in rows if r[1] == str(child.pid)]
            self.assertEqual(len(mine), 1)
            self.assertEqual(mine[0][0], "a-sleeper-with-a-long-name")
            self.assertEqual(mine[0][3:6], ["False", "False", "False"])
            self.assertEqual(mine[0][7], prog)
            self.assertEqual(mine[0][8], "1 value(s)", "the startup entry that runs it")
            self.assertEqual([r[8] for r in rows if r[1] == str(plain.pid)], ["0 value(s)"])
            state = lambda: open("/proc/%d/status" % child.pid).read().split("State:")[1].split()[0]
            self.assertEqual(ps("pause", str(child.pid)).stdout, "%d\tPaused\n" % child.pid)
            for _ in range(200):  # the stop reaches the process soon, not at once
                if state() == "T":
                    break
                time.sleep(0.01)
            self.assertEqual(state(), "T")
            self.assertEqual(ps("resume", str(child.pid)).stdout, "%d\tResumed\n" % child.pid)
            kill = ps("kill", str(child.pid))
            self.assertEqual((kill.returncode, kill.stdout), (0, "Success\n"))
            self.assertEqual(child.wait(timeout=5), -9)
            self.assertEqual(ps("kill", "999999999").returncode, 1)
            self.assertEqual(ps("pause", "x").returncode, 2)
        finally:
            child.kill()
            plain.kill()


if __name__ == "__main__":
    unittest.main()
