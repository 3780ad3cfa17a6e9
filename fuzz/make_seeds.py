#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/ (committed; rerun after changing a target's
input layout). The control values the targets take from the end of an input follow the
text, so every seed also picks some flags, cuts and rooms."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def ucs4(*cps):
    return b"".join(struct.pack(">I", c) for c in cps)


def text(s):
    return ucs4(*map(ord, s))


TEXTS = {
    "ascii": text("Hello, world\n"),
    "cjk": ucs4(0x4E00, 0x4E8C, 0x3000, 0x00A7, 0xFF64) + text("ok"),
    "unrepresentable": ucs4(0x41, 0xE9, 0x20AC, 0x1F600, 0x42),
    "illegal": ucs4(0x41, 0xD800, 0xFFFE, 0x80000000, 0x7FFFFFFF, 0x42),
    "bom": ucs4(0xFEFF, 0x41, 0xFEFF, 0x4E00, 0xFEFF),
    "nul": ucs4(0x41, 0, 0x42, 0, 0),
    "incomplete": ucs4(0x41, 0x4E00) + b"\x00\x00",
    "escapes": text("IL--41IL--a4NI--FFIL-x4IIL--41IL--A"),
    "mixed": ucs4(0x4E00, 0xE9, 0xD800, 0x41, 0xFEFF) + text("NI--4E") + b"\x00",
}

# Control tails: flags, the way they are set, transliteration and a plan of cuts and rooms.
TAILS = [
    b"",
    bytes([0x00, 0x10, 0x00, 0x02, 0x00]) + bytes([3, 7, 1, 2, 5]) * 3,
    bytes([0x00, 0x42, 0x00, 0x03, 0x01]) + bytes([9, 1, 4, 0, 2]) * 4,
    bytes([0xFF, 0x7F, 0xFF, 0xFF, 0x00]) + bytes([1, 1, 1, 1, 1]) * 6,
    bytes([0x24, 0x06, 0x01, 0x00, 0x02]) + bytes([4, 8, 12, 16, 20]) * 2,
]

BIG5 = {
    "ascii": b"Hello\n",
    "pairs": b"\xa4\x40\xa1\x40\xfe\xfe\xa1\x7e\xa1\xa1\xf9\xd5",
    "bad": b"\x80\xa0\xff\xa4\x0a\xa1\x7f\xa1\xa0\xa1\xff",
    "lead_at_end": b"A\xa4\x40\xa4",
    "nul": b"\x00A\x00\xa4\x40\x00",
    "wide": struct.pack("<8I", 0x41, 0x2D7, 0x100, 0x3AA5, 0x3AA6, 0x80, 0, 0xFFFFFFFF),
}


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


for tname, t in TEXTS.items():
    for i, tail in enumerate(TAILS):
        write("fuzz_iconv", f"{tname}-{i}", t + tail)
    for i, tail in enumerate(TAILS[:3]):
        write("fuzz_iconvstr", f"{tname}-{i}", t + tail[:6])
for bname, b in BIG5.items():
    write("fuzz_readers", bname, b)
