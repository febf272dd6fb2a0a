#!/usr/bin/env python3
"""The desktop program's figures: builds the 20,000-file tree of scan_bench.py and a
32,767-record database, runs build/bench/window_bench on them (start-up time, the event
loop's longest stall during a scan, the window's scan rate against zefo-cli), then starts the
real program offscreen and reads its resident memory when idle.

Usage: window_bench.py BUILD_DIR [--files N] [--work DIR]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import scan_bench  # noqa: E402

RECORDS = 32767


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--work", default="/tmp/zefo-window-bench")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    cli = os.path.join(build, "bin", "zefo-cli")
    rng = random.Random(20261216)
    shutil.rmtree(a.work, ignore_errors=True)
    prefix, tree = os.path.join(a.work, "machine"), os.path.join(a.work, "tree")
    print("building %d files in %s ..." % (a.files, tree), flush=True)
    scan_bench.build_tree(tree, a.files, rng)
    subprocess.run([cli, "--machine=" + prefix, "db", "info", os.path.join(build, "bin", "VirDb", "db1.dbC")],
                   check=True, stdout=subprocess.DEVNULL)  # creates the prefix
    app = os.path.join(prefix, "drive_c", "zefo")
    os.makedirs(os.path.join(app, "VirDb"), exist_ok=True)
    text = "ZEFO-DB:15-12-2026;"
    for i in range(RECORDS):
        text += "\r\n%s:Bench.Malware.%d" % ("".join(rng.choice("0123456789ABCDEF") for _ in range(58)), i)
    with open(os.path.join(a.work, "db.txt"), "w") as f:
        f.write(text)
    subprocess.run([cli, "--machine=" + prefix, "he3", "encode", os.path.join(a.work, "db.txt"),
                    os.path.join(app, "VirDb", "db1.dbC")], check=True)
    shutil.copy(os.path.join(build, "bin", "Setting.ini"), os.path.join(app, "Setting.ini"))
    folder = os.path.join(a.work, "folder")
    os.makedirs(folder)
    for i in range(10000):
        with open(os.path.join(folder, "f%05d.txt" % i), "w") as f:
            f.write("plain text %d\n" % i)
    subprocess.run([os.path.join(build, "bench", "window_bench"), prefix, app, tree, cli, folder], check=True)

    # The real program, idle after start-up with the big database.
    shutil.copytree(os.path.join(build, "bin"), os.path.join(a.work, "bin"), ignore=shutil.ignore_patterns("zefo-cli"))
    shutil.copy(os.path.join(app, "VirDb", "db1.dbC"), os.path.join(a.work, "bin", "VirDb", "db1.dbC"))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", WINEPREFIX=prefix)
    p = subprocess.Popen([os.path.join(a.work, "bin", "zefo"), "/U"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(3)
    rss = "?"
    with open("/proc/%d/status" % p.pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = line.split(":", 1)[1].strip()
    p.terminate()
    p.wait()
    print("resident memory of zefo /U when idle (%d records): %s" % (RECORDS, rss))


if __name__ == "__main__":
    main()
