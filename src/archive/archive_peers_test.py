#!/usr/bin/env python3
"""Archives written by Info-ZIP zip, 7-Zip, GNU gzip and tar and Python's zipfile, tarfile
and gzip list and unpack exactly as those tools and zlib say."""
import glob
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


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


class ArchivePeersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zefo-archives-")
        cls.fixtures = os.path.join(cls.tmp, "fixtures")
        subprocess.run([sys.executable, os.path.join(SOURCE, "tests/fixtures/make_archives.py"), cls.fixtures],
                       check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def cli(self, *args):
        return subprocess.run([CLI, "--machine=" + os.path.join(self.tmp, "machine"), *args],
                              capture_output=True, timeout=120)

    def test_every_archive_lists_and_unpacks_exactly(self):
        expects = sorted(glob.glob(os.path.join(self.fixtures, "*.expect.json")))
        self.assertGreaterEqual(len(expects), 16)
        for expect in expects:
            archive = expect[: -len(".expect.json")]
            members = json.loads(read(expect, "r"))
            with self.subTest(archive=os.path.basename(archive)):
                p = self.cli("archive", "list", archive)
                self.assertEqual(p.returncode, 0, p.stderr)
                rows = [line.split("\t") for line in p.stdout.decode("latin-1").splitlines()]
                want = [[str(m["index"]), m["method"], str(m["compressed"]), str(m["uncompressed"]),
                         "%08x" % m["crc"], str(m["isdir"]), str(m["encrypted"]), m["name"]] for m in members]
                self.assertEqual(rows, want)
                for m in members:
                    if m["data"] is None or not m["check_data"]:
                        continue
                    p = self.cli("archive", "cat", archive, str(m["index"]))
                    self.assertEqual(p.returncode, 0, p.stderr)
                    self.assertEqual(p.stdout, read(m["data"]), m["name"])
                    if not m["encrypted"]:
                        self.assertEqual(p.stderr, b"", m["name"])

    def test_encrypted_stored_member_is_handed_over_as_stored(self):
        archive = os.path.join(self.fixtures, "izip-encrypted-stored.zip")
        p = self.cli("archive", "cat", archive, "1")
        self.assertEqual(p.returncode, 0)
        self.assertIn(b"CRC calculation failed", p.stderr)
        self.assertIn(b"Error in decompressed size", p.stderr)

    def test_inflate_command_matches_zlib(self):
        import zlib
        data = read(os.path.join(self.fixtures, "src/text.txt"))
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        raw = c.compress(data) + c.flush()
        src, out = os.path.join(self.tmp, "raw"), os.path.join(self.tmp, "out")
        write(src, raw)
        p = self.cli("inflate", str(len(data)), src, out)
        self.assertEqual((p.returncode, p.stdout), (0, b"0\n"))
        self.assertEqual(read(out), data)
        p = self.cli("inflate", "100", src, out)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stdout, b"0\n")
        self.assertIn(b"more than SIZE", p.stderr)
        p = self.cli("inflate", "--deflate64", str(len(data)), src, out)
        self.assertEqual(p.returncode, 0)


if __name__ == "__main__":
    unittest.main()
