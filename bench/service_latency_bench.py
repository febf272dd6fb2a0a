#!/usr/bin/env python3
"""zefod beside clamd (Debian's clamav-daemon, on a private config and socket) with one and the
same ClamAV database folder: the resident-memory peak of each during RELOAD (the set unchanged,
and the set changed on disk so that both must compile it again), and the latency of single
requests (p50, p99) of CONTSCAN and MULTISCAN of one folder of a generated tree and of INSTREAM
of one file. Prints the figures and the ratios clamd / zefod. Not run by the tests.

Usage: service_latency_bench.py BUILD_DIR [--work DIR] [--hashes N] [--bodies N]
       [--folders N] [--files N] [--rounds N] [--threads N]
"""
import argparse
import hashlib
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import threading
import time


def ask(path, data, timeout=600):
    """One request on its own connection; the whole reply."""
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(timeout)
    s.connect(path)
    s.sendall(data)
    out = b""
    while True:
        d = s.recv(1 << 16)
        if not d:
            s.close()
            return out
        out += d


def wait_pong(path, proc, seconds=600):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            if ask(path, b"zPING\0", timeout=2) == b"PONG\0":
                return True
        except OSError:
            pass
        if proc.poll() is not None:
            return False
        time.sleep(0.01)
    return False


def status_kib(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return -1


def percentiles(values):
    v = sorted(values)
    return v[len(v) // 2], v[min(len(v) - 1, int(len(v) * 0.99))]


# --- the database folder and the tree -------------------------------------------------------

def make_tree(root, folders, files, rng):
    """folders x files small files of random bytes; every 97th file is named by the set."""
    named = []
    for d in range(folders):
        folder = os.path.join(root, "d%03d" % d)
        os.makedirs(folder)
        for i in range(files):
            data = rng.randbytes(rng.randint(512, 48 * 1024))
            path = os.path.join(folder, "f%03d.bin" % i)
            with open(path, "wb") as f:
                f.write(data)
            if (d * files + i) % 97 == 0:
                named.append(data)
    return named


def make_database(folder, named, hashes, bodies, rng):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "bench.hdb"), "w") as f:
        for i, data in enumerate(named):
            f.write("%s:%d:Bench.Named.%d\n" % (hashlib.md5(data).hexdigest(), len(data), i))
        for i in range(hashes):
            f.write("%032x:%d:Bench.Hash.%d\n" % (rng.getrandbits(128), rng.randint(100, 1 << 20), i))
    with open(os.path.join(folder, "bench.ndb"), "w") as f:
        for i in range(bodies):
            f.write("Bench.Body.%d:0:*:%s\n" % (i, rng.randbytes(16).hex()))


def change_database(folder, generation):
    """One more file, written and renamed into place as freshclam does."""
    path = os.path.join(folder, "extra%d.ndb" % generation)
    with open(path + ".tmp", "w") as f:
        f.write("Bench.Extra.%d:0:*:%s\n" % (generation, os.urandom(16).hex()))
    os.replace(path + ".tmp", path)


# --- measurements ---------------------------------------------------------------------------

def reload_peak(peer, generation, changed):
    """RELOAD (after a change of the set when changed): the resident peak from the request to
    the reload's line in the log, and the time it took."""
    pid = peer["proc"].pid
    if changed:
        change_database(peer["db"], generation)
    log = peer["log"]
    seen = open(log, errors="replace").read().count(peer["reloaded"])
    # The peak since now: VmHWM is reset, and VmRSS is sampled besides (both in KiB).
    try:
        with open("/proc/%d/clear_refs" % pid, "w") as f:
            f.write("5")
        hwm = True
    except OSError:
        hwm = False
    base = status_kib(pid, "VmRSS")
    peak = base
    # Private memory apart: the mapped index is shared page cache, a set compiled in the
    # heap is not.
    base_anon = status_kib(pid, "RssAnon")
    peak_anon = base_anon
    start = time.perf_counter()
    reply = ask(peer["sock"], b"zRELOAD\0", timeout=30)
    assert reply.startswith(b"RELOADING"), reply
    deadline = time.time() + 600
    while time.time() < deadline:
        peak = max(peak, status_kib(pid, "VmRSS"))
        peak_anon = max(peak_anon, status_kib(pid, "RssAnon"))
        if open(log, errors="replace").read().count(peer["reloaded"]) > seen:
            break
        time.sleep(0.002)
    elapsed = time.perf_counter() - start
    if hwm:
        peak = max(peak, status_kib(pid, "VmHWM"))
    # Settled: what stays resident once the old set is gone.
    wait_pong(peer["sock"], peer["proc"])
    time.sleep(1.5)  # zefod's watcher looks at the change, and must find it loaded
    after = status_kib(pid, "VmRSS")
    return dict(base=base, peak=peak, after=after, seconds=elapsed, base_anon=base_anon, peak_anon=peak_anon,
                after_anon=status_kib(pid, "RssAnon"))


def scan_latency(sock, command, folders, rounds):
    lat = []
    found = 0
    for _ in range(rounds):
        for folder in folders:
            t = time.perf_counter()
            out = ask(sock, b"z" + command + b" " + folder.encode() + b"\0")
            lat.append(time.perf_counter() - t)
            assert out.endswith(b"\0") and b"ERROR" not in out, out[-300:]
            found += out.count(b" FOUND\0")
    return percentiles(lat) + (found // rounds,)


def stream_latency(sock, payload, requests, connections):
    per = requests // connections
    lat = []
    lock = threading.Lock()
    frame = b"zINSTREAM\0" + struct.pack(">I", len(payload)) + payload + struct.pack(">I", 0)

    def one():
        s = socket.socket(socket.AF_UNIX)
        s.connect(sock)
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

    threads = [threading.Thread(target=one) for _ in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return percentiles(lat)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--work", default="/tmp/zefo-service-latency-bench")
    ap.add_argument("--hashes", type=int, default=1000000)
    ap.add_argument("--bodies", type=int, default=50000)
    ap.add_argument("--folders", type=int, default=100)
    ap.add_argument("--files", type=int, default=40)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--threads", type=int, default=2)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    rng = random.Random(20261217)
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    tree = os.path.join(a.work, "tree")
    print("building %d x %d files and a set of %d hashes and %d body signatures in %s ..."
          % (a.folders, a.files, a.hashes, a.bodies, a.work), flush=True)
    named = make_tree(tree, a.folders, a.files, rng)
    folders = sorted(os.path.join(tree, d) for d in os.listdir(tree))
    payload = named[0] if named else b"x"

    peers = []
    # zefod: the program's own folder beside the ClamAV folder, its cache a private one.
    zwork = os.path.join(a.work, "zefod")
    app = os.path.join(zwork, "app")
    os.makedirs(os.path.join(app, "VirDb"))
    shutil.copy(os.path.join(build, "bin", "VirDb", "db1.dbC"), os.path.join(app, "VirDb", "db1.dbC"))
    if os.path.exists(os.path.join(build, "bin", "Setting.ini")):
        shutil.copy(os.path.join(build, "bin", "Setting.ini"), os.path.join(app, "Setting.ini"))
    zdb = os.path.join(zwork, "db")
    make_database(zdb, named, a.hashes, a.bodies, random.Random(7))
    zsock = os.path.join(zwork, "zefod.sock")
    zconf = os.path.join(zwork, "zefod.conf")
    with open(zconf, "w") as f:
        f.write("LocalSocket %s\nMaxThreads %d\nLogFile %s/zefod.log\nStateDirectory %s/state\nDatabaseDirectory %s\n"
                "SelfCheck 0\n" % (zsock, a.threads, zwork, zwork, zdb))
    peers.append(dict(name="zefod", sock=zsock, db=zdb, log=os.path.join(zwork, "zefod.log"),
                      reloaded="database reloaded",
                      argv=[os.path.join(build, "bin", "zefod"), "--foreground", "--config=" + zconf,
                            "--app-folder=" + app, "--machine=" + os.path.join(zwork, "machine")],
                      env=dict(os.environ, XDG_CACHE_HOME=os.path.join(zwork, "cache"))))
    # clamd: a copy of the same folder (each peer's change lands in its own), never the system's.
    clamd = shutil.which("clamd") or "/usr/sbin/clamd"
    if os.path.exists(clamd):
        cwork = os.path.join(a.work, "clamd")
        os.makedirs(cwork)
        cdb = os.path.join(cwork, "db")
        shutil.copytree(zdb, cdb)
        csock = os.path.join(cwork, "clamd.sock")
        cconf = os.path.join(cwork, "clamd.conf")
        user = "root" if os.geteuid() == 0 else os.environ.get("USER", "nobody")
        with open(cconf, "w") as f:
            f.write("LocalSocket %s\nDatabaseDirectory %s\nForeground yes\nMaxThreads %d\nUser %s\nLogFile %s/clamd.log\n"
                    "LogTime yes\nTemporaryDirectory %s\nSelfCheck 3600\nPidFile %s/clamd.pid\n"
                    % (csock, cdb, a.threads, user, cwork, cwork, cwork))
        peers.append(dict(name="clamd", sock=csock, db=cdb, log=os.path.join(cwork, "clamd.log"),
                          reloaded="Database correctly reloaded", argv=[clamd, "-c", cconf], env=dict(os.environ)))
    else:
        print("clamd: not installed (apt-get install clamav-daemon)")

    results = {}
    for p in peers:
        t = time.perf_counter()
        p["proc"] = subprocess.Popen(p["argv"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=p["env"])
        if not wait_pong(p["sock"], p["proc"]):
            p["proc"].kill()
            raise SystemExit("%s did not start" % p["name"])
        r = dict(ready=time.perf_counter() - t)
        open(p["log"], "a").close()
        ask(p["sock"], b"zCONTSCAN " + tree.encode() + b"\0")  # the page cache warm
        r["reload_same"] = reload_peak(p, 0, False)
        r["reload_changed"] = reload_peak(p, 1, True)
        r["cont_p50"], r["cont_p99"], r["cont_found"] = scan_latency(p["sock"], b"CONTSCAN", folders, a.rounds)
        r["multi_p50"], r["multi_p99"], r["multi_found"] = scan_latency(p["sock"], b"MULTISCAN", folders, a.rounds)
        r["stream_p50"], r["stream_p99"] = stream_latency(p["sock"], payload, 2000, 4)
        p["proc"].send_signal(signal.SIGTERM)
        try:
            p["proc"].wait(30)
        except subprocess.TimeoutExpired:
            p["proc"].kill()
        results[p["name"]] = r

    print("\n%d folders x %d files (%d named), set of %d hashes + %d body signatures, MaxThreads %d\n"
          % (a.folders, a.files, len(named), a.hashes, a.bodies, a.threads))
    rows = [("start to first PONG (s)", lambda r: "%.2f" % r["ready"])]
    for key, label in (("reload_same", "RELOAD, set unchanged"), ("reload_changed", "RELOAD, set changed")):
        rows += [(label + ": before (MiB)", lambda r, k=key: "%.1f" % (r[k]["base"] / 1024)),
                 (label + ": peak (MiB)", lambda r, k=key: "%.1f" % (r[k]["peak"] / 1024)),
                 (label + ": after (MiB)", lambda r, k=key: "%.1f" % (r[k]["after"] / 1024)),
                 (label + ": private before (MiB)", lambda r, k=key: "%.1f" % (r[k]["base_anon"] / 1024)),
                 (label + ": private peak (MiB)", lambda r, k=key: "%.1f" % (r[k]["peak_anon"] / 1024)),
                 (label + ": private after (MiB)", lambda r, k=key: "%.1f" % (r[k]["after_anon"] / 1024)),
                 (label + ": time (s)", lambda r, k=key: "%.2f" % r[k]["seconds"])]
    for key, label in (("cont", "CONTSCAN of a folder"), ("multi", "MULTISCAN of a folder"),
                       ("stream", "INSTREAM of a file")):
        rows += [(label + " p50 (ms)", lambda r, k=key: "%.2f" % (r[k + "_p50"] * 1000)),
                 (label + " p99 (ms)", lambda r, k=key: "%.2f" % (r[k + "_p99"] * 1000))]
    rows += [("names found per round", lambda r: "%d / %d" % (r["cont_found"], r["multi_found"]))]
    print("%-44s" % "" + "".join("%14s" % n for n in results))
    for label, f in rows:
        print("%-44s" % label + "".join("%14s" % f(r) for r in results.values()))
    if "clamd" in results:
        z, c = results["zefod"], results["clamd"]
        print()
        for key, label in (("reload_same", "unchanged"), ("reload_changed", "changed")):
            print("RELOAD peak resident, set %-9s clamd / zefod: %6.2f" % (label, c[key]["peak"] / z[key]["peak"]))
            print("RELOAD peak growth,   set %-9s clamd / zefod: %6.2f"
                  % (label, (c[key]["peak"] - c[key]["base"]) / max(1, z[key]["peak"] - z[key]["base"])))
            print("RELOAD private peak,  set %-9s clamd / zefod: %6.2f"
                  % (label, c[key]["peak_anon"] / max(1, z[key]["peak_anon"])))
        for key, label in (("cont", "CONTSCAN"), ("multi", "MULTISCAN"), ("stream", "INSTREAM")):
            print("%-9s p99 clamd / zefod: %6.2f" % (label, c[key + "_p99"] / z[key + "_p99"]))


if __name__ == "__main__":
    main()
