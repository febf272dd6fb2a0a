#!/usr/bin/env python3
"""zefo-cli watch against the desktop's real file manager: nautilus under a virtual X server
on a private session bus shows a folder (org.freedesktop.FileManager1.ShowFolders) and watch
must report the file in it. Skipped (exit 77) when nautilus, gdbus or xvfb-run is missing.

Usage: watch_nautilus_test.py ZEFO_CLI SOURCE_DIR
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

CLI, SOURCE = sys.argv[1:3]


def main():
    for tool in ("nautilus", "gdbus", "xvfb-run", "dbus-daemon"):
        if not shutil.which(tool):
            print("skipped: %s is not installed" % tool)
            return 77
    work = tempfile.mkdtemp(prefix="zefo-nautilus-")
    procs = []
    try:
        clean, infected = os.path.join(work, "clean"), os.path.join(work, "shown folder")
        os.makedirs(clean)
        os.makedirs(infected)
        shutil.copy(os.path.join(SOURCE, "samples", "eicar.com"), os.path.join(infected, "eicar.com"))
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        procs.append(bus)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().strip(), HOME=work,
                   XDG_CONFIG_HOME=os.path.join(work, "config"), GSETTINGS_BACKEND="memory")
        watch = subprocess.Popen([CLI, "--machine=" + os.path.join(work, "machine"), "watch"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        procs.append(watch)
        fm = subprocess.Popen(["xvfb-run", "-a", "nautilus", "--new-window", clean], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        procs.append(fm)
        def shown(folder, seconds=30):
            """Whether the file manager publishes a window on folder within the time."""
            deadline = time.time() + seconds
            while time.time() < deadline:
                r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
                                    "--object-path", "/org/freedesktop/FileManager1", "--method",
                                    "org.freedesktop.DBus.Properties.Get", "org.freedesktop.FileManager1",
                                    "OpenWindowsWithLocations"], env=env, capture_output=True, text=True)
                if folder.replace(" ", "%20") in r.stdout or folder in r.stdout:
                    return True
                time.sleep(0.3)
            return False

        # Wait for the file manager to publish its window, then have it show the folder.
        if not shown(clean):
            print("skipped: nautilus did not publish its window here")
            return 77
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                        "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowFolders",
                        "['file://%s']" % infected.replace(" ", "%20"), ""], env=env, check=True,
                       capture_output=True)
        wanted = "%s: EICAR-Test-File FOUND" % os.path.join(infected, "eicar.com")
        lines = []
        reader = threading.Thread(target=lambda: [lines.append(l.rstrip("\n")) for l in watch.stdout], daemon=True)
        reader.start()
        # A loaded machine can keep the file manager from showing the folder at all: that is
        # the peer's slowness, not the watcher's. Once it shows it, the watcher must report.
        if not shown(infected) and wanted not in lines:
            print("skipped: nautilus did not show the folder here")
            return 77
        deadline = time.time() + 20
        while wanted not in lines and time.time() < deadline:
            time.sleep(0.1)
        assert lines == [wanted], "watch printed %r" % lines
        watch.send_signal(signal.SIGTERM)
        assert watch.wait(timeout=5) == 0
        print("nautilus watch test passed")
        return 0
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                try:
                    # the file manager runs in a session of its own, with its X server
                    os.killpg(p.pid, signal.SIGKILL) if p.args[0] == "xvfb-run" else p.kill()
                except ProcessLookupError:
                    pass
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
