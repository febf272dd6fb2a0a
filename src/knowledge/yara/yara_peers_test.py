#!/usr/bin/env python3
"""YARA rules: zefo-cli's names and verdicts against clamscan where clamscan runs the feature,
against the yara program where only the whole language through libyara does; errors naming the
file and line; the service's set and its reload.

Usage: yara_peers_test.py ZEFO_CLI ZEFOD SOURCE_DIR
"""
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

CLI, ZEFOD, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]
BIN = os.path.dirname(CLI)

# Features clamscan runs: (rule, {file: bytes}). Each file matches at most one rule, so that the
# first name is the only one.
CLAMSCAN_CASES = [
    ('rule text_str { strings: $a = "zefo-needle" condition: $a }',
     {"text-hit": b"xx zefo-needle yy", "text-miss": b"zefo-needl e"}),
    ('rule hex_str { strings: $h = { 5A 46 [2-4] 91 37 ( 41 | 42 ) 3? } condition: $h }',
     {"hex-hit": b"ZF\x00\x00\x91\x37\x42\x35", "hex-short-jump": b"ZF\x00\x91\x37\x42\x35",
      "hex-bad-alt": b"ZF\x00\x00\x91\x37\x43\x35", "hex-bad-nibble": b"ZF\x00\x00\x91\x37\x41\x45"}),
    ('rule regex_str { strings: $r = /rx[0-9]{3}cd/ condition: $r }',
     {"regex-hit": b"--rx123cd--", "regex-miss": b"rx12cd"}),
    ('rule nocase_str { strings: $a = "CaseWord" nocase condition: $a }',
     {"nocase-hit": b"a casEWORD b", "nocase-miss": b"case word"}),
    ('rule wide_str { strings: $a = "widemark" wide condition: $a }',
     {"wide-hit": "widemark".encode("utf-16-le"), "wide-ascii-miss": b"widemark"}),
    ('rule count_str { strings: $a = "tick" condition: #a > 2 }',
     {"count-hit": b"tick tick tick", "count-miss": b"tick tick"}),
    ('rule at_str { strings: $a = "OFFS" condition: $a at 4 }',
     {"at-hit": b"0123OFFS", "at-miss": b"012OFFS"}),
    ('rule in_str { strings: $a = "RANGE" condition: $a in (10..20) }',
     {"in-hit": b"0123456789abRANGE", "in-miss": b"RANGE"}),
    ('rule size_str { strings: $a = "sizemark" condition: $a and filesize < 20 }',
     {"size-hit": b"sizemark", "size-miss": b"sizemark" + b"." * 40}),
    ('rule uint_str { strings: $a = "uintmark" condition: $a and uint16(0) == 0x4b50 }',
     {"uint-hit": b"PKxxuintmark", "uint-miss": b"KPxxuintmark"}),
    ('rule all_str { strings: $a = "alpha1" $b = "beta22" condition: all of them }',
     {"all-hit": b"alpha1 beta22", "all-miss": b"alpha1 only"}),
    ('rule not_str { strings: $a = "keepme" $b = "unless" condition: $a and not $b }',
     {"not-hit": b"keepme", "not-miss": b"keepme unless"}),
    ('private rule private_str { strings: $a = "privmark" condition: $a }', {"private-miss": b"privmark"}),
    ('rule ignored_str { strings: $a = "ignmark" condition: $a }', {"ignored-miss": b"ignmark"}),
    ('rule legacy_ignored { strings: $a = "legacymark" condition: $a }', {"legacy-ignored-miss": b"legacymark"}),
    ('rule md5_kept { strings: $a = "md5mark" condition: $a }', {"md5-kept-hit": b"md5mark"}),
    ('rule no_strings { condition: filesize > 0 }', {}),
]

# Features only the whole language has: clamscan drops such rules (pe., matches) or crashes
# (contains); the yara program is the oracle.
YARA_CASES = [
    ('import "pe"\nrule pe_one { strings: $mz = "MZ" condition: $mz at 0 and pe.number_of_sections == 1 and '
     'pe.machine == pe.MACHINE_I386 and pe.sections[0].name matches /^\\.text/ and '
     'pe.sections[0].name contains "ext" }', {}),
    ('private rule helper { strings: $a = "helpmark" condition: $a }\n'
     'rule uses_helper { strings: $b = "usemark" condition: $b and helper }',
     {"helper-hit": b"helpmark usemark", "helper-miss": b"usemark"}),
    ('rule loop_str { strings: $a = "loopy" condition: for any i in (1..#a): (@a[i] % 2 == 1) }',
     {"loop-hit": b"xloopy", "loop-miss": b"loopy"}),
    ('rule xor_str { strings: $a = "xormark" xor(1-255) condition: $a }',
     {"xor-hit": bytes(c ^ 0x21 for c in b"xormark"), "xor-miss": b"xormark"}),
]


def tiny_pe(sections=1):
    """A 1 KiB PE32 image: DOS header, NT headers, one .text section of a ret."""
    dos = b"MZ" + b"\0" * 58 + struct.pack("<I", 0x40)
    coff = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, sections, 0, 0, 0, 0xE0, 0x0102)
    opt = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", 0x10B, 0, 0, 0x200, 0, 0, 0x1000, 0x1000, 0x2000,
                      0x400000, 0x1000, 0x200, 4, 0, 0, 0, 4, 0, 0, 0x1000 + 0x1000 * sections, 0x200, 0, 2, 0,
                      0x100000, 0x1000, 0x100000, 0x1000, 0, 16) + b"\0" * 128
    table = b"".join(struct.pack("<8sIIIIIIHHI", b".text" if i == 0 else b".data", 0x10, 0x1000 * (i + 1), 0x200,
                                 0x200 * (i + 1), 0, 0, 0, 0, 0x60000020) for i in range(sections))
    head = dos + coff + opt + table
    return head + b"\0" * (0x200 - len(head)) + (b"\xc3" + b"\0" * 0x1FF) * sections


def found(output):
    """{path: [names]} of 'PATH: NAME FOUND' lines."""
    names = {}
    for line in output.splitlines():
        if line.endswith(" FOUND"):
            path, name = line[: -len(" FOUND")].rsplit(": ", 1)
            names.setdefault(path, []).append(name)
    return names


class YaraPeersTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zefo-yara-")
        self.app = os.path.join(self.tmp, "app")
        os.makedirs(os.path.join(self.app, "VirDb"))
        shutil.copy(os.path.join(BIN, "VirDb", "db1.dbC"), os.path.join(self.app, "VirDb"))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def write(self, rel, data):
        path = os.path.join(self.tmp, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return path

    def zefo(self, *args, cache=False):
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(self.tmp, "cache"),
                   XDG_CONFIG_HOME=os.path.join(self.tmp, "config"), XDG_DATA_HOME=os.path.join(self.tmp, "data"))
        p = subprocess.run([CLI, "--machine=" + os.path.join(self.tmp, "machine"), "--app-folder=" + self.app,
                            "scan", *([] if cache else ["--no-cache"]), *args], capture_output=True, text=True,
                           timeout=60, env=env)
        return p.returncode, p.stdout, p.stderr

    def fixture(self, folder, cases):
        rules = "\n".join(rule for rule, _ in cases) + "\n"
        self.write(folder + "/rules/set.yar", rules)
        files = []
        for _, samples in cases:
            for name, data in samples.items():
                files.append(self.write(folder + "/files/" + name, data))
        return os.path.join(self.tmp, folder, "rules"), files

    def test_names_and_verdicts_agree_with_clamscan(self):
        rules, files = self.fixture("clam", CLAMSCAN_CASES)
        # A bare name drops a rule; "Name:md5" names a signature line, which a rule is not.
        self.write("clam/rules/drop.ign2", "ignored_str\nmd5_kept:0123456789abcdef0123456789abcdef\n")
        self.write("clam/rules/legacy.ign", "set.yar:99:legacy_ignored\n")
        clam = subprocess.run(["clamscan", "-d", rules, "--no-summary", *files], capture_output=True, text=True,
                              timeout=120)
        self.assertIn(clam.returncode, (0, 1), clam.stderr)
        rc, out, err = self.zefo("--database=" + rules, *files)
        self.assertEqual(rc, 1, err)
        expected = found(clam.stdout)
        self.assertEqual(found(out), expected)
        self.assertEqual(sorted(os.path.basename(p) for p in expected),
                         sorted(n for _, s in CLAMSCAN_CASES for n in s if n.endswith("-hit")))
        self.assertIn("rule no_strings has no strings, skipped", err)

    def test_the_whole_language_agrees_with_the_yara_program(self):
        cases = YARA_CASES[:]
        rules, files = self.fixture("yara", cases)
        files.append(self.write("yara/files/pe-hit", tiny_pe(1)))
        files.append(self.write("yara/files/pe-two-sections-miss", tiny_pe(2)))
        files.append(self.write("yara/files/pe-not-pe-miss", b"MZ" + b"\0" * 200))
        oracle = subprocess.run(["yara", "-p", "1", os.path.join(rules, "set.yar"), os.path.join(self.tmp, "yara/files")],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(oracle.returncode, 0, oracle.stderr)
        expected = {}
        for line in oracle.stdout.splitlines():
            rule, path = line.split(" ", 1)
            expected.setdefault(path, ["YARA.%s.UNOFFICIAL" % rule])  # the first rule that matches
        rc, out, err = self.zefo("--database=" + rules, *files)
        self.assertEqual(rc, 1, err)
        self.assertEqual(found(out), expected)
        self.assertEqual(sorted(os.path.basename(p) for p in expected),
                         sorted(os.path.basename(p) for p in files if p.endswith("-hit")))

    def test_a_syntax_error_names_the_file_and_line_and_nothing_is_scanned(self):
        good = self.write("bad/rules/good.yar", 'rule fine { strings: $a = "okmark" condition: $a }\n')
        bad = self.write("bad/rules/broken.yara", 'rule broken {\n  strings:\n    $a = "x1"\n  condition:\n    $a or\n}\n')
        target = self.write("bad/files/a", b"okmark")
        yara = subprocess.run(["yara", bad, target], capture_output=True, text=True, timeout=30)
        line = yara.stderr.split("(", 1)[1].split(")", 1)[0]  # "FILE(LINE): error: ..."
        rc, out, err = self.zefo("--database=" + os.path.dirname(good), target)
        self.assertEqual(rc, 2)
        self.assertEqual(out, "")
        self.assertIn("zefo-cli: %s:%s: " % (bad, line), err)
        rc, out, err = self.zefo("--database=" + good, target)  # a file of the set alone
        self.assertEqual(rc, 1, err)
        self.assertEqual(out.splitlines()[0], target + ": YARA.fine.UNOFFICIAL FOUND")
        rc, _, err = self.zefo("--database=" + os.path.join(self.tmp, "nowhere"), target)
        self.assertEqual(rc, 2)
        self.assertIn("nowhere: no such file or folder", err)

    def test_repeated_sources_files_and_folders(self):
        one = self.write("set/one/a.yar", 'rule first_set { strings: $a = "onemark" condition: $a }\n')
        self.write("set/two/b.yara", 'rule second_set { strings: $a = "twomark" condition: $a }\n')
        self.write("set/two/sub/c.yar", 'rule not_loaded { strings: $a = "submark" condition: $a }\n')
        two = self.write("files/two", b"it holds twomark")
        plain = self.write("files/plain", b"onemark submark")
        rc, out, err = self.zefo("--database=" + one, "--database=" + os.path.join(self.tmp, "set/two"), two, plain)
        self.assertEqual(rc, 1, err)
        self.assertEqual(found(out), {two: ["YARA.second_set.UNOFFICIAL"], plain: ["YARA.first_set.UNOFFICIAL"]})
        rc, out, _ = self.zefo("--database=" + one, "--service", plain)
        self.assertEqual(rc, 2)

    def test_a_new_rule_makes_files_remembered_clean_be_read_again(self):
        rules = self.write("cached/rules/a.yar", 'rule other { strings: $a = "zzzz" condition: $a }\n')
        target = self.write("cached/files/t", b"cachedmark")
        time.sleep(2.1)  # a file is remembered clean once its times are settled
        self.assertEqual(self.zefo("--database=" + rules, target, cache=True)[0], 0)
        rc, out, _ = self.zefo("--database=" + rules, target, cache=True)
        self.assertIn("Unchanged, not read again: 1", out)
        with open(rules, "a") as f:
            f.write('rule now_named { strings: $a = "cachedmark" condition: $a }\n')
        rc, out, err = self.zefo("--database=" + rules, target, cache=True)
        self.assertEqual(rc, 1, err)
        self.assertIn(target + ": YARA.now_named.UNOFFICIAL FOUND", out.splitlines())

    def test_the_service_reads_its_set_and_keeps_it_when_a_reload_fails(self):
        rules = self.write("svc/rules/a.yar", 'rule svc_one { strings: $a = "svcmark" condition: $a }\n')
        target = self.write("svc/files/t", b"svcmark")
        sock = os.path.join(self.tmp, "zefod.sock")
        conf = self.write("svc/zefod.conf", "LocalSocket %s\nLogFile %s\nStateDirectory %s\nDatabaseDirectory %s\n"
                          "CacheDirectory %s\n" % (sock, os.path.join(self.tmp, "zefod.log"), os.path.join(self.tmp, "state"),
                                                  os.path.dirname(rules), os.path.join(self.tmp, "svc-cache")))
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(self.tmp, "cache"))
        proc = subprocess.Popen([ZEFOD, "--config=" + conf, "--app-folder=" + self.app, "--foreground",
                                 "--machine=" + os.path.join(self.tmp, "machine")], stderr=subprocess.DEVNULL, env=env)
        try:
            def ask(data):
                deadline = time.time() + 20
                while True:
                    try:
                        s = socket.socket(socket.AF_UNIX)
                        s.settimeout(10)
                        s.connect(sock)
                        break
                    except OSError:
                        s.close()
                        if time.time() > deadline or proc.poll() is not None:
                            raise
                        time.sleep(0.05)
                with s:
                    s.sendall(data)
                    out = b""
                    while True:
                        d = s.recv(4096)
                        if not d:
                            break
                        out += d
                return out.decode()

            scan = lambda: ask(b"zSCAN " + target.encode() + b"\0")
            self.assertEqual(scan(), target + ": YARA.svc_one.UNOFFICIAL FOUND\0")
            # The compiled rules (beside the signature index) are kept in the service's CacheDirectory.
            self.assertEqual([n[-6:] for n in os.listdir(os.path.join(self.tmp, "svc-cache")) if n.startswith("yara-")],
                             [".rules"])

            def reload_and_wait(previous_log):
                self.assertEqual(ask(b"zRELOAD\0"), "RELOADING\0")
                deadline = time.time() + 20
                while time.time() < deadline:
                    with open(os.path.join(self.tmp, "zefod.log")) as f:
                        log = f.read()
                    if log.count("reload") > previous_log:
                        return log
                    time.sleep(0.05)
                self.fail("no reload logged")

            self.write("svc/rules/a.yar", 'rule svc_two {\n strings: $a = "svcmark"\n condition: $a and\n}\n')
            log = reload_and_wait(0)
            self.assertIn("reload failed", log)
            self.assertIn(rules + ":4: ", log)
            self.assertEqual(scan(), target + ": YARA.svc_one.UNOFFICIAL FOUND\0")
            self.write("svc/rules/a.yar", 'rule svc_two { strings: $a = "svcmark" condition: $a }\n')
            reload_and_wait(1)
            self.assertEqual(scan(), target + ": YARA.svc_two.UNOFFICIAL FOUND\0")
        finally:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


if __name__ == "__main__":
    unittest.main()
