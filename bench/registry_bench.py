#!/usr/bin/env python3
"""The registry's figures on a real wineboot prefix whose system.reg is grown to about 5 MB
with 50,000 values: zefo-cli reading one value cold (a new process that loads the hive) and
writing one value (load, change, atomic rewrite with fsync), against `wine reg query` and
`wine reg add` of the same value with no wine server running; and zefo-cli's peak memory
against the hive's size. Prints the figures and their ratios.

Usage: registry_bench.py BUILD_DIR [--work DIR] [--runs N]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time


def timed(args, env, runs):
    """The median wall time of a command in milliseconds, and its output of the last run."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        times.append((time.perf_counter() - start) * 1000)
        if args[0] == "wine":
            subprocess.run(["wineserver", "-w"], env=env)  # the server saves and ends between runs
    times.sort()
    return times[len(times) // 2]


def peak_kib(args, env):
    r = subprocess.run(["/usr/bin/time", "-v"] + args, env=env, capture_output=True, text=True)
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr)
    return int(m.group(1)) if m else 0


def grow(system_reg, values):
    """Appends keys in Wine's format: 50 values a key, the data of a typical Run entry."""
    lines = []
    for k in range(values // 50):
        lines.append("\n[Software\\\\ZefoBench\\\\Key%05d] 1797379583\n#time=1dd8cf149529d32\n" % k)
        for v in range(50):
            lines.append('"Value%02d"="C:\\\\Program Files\\\\Vendor %05d\\\\program%02d.exe /background"\n' % (v, k, v))
    with open(system_reg, "a") as f:
        f.write("".join(lines))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--work", default="/tmp/zefo-registry-bench")
    ap.add_argument("--runs", type=int, default=5)
    a = ap.parse_args()
    if not shutil.which("wine"):
        print("registry bench: no Wine here, skipped")
        return
    cli = os.path.join(os.path.abspath(a.build), "bin", "zefo-cli")
    shutil.rmtree(a.work, ignore_errors=True)
    prefix = os.path.join(a.work, "prefix")
    os.makedirs(a.work)
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY="")
    log = open(os.path.join(a.work + ".log"), "wb")
    subprocess.run(["wineboot", "-i"], env=env, stdout=log, stderr=log)
    subprocess.run(["wineserver", "-w"], env=env)
    system_reg = os.path.join(prefix, "system.reg")
    grow(system_reg, 50000)
    size = os.path.getsize(system_reg)
    key = "Software\\ZefoBench\\Key00500"
    base = [cli, "--machine=" + prefix, "--app-folder=" + a.work]
    read = base + ["reg", "read", "HKLM", key, "Value07"]
    write = base + ["reg", "write", "HKLM", key, "Value07", "C:\\changed.exe"]
    out = subprocess.run(read, capture_output=True, text=True).stdout.strip()
    assert out.endswith("program07.exe /background"), out

    zefo_read = timed(read, env, a.runs)
    zefo_write = timed(write, env, a.runs)
    wine_read = timed(["wine", "reg", "query", "HKLM\\" + key, "/v", "Value07"], env, a.runs)
    wine_write = timed(["wine", "reg", "add", "HKLM\\" + key, "/v", "Value07", "/d", "C:\\wine.exe", "/f"], env, a.runs)
    rss = peak_kib(write, env)
    print("registry bench: system.reg %.1f MB, 50,000 values grown in" % (size / 1e6))
    print("  read one value cold:  zefo-cli %7.1f ms   wine reg query %7.1f ms   ratio %.2f" %
          (zefo_read, wine_read, zefo_read / wine_read))
    print("  write one value:      zefo-cli %7.1f ms   wine reg add   %7.1f ms   ratio %.2f  (goal under 50 ms)" %
          (zefo_write, wine_write, zefo_write / wine_write))
    print("  peak memory of a write: %.1f MB = %.2f x the hive (goal under 3)" % (rss / 1024, rss * 1024 / size))


if __name__ == "__main__":
    sys.exit(main())
