#!/usr/bin/env python3
"""Writes ping.s8: one second of a decaying 440 Hz tone as raw signed 8-bit
samples, 8000 a second, mono, the form zurpa converts from."""
import math
import pathlib

RATE = 8000
samples = bytearray()
for n in range(RATE):
    t = n / RATE
    value = round(100 * math.exp(-4 * t) * math.sin(2 * math.pi * 440 * t))
    samples.append(value & 0xFF)  # two's complement byte
pathlib.Path(__file__).with_name("ping.s8").write_bytes(bytes(samples))
