#!/usr/bin/env python3
"""zefo-cli scan --processes on real processes: a running copy of a test program whose
fingerprint is in a test database is found, with the copy of a test library it maps in; the
same files not running are not reported.

Usage: process_scan_test.py ZEFO_CLI SCAN_SUBJECT SCAN_SUBJECT_MODULE
"""
import os
import shutil
import subprocess
import sys
import tempfile

CLI, SUBJECT, MODULE = sys.argv[1:4]


def main():
    work = tempfile.mkdtemp(prefix="zefo-procs-")
    procs = []
    try:
        machine = "--machine=" + os.path.join(work, "machine")
        prog = os.path.join(work, "sleepy")
        shutil.copy(SUBJECT, prog)
        lib = os.path.join(work, "libzefotest.so")
        shutil.copy(MODULE, lib)
        db = os.path.join(work, "test.dbC")
        shutil.copy(os.path.join(os.path.dirname(CLI), "VirDb", "db1.dbC"), db)
        subprocess.run([CLI, machine, "db", "add", db, "Test.Sleepy", prog], check=True)
        subprocess.run([CLI, machine, "db", "add", db, "Test.Library", lib], check=True)

        scan = [CLI, machine, "scan", "--processes", "--db=" + db]
        quiet = subprocess.run(scan, capture_output=True, text=True)
        # Other running programs may share a fingerprint with the test files (it samples a few
        # bytes); what must not be reported are the test files themselves.
        assert prog not in quiet.stdout and lib not in quiet.stdout, quiet.stdout

        procs.append(subprocess.Popen([prog, lib], stdout=subprocess.PIPE, text=True))
        assert procs[0].stdout.readline().strip() == "up"
        found = subprocess.run(scan, capture_output=True, text=True)
        assert found.returncode == 1, found
        lines = found.stdout.splitlines()
        # The program is reported for its program file and again as an image of itself.
        assert lines.count("%s: Test.Sleepy FOUND" % prog) == 2, found.stdout
        assert lines.count("%s: Test.Library FOUND" % lib) == 1, found.stdout
        print("process scan test passed")
    finally:
        for p in procs:
            p.kill()
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
