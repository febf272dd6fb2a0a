#!/usr/bin/env python3
"""Writes the scan-complete chime: two soft bell notes, 16-bit mono WAV (our own sound)."""
import math
import struct
import sys
import wave

RATE = 22050


def note(freq, seconds, start_gain):
    out = []
    for i in range(int(RATE * seconds)):
        t = i / RATE
        envelope = start_gain * math.exp(-4.0 * t) * min(1.0, t * 200)
        sample = math.sin(2 * math.pi * freq * t) + 0.35 * math.sin(2 * math.pi * 2 * freq * t)
        out.append(envelope * sample / 1.35)
    return out


def main(path):
    samples = note(659.25, 0.22, 0.55) + note(880.0, 0.55, 0.6)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000)) for s in samples))


if __name__ == "__main__":
    main(sys.argv[1])
