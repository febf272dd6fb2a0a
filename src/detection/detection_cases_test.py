#!/usr/bin/env python3
"""Every detection rule names its synthetic case, the near misses stay silent, and the three
entry points of the pipeline differ as their chains do."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
del sys.argv[1:3]

ALL = {"file", "realtime", "process"}
# The entry points whose chain holds each family of rules.
ENTRIES = {"pe": ALL, "icon": ALL, "script": {"file", "realtime"}, "html": {"file", "realtime"},
           "generic": {"file", "process"}, "autorun": {"file"}, "filename": {"file"}, "shortcut": {"file"},
           "member": {"file"}, "miss": set()}
# Families whose rules run with the heuristic option off.
WITHOUT_HEURISTICS = {"pe"}


class DetectionCasesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zefo-detect-")
        cases_dir = os.path.join(cls.tmp, "cases")
        subprocess.run([sys.executable, os.path.join(SOURCE, "tests/fixtures/make_detection_cases.py"), cases_dir],
                       check=True)
        with open(os.path.join(cases_dir, "cases.json")) as f:
            cls.cases = json.load(f)
        cls.skipped = set()
        for c in cls.cases:
            if c["attributes"] is not None:
                try:
                    os.setxattr(os.path.join(cases_dir, c["path"].replace("\\", "/")), "user.DOSATTRIB",
                                b"0x%x" % c["attributes"])
                except OSError:
                    cls.skipped.add(c["path"])  # no extended attributes on this file system
        cls.machine = os.path.join(cls.tmp, "machine")
        os.makedirs(os.path.join(cls.machine, "dosdevices"))
        os.makedirs(os.path.join(cls.machine, "drive_c"))
        os.symlink("../drive_c", os.path.join(cls.machine, "dosdevices", "c:"))
        os.symlink("/", os.path.join(cls.machine, "dosdevices", "z:"))
        os.symlink(cases_dir, os.path.join(cls.machine, "dosdevices", "d:"))
        cls.app = os.path.join(cls.tmp, "app")
        os.makedirs(os.path.join(cls.app, "VirDb"))
        shutil.copy(os.path.join(os.path.dirname(CLI), "VirDb", "db1.dbC"), os.path.join(cls.app, "VirDb"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def scan(self, *options):
        p = subprocess.run([CLI, "--machine=" + self.machine, "--app-folder=" + self.app, "scan", "--json",
                            "--archives", *options, "D:\\"], capture_output=True, timeout=300)
        self.assertIn(p.returncode, (0, 1), p.stderr)
        rows = set()
        for line in p.stdout.decode("utf-8", "replace").splitlines():
            row = json.loads(line)
            if "summary" in row:
                continue
            rows.add((row["machine_path"], row["name"]))
        return rows

    def expected(self, entry, heuristics=True):
        rows = set()
        for c in self.cases:
            if c["path"] in self.skipped or entry not in ENTRIES[c["family"]]:
                continue
            if not heuristics and c["family"] not in WITHOUT_HEURISTICS:
                continue
            path = "D:\\" + c["path"]
            if entry == "process":
                path = path.lower()
            if c["name"]:
                rows.add((path, c["name"]))
            for member, name in c.get("members", {}).items():
                rows.add((path + "|> " + member, name))
        return rows

    def check(self, got, want):
        self.assertEqual(sorted(got - want), [], "rows that should not be there")
        self.assertEqual(sorted(want - got), [], "rows that are missing")

    def test_file_entry(self):
        self.check(self.scan(), self.expected("file"))

    def test_realtime_entry(self):
        self.check(self.scan("--entry=realtime"), self.expected("realtime"))

    def test_process_entry(self):
        self.check(self.scan("--entry=process"), self.expected("process"))

    def test_heuristics_off_keeps_the_pe_checks(self):
        self.check(self.scan("--no-heuristics", "--no-archives"), self.expected("file", heuristics=False) -
                   {r for r in self.expected("file", heuristics=False) if "|>" in r[0]})

    def test_threads_give_the_same_rows(self):
        self.check(self.scan("--threads=3"), self.expected("file"))


if __name__ == "__main__":
    unittest.main()
