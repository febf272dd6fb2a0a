#!/usr/bin/env python3
"""The registry against the real Wine on a wineboot prefix: what `wine reg add` writes,
zefo-cli reads byte for byte (every type, non-ASCII, quotes and backslashes in names, the
default value); what zefo-cli writes, `wine reg query` reads; while a wine server holds the
prefix, zefo-cli's writes fail and leave the hive alone. Exits 77 (skipped) without Wine.

Wine's helper processes inherit stdout and stderr, so its output goes to files, never pipes.

Usage: wine_peer_test.py ZEFO_CLI
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

CLI = sys.argv[1]


def run_wine(env, log, *args):
    with open(log, "ab") as out:
        return subprocess.run(list(args), env=env, stdout=out, stderr=out, stdin=subprocess.DEVNULL, timeout=120).returncode


def exported(env, work, key):
    """The key as `wine reg export` writes it: its value lines, continuation lines joined."""
    out_path = os.path.join(work, "export.reg")
    if os.path.exists(out_path):
        os.unlink(out_path)
    log = os.path.join(work, "export.log")
    with open(log, "ab") as out:
        subprocess.run(["wine", "reg", "export", key, out_path, "/y"], env=env, stdout=out, stderr=out,
                       stdin=subprocess.DEVNULL, timeout=120)
    text = open(out_path, "rb").read().decode("utf-16").replace("\r\n", "\n").replace("\\\n  ", "")
    return text.splitlines()


def reg_text(s):
    return s.replace("\\", "\\\\").replace('"', '\\"')


def main():
    if not shutil.which("wine") or not shutil.which("wineserver"):
        print("no Wine here: skipped")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="zefo-wine-")
    prefix = os.path.join(work, "prefix")
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY="")
    log = os.path.join(work, "wine.log")
    cli = [CLI, "--machine=" + prefix, "--app-folder=" + work]
    try:
        if run_wine(env, log, "wineboot", "-i") != 0:
            print(open(log, errors="replace").read()[-2000:])
            sys.exit(77)
        run_wine(env, log, "wineserver", "-w")

        # Wine writes, this program reads.
        key = "HKCU\\Software\\ZefoPeer\\K\u00e9y [x]"
        cases = [
            ("REG_SZ", "plain", "hello", "1", "hello\0"),
            ("REG_SZ", 'na"me\\x', 'd\u00e4t\u00e4 "q" \\back\u20ac', "1", 'd\u00e4t\u00e4 "q" \\back\u20ac\0'),
            ("REG_EXPAND_SZ", "exp", "%SystemRoot%\\x", "2", "%SystemRoot%\\x\0"),
            ("REG_MULTI_SZ", "multi", "a\\0b", "7", "a\0b\0\0"),
            ("REG_SZ", "", "the default", "1", "the default\0"),
        ]
        for kind, name, data, _, _ in cases:
            flags = ["/ve"] if name == "" else ["/v", name]
            assert run_wine(env, log, "wine", "reg", "add", key, *flags, "/t", kind, "/d", data, "/f") == 0, kind
        run_wine(env, log, "wine", "reg", "add", key, "/v", "bin", "/t", "REG_BINARY", "/d", "0102ff", "/f")
        run_wine(env, log, "wine", "reg", "add", key, "/v", "dw", "/t", "REG_DWORD", "/d", "4294967295", "/f")
        run_wine(env, log, "wine", "reg", "add", key, "/v", "q", "/t", "REG_QWORD", "/d", "5", "/f")
        run_wine(env, log, "wineserver", "-w")  # the server writes its hives as it ends
        ours_key = key[len("HKCU\\"):]

        def raw(root, k, name):
            r = subprocess.run(cli + ["reg", "raw", root, k, name], capture_output=True, text=True)
            assert r.returncode == 0, (root, k, name, r.stderr)
            t, hexdata = r.stdout.rstrip("\n").split("\t")
            return t, bytes.fromhex(hexdata)

        for _, name, _, type_number, stored in cases:
            assert raw("HKCU", ours_key, name) == (type_number, stored.encode("utf-16-le")), name
        assert raw("HKCU", ours_key, "bin") == ("3", b"\x01\x02\xff")
        assert raw("HKCU", ours_key, "dw") == ("4", b"\xff\xff\xff\xff")
        assert raw("HKCU", ours_key, "q") == ("11", b"\x05" + b"\0" * 7)
        read = subprocess.run(cli + ["reg", "read", "HKCU", ours_key, 'na"me\\x'], capture_output=True, text=True).stdout
        assert read == 'd\u00e4t\u00e4 "q" \\back\u20ac\n', read
        # The hive, rewritten by this program, keeps everything Wine wrote.
        before = open(os.path.join(prefix, "user.reg"), "rb").read()
        subprocess.run(cli + ["reg", "write", "HKCU", "Software\\ZefoPeer\\Other", "x", "y"], check=True)
        after = open(os.path.join(prefix, "user.reg"), "rb").read()
        assert len(after) > len(before) and all(
            line in after for line in before.split(b"\n") if line and not line.startswith(b";;")
        ), "a rewrite lost lines"

        # This program writes, Wine reads.
        def sz(name, data):
            return ('@' if name == "" else '"%s"' % reg_text(name)) + '="%s"' % reg_text(data)

        expand = ",".join("%02x" % b for b in "%TEMP%\\x\0".encode("utf-16-le"))
        writes = [
            ("HKCU", "Software\\ZefoOurs", "name \u00e9\u20ac", "write", "data \u00fc\u4e2d",
             sz("name \u00e9\u20ac", "data \u00fc\u4e2d")),
            ("HKCU", "Software\\ZefoOurs", 'q"uo\\te', "write", 'back\\slash "x"', sz('q"uo\\te', 'back\\slash "x"')),
            ("HKCU", "Software\\ZefoOurs", "", "write", "default text", sz("", "default text")),
            ("HKLM", "Software\\ZefoOurs", "exp", "write-expand", "%TEMP%\\x", '"exp"=hex(2):' + expand),
            ("HKLM", "Software\\ZefoOurs", "dw", "write-dword", "3000000000", '"dw"=dword:b2d05e00'),
            ("HKCR", "ZefoClass\\Sub", "", "write", "class value", sz("", "class value")),
        ]
        for root, k, name, verb, data, _ in writes:
            subprocess.run(cli + ["reg", verb, root, k, name, data], check=True)
        long_root = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE", "HKCR": "HKEY_CLASSES_ROOT"}
        for root, k, name, _, _, line in writes:
            lines = exported(env, work, long_root[root] + "\\" + k)
            assert line in lines, (root, k, name, line, lines)
        run_wine(env, log, "wineserver", "-w")

        # While a server holds the prefix, its hives are its own.
        subprocess.Popen(["wineserver", "-p", "-f"], env=env, stdout=open(log, "ab"), stderr=subprocess.STDOUT,
                         stdin=subprocess.DEVNULL)
        run_wine(env, log, "wine", "reg", "query", "HKCU\\Software\\ZefoOurs")  # the server is up
        held = open(os.path.join(prefix, "user.reg"), "rb").read()
        subprocess.run(cli + ["reg", "write", "HKCU", "Software\\ZefoOurs", "late", "x"], check=True)
        assert open(os.path.join(prefix, "user.reg"), "rb").read() == held, "written behind the server's back"
        late = subprocess.run(cli + ["reg", "read", "HKCU", "Software\\ZefoOurs", "late"], capture_output=True, text=True)
        assert late.stdout == "\n", late.stdout
        # A Wine process shows the Windows program it runs, on the host.
        wine_cmd = subprocess.Popen(["wine", "cmd.exe", "/c", "ping -n 60 127.0.0.1"], env=env, stdout=open(log, "ab"),
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        want = os.path.realpath(os.path.join(prefix, "drive_c", "windows", "system32", "cmd.exe"))
        rows = []
        for _ in range(100):
            listing = subprocess.run(cli + ["ps", "list"], capture_output=True, text=True).stdout
            rows = [line.split("\t") for line in listing.splitlines()]
            if any(r[7] == want for r in rows if len(r) > 7):
                break
            time.sleep(0.1)
        assert any(r[0] == "cmd.exe" and r[7] == want for r in rows if len(r) > 7), [r for r in rows if "cmd" in r[0]]
        wine_cmd.kill()
        print("wine peer test passed")
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
