#!/usr/bin/env python3
"""zefod beside clamd (Debian's clamav-daemon), in one run, on the tree of scan_bench.py and
databases of the same number of records: CONTSCAN and MULTISCAN of the tree, INSTREAM of a
68-byte file (2,000 requests over 8 sessions: p50, p99, requests per second), start to the
first PONG, and resident memory when idle.

Usage: service_bench.py BUILD_DIR [--files N] [--work DIR] [--threads N]
"""
import argparse
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import scan_bench  # noqa: E402

EICAR = (b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*")


def ask(path, data, timeout=600):
    s = socket.socket(socket.AF_UNIX)
    s.connect(path)
    s.settimeout(timeout)
    s.sendall(data)
    out = b""
    while True:
        d = s.recv(1 << 16)
        if not d:
            return out
        out += d


def wait_pong(path, proc, seconds=300):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            if ask(path, b"zPING\0", timeout=2) == b"PONG\0":
                return True
        except OSError:
            pass
        if proc.poll() is not None:
            return False
        time.sleep(0.005)
    return False


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int([l for l in f if l.startswith("VmRSS:")][0].split()[1])


def stream_latency(path, requests=2000, connections=8):
    """INSTREAM over persistent sessions: per-request latency in seconds, and total time."""
    per = requests // connections
    lat = []
    lock = threading.Lock()
    frame = b"zINSTREAM\0" + struct.pack(">I", len(EICAR)) + EICAR + struct.pack(">I", 0)

    def one():
        s = socket.socket(socket.AF_UNIX)
        s.connect(path)
        s.sendall(b"zIDSESSION\0")
        mine = []
        for _ in range(per):
            t = time.perf_counter()
            s.sendall(frame)
            got = b""
            while not got.endswith(b"\0"):
                got += s.recv(4096)
            mine.append(time.perf_counter() - t)
            assert b"FOUND" in got or b"OK" in got, got
        s.sendall(b"zEND\0")
        s.close()
        with lock:
            lat.extend(mine)

    start = time.perf_counter()
    threads = [threading.Thread(target=one) for _ in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    total = time.perf_counter() - start
    lat.sort()
    return lat[len(lat) // 2], lat[int(len(lat) * 0.99)], len(lat) / total


def timed_scan(path, command, tree, times=3):
    best = None
    for _ in range(times):
        t = time.perf_counter()
        out = ask(path, b"z" + command + b" " + tree.encode() + b"\0")
        elapsed = time.perf_counter() - t
        assert out.endswith(b"\0"), out[-200:]
        best = elapsed if best is None else min(best, elapsed)
    return best


def start(name, argv, sock):
    t = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_pong(sock, proc):
        proc.kill()
        raise SystemExit("%s did not start" % name)
    return proc, time.perf_counter() - t


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--work", default="/tmp/zefo-service-bench")
    ap.add_argument("--threads", type=int, default=os.cpu_count() or 2)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    rng = random.Random(20261215)
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    tree = os.path.join(a.work, "tree")
    print("building %d files in %s ..." % (a.files, tree), flush=True)
    scan_bench.build_tree(tree, a.files, rng)
    scan_bench.databases(a.work, build, rng)

    app = os.path.join(a.work, "app")
    os.makedirs(os.path.join(app, "VirDb"))
    shutil.copy(os.path.join(a.work, "bench.dbC"), os.path.join(app, "VirDb", "db1.dbC"))
    shutil.copy(os.path.join(build, "bin", "Setting.ini"), os.path.join(app, "Setting.ini"))
    zsock = os.path.join(a.work, "zefod.sock")
    with open(os.path.join(a.work, "zefod.conf"), "w") as f:
        f.write("LocalSocket %s\nMaxThreads %d\nScanArchive yes\nHeuristicScan yes\nLogFile %s/zefod.log\n"
                "StateDirectory %s/state\n" % (zsock, a.threads, a.work, a.work))
    zefod = [os.path.join(build, "bin", "zefod"), "--foreground", "--config=" + os.path.join(a.work, "zefod.conf"),
             "--app-folder=" + app, "--machine=" + os.path.join(a.work, "machine")]

    clamd = shutil.which("clamd") or "/usr/sbin/clamd"
    csock = os.path.join(a.work, "clamd.sock")
    cdb = os.path.join(a.work, "clamdb")
    os.makedirs(cdb)
    shutil.copy(os.path.join(a.work, "bench.ndb"), os.path.join(cdb, "bench.ndb"))
    with open(os.path.join(a.work, "clamd.conf"), "w") as f:
        f.write("LocalSocket %s\nDatabaseDirectory %s\nForeground yes\nMaxThreads %d\nUser %s\nLogFile %s/clamd.log\n"
                "TemporaryDirectory %s\n" % (csock, cdb, a.threads, "root" if os.geteuid() == 0 else os.getlogin(),
                                             a.work, a.work))
    peers = [("zefod", zefod, zsock)]
    if os.path.exists(clamd):
        peers.append(("clamd", [clamd, "-c", os.path.join(a.work, "clamd.conf")], csock))
    else:
        print("clamd: not installed (apt-get install clamav-daemon)")

    results = {}
    for name, argv, sock in peers:
        proc, ready = start(name, argv, sock)
        time.sleep(1)
        idle = rss_kib(proc.pid)
        ask(sock, b"zCONTSCAN " + tree.encode() + b"\0")  # warm the page cache
        cont = timed_scan(sock, b"CONTSCAN", tree)
        multi = timed_scan(sock, b"MULTISCAN", tree)
        p50, p99, rate = stream_latency(sock)
        busy = rss_kib(proc.pid)
        proc.send_signal(signal.SIGTERM)
        proc.wait(30)
        results[name] = dict(ready=ready, idle=idle, busy=busy, cont=cont, multi=multi, p50=p50, p99=p99, rate=rate)

    print("\n%d files, %d signatures, MaxThreads %d\n" % (a.files, scan_bench.SIGNATURES, a.threads))
    print("%-28s" % "" + "".join("%14s" % n for n in results))
    rows = [("start to first PONG (s)", "ready", "%.3f"), ("idle resident (KiB)", "idle", "%d"),
            ("resident after load (KiB)", "busy", "%d"), ("CONTSCAN (s)", "cont", "%.2f"),
            ("MULTISCAN (s)", "multi", "%.2f"), ("INSTREAM p50 (ms)", "p50", "%.3f"),
            ("INSTREAM p99 (ms)", "p99", "%.3f"), ("INSTREAM requests/s", "rate", "%.0f")]
    for label, key, fmt in rows:
        scale = 1000 if key in ("p50", "p99") else 1
        print("%-28s" % label + "".join("%14s" % (fmt % (r[key] * scale)) for r in results.values()))
    z = results["zefod"]
    print("\nINSTREAM p99: %.3f ms (goal < 2 ms)" % (z["p99"] * 1000))
    if "clamd" in results:
        c = results["clamd"]
        print("CONTSCAN clamd / zefod:  %.1f (goal >= 10)" % (c["cont"] / z["cont"]))
        print("MULTISCAN clamd / zefod: %.1f (goal >= 10)" % (c["multi"] / z["multi"]))
        print("INSTREAM rate zefod / clamd: %.1f" % (z["rate"] / c["rate"]))


if __name__ == "__main__":
    main()
