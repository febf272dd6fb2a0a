#!/usr/bin/env python3
"""Writes the harmless synthetic sample files that the shipped database names.

None of them is malware: the EICAR file is the standard antivirus test string, the others
are plain text or patterned bytes that only carry a known fingerprint.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

EICAR = rb"X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    write("eicar.com", EICAR)
    line = b"ZEFO synthetic sample: harmless text that stands in for a script worm.\r\n"
    write("zefo-sample-worm.vbs", line * 8)
    body = bytes((i * 7 + 3) % 251 for i in range(6000))
    write("zefo-sample-dropper.exe", b"ZEFO synthetic sample, not a program.\r\n" + body)
    write("notes.txt", b"A clean file: nothing in the database names it.\n")


if __name__ == "__main__":
    main()
