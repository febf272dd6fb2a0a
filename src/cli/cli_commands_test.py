#!/usr/bin/env python3
"""zefo-cli as a new user meets it: each command's help, the quarantine by the names its list
prints and its private files, the list commands on empty lists, --json's summary, and the
Quick Scan over a home of the test's own."""
import json
import re
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

CLI = sys.argv[1]
del sys.argv[1:2]
EICAR = b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"


class CliCommandsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zefo-cli-commands-")
        self.home = os.path.join(self.tmp, "home")
        self.machine = os.path.join(self.tmp, "machine")
        self.app = os.path.join(self.tmp, "app")
        os.makedirs(os.path.join(self.app, "VirDb"))
        os.makedirs(self.home)
        shutil.copy(os.path.join(os.path.dirname(CLI), "VirDb", "db1.dbC"), os.path.join(self.app, "VirDb"))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_cli(self, *args, machine=True):
        env = dict(os.environ, HOME=self.home, USER="ann", XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.tmp, "data"), XDG_CACHE_HOME=os.path.join(self.tmp, "cache"))
        env.pop("WINEPREFIX", None)
        pre = ["--machine=" + self.machine, "--app-folder=" + self.app] if machine else []
        p = subprocess.run([CLI, *pre, *args], capture_output=True, timeout=120, env=env)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")

    def write(self, path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def commands(self):
        _, out, _ = self.run_cli("--help", machine=False)
        part = out.split("commands:\n", 1)[1]
        return [line.split()[0] for line in part.splitlines() if line.strip()]

    def test_every_command_has_help_with_one_line_per_option(self):
        names = self.commands()
        self.assertIn("scan", names)
        self.assertIn("quarantine", names)
        for name in names:
            with self.subTest(command=name):
                rc, out, err = self.run_cli(name, "--help")
                self.assertEqual((rc, err), (0, ""))
                self.assertTrue(out.startswith("usage: zefo-cli " + name), out)
                self.assertEqual(self.run_cli("help", name), (0, out, ""))
                self.assertRegex(out, r"(?m)^  --help +print this help$")
        rc, out, _ = self.run_cli("scan", "--help")
        options = [l.split()[0] for l in out.split("\n\n")[2].splitlines()]
        for option in ("--quick", "--json", "--db=FILE", "--no-cache", "--show-skipped", "--alert-exceeds-max"):
            self.assertIn(option, options)
        # A file named like an option still follows "--"; -h only as the first word.
        self.assertNotEqual(self.run_cli("scan", "--", "--help")[0], 0)

    def test_the_manual_names_every_option_and_its_files_read_right(self):
        scdoc = shutil.which("scdoc")
        rc, page, _ = self.run_cli("help", "--scdoc", machine=False)
        self.assertEqual(rc, 0)
        self.assertIn("*--alert-exceeds-max*\n\tReport each file", page)
        self.assertIn("_~/.config/systemd/user/zefo-scan-ID.timer_", page)
        if scdoc:
            roff = subprocess.run([scdoc], input=page.encode(), capture_output=True, check=True).stdout.decode()
            roff = roff.replace("\\&", "")
            self.assertIn("zefo-scan-ID.timer", roff)
            self.assertNotIn("ID_", roff)

    def test_restore_takes_the_name_the_list_prints(self):
        victims = [self.write(os.path.join(self.tmp, d, "eicar.com"), EICAR) for d in ("a", "b")]
        other = self.write(os.path.join(self.tmp, "c", "other.com"), EICAR)
        for v in victims + [other]:
            self.assertEqual(self.run_cli("quarantine", "add", v)[0], 0)
        rc, out, _ = self.run_cli("quarantine", "list")
        rows = [l.split("\t") for l in out.splitlines()]
        self.assertEqual(sorted(r[0] for r in rows), ["eicar.com", "eicar.com", "other.com"])
        # The quarantine's folder and files are the owner's alone.
        folder = os.path.join(self.app, "Quarantine")
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        for name in os.listdir(folder):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(folder, name)).st_mode), 0o600, name)
        # A name one row has: restored to its old place.
        rc, out, _ = self.run_cli("quarantine", "restore", "other.com")
        self.assertEqual((rc, out), (0, other + "\n"))
        self.assertTrue(os.path.exists(other))
        # A name two rows have: said, with the quarantine files to choose from.
        rc, out, err = self.run_cli("quarantine", "restore", "eicar.com")
        self.assertEqual((rc, out), (2, ""))
        self.assertIn("2 quarantined files have this name", err)
        qname = err.splitlines()[1].split("\t")[0].strip()
        self.assertTrue(qname.endswith(".ZF-QUAR"))
        rc, out, _ = self.run_cli("quarantine", "restore", qname)
        self.assertEqual(rc, 0)
        self.assertIn(out.strip(), victims)
        rc, _, err = self.run_cli("quarantine", "restore", "nothing.exe")
        self.assertEqual(rc, 2)
        self.assertIn("not in the quarantine", err)
        self.assertEqual(self.run_cli("quarantine", "delete", "eicar.com")[0], 0)
        self.assertEqual(self.run_cli("quarantine", "list"), (0, "", "The quarantine is empty.\n"))

    def test_lists_say_when_they_are_empty_and_json_ends_with_a_summary(self):
        self.assertEqual(self.run_cli("quarantine", "list"), (0, "", "The quarantine is empty.\n"))
        self.assertEqual(self.run_cli("exclude", "list"), (0, "", "Nothing is excluded.\n"))
        self.assertEqual(self.run_cli("history", "list"), (0, "", "No scan is recorded.\n"))
        self.assertEqual(self.run_cli("schedule", "list"), (0, "", "No scan is scheduled.\n"))
        rc, out, _ = self.run_cli("quarantine", "list", "--json")
        self.assertEqual((rc, [json.loads(l) for l in out.splitlines()]), (0, [{"summary": {"files": 0, "bytes": 0}}]))
        victim = self.write(os.path.join(self.tmp, "v", "eicar.com"), EICAR)
        self.run_cli("quarantine", "add", victim)
        rows = [json.loads(l) for l in self.run_cli("quarantine", "list", "--json")[1].splitlines()]
        self.assertEqual(rows[0]["name"], "eicar.com")
        self.assertEqual(rows[0]["old_path"], victim)
        self.assertEqual(rows[0]["size"], len(EICAR))
        self.assertEqual(rows[-1], {"summary": {"files": 1, "bytes": len(EICAR)}})
        # scan --json: the detection objects as they were, then the summary with numbers.
        again = self.write(os.path.join(self.tmp, "w", "eicar.com"), EICAR)
        rc, out, _ = self.run_cli("scan", "--json", again, self.write(os.path.join(self.tmp, "w", "x.txt"), b"clean"))
        rows = [json.loads(l) for l in out.splitlines()]
        self.assertEqual(rc, 1)
        self.assertEqual(set(rows[0]), {"name", "path", "machine_path", "size"})
        self.assertEqual(rows[0]["size"], str(len(EICAR)))
        s = rows[-1]["summary"]
        self.assertEqual((s["scanned"], s["detected"], s["not_fully_scanned"]), (2, 1, 0))
        self.assertIsInstance(s["seconds"], float)
        rows = [json.loads(l) for l in self.run_cli("history", "list", "--json")[1].splitlines()]
        self.assertEqual(rows[-1], {"summary": {"scans": len(rows) - 1}})

    def test_process_sizes_are_numbers(self):
        rc, out, _ = self.run_cli("ps", "list", "--json")
        rows = [json.loads(l) for l in out.splitlines()]
        self.assertEqual(rc, 0)
        mine = [r for r in rows if r["pid"] == os.getpid()]
        self.assertEqual(len(mine), 1)
        self.assertIsInstance(mine[0]["size"], int)
        self.assertGreater(mine[0]["size"], 0)

    def test_quick_scan_reaches_the_users_own_folders(self):
        os.makedirs(os.path.join(self.home, ".config"))
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\nXDG_DOCUMENTS_DIR="$HOME/Documents"\n')
        found = [self.write(os.path.join(self.home, d, "eicar.com"), EICAR) for d in ("Documents", "Downloads", "Desktop")]
        self.write(os.path.join(self.home, "Music", "song.txt"), b"la la")
        rc, out, err = self.run_cli("scan", "--quick")
        self.assertEqual(rc, 1, err)
        user = os.path.join(self.machine, "drive_c", "users", "ann")
        for d in ("Documents", "Downloads", "Desktop", "Music"):
            self.assertEqual(os.readlink(os.path.join(user, d)), os.path.join(self.home, d))
        detected = [l for l in out.splitlines() if l.endswith("FOUND")]
        self.assertEqual(len(detected), 3, out)
        for name in ("Documents", "Downloads", "Desktop"):
            self.assertTrue(any(os.sep + name + os.sep in l for l in detected), (name, out))


if __name__ == "__main__":
    unittest.main()
