#!/usr/bin/env python3
"""The time to scan one mbox file of 2,000 messages (about 50 MB: a text body and a base64
attachment each, the last one carrying a payload both scanners know) with zefo-cli and with
clamscan (a database of that payload's hash only), best of three runs each, and their ratio.

Usage: mbox_bench.py ZEFO_CLI [MESSAGES]
"""
import hashlib
import mailbox
import os
import shutil
import subprocess
import sys
import tempfile
import time
from email.message import EmailMessage

CLI = os.path.abspath(sys.argv[1])
COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
PAYLOAD = b"ZEFO benchmark payload, harmless bytes.\r\n" + bytes((i * 13 + 5) % 251 for i in range(4000))


def best(args, runs=3):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(args, capture_output=True)
        times.append(time.perf_counter() - start)
    return min(times), done


def main():
    tmp = tempfile.mkdtemp(prefix="zefo-mbox-bench-")
    try:
        box_path = os.path.join(tmp, "big.mbox")
        box = mailbox.mbox(box_path)
        filler = bytes((i * 31 + 7) % 256 for i in range(18000))
        for i in range(COUNT):
            m = EmailMessage()
            m["From"] = "sender%d@example.com" % i
            m["To"] = "someone@example.com"
            m["Subject"] = "Message %d" % i
            m.set_content(("Line %d of a plain text body.\n" % i) * 40)
            data = PAYLOAD if i == COUNT - 1 else filler[i % 100:] + filler[: i % 100]
            m.add_attachment(data, maintype="application", subtype="octet-stream", filename="file%d.bin" % i)
            box.add(m)
        box.flush()
        box.close()
        size = os.path.getsize(box_path)
        payload = os.path.join(tmp, "payload.bin")
        with open(payload, "wb") as f:
            f.write(PAYLOAD)
        db = os.path.join(tmp, "db1.dbC")
        shutil.copy(os.path.join(os.path.dirname(CLI), "VirDb", "db1.dbC"), db)
        machine = "--machine=" + os.path.join(tmp, "machine")
        subprocess.run([CLI, machine, "db", "add", db, "Bench.Payload", payload], check=True, capture_output=True)
        clamdb = os.path.join(tmp, "clamdb")
        os.makedirs(clamdb)
        with open(os.path.join(clamdb, "bench.hdb"), "w") as f:
            f.write("%s:%d:Bench.Payload\n" % (hashlib.md5(PAYLOAD).hexdigest(), len(PAYLOAD)))
        zefo_s, z = best([CLI, machine, "scan", "--no-cache", "--db=" + db, box_path])
        clam_s, c = best(["clamscan", "-d", clamdb, "--no-summary", box_path])
        print("mbox: %d messages, %.1f MB" % (COUNT, size / 1e6))
        print("zefo-cli scan: %.2f s (%s)" % (zefo_s, "found" if b"Bench.Payload FOUND" in z.stdout else "NOT FOUND"))
        print("clamscan:      %.2f s (%s)" % (clam_s, "found" if b"Bench.Payload" in c.stdout else "NOT FOUND"))
        print("ratio zefo/clamscan: %.2f" % (zefo_s / clam_s))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
