#!/usr/bin/env python3
"""The unpacker beside clamscan, measured once (not a test):
  1. clamav-testfiles: how many of its files each finds, with clam.exe's fingerprint added to a
     copy of db1.dbC for zefo-cli and one hash signature of clam.exe for clamscan;
  2. scan time and peak memory (/usr/bin/time -v) of a 1 GiB .tar.zst of small files and of a
     zip bomb (a member of 1 GiB of zeros, then clam.exe).
Usage: unpack_bench.py BUILD/bin/zefo-cli [--skip-big]"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

CLI = os.path.abspath(sys.argv[1])
TESTFILES = "/usr/share/clamav-testfiles"
NAME = "Zefo.Test.Clam"


def timed(cmd):
    p = subprocess.run(["/usr/bin/time", "-v"] + cmd, capture_output=True, text=True)
    wall = re.search(r"Elapsed \(wall clock\) time.*: (\S+)", p.stderr).group(1)
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr).group(1))
    parts = [float(x) for x in wall.split(":")]
    seconds = parts[-1] + (parts[-2] * 60 if len(parts) > 1 else 0) + (parts[-3] * 3600 if len(parts) > 2 else 0)
    return p, seconds, rss // 1024


def main():
    tmp = tempfile.mkdtemp(prefix="zefo-unpack-bench-")
    try:
        app = os.path.join(tmp, "app")
        shutil.copytree(os.path.join(os.path.dirname(CLI), "VirDb"), os.path.join(app, "VirDb"))
        clam = os.path.join(TESTFILES, "clam.exe")
        subprocess.run([CLI, "db", "add", os.path.join(app, "VirDb", "db1.dbC"), NAME, clam], check=True,
                       capture_output=True)
        db = os.path.join(tmp, "clamdb")
        os.makedirs(db)
        data = open(clam, "rb").read()
        with open(os.path.join(db, "clam.hdb"), "w") as f:
            f.write("%s:%d:%s\n" % (hashlib.md5(data).hexdigest(), len(data), NAME))
        zefo = [CLI, "--app-folder=" + app, "--machine=" + os.path.join(tmp, "machine"), "scan", "--archives",
                "--no-cache", "--show-skipped"]
        clamscan = ["clamscan", "-d", db, "--no-summary"]

        files = sorted(os.listdir(TESTFILES))
        ours, theirs = set(), set()
        p = subprocess.run(zefo + [TESTFILES], capture_output=True, text=True)
        for line in p.stdout.splitlines():
            if line.endswith(" FOUND"):
                ours.add(os.path.basename(line.split("|> ")[0].split(": ")[0]))
        p = subprocess.run(clamscan + [TESTFILES], capture_output=True, text=True)
        for line in p.stdout.splitlines():
            if line.endswith(" FOUND"):
                theirs.add(os.path.basename(line.split(": ")[0]))
        print("clamav-testfiles: %d files; zefo-cli finds %d, clamscan finds %d" % (len(files), len(ours), len(theirs)))
        for f in files:
            print("  %-24s zefo %-5s clamscan %s" % (f, "yes" if f in ours else "no", "yes" if f in theirs else "no"))
        if "--skip-big" in sys.argv:
            return

        big = os.path.join(tmp, "small-files")
        os.makedirs(big)
        piece = os.urandom(1 << 20)
        for d in range(64):
            sub = os.path.join(big, "d%02d" % d)
            os.makedirs(sub)
            for i in range(256):  # 64 x 256 x 64 KiB = 1 GiB
                with open(os.path.join(sub, "f%03d.bin" % i), "wb") as f:
                    start = (i * 4099) % ((1 << 20) - 65536)
                    f.write(piece[start:start + 65536])
        shutil.copy(clam, os.path.join(big, "d63", "zz-clam.exe"))
        tzst = os.path.join(tmp, "big.tar.zst")
        subprocess.run(["tar", "--zstd", "-cf", tzst, "-C", big, "."], check=True)
        shutil.rmtree(big)
        bomb = os.path.join(tmp, "bomb.zip")
        with open(bomb, "wb") as f:
            zeros = subprocess.Popen(["head", "-c", str(1 << 30), "/dev/zero"], stdout=subprocess.PIPE)
            subprocess.run(["zip", "-q", "-", "-"], stdin=zeros.stdout, stdout=f, check=True)
            zeros.wait()
        subprocess.run(["zip", "-q", "-j", bomb, clam], check=True)
        wide = ["--max-filesize=4000M", "--max-scansize=4000M", "--max-files=20000"]
        clam_wide = ["--max-filesize=4000M", "--max-scansize=4000M", "--max-files=20000"]
        cases = [("1 GiB .tar.zst of 16384 files (wide limits)", zefo + wide + [tzst], clamscan + clam_wide + [tzst]),
                 ("zip bomb, default limits", zefo + [bomb], clamscan + [bomb]),
                 ("zip bomb, wide limits", zefo + wide + [bomb], clamscan + clam_wide + [bomb])]
        print("\n%-46s %10s %10s %10s %10s %8s" % ("case", "zefo s", "zefo MiB", "clam s", "clam MiB", "ratio"))
        for title, ours_cmd, theirs_cmd in cases:
            p1, s1, m1 = timed(ours_cmd)
            p2, s2, m2 = timed(theirs_cmd)
            print("%-46s %10.2f %10d %10.2f %10d %8.2f" % (title, s1, m1, s2, m2, s1 / s2 if s2 else 0))
            print("   zefo: " + " | ".join(l for l in p1.stdout.splitlines() if "FOUND" in l or "SKIPPED" in l)[:300])
            print("   clamscan: " + " | ".join(l for l in p2.stdout.splitlines() if "FOUND" in l)[:300])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
