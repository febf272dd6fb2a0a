#!/usr/bin/env python3
"""Real-time protection's figures: a folder of 2,000 mixed files (the mix of scan_bench.py)
opened in the test file manager on a private session bus; runs build/bench/realtime_bench.

Usage: realtime_bench.py BUILD_DIR [--files N] [--work DIR]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import scan_bench  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--files", type=int, default=2000)
    ap.add_argument("--work", default="/tmp/zefo-realtime-bench")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    shutil.rmtree(a.work, ignore_errors=True)
    tree = os.path.join(a.work, "tree")
    scan_bench.build_tree(tree, a.files, random.Random(20261217))
    # One folder holding every file.
    folder = os.path.join(a.work, "folder")
    os.makedirs(folder)
    for root, _, names in os.walk(tree):
        for n in names:
            os.rename(os.path.join(root, n), os.path.join(folder, n))
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().strip())
        subprocess.run([os.path.join(build, "bench", "realtime_bench"), os.path.join(build, "tests", "fake_file_manager"),
                        folder, os.path.join(build, "bin", "zefo-cli"), os.path.join(a.work, "machine")],
                       env=env, check=True)
    finally:
        bus.kill()


if __name__ == "__main__":
    main()
