#!/usr/bin/env python3
"""On-access protection's cost, in one run on a tmpfs of its own (needs root): 2,000 starts
of a small program and 10,000 small files written, without the service and with
`zefod --on-access` (prevention on); the time from a detected file's close to its report
to a subscriber; the service's CPU time per 1,000 events.

Usage: on_access_bench.py BUILD_DIR [--work DIR]
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

EICAR = (b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*")


def starts(program, count=2000):
    t = time.perf_counter()
    subprocess.run(["bash", "-c", 'for i in $(seq %d); do "%s"; done' % (count, program)], check=True)
    return time.perf_counter() - t


def writes(folder, count=10000):
    os.makedirs(folder, exist_ok=True)
    t = time.perf_counter()
    for i in range(count):
        with open(os.path.join(folder, "f%05d.txt" % i), "wb") as f:
            f.write(b"a small note %d\n" % i)
    return time.perf_counter() - t


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def status(cli, sock, work):
    out = subprocess.run([cli, "--machine=" + os.path.join(work, "machine"), "onaccess", "status", "--service=" + sock],
                         capture_output=True, text=True).stdout
    return dict(l.split(": ", 1) for l in out.splitlines() if ": " in l)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--work", default="/tmp/zefo-on-access-bench")
    a = ap.parse_args()
    if os.geteuid() != 0:
        print("on_access_bench: needs root (fanotify); skipped")
        return
    build = os.path.abspath(a.build)
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    mnt = os.path.join(a.work, "mnt")
    os.mkdir(mnt)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512m", "tmpfs", mnt], check=True)
    proc = None
    try:
        program = os.path.join(mnt, "true")
        shutil.copy("/bin/true", program)
        app = os.path.join(a.work, "app")
        os.makedirs(os.path.join(app, "VirDb"))
        shutil.copy(os.path.join(build, "bin", "VirDb", "db1.dbC"), os.path.join(app, "VirDb", "db1.dbC"))
        shutil.copy(os.path.join(build, "bin", "Setting.ini"), os.path.join(app, "Setting.ini"))
        sock = os.path.join(a.work, "zefod.sock")
        conf = os.path.join(a.work, "zefod.conf")
        with open(conf, "w") as f:
            f.write("LocalSocket %s\nLogFile %s/zefod.log\nOnAccessIncludePath %s\nOnAccessPrevention yes\n"
                    "StateDirectory %s/state\n" % (sock, a.work, mnt, a.work))

        starts(program, 100)  # warm
        bare_starts = starts(program)
        bare_writes = writes(os.path.join(mnt, "bare"))

        proc = subprocess.Popen([os.path.join(build, "bin", "zefod"), "--foreground", "--on-access", "--config=" + conf,
                                 "--app-folder=" + app, "--machine=" + os.path.join(a.work, "machine")])
        deadline = time.time() + 20
        while not os.path.exists(sock) and time.time() < deadline:
            time.sleep(0.01)
        time.sleep(0.2)
        cli = os.path.join(build, "bin", "zefo-cli")
        watched_starts = starts(program)
        cpu0, events0 = cpu_seconds(proc.pid), int(status(cli, sock, a.work)["events"])
        watched_writes = writes(os.path.join(mnt, "watched"))
        time.sleep(0.5)
        cpu1, events1 = cpu_seconds(proc.pid), int(status(cli, sock, a.work)["events"])

        sub = socket.socket(socket.AF_UNIX)
        sub.connect(sock)
        sub.sendall(b"zSUBSCRIBE\0")
        got = b""
        while not got.endswith(b"\0"):
            got += sub.recv(100)
        latencies = []
        sub.settimeout(5)
        for i in range(300):
            path = os.path.join(mnt, "eicar%03d.com" % i)
            with open(path, "wb") as f:
                f.write(EICAR)
                f.flush()
                t = time.perf_counter()
            line = b""
            while not line.endswith(b"\0"):
                line += sub.recv(4096)
            latencies.append(time.perf_counter() - t)
        latencies.sort()
        st = status(cli, sock, a.work)
        print("\n%-38s %12s %12s %8s" % ("", "no service", "on-access", "ratio"))
        print("%-38s %12.3f %12.3f %8.2f  (goal <= 1.3)" % ("2,000 starts of a program (s)", bare_starts, watched_starts,
                                                            watched_starts / bare_starts))
        print("%-38s %12.3f %12.3f %8.2f  (goal <= 1.2)" % ("10,000 small files written (s)", bare_writes, watched_writes,
                                                            watched_writes / bare_writes))
        print("\nclose of a detected file to its report: p50 %.2f ms, p99 %.2f ms (goal p99 < 100 ms)" %
              (latencies[len(latencies) // 2] * 1000, latencies[int(len(latencies) * 0.99)] * 1000))
        events = max(1, events1 - events0)
        print("service CPU time per 1,000 events: %.1f ms (%d events)" % ((cpu1 - cpu0) * 1000 * 1000 / events, events))
        print("counters: " + ", ".join("%s %s" % (k, st[k]) for k in ("events", "checked", "ignore marks", "denied",
                                                                       "timed out", "lost")))
    finally:
        if proc:
            proc.send_signal(signal.SIGTERM)
            proc.wait(10)
        subprocess.run(["umount", "-l", mnt])


if __name__ == "__main__":
    main()
