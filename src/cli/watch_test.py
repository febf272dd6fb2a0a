#!/usr/bin/env python3
"""zefo-cli watch against a file manager on a private session bus: windows opened, navigated
and closed in the test's own file manager service must make watch report exactly the files
directly in each folder shown, and SIGTERM must end it at once with exit status 0.

Usage: watch_test.py ZEFO_CLI FAKE_FILE_MANAGER SOURCE_DIR
"""
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

CLI, FAKE, SOURCE = sys.argv[1:4]
EICAR = os.path.join(SOURCE, "samples", "eicar.com")


def lines_of(stream):
    q = queue.Queue()
    threading.Thread(target=lambda: [q.put(l.rstrip("\n")) for l in stream], daemon=True).start()
    return q


def expect_lines(q, wanted, seconds=10):
    got = []
    deadline = time.time() + seconds
    while len(got) < len(wanted) and time.time() < deadline:
        try:
            got.append(q.get(timeout=0.1))
        except queue.Empty:
            pass
    assert sorted(got) == sorted(wanted), "expected %r, got %r" % (wanted, got)


def expect_quiet(q, seconds=1.0):
    try:
        line = q.get(timeout=seconds)
    except queue.Empty:
        return
    raise AssertionError("unexpected output: %r" % line)


def main():
    work = tempfile.mkdtemp(prefix="zefo-watch-")
    bus = None
    procs = []
    try:
        folder_a, folder_b = os.path.join(work, "a folder"), os.path.join(work, "b")
        os.makedirs(os.path.join(folder_a, "sub"))
        os.makedirs(folder_b)
        shutil.copy(EICAR, os.path.join(folder_a, "eicar.com"))
        shutil.copy(EICAR, os.path.join(folder_a, "sub", "deep.com"))  # subfolders are not entered
        with open(os.path.join(folder_a, "note.txt"), "w") as f:
            f.write("hello")
        shutil.copy(EICAR, os.path.join(folder_b, "other.com"))
        uri = lambda p: "file://" + urllib.parse.quote(p)

        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, text=True)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().strip())

        watch = subprocess.Popen([CLI, "--machine=" + os.path.join(work, "machine"), "watch"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        procs.append(watch)
        out = lines_of(watch.stdout)
        time.sleep(0.5)  # the file manager starts after the watcher: it must be picked up
        fm = subprocess.Popen([FAKE], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        procs.append(fm)
        assert fm.stdout.readline().strip() == "ready"

        def command(text):
            fm.stdin.write(text + "\n")
            fm.stdin.flush()
            assert fm.stdout.readline().strip() == "ok"

        found_a = "%s: EICAR-Test-File FOUND" % os.path.join(folder_a, "eicar.com")
        found_b = "%s: EICAR-Test-File FOUND" % os.path.join(folder_b, "other.com")
        time.sleep(0.3)
        command("set /org/gnome/Nautilus/window/1 " + uri(folder_a))  # a new window
        expect_lines(out, [found_a])
        command("set /org/gnome/Nautilus/window/1 " + uri(folder_b))  # a navigation
        expect_lines(out, [found_b])
        command("set /org/gnome/Nautilus/window/1 trash:///")  # no folder of the machine
        expect_quiet(out)
        command("set /org/gnome/Nautilus/window/2 " + uri(folder_a))  # a second window
        expect_lines(out, [found_a])
        command("del /org/gnome/Nautilus/window/1")  # closed
        command("set /org/gnome/Nautilus/window/2 " + uri(folder_a) + " " + uri(folder_b))  # a new tab
        expect_lines(out, [found_b])
        expect_quiet(out, 0.5)

        start = time.time()
        watch.send_signal(signal.SIGTERM)
        rc = watch.wait(timeout=5)
        assert rc == 0, "watch ended with %d: %s" % (rc, watch.stderr.read())
        assert time.time() - start < 2, "watch took %.1f s to stop" % (time.time() - start)
        print("watch test passed")
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
        if bus:
            bus.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
