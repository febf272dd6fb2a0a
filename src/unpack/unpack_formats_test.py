#!/usr/bin/env python3
"""Archives and compressed streams made by the real tools around one harmless test program
(Debian's clam.exe, or the EICAR text when that is not installed), whose fingerprint is added
to a copy of the database: the unpacker walks each to the bottom and names the program by its
chained path, as clamscan does with a hash signature of it; limits, encryption and damage are
never clean."""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

CLI = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
del sys.argv[1:3]

TESTFILES = "/usr/share/clamav-testfiles"
EICAR = b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
NAME = "Zefo.Test.Payload"


def have(tool):
    return shutil.which(tool) is not None


def run(*args, cwd=None, stdin=None):
    subprocess.run(list(args), cwd=cwd, check=True, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lha_stored(path, name, data):
    """An LHA archive of one stored (-lh0-) member, level-0 header."""
    n = name.encode()
    body = b"-lh0-" + struct.pack("<IIIBBB", len(data), len(data), 0x5A000000, 0x20, 0, len(n)) + n + \
        struct.pack("<H", crc16(data))
    with open(path, "wb") as f:
        f.write(bytes([len(body), sum(body) & 0xFF]) + body + data + b"\0")


def appimage(path, squashfs):
    """An ELF64 header marked as an AppImage (type 2), its squashfs image right after it."""
    ident = b"\x7fELF\x02\x01\x01\x00AI\x02" + b"\0" * 5
    header = ident + struct.pack("<HHIQQQIHHHHHH", 2, 62, 1, 0, 0, 64, 0, 64, 56, 0, 64, 0, 0)
    with open(path, "wb") as f, open(squashfs, "rb") as image:
        f.write(header + image.read())


class UnpackFormatsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zefo-unpack-")
        cls.src = os.path.join(cls.tmp, "src")
        os.makedirs(os.path.join(cls.src, "bin"))
        clam = os.path.join(TESTFILES, "clam.exe")
        cls.payload = open(clam, "rb").read() if os.path.exists(clam) else EICAR
        cls.payload_name = "clam.exe"
        with open(os.path.join(cls.src, "bin", cls.payload_name), "wb") as f:
            f.write(cls.payload)
        with open(os.path.join(cls.src, "readme.txt"), "w") as f:
            f.write("harmless\n" * 50)
        # The program's database with the payload's fingerprint added; clamscan's hash signature.
        cls.app = os.path.join(cls.tmp, "app")
        bin_dir = os.path.dirname(CLI)
        shutil.copytree(os.path.join(bin_dir, "VirDb"), os.path.join(cls.app, "VirDb"))
        subprocess.run([CLI, "db", "add", os.path.join(cls.app, "VirDb", "db1.dbC"), NAME,
                        os.path.join(cls.src, "bin", cls.payload_name)], check=True, capture_output=True)
        cls.hdb = os.path.join(cls.tmp, "clamdb")
        os.makedirs(cls.hdb)
        with open(os.path.join(cls.hdb, "payload.hdb"), "w") as f:
            f.write("%s:%d:%s\n" % (hashlib.md5(cls.payload).hexdigest(), len(cls.payload), NAME))
        cls.out = os.path.join(cls.tmp, "out")
        os.makedirs(cls.out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def scan(self, path, *options):
        p = subprocess.run([CLI, "--app-folder=" + self.app, "--machine=" + os.path.join(self.tmp, "machine"), "scan",
                            "--archives", "--no-cache", "--show-skipped", *options, path],
                           capture_output=True, text=True, timeout=300)
        return p.returncode, [l for l in p.stdout.splitlines() if l.startswith(path)]

    def clamscan(self, path):
        p = subprocess.run(["clamscan", "-d", self.hdb, "--no-summary", path], capture_output=True, text=True,
                           timeout=300)
        return p.returncode

    def o(self, name):
        return os.path.join(self.out, name)

    def tar(self, name, *flags):
        run("tar", *flags, "-cf", self.o(name), "-C", self.src, "bin", "readme.txt")
        return self.o(name)

    def compress(self, tool, src, suffix, *flags):
        dest = src + suffix
        with open(src, "rb") as i, open(dest, "wb") as o:
            subprocess.run([tool, *flags, "-c"], stdin=i, stdout=o, check=True)
        return dest

    def cpio(self, name, fmt):
        with open(self.o(name), "wb") as o:
            subprocess.run(["cpio", "-o", "-H", fmt, "--quiet"], input=b"bin/clam.exe\nreadme.txt\n", cwd=self.src,
                           stdout=o, check=True)
        return self.o(name)

    def fixtures(self):
        """(file, the payload's chained path inside it, tools it needs)."""
        p = "bin/clam.exe"
        out = []
        plain_tar = self.tar("a.tar")
        out.append((plain_tar, "a.tar|> " + p, []))
        for tool, suffix, flags in (("gzip", ".gz", ["-n"]), ("bzip2", ".bz2", []), ("xz", ".xz", []),
                                    ("zstd", ".zst", ["-q"]), ("lz4", ".lz4", ["-q"]), ("compress", ".Z", ["-f"]),
                                    ("xz", ".lzma", ["--format=lzma"])):
            if not have(tool):
                continue
            shutil.copy(plain_tar, self.o("t" + suffix.replace(".", "_") + ".tar"))
            stream = self.compress(tool, self.o("t" + suffix.replace(".", "_") + ".tar"), suffix, *flags)
            base = os.path.basename(stream)
            out.append((stream, base + "|> " + base[: -len(suffix)] + "|> " + p, [tool]))
        single = self.compress("bzip2", os.path.join(self.src, "bin", "clam.exe"), ".bz2")
        moved = self.o("clam.exe.bz2")
        shutil.move(single, moved)
        out.append((moved, "clam.exe.bz2|> clam.exe", ["bzip2"]))
        if have("zip"):
            for method in ("deflate", "bzip2", "store"):
                z = self.o("m-%s.zip" % method)
                run("zip", "-q", "-r", "-Z", method, z, "bin", "readme.txt", cwd=self.src)
                out.append((z, os.path.basename(z) + "|> " + p, ["zip"]))
        z = self.o("lzma.zip")
        with zipfile.ZipFile(z, "w", zipfile.ZIP_LZMA) as zf:
            zf.write(os.path.join(self.src, p), p)
        out.append((z, "lzma.zip|> " + p, []))
        if have("7z"):
            run("7z", "a", "-bd", self.o("a.7z"), "bin", "readme.txt", cwd=self.src)
            out.append((self.o("a.7z"), "a.7z|> " + p, ["7z"]))
        if have("cpio"):
            for fmt in ("newc", "odc", "crc", "bin"):
                c = self.cpio("a-%s.cpio" % fmt, fmt)
                out.append((c, os.path.basename(c) + "|> " + p, ["cpio"]))
        if have("ar"):
            run("ar", "rc", self.o("a.ar"), "bin/clam.exe", cwd=self.src)
            out.append((self.o("a.ar"), "a.ar|> clam.exe", ["ar"]))
        if have("ar") and have("zstd") and have("xz"):
            deb = os.path.join(self.tmp, "deb")
            os.makedirs(deb, exist_ok=True)
            with open(os.path.join(deb, "debian-binary"), "w") as f:
                f.write("2.0\n")
            run("tar", "-cJf", os.path.join(deb, "control.tar.xz"), "-C", self.src, "readme.txt")
            run("tar", "--zstd", "-cf", os.path.join(deb, "data.tar.zst"), "-C", self.src, "./bin")
            run("ar", "rc", self.o("pkg.deb"), "debian-binary", "control.tar.xz", "data.tar.zst", cwd=deb)
            out.append((self.o("pkg.deb"), "pkg.deb|> data.tar.zst|> data.tar|> " + p, ["ar", "zstd"]))
        if have("gcab"):
            run("gcab", "-c", "-z", "-n", self.o("a.cab"), os.path.join(self.src, p))
            out.append((self.o("a.cab"), "a.cab|> clam.exe", ["gcab"]))
        if have("xorriso"):
            run("xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", self.o("a.iso"), self.src)
            out.append((self.o("a.iso"), "a.iso|> " + p, ["xorriso"]))
        if have("gensquashfs"):
            run("gensquashfs", "-q", "-D", self.src, self.o("a.squashfs"))
            out.append((self.o("a.squashfs"), "a.squashfs|> " + p, ["gensquashfs"]))
            appimage(self.o("a.AppImage"), self.o("a.squashfs"))
            out.append((self.o("a.AppImage"), "a.AppImage|> " + p, []))
        lha_stored(self.o("a.lzh"), "clam.exe", self.payload)
        out.append((self.o("a.lzh"), "a.lzh|> clam.exe", []))
        if have("rpmbuild"):
            rpm = self.rpm()
            if rpm:
                out.append((rpm, os.path.basename(rpm) + "|> opt/zefo-test/clam.exe", ["rpmbuild"]))
        # A ZIP in a 7z in a .tar.xz.
        if have("7z") and have("xz"):
            nest = os.path.join(self.tmp, "nest")
            os.makedirs(nest, exist_ok=True)
            run("zip", "-q", "-r", os.path.join(nest, "in.zip"), "bin", cwd=self.src)
            run("7z", "a", "-bd", os.path.join(nest, "mid.7z"), "in.zip", cwd=nest)
            run("tar", "-cJf", self.o("outer.tar.xz"), "-C", nest, "mid.7z")
            out.append((self.o("outer.tar.xz"), "outer.tar.xz|> outer.tar|> mid.7z|> in.zip|> " + p, ["7z"]))
        return out

    def rpm(self):
        top = os.path.join(self.tmp, "rpm")
        for d in ("SPECS", "SOURCES", "BUILD", "RPMS", "SRPMS", "BUILDROOT"):
            os.makedirs(os.path.join(top, d), exist_ok=True)
        shutil.copy(os.path.join(self.src, "bin", "clam.exe"), os.path.join(top, "SOURCES", "clam.exe"))
        spec = os.path.join(top, "SPECS", "t.spec")
        with open(spec, "w") as f:
            f.write("Name: zefo-test\nVersion: 1\nRelease: 1\nSummary: t\nLicense: none\nBuildArch: noarch\n"
                    "Source0: clam.exe\n%description\nt\n%install\nmkdir -p %{buildroot}/opt/zefo-test\n"
                    "cp %{SOURCE0} %{buildroot}/opt/zefo-test/\n%files\n/opt/zefo-test/clam.exe\n")
        p = subprocess.run(["rpmbuild", "--define", "_topdir " + top, "--define", "_build_id_links none",
                            "-bb", spec], capture_output=True, timeout=120)
        if p.returncode != 0:
            return None
        for root, _, files in os.walk(os.path.join(top, "RPMS")):
            for f in files:
                if f.endswith(".rpm"):
                    shutil.copy(os.path.join(root, f), self.o("a.rpm"))
                    return self.o("a.rpm")
        return None

    def test_every_format_is_walked_to_the_payload_as_clamscan_walks_it(self):
        for path, inner, _ in self.fixtures():
            with self.subTest(archive=os.path.basename(path)):
                rc, lines = self.scan(path)
                self.assertEqual(lines, [os.path.join(self.out, inner) + ": " + NAME + " FOUND"])
                self.assertEqual(rc, 1)
                if have("clamscan") and os.path.basename(path) not in ("a.AppImage", "a.squashfs", "a.lzh",
                                                                       "t_lz4.tar.lz4", "t_zst.tar.zst", "a.iso",
                                                                       "pkg.deb", "a.rpm", "a.ar", "t_Z.tar.Z",
                                                                       "t_lzma.tar.lzma", "lzma.zip",
                                                                       "t_xz.tar.xz", "outer.tar.xz"):
                    # Where clamscan reads the format too, it finds the payload as well.
                    self.assertEqual(self.clamscan(path), 1)

    def test_archives_are_not_opened_with_no_archives(self):
        rc, lines = self.scan(self.o("a.7z") if os.path.exists(self.o("a.7z")) else self.tar("off.tar"),
                              "--no-archives")
        self.assertEqual((rc, lines), (0, []))

    def test_a_bomb_is_refused_and_the_member_after_it_still_found(self):
        bomb = self.o("bomb.zip")
        with open(bomb, "wb") as f:
            zeros = subprocess.Popen(["head", "-c", str(1 << 30), "/dev/zero"], stdout=subprocess.PIPE)
            subprocess.run(["zip", "-q", "-", "-"], stdin=zeros.stdout, stdout=f, check=True)
            zeros.wait()
        run("zip", "-q", bomb, "bin/clam.exe", cwd=self.src)
        rc, lines = self.scan(bomb)
        self.assertEqual(lines, [bomb + "|> -: MaxFileSize SKIPPED", bomb + "|> bin/clam.exe: " + NAME + " FOUND"])
        # Past the size limit the ratio check still stops it.
        rc, lines = self.scan(bomb, "--max-filesize=2000M", "--max-scansize=4000M")
        self.assertIn(bomb + "|> -: MaxFileSize SKIPPED", lines)
        self.assertIn(bomb + "|> bin/clam.exe: " + NAME + " FOUND", lines)

    def test_twenty_levels_of_nesting_stop_at_the_recursion_limit(self):
        level = os.path.join(self.src, "bin", "clam.exe")
        work = os.path.join(self.tmp, "levels")
        os.makedirs(work, exist_ok=True)
        for i in range(20):
            name = os.path.join(work, "l%02d.tar" % i)
            run("tar", "-cf", name, "-C", os.path.dirname(level), os.path.basename(level))
            level = name
        rc, lines = self.scan(level)
        self.assertEqual(len(lines), 1)
        self.assertTrue(lines[0].endswith(": MaxRecursion SKIPPED"), lines)
        self.assertEqual(lines[0].count("|> "), 16)
        rc, lines = self.scan(level, "--max-recursion=30")
        self.assertEqual(len(lines), 1)
        self.assertTrue(lines[0].endswith("|> clam.exe: " + NAME + " FOUND"), lines)
        self.assertEqual(lines[0].count("|> "), 20)

    def test_twenty_thousand_members_stop_at_the_file_limit(self):
        many = self.o("many.zip")
        with zipfile.ZipFile(many, "w", zipfile.ZIP_STORED) as zf:
            for i in range(20000):
                zf.writestr("f/%05d.txt" % i, b"x")
            zf.writestr("last/clam.exe", self.payload)
        rc, lines = self.scan(many)
        self.assertEqual(lines, [many + ": MaxFiles SKIPPED"])
        rc, lines = self.scan(many, "--max-files=30000")
        self.assertEqual(lines, [many + "|> last/clam.exe: " + NAME + " FOUND"])

    @unittest.skipUnless(have("7z"), "7z is not installed")
    def test_an_encrypted_7z_is_encrypted_or_an_alert(self):
        for headers in ("on", "off"):
            with self.subTest(headers=headers):
                locked = self.o("locked-%s.7z" % headers)
                run("7z", "a", "-bd", "-psecret", "-mhe=" + headers, locked, "bin", cwd=self.src)
                rc, lines = self.scan(locked)
                self.assertTrue(lines and all(l.endswith(": Encrypted SKIPPED") for l in lines), lines)
                self.assertEqual(rc, 0)
                rc, lines = self.scan(locked, "--alert-encrypted")
                self.assertEqual(lines, [locked + ": Heuristics.Encrypted.7Zip FOUND"])
                self.assertEqual(rc, 1)

    def test_a_truncated_archive_is_damaged(self):
        with open(self.compress("gzip", self.tar("cut.tar"), ".gz"), "rb") as f:
            whole = f.read()
        cut = self.o("cut.tar.gz")
        with open(cut, "wb") as f:
            f.write(whole[: len(whole) // 2])
        rc, lines = self.scan(cut)
        self.assertTrue(any(l.endswith(": Damaged SKIPPED") for l in lines), lines)

    def test_a_member_announcing_4_gib_is_refused_before_it_is_read(self):
        sparse = os.path.join(self.tmp, "sparse")
        os.makedirs(sparse, exist_ok=True)
        with open(os.path.join(sparse, "huge.img"), "wb") as f:
            f.truncate(4 << 30)
        shutil.copy(os.path.join(self.src, "bin", "clam.exe"), os.path.join(sparse, "z.exe"))
        big = self.o("big.tar")
        run("tar", "--sparse", "-cf", big, "-C", sparse, "huge.img", "z.exe")
        rc, lines = self.scan(big)
        self.assertEqual(lines, [big + "|> huge.img: MaxFileSize SKIPPED", big + "|> z.exe: " + NAME + " FOUND"])


if __name__ == "__main__":
    unittest.main()
