#!/usr/bin/env python3
"""Writes the harmless synthetic sample files that `./zefo scan samples` names.

None of them is malware: the EICAR file is the standard antivirus test string, the PE files
are stubs of headers and filler bytes carrying the byte patterns the checks look for, and the
scripts are plain text that nothing runs. Three of them are named by the shipped database
(data/signatures.txt holds their fingerprints); the others show the rule families.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures"))
import make_detection_cases as cases  # noqa: E402
import synthetic as s  # noqa: E402


def write(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def database_samples():
    write("eicar.com", s.EICAR)
    line = b"ZEFO synthetic sample: harmless text that stands in for a script worm.\r\n"
    write("zefo-sample-worm.vbs", line * 8)
    body = bytes((i * 7 + 3) % 251 for i in range(6000))
    write("zefo-sample-dropper.exe", b"ZEFO synthetic sample, not a program.\r\n" + body)
    write("notes.txt", b"A clean file: nothing in the database names it.\n")


def rule_samples():
    rows = dict((name, pattern) for pattern, name in cases.ROWS)
    for name, file in (("Win32/Mabezat.A", "mabezat-a.exe"), ("Win32/Sality.A", "sality-a.exe"),
                       ("Win32/Expiro", "expiro.exe"), ("Win32/RamNit", "ramnit.exe")):
        write("pe/" + file, s.pe(cases.entry(rows[name])))
    write("pe/conficker.exe", s.pe(cases.entry(rows["Conficker"]), size=160000))
    write("pe/virut.exe", s.pe(sections=[(b".code", 0x1000, 0x1000, 0x200, s.RAW, 0x60000020),
                                         (b".reloc", 0x1000, 0x2000, 0x200, 0x600, 0xE2000060)]))
    write("pe/eicar-in-pe.exe", s.pe(patches=[(1100, s.EICAR)]))
    pixels = s.icon_for_fingerprint("15A550412FF69A")
    image = s.icon_image_24(pixels, 32, 32)
    sections = [(b".code", 0x1000, 0x1000, 0x200, s.RAW, 0x60000020),
                (b".rsrc", 0x2000, 0x2000, 0x1000, 0x600, 0x40000040)]
    write("pe/folder-icon.exe", s.pe(sections=sections, resources=(0x2000, s.resource_directory(0x2000, image, 32))))
    write("scripts/installer.vbs", b'Set s = CreateObject("WScript.Shell")\r\ns.RegWrite "HKCU\\Software\\x", 1\r\n')
    write("scripts/cleanup.bat", b"@echo off\r\nformat c: /q /y\r\n")
    write("scripts/encoded.vbs", ("Execute(" + "&".join("Chr(%d)" % (40 + i % 50) for i in range(300)) + ")").encode())
    write("html/page.html", b'<html><SCRIPT LANGUAGE="VBScript">Set s = CreateObject("WScript.Shell") : '
                            b's.RegWrite "k", 1</SCRIPT></html>')
    write("autorun/autorun.inf", b"; a comment line\r\n[autorun]\r\nopen=setup.pif\r\n")
    write("shortcut/readme.lnk", s.shortcut("D:\\nowhere\\readme.vbs"))
    write("archive/bundle.zip", s.zip_bytes([("eicar-in-mz.com", b"MZ" + b"\0" * 30 + s.EICAR),
                                             ("eicar.com", s.EICAR), ("setup.inf", b"[autorun]\r\nshellexecute=x.bat\r\n")]))


if __name__ == "__main__":
    database_samples()
    rule_samples()
