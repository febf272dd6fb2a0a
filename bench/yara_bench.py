#!/usr/bin/env python3
"""YARA rules, one run: a cold start of `zefo-cli scan` (5,000 rules compiled) against a warm
one (compiled rules taken from the cache), and a scan of a 20,000-file tree with those rules
beside `clamscan -d RULES` and the `yara` program on the same tree, printing ratios and
checking that the verdicts agree. The rules use only what clamscan runs (text, hex with jumps
and alternatives, regexes, nocase, wide, counts, offsets, filesize, uint16).

Usage: yara_bench.py BUILD_DIR [--rules N] [--files N] [--threads N] [--work DIR]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time


def make_rules(count, rng):
    rules = []
    for i in range(count):
        kind = i % 6
        word = "m%05d%s" % (i, "".join(rng.choice("abcdefghij") for _ in range(4)))
        if kind == 0:
            rules.append('rule t%d { strings: $a = "%s" condition: $a }' % (i, word))
        elif kind == 1:
            hexed = " ".join("%02X" % ord(c) for c in word)
            rules.append("rule h%d { strings: $a = { %s ( 41 | 42 ) 4? [0-3] 43 44 } condition: $a }" % (i, hexed))
        elif kind == 2:
            rules.append('rule r%d { strings: $a = /%s[0-9]{2,4}z/ condition: $a }' % (i, word))
        elif kind == 3:
            rules.append('rule n%d { strings: $a = "%s" nocase $b = "%s" wide condition: $a or $b }' % (i, word, word))
        elif kind == 4:
            rules.append('rule c%d { strings: $a = "%s" condition: #a > 1 and filesize < 100000 }' % (i, word))
        else:
            rules.append('rule o%d { strings: $a = "%s" condition: $a in (0..4096) and uint16(0) != 0 }' % (i, word))
    return "\n".join(rules) + "\n", rng


def make_tree(root, files, rules, rng):
    words = ["alpha", "beta", "gamma", "delta", "notes", "value", "config", "report", "data", "line"]
    hits = 0
    for i in range(files):
        folder = os.path.join(root, "d%03d" % (i // 200))
        os.makedirs(folder, exist_ok=True)
        size = rng.choice([200, 800, 2000, 6000, 20000])
        text = " ".join(rng.choice(words) for _ in range(size // 6)).encode()
        if i % 500 == 7:  # a few files carry a marker of a text rule
            n = (i // 500) * 6
            text = text[:100] + (b"m%05d" % n) + rules[n] + text[100:]
            hits += 1
        with open(os.path.join(folder, "f%05d.txt" % i), "wb") as f:
            f.write(text)
    return hits


def timed(cmd, env=None):
    t = time.perf_counter()
    p = subprocess.run(cmd, capture_output=True, text=True, env=env)
    return time.perf_counter() - t, p


def detected(output, suffix=" FOUND"):
    return sorted(line.rsplit(": ", 1)[0] for line in output.splitlines() if line.endswith(suffix))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rules", type=int, default=5000)
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--work")
    a = ap.parse_args()
    cli = os.path.join(os.path.abspath(a.build), "bin", "zefo-cli")
    work = a.work or tempfile.mkdtemp(prefix="zefo-yara-bench-")
    rng = random.Random(27)
    try:
        rules_dir, tree, app = (os.path.join(work, n) for n in ("rules", "tree", "app"))
        for d in (rules_dir, os.path.join(app, "VirDb")):
            os.makedirs(d, exist_ok=True)
        shutil.copy(os.path.join(a.build, "bin", "VirDb", "db1.dbC"), os.path.join(app, "VirDb"))
        text, _ = make_rules(a.rules, rng)
        with open(os.path.join(rules_dir, "bench.yar"), "w") as f:
            f.write(text)
        # The marker bytes of each text rule, by rule number.
        markers = {}
        for line in text.splitlines():
            if line.startswith("rule t"):
                n = int(line.split()[1][1:])
                markers[n] = line.split('"')[1][6:].encode()
        hits = make_tree(tree, a.files, markers, rng)
        one = os.path.join(work, "one.txt")
        with open(one, "w") as f:
            f.write("a clean file\n")
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"))
        base = [cli, "--machine=" + os.path.join(work, "machine"), "--app-folder=" + app, "scan", "--no-cache",
                "--database=" + rules_dir]

        empty = os.path.join(work, "no-rules")
        os.makedirs(empty, exist_ok=True)
        bare = base[:-1] + ["--database=" + empty]
        start = min(timed(bare + [one], env)[0] for _ in range(3))  # the process without rules
        shutil.rmtree(os.path.join(work, "cache"), ignore_errors=True)
        cold, p = timed(base + [one], env)
        assert p.returncode == 0, p.stderr
        warm = min(timed(base + [one], env)[0] for _ in range(3))
        clam_one, p = timed(["clamscan", "--no-summary", "-d", rules_dir, one])
        assert p.returncode == 0, p.stderr[-2000:]
        print("rules: %d, one clean file" % a.rules)
        print("  zefo-cli cold (compile, cache written)  %8.3f s" % cold)
        print("  zefo-cli warm (compiled rules cached)   %8.3f s   cold/warm %.1fx" % (warm, cold / warm))
        print("  zefo-cli without rules                  %8.3f s   the rules alone: compile %.3f s, load %.3f s, "
              "%.1fx" % (start, cold - start, warm - start, (cold - start) / max(warm - start, 1e-3)))
        print("  clamscan -d (loads at every run)        %8.3f s   clamscan/warm %.1fx" % (clam_one, clam_one / warm))

        ours, p = timed(base + ["--threads=%d" % a.threads, tree], env)
        assert p.returncode == 1, p.stderr
        ours_found = detected(p.stdout)
        ours1, _ = timed(base + ["--threads=1", tree], env)
        clam, p = timed(["clamscan", "--no-summary", "-i", "-r", "-d", rules_dir, tree])
        clam_found = detected(p.stdout)
        yara, p = timed(["yara", "-r", "-p", str(a.threads), os.path.join(rules_dir, "bench.yar"), tree])
        yara_files = sorted(set(line.split(" ", 1)[1] for line in p.stdout.splitlines()))
        print("tree: %d files, %d with a marker" % (a.files, hits))
        print("  zefo-cli scan --threads=%d            %8.3f s   %d detected" % (a.threads, ours, len(ours_found)))
        print("  zefo-cli scan --threads=1            %8.3f s" % ours1)
        print("  clamscan -r (one thread)             %8.3f s   %d detected   clamscan/zefo %.1fx (1 thread: %.1fx)" %
              (clam, len(clam_found), clam / ours, clam / ours1))
        print("  yara -r -p %d                         %8.3f s   %d matched    yara/zefo %.1fx" %
              (a.threads, yara, len(yara_files), yara / ours))
        print("  verdicts: zefo == clamscan: %s, zefo == yara: %s" % (ours_found == clam_found, ours_found == yara_files))
    finally:
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
