#!/usr/bin/env python3
"""A synthetic ClamAV signature set of the official set's size (6.5 M whole-file hashes with
sizes, 1.5 M section hashes, 100,000 body signatures with the usual mix of wildcards and
offsets, 20,000 logical signatures), then: the set's load by zefo-cli cold (index to build)
and warm (index cached), `zefo-cli scan` of one file against `clamscan` of it, and the
index's size. Prints figures and ratios; asserts nothing.

With --service, zefod and clamd are started with the set as their DatabaseDirectory: start
to the first PONG (zefod cold and warm), and resident and proportional memory when idle.

usage: signature_set_bench.py ZEFO_CLI [--scale=F] [--keep] [--no-clamscan] [--service]"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

CLI = os.path.abspath(sys.argv[1])
SCALE = 1.0
KEEP = False
CLAMSCAN = True
SERVICE = False
for a in sys.argv[2:]:
    if a == "--service":
        SERVICE = True
    if a == "--no-clamscan":
        CLAMSCAN = False
    if a.startswith("--scale="):
        SCALE = float(a[8:])
    elif a == "--keep":
        KEEP = True

rnd = random.Random(27)


def hexbytes(n):
    return rnd.getrandbits(8 * n).to_bytes(n, "little").hex()


def write_hashes(path, count, section=False):
    with open(path, "w") as f:
        chunk = []
        for i in range(count):
            r = rnd.random()
            width = 16 if r < 0.7 else 20 if r < 0.8 else 32
            size = rnd.randrange(100, 5_000_000)
            if section:
                chunk.append("%d:%s:Win.Trojan.Section-%d-0\n" % (size, hexbytes(width), i))
            else:
                chunk.append("%s:%d:Win.Trojan.Agent-%d-0\n" % (hexbytes(width), size, i))
            if len(chunk) == 100000:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))


def body_pattern():
    parts = [hexbytes(rnd.randrange(4, 12))]
    for _ in range(rnd.randrange(0, 4)):
        w = rnd.random()
        if w < 0.3:
            parts.append("??")
        elif w < 0.5:
            parts.append("*")
        elif w < 0.7:
            parts.append("{%d-%d}" % (rnd.randrange(0, 8), rnd.randrange(8, 64)))
        elif w < 0.85:
            parts.append("(%s|%s)" % (hexbytes(1), hexbytes(1)))
        else:
            parts.append("{%d}" % rnd.randrange(1, 40))
        parts.append(hexbytes(rnd.randrange(3, 10)))
    return "".join(parts)


def write_bodies(path, count):
    with open(path, "w") as f:
        for i in range(count):
            w = rnd.random()
            if w < 0.55:
                target, offset = 0, "*"
            elif w < 0.75:
                target, offset = 1, "*"
            elif w < 0.85:
                target, offset = 1, "EP+%d" % rnd.randrange(0, 200)
            elif w < 0.9:
                target, offset = 1, "S%d+%d" % (rnd.randrange(0, 4), rnd.randrange(0, 100))
            elif w < 0.95:
                target, offset = 0, "EOF-%d" % rnd.randrange(10, 2000)
            else:
                target, offset = 6, "*"
            f.write("Unix.Trojan.Body-%d-0:%d:%s:%s\n" % (i, target, offset, body_pattern()))


def write_logicals(path, count):
    with open(path, "w") as f:
        for i in range(count):
            n = rnd.randrange(1, 5)
            subs = [body_pattern() for _ in range(n)]
            expr = "&".join(str(j) for j in range(n)) if n == 1 or rnd.random() < 0.7 else "(%s)>1" % "|".join(
                str(j) for j in range(n))
            f.write("Win.Malware.Logic-%d-0;Engine:51-255,Target:%d;%s;%s\n" % (i, rnd.choice((0, 1)), expr,
                                                                                 ";".join(subs)))


def timed(cmd, env):
    start = time.monotonic()
    p = subprocess.run(cmd, capture_output=True, text=True, env=env)
    return time.monotonic() - start, p


def peak_rss_kb(cmd, env):
    p = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], capture_output=True, text=True, env=env)
    try:
        return int(p.stderr.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return -1


def rss_split_kb(cmd, env):
    """The highest private (anonymous) and file-backed resident memory seen while cmd runs;
    file-backed pages of the mapped index are shared page cache."""
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    anon = filemem = 0
    while p.poll() is None:
        try:
            with open("/proc/%d/status" % p.pid) as f:
                for line in f:
                    if line.startswith("RssAnon:"):
                        anon = max(anon, int(line.split()[1]))
                    elif line.startswith("RssFile:"):
                        filemem = max(filemem, int(line.split()[1]))
        except (OSError, ValueError):
            pass
        time.sleep(0.002)
    return anon, filemem


def ping(sock):
    import socket
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(2)
    try:
        s.connect(sock)
        s.sendall(b"zPING\0")
        return s.recv(16) == b"PONG\0"
    except OSError:
        return False
    finally:
        s.close()


def memory_kb(pid):
    rss = pss = 0
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Rss:"):
                rss = int(line.split()[1])
            elif line.startswith("Pss:"):
                pss = int(line.split()[1])
    return rss, pss


def service_run(name, argv, sock, env):
    """Seconds to the first PONG, then idle RSS and PSS (KiB) after a second."""
    if os.path.exists(sock):
        os.unlink(sock)
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    while not ping(sock):
        if proc.poll() is not None:
            print("%s ended with status %d" % (name, proc.returncode))
            return None
        if time.monotonic() - start > 900:
            break
        time.sleep(0.01)
    ready = time.monotonic() - start
    time.sleep(1)
    rss, pss = memory_kb(proc.pid)
    proc.terminate()
    try:
        proc.wait(30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return ready, rss, pss


def services(root, db, env):
    zefod = os.path.join(os.path.dirname(CLI), "zefod")
    zsock, csock = os.path.join(root, "zefod.sock"), os.path.join(root, "clamd.sock")
    with open(os.path.join(root, "zefod.conf"), "w") as f:
        f.write("LocalSocket %s\nLogFile %s/zefod.log\nStateDirectory %s/state\nDatabaseDirectory %s\n" % (
            zsock, root, root, db))
    with open(os.path.join(root, "clamd.conf"), "w") as f:
        f.write("LocalSocket %s\nDatabaseDirectory %s\nForeground yes\nUser %s\nLogFile %s/clamd.log\n"
                "TemporaryDirectory %s\n" % (csock, db, "root" if os.geteuid() == 0 else os.getlogin(), root, root))
    zargv = [zefod, "--foreground", "--config=" + os.path.join(root, "zefod.conf"),
             "--app-folder=" + os.path.dirname(CLI), "--machine=" + os.path.join(root, "machine")]
    zenv = dict(env, XDG_CACHE_HOME=os.path.join(root, "service-cache"))
    rows = [("zefod cold (index built)", service_run("zefod", zargv, zsock, zenv)),
            ("zefod warm (index mapped)", service_run("zefod", zargv, zsock, zenv))]
    clamd = shutil.which("clamd") or "/usr/sbin/clamd"
    if os.path.exists(clamd):
        rows.append(("clamd", service_run("clamd", [clamd, "-c", os.path.join(root, "clamd.conf")], csock, env)))
    for label, r in rows:
        if r:
            print("%-28s start to PONG %8.3f s   idle RSS %8.1f MB   PSS %8.1f MB" % (
                label, r[0], r[1] / 1024, r[2] / 1024))
    if len(rows) == 3 and all(r for _, r in rows):
        c, w, k = rows[2][1], rows[1][1], rows[0][1]
        print("ratios: start clamd / zefod warm %.0f x, clamd / zefod cold %.1f x; idle PSS clamd / zefod %.1f x" % (
            c[0] / w[0], c[0] / k[0], c[2] / max(w[2], 1)))


def main():
    root = tempfile.mkdtemp(prefix="zefo-set-bench-")
    db = os.path.join(root, "db")
    os.makedirs(db)
    counts = {"hdb": int(6_500_000 * SCALE), "mdb": int(1_500_000 * SCALE), "ndb": int(100_000 * SCALE),
              "ldb": int(20_000 * SCALE)}
    t = time.monotonic()
    write_hashes(os.path.join(db, "bench.hdb"), counts["hdb"])
    write_hashes(os.path.join(db, "bench.mdb"), counts["mdb"], section=True)
    write_bodies(os.path.join(db, "bench.ndb"), counts["ndb"])
    write_logicals(os.path.join(db, "bench.ldb"), counts["ldb"])
    size = sum(os.path.getsize(os.path.join(db, f)) for f in os.listdir(db))
    print("set: %s signatures, %.0f MB of text, made in %.1f s" % (
        "{:,}".format(sum(counts.values())), size / 1e6, time.monotonic() - t))
    sample = os.path.join(root, "sample.bin")
    with open(sample, "wb") as f:
        f.write(os.urandom(1 << 20))
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(root, "cache"))
    app = os.path.dirname(CLI)
    base = [CLI, "--machine=" + os.path.join(root, "machine"), "--app-folder=" + app]
    scan = base + ["scan", "--no-cache", "--no-heuristics", "--all-match", "--database=" + db, sample]
    cold, p = timed(scan, env)
    print("zefo-cli scan, cold (index built):  %7.2f s  rc %d" % (cold, p.returncode))
    if p.returncode not in (0, 1):
        print(p.stderr)
    warm = min(timed(scan, env)[0] for _ in range(3))
    print("zefo-cli scan, warm (index mapped): %7.3f s" % warm)
    status_t, st = timed(base + ["db", "status", "--database=" + db], env)
    print("zefo-cli db status, warm:           %7.3f s" % status_t)
    index = [line for line in st.stdout.splitlines() if line.startswith("index:")]
    print(index[0] if index else st.stdout[-300:])
    rss = peak_rss_kb(scan, env)
    print("zefo-cli scan, warm, peak RSS:      %7.1f MB (all of it: the mapped index counts once mapped)" % (rss / 1024))
    anon, filemem = rss_split_kb(scan, env)
    print("zefo-cli scan, warm: private %7.1f MB, shared file pages %7.1f MB" % (anon / 1024, filemem / 1024))
    clam = shutil.which("clamscan") if CLAMSCAN else None
    if clam:
        ct, cp = timed([clam, "--no-summary", "--allmatch", "-d", db, sample], env)
        print("clamscan of the same file:          %7.2f s  rc %d" % (ct, cp.returncode))
        names = lambda out: sorted(set(l.rsplit(": ", 1)[1] for l in out.splitlines() if l.endswith(" FOUND")))
        print("verdicts: clamscan %s, zefo-cli %s" % (names(cp.stdout), names(p.stdout)))
        crss = peak_rss_kb([clam, "--no-summary", "-d", db, sample], env)
        print("clamscan peak RSS:                  %7.1f MB" % (crss / 1024))
        print("ratios: clamscan / zefo-cli cold %.1f x, clamscan / zefo-cli warm %.0f x, RSS clamscan / zefo %.1f x" % (
            ct / cold, ct / warm, crss / max(rss, 1)))
    if SERVICE:
        services(root, db, env)
    if KEEP:
        print("kept in", root)
    else:
        shutil.rmtree(root, ignore_errors=True)


main()
