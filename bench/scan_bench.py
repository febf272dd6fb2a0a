#!/usr/bin/env python3
"""Scan speed and memory on a synthetic tree of mixed files, side by side in one run:
zefo-cli with 1 and 2 threads, a minimal reader that reads exactly the byte windows the
chain needs (the limit of this design), and clamscan with a signature database of the same
size as zefo's benchmark database.

Usage: scan_bench.py BUILD_DIR [--files N] [--work DIR]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures"))
import synthetic as s  # noqa: E402

SIGNATURES = 10000


def build_tree(root, count, rng):
    words = ["scan", "virus", "file", "the", "of", "report", "window", "folder", "disk", "system"]
    for i in range(count):
        folder = os.path.join(root, "d%03d" % (i // 500), "s%d" % (i % 7))
        os.makedirs(folder, exist_ok=True)
        kind = i % 10
        if kind < 3:
            filler = bytes(rng.getrandbits(8) for _ in range(64))
            data, name = s.pe(entry=filler[:40], size=rng.randint(5000, 60000)), "prog%d.exe" % i
        elif kind < 5:
            text = " ".join(rng.choice(words) for _ in range(rng.randint(50, 800)))
            data, name = ("' " + text + "\r\nMsgBox \"hello\"\r\n").encode(), "tool%d.%s" % (i, rng.choice(["vbs", "bat"]))
        elif kind < 7:
            data = " ".join(rng.choice(words) for _ in range(rng.randint(100, 3000))).encode()
            name = "notes%d.txt" % i
        elif kind < 9:
            data, name = bytes(rng.getrandbits(8) for _ in range(rng.randint(2000, 20000))), "photo%d.jpg" % i
        else:
            members = [("m%d.txt" % k, " ".join(rng.choice(words) for _ in range(300)).encode()) for k in range(3)]
            data, name = s.zip_bytes(members), "pack%d.zip" % i
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def databases(work, build, rng):
    text = "ZEFO-DB:bench;"
    for i in range(SIGNATURES):
        fp = "".join(rng.choice("0123456789ABCDEF") for _ in range(58))
        text += "\r\n%s:Bench.Malware.%d" % (fp, i)
    with open(os.path.join(work, "bench.txt"), "w") as f:
        f.write(text)
    cli = os.path.join(build, "bin", "zefo-cli")
    subprocess.run([cli, "--machine=" + os.path.join(work, "machine"), "he3", "encode",
                    os.path.join(work, "bench.txt"), os.path.join(work, "bench.dbC")], check=True)
    with open(os.path.join(work, "bench.ndb"), "w") as f:
        for i in range(SIGNATURES):
            f.write("Bench.Malware.%d:0:*:%s\n" % (i, "".join(rng.choice("0123456789abcdef") for _ in range(32))))


def best(argv, times=7):
    """The fastest of a few runs (the page cache is warm after the first)."""
    runs = [run(argv) for _ in range(times)]
    return min(runs, key=lambda r: r[0])


def run(argv):
    """Wall time and peak resident memory (KiB, from GNU time) of one command."""
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    lines = p.stderr.decode(errors="replace").strip().splitlines()
    peak = int(lines[-1]) if lines and lines[-1].isdigit() else -1
    return elapsed, peak, p.returncode


def clean_file_cache(work, scan, tree, files, label):
    """A scan with an empty cache, then again over the unchanged tree; the cache's size; and
    what recording the history costs (the same scan with a history that cannot be opened)."""
    cache = os.path.join(work, "cache", "zefo", "clean-files.cache")
    time.sleep(2.1)  # the tree's files are remembered once their times are older than the clock's step

    def first():
        shutil.rmtree(os.path.join(work, "cache"), ignore_errors=True)
        return run(scan + [tree])
    first_runs = [first() for _ in range(5)]
    t_first = min(r[0] for r in first_runs)
    size = os.path.getsize(cache)
    t_again, _, _ = best(scan + [tree])
    t_two, _, _ = best(scan + ["--threads=2", tree])
    t_plain, _, _ = best(scan + ["--no-cache", tree])
    blocked = os.path.join(work, "no-history")
    open(blocked, "w").close()  # a file where the history's folder should be
    saved = os.environ["XDG_DATA_HOME"]
    with_history, without = [], []
    for _ in range(9):  # side by side, so that what else the machine does falls on both
        os.environ["XDG_DATA_HOME"] = blocked
        without.append(run(scan + ["--no-cache", tree])[0])
        os.environ["XDG_DATA_HOME"] = saved
        with_history.append(run(scan + ["--no-cache", tree])[0])
    t_history, t_no_history = min(with_history), min(without)
    print("\nclean-file cache, %d files, %s:" % (files, label))
    print("  without the cache                 %8.3f s" % t_plain)
    print("  first scan (cache empty)          %8.3f s" % t_first)
    print("  second scan, unchanged tree       %8.3f s   %.1fx faster than the first (goal >= 10)" %
          (t_again, t_first / t_again))
    print("  second scan, 2 threads            %8.3f s   %.1fx" % (t_two, t_first / t_two))
    print("  cache file                        %8d B   %.1f B a file" % (size, size / files))
    print("history: scan with it %.3f s, without %.3f s: %+.1f %% (goal < 2 %%)" %
          (t_history, t_no_history, 100.0 * (t_history - t_no_history) / t_no_history))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--work", default="/tmp/zefo-scan-bench")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    rng = random.Random(20261215)
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    tree, half = os.path.join(a.work, "tree"), os.path.join(a.work, "tree", "d000")
    print("building %d files in %s ..." % (a.files, tree), flush=True)
    build_tree(tree, a.files, rng)
    databases(a.work, build, rng)
    half_count = sum(len(f) for _, _, f in os.walk(half))
    # The cache and the history of the runs are the benchmark's own.
    os.environ["XDG_CACHE_HOME"] = os.path.join(a.work, "cache")
    os.environ["XDG_DATA_HOME"] = os.path.join(a.work, "data")
    scan = [os.path.join(build, "bin", "zefo-cli"), "--machine=" + os.path.join(a.work, "machine"), "scan",
            "--db=" + os.path.join(a.work, "bench.dbC"), "--heuristics"]
    cli = scan + ["--archives", "--no-cache"]
    reader = [os.path.join(build, "bench", "window_reader"), tree]
    run(reader)  # warm the page cache
    rows = []
    t, m, _ = best(reader)
    rows.append(("minimal window reader", t, m))
    # The chain without archives is what the window reader's reads stand for; with archives
    # the members are also inflated and checked.
    for label, extra in (("", ["--no-archives"]), (", archives", ["--archives"])):
        for threads in (1, 2):
            t, m, rc = best(cli + extra + ["--threads=%d" % threads, tree])
            assert rc in (0, 1), rc
            rows.append(("zefo-cli scan, %d thread%s%s" % (threads, "s" if threads > 1 else "", label), t, m))
    clam = shutil.which("clamscan")
    if clam:
        t, m, _ = run([clam, "--no-summary", "--infected", "-d", os.path.join(a.work, "bench.ndb"), "-r", tree])
        rows.append(("clamscan (%d signatures)" % SIGNATURES, t, m))
    print("\n%-34s %10s %12s %12s" % ("", "seconds", "files/s", "peak KiB"))
    for name, t, m in rows:
        print("%-34s %10.2f %12.0f %12d" % (name, t, a.files / t, m))
    rate = {name: a.files / t for name, t, _ in rows}
    one = rate["zefo-cli scan, 1 thread"]
    print("\nzefo 1 thread / minimal reader:     %.2f (goal >= 0.6)" % (one / rate["minimal window reader"]))
    print("zefo 2 threads / 1 thread:          %.2f (goal >= 1.7)" % (rate["zefo-cli scan, 2 threads"] / one))
    print("with archives, 2 threads / 1 thread: %.2f" % (rate["zefo-cli scan, 2 threads, archives"] /
                                                      rate["zefo-cli scan, 1 thread, archives"]))
    if clam:
        print("clamscan time / zefo 1 thread, archives: %.1f (goal >= 15)" %
              (rate["zefo-cli scan, 1 thread, archives"] / rate["clamscan (%d signatures)" % SIGNATURES]))
    else:
        print("clamscan: not installed (apt-get install clamav)")
    clean_file_cache(a.work, scan + ["--no-archives"], tree, a.files, "no archives")
    clean_file_cache(a.work, scan + ["--archives"], tree, a.files, "archives")
    _, m_half, _ = run(cli + [half])
    _, m_full, _ = run(cli + [tree])
    print("peak memory, %d files: %d KiB; %d files: %d KiB (flat when close)" % (half_count, m_half, a.files, m_full))


if __name__ == "__main__":
    main()
