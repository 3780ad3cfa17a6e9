#!/usr/bin/env python3
"""Generates encodings/big5_tables.cpp, the BIG5 mapping tables, and
encodings/big5_index.cpp, a direct index from BMP value to BIG5 code holding
the same pairs as unicode_big5_tab.

The pairs come from Python's big5 codec: every well-formed double-byte code
(lead 0xA1-0xFE, trail 0x40-0x7E or 0xA1-0xFE) is decoded, and the overrides
below are applied. The result is then checked against the facts the tables must
meet (counts per range and block, fixed rows, absences, layouts); any mismatch
stops the script before anything is written.

Usage: python3 tools/gen_big5_tables.py [OUTDIR]
  writes OUTDIR/big5_tables.cpp and OUTDIR/big5_index.cpp (default: encodings/
  beside this tools/ folder).
  python3 tools/gen_big5_tables.py --check  exits 1 when a committed file is stale.
"""

import os
import sys
import unicodedata

# ---------------------------------------------------------------------------
# Overrides applied to the decoded codes.

# Codes that are read but never written: UCS-4 -> BIG5 does not produce them.
DECODE_ONLY = {
    # preferred code for characters with two codes: the other code is written
    0xA1FE: "U+FF0F is written as A241",
    0xA240: "U+FF3C is written as A242",
    0xA2CC: "U+5341 is written as A451",
    0xA2CE: "U+5345 is written as A4CA",
    # codes that only decode: BIG5 mappings disagree on their character,
    # so the character gets no code
    0xA15A: "U+2574 has no code",
    0xA1C3: "U+FFE3 has no code",
    0xA1C5: "U+02CD has no code",
}

# Extension hanzi F9D6-F9DC, which the codec does not decode; mapped both ways.
EXTENSION = {
    0xF9D6: 0x7881,
    0xF9D7: 0x92B9,
    0xF9D8: 0x88CF,
    0xF9D9: 0x58BB,
    0xF9DA: 0x6052,
    0xF9DB: 0x7CA7,
    0xF9DC: 0x5AFA,
}

UNICODE_BIG5_TAB_LEN = 13710
BIG5_UNICODE_TAB_LEN = 13717

TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))


def is_code(c, max_lead=0xFE):
    return 0xA1 <= (c >> 8) <= max_lead and (c & 0xFF) in TRAILS and c <= 0xFFFF


def possible_codes(lo, hi):
    return [c for c in range(lo, hi + 1) if is_code(c)]


def decode_all():
    decoded = {}
    for lead in range(0xA1, 0xFF):
        for trail in TRAILS:
            try:
                s = bytes([lead, trail]).decode("big5")
            except UnicodeDecodeError:
                continue
            if len(s) != 1:
                sys.exit(f"gen_big5_tables: {lead:02X}{trail:02X} decodes to {len(s)} characters")
            decoded[lead * 256 + trail] = ord(s)
    return decoded


def build(decoded):
    """Returns (forward {ucs: code}, reverse {code: ucs})."""
    forward = {}
    for code, ucs in decoded.items():
        if code in DECODE_ONLY:
            continue
        if ucs in forward:
            sys.exit(f"gen_big5_tables: U+{ucs:04X} has codes {forward[ucs]:04X} and {code:04X}")
        forward[ucs] = code
    for code, ucs in EXTENSION.items():
        if code in decoded or ucs in forward:
            sys.exit(f"gen_big5_tables: extension {code:04X} U+{ucs:04X} is already mapped")
        forward[ucs] = code
    reverse = {code: ucs for ucs, code in forward.items()}
    for code in DECODE_ONLY:
        reverse[code] = decoded[code]
    return forward, reverse


# ---------------------------------------------------------------------------
# Facts the tables must meet.

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def expect_map(forward, ucs, code):
    got = forward.get(ucs)
    check(got == code, f"U+{ucs:04X} -> {code:04X} expected, got "
                       + ("none" if got is None else f"{got:04X}"))


def expect_codes(reverse, first_code, ucs_list, what):
    """The codes from first_code on (in code order) hold ucs_list."""
    codes = possible_codes(first_code, 0xFEFE)[:len(ucs_list)]
    got = [reverse.get(c) for c in codes]
    check(got == list(ucs_list), f"{what}: codes {codes[0]:04X}-{codes[-1]:04X} differ")


def verify(decoded, forward, reverse):
    keys = sorted(forward)
    codes = list(forward.values())

    # Counts, order, one-to-one, value forms.
    check(len(forward) == UNICODE_BIG5_TAB_LEN, f"forward has {len(forward)} pairs")
    check(len(reverse) == BIG5_UNICODE_TAB_LEN, f"reverse has {len(reverse)} pairs")
    check(len(set(codes)) == len(codes), "forward values repeat")
    check(keys[0] == 0x00A2 and keys[-1] == 0xFF64, "smallest/largest key")
    check(all(0x80 <= k <= 0xFFFF for k in keys), "key outside U+0080-U+FFFF")
    check(all(is_code(c, 0xF9) for c in codes), "forward value not a code with lead A1-F9")
    check(min(codes) == 0xA140 and max(codes) == 0xF9DC, "smallest/largest code")
    check(all(is_code(c) for c in reverse), "reverse key not a code")
    check(all(0x80 <= u <= 0xFFFF for u in reverse.values()), "reverse value outside BMP")
    inverse = {c: u for u, c in forward.items()}
    extra = {c: u for c, u in reverse.items() if c not in inverse}
    check(all(reverse.get(c) == u for c, u in inverse.items()), "reverse lacks a forward pair")
    check(set(extra) == set(DECODE_ONLY), "reverse extras are not the decode-only codes")
    check(all(extra[c] == decoded[c] for c in extra), "decode-only code decodes differently")

    # Pairs per code range.
    ranges = [
        (0xA140, 0xA3BF, 408, 401), (0xA3C0, 0xA3FE, 63, 0),
        (0xA440, 0xC67E, 5401, 5401), (0xC6A1, 0xC7FC, 249, 249),
        (0xC7FD, 0xC8FE, 159, 0), (0xC940, 0xF9D5, 7652, 7652),
        (0xF9D6, 0xF9DC, 7, 7), (0xF9DD, 0xFEFE, 819, 0),
    ]
    total = 0
    for lo, hi, possible, pairs in ranges:
        n = sum(1 for c in codes if lo <= c <= hi)
        check(len(possible_codes(lo, hi)) == possible, f"{lo:04X}-{hi:04X}: possible codes")
        check(n == pairs, f"{lo:04X}-{hi:04X}: {n} pairs, {pairs} expected")
        total += n
    check(total == UNICODE_BIG5_TAB_LEN, "code ranges do not cover every pair")
    missing = [c for c in possible_codes(0xA140, 0xA3BF) if c not in inverse]
    check(missing == sorted(DECODE_ONLY), "symbol range gaps: "
          + " ".join(f"{c:04X}" for c in missing))
    level1 = [u for u, c in forward.items() if 0xA440 <= c <= 0xC67E]
    check(min(level1) == 0x4E00 and max(level1) == 0x9F9C, "level-1 key range")

    # Symbol range layout.
    expect_codes(reverse, 0xA259, [0x5159, 0x515B, 0x515E, 0x515D, 0x5161, 0x5163, 0x55E7,
                                   0x74E9, 0x7CCE], "unit ideographs")
    expect_map(forward, 0xFF0F, 0xA241)
    expect_map(forward, 0xFF3C, 0xA242)
    expect_map(forward, 0x00B0, 0xA258)
    for c in possible_codes(0xA262, 0xA2AE):
        name = unicodedata.name(chr(inverse[c]), "")
        check(any(w in name for w in ("BLOCK", "BOX DRAWINGS", "TRIANGLE")),
              f"{c:04X} is not a block, box or triangle")
    for c in range(0xA2A8, 0xA2AC):
        check("TRIANGLE" in unicodedata.name(chr(inverse[c]), ""), f"{c:04X} not a triangle")
    expect_codes(reverse, 0xA2AF, range(0xFF10, 0xFF1A), "fullwidth digits")
    expect_codes(reverse, 0xA2B9, range(0x2160, 0x216A), "Roman numerals")
    expect_codes(reverse, 0xA2C3, range(0x3021, 0x302A), "Hangzhou numerals")
    expect_map(forward, 0x5344, 0xA2CD)
    expect_codes(reverse, 0xA2CF, range(0xFF21, 0xFF3B), "fullwidth capitals")
    expect_codes(reverse, 0xA2E9, range(0xFF41, 0xFF5B), "fullwidth small letters")
    greek = [u for u in range(0x0391, 0x03AA) if u != 0x03A2] + \
            [u for u in range(0x03B1, 0x03CA) if u != 0x03C2]
    check(len(greek) == 48, "Greek count")
    expect_codes(reverse, 0xA344, greek, "Greek")
    expect_codes(reverse, 0xA374, range(0x3105, 0x312A), "Bopomofo")
    expect_codes(reverse, 0xA3BB, [0x02D9, 0x02C9, 0x02CA, 0x02C7, 0x02CB], "tone marks")
    check(possible_codes(0xA3BB, 0xFEFE)[4] == 0xA3BF, "tone marks end at A3BF")

    # Kana, Cyrillic, enclosed numbers: C6A1-C7FC, complete.
    cyrillic = [0x0414, 0x0415, 0x0401] + list(range(0x0416, 0x041D)) + \
        list(range(0x0423, 0x0436)) + [0x0451] + list(range(0x0436, 0x0450))
    check(len(cyrillic) == 56, "Cyrillic count")
    kana = [0x30FE, 0x309D, 0x309E, 0x3005] + list(range(0x3041, 0x3094)) + \
        list(range(0x30A1, 0x30F7)) + cyrillic + list(range(0x2460, 0x246A)) + \
        list(range(0x2474, 0x247E))
    check(len(kana) == 249, "C6A1-C7FC count")
    expect_codes(reverse, 0xC6A1, kana, "C6A1-C7FC layout")
    expect_codes(reverse, 0xC7B1, cyrillic, "Cyrillic layout")
    for u in list(range(0x0410, 0x0414)) + list(range(0x041D, 0x0423)):
        check(u not in forward, f"Cyrillic U+{u:04X} has a code")

    # Pairs per key block.
    latin1 = {0xA2, 0xA3, 0xA5, 0xA7, 0xB0, 0xB1, 0xB7, 0xD7, 0xF7}
    check({k for k in keys if k <= 0xFF} == latin1, "Latin-1 keys")
    blocks = [
        (0x00A2, 0x00F7, 9), (0x02C7, 0x02D9, 5), (0x0391, 0x03C9, 48),
        (0x0401, 0x0451, 56), (0x2013, 0x203E, 13), (0x2103, 0x2169, 13),
        (0x2190, 0x2199, 8), (0x221A, 0x22BF, 20), (0x2460, 0x247D, 20),
        (0x2500, 0x2573, 22), (0x2581, 0x2595, 17), (0x25A0, 0x25E5, 15),
        (0x2605, 0x2642, 6), (0x3000, 0x3029, 29), (0x3041, 0x309E, 85),
        (0x30A1, 0x30FE, 87), (0x3105, 0x3129, 37), (0x32A3, 0x32A3, 1),
        (0x338E, 0x33D5, 11), (0x4E00, 0x9FA4, 13068), (0xFA0C, 0xFA0D, 2),
        (0xFE30, 0xFE4F, 27), (0xFE50, 0xFE6B, 23), (0xFF01, 0xFF64, 88),
    ]
    total = 0
    for lo, hi, pairs in blocks:
        n = sum(1 for k in keys if lo <= k <= hi)
        check(n == pairs, f"U+{lo:04X}-U+{hi:04X}: {n} pairs, {pairs} expected")
        total += n
    check(total == UNICODE_BIG5_TAB_LEN, "key blocks do not cover every pair")
    check(forward.get(0xFA0C) == 0xC94A and forward.get(0xFA0D) == 0xDDFC,
          "compatibility ideographs")

    # Rows that decide between alternative mappings.
    rows = [
        (0x2022, 0xA145), (0xFF64, 0xA14E), (0x203E, 0xA1C2), (0x223C, 0xA1E3),
        (0x2641, 0xA1F2), (0x2609, 0xA1F3), (0xFF0F, 0xA241), (0xFF3C, 0xA242),
        (0x00A5, 0xA244), (0x00A2, 0xA246), (0x00A3, 0xA247), (0x5341, 0xA451),
        (0x5345, 0xA4CA), (0x5140, 0xA461), (0xFA0C, 0xC94A), (0x55C0, 0xDCD1),
        (0xFA0D, 0xDDFC), (0x7881, 0xF9D6), (0x92B9, 0xF9D7), (0x88CF, 0xF9D8),
        (0x58BB, 0xF9D9), (0x6052, 0xF9DA), (0x7CA7, 0xF9DB), (0x5AFA, 0xF9DC),
        # first and last level-1 and level-2 codes, kana and enclosed ends
        (0x3000, 0xA140), (0x4E00, 0xA440), (0x7C72, 0xC67E), (0x4E42, 0xC940),
        (0x9F98, 0xF9D5), (0x30FE, 0xC6A1), (0x247D, 0xC7FC), (0x0401, 0xC7B3),
        (0x00A7, 0xA1B1), (0x2550, 0xA2A4), (0x255E, 0xA2A5), (0x2561, 0xA2A7),
        (0x256A, 0xA2A6),
    ]
    for ucs, code in rows:
        expect_map(forward, ucs, code)
    check(0xA1FE not in inverse and 0xA240 not in inverse, "A1FE or A240 is written")

    # Absences.
    absent = list(range(0x0080, 0x00A2)) + [
        0x00AF, 0x02CD, 0x2027, 0x20AC, 0x2215, 0x2295, 0x2299, 0x2574, 0x2593,
        0xFE51, 0xFE68, 0xFF5E, 0xFFE0, 0xFFE1, 0xFFE3, 0xFFE5, 0x0410, 0xFF65, 0xFFFF]
    absent += [u for u in range(0x2551, 0x256D) if u not in (0x255E, 0x2561, 0x256A)]
    for u in absent:
        check(u not in forward, f"U+{u:04X} has a code")

    # First and last pairs.
    pairs = [(k, forward[k]) for k in keys]
    check(pairs[:4] == [(0x00A2, 0xA246), (0x00A3, 0xA247), (0x00A5, 0xA244),
                        (0x00A7, 0xA1B1)], "first pairs")
    check(pairs[-4:] == [(0xFF5B, 0xA161), (0xFF5C, 0xA155), (0xFF5D, 0xA162),
                         (0xFF64, 0xA14E)], "last pairs")


# ---------------------------------------------------------------------------
# Output.

PER_LINE = 4


def emit_table(name, length, pairs):
    lines = [f'extern "C" ICV_EXPORT constexpr code_pair {name}[{length}] = {{']
    for i in range(0, len(pairs), PER_LINE):
        chunk = pairs[i:i + PER_LINE]
        lines.append("    " + " ".join(f"{{0x{k:04X}, 0x{v:04X}}}," for k, v in chunk))
    lines.append("};")
    return lines


def render(forward, reverse):
    out = [
        "// Generated by tools/gen_big5_tables.py from Python's big5 codec; do not edit."
        " Regenerate: python3 tools/gen_big5_tables.py",
        "//",
        "// unicode_big5_tab: UCS-4 value -> BIG5 code (lead << 8 | trail), ascending by UCS-4 value.",
        "// big5_unicode_tab: BIG5 code -> UCS-4 value, ascending by code; the inverse of",
        "// unicode_big5_tab plus the codes that are only read (big5_decode_only).",
        "",
        '#include "big5_tables.h"',
        "",
    ]
    out += emit_table("unicode_big5_tab", "UNICODE_BIG5_TAB_LEN",
                      [(k, forward[k]) for k in sorted(forward)])
    out.append("")
    out += emit_table("big5_unicode_tab", "BIG5_UNICODE_TAB_LEN",
                      [(c, reverse[c]) for c in sorted(reverse)])
    out += [
        "",
        "namespace {",
        "",
        "// Codes in big5_unicode_tab that unicode_big5_tab never produces.",
        "constexpr code_pair big5_decode_only[] = {",
    ]
    for c in sorted(DECODE_ONLY):
        out.append(f"    {{0x{c:04X}, 0x{reverse[c]:04X}}}, // {DECODE_ONLY[c]}")
    out += [
        "};",
        "",
        "} // namespace",
        "",
        "// Compile-time checks of the invariants of the tables above.",
        '#include "big5_tables_check.h"',
        "",
    ]
    return "\n".join(out)


def render_index(forward):
    """One uint16 code per BMP value: ASCII as itself, BIG5 codes for the pairs of
    unicode_big5_tab, 0 for NUL and for every value without a code."""
    index = [0] * 0x10000
    for u in range(1, 0x80):
        index[u] = u
    for u, code in forward.items():
        index[u] = code
    out = [
        "// Generated by tools/gen_big5_tables.py from Python's big5 codec; do not edit."
        " Regenerate: python3 tools/gen_big5_tables.py",
        "//",
        "// big5_index[u]: the BIG5 code of the BMP value u. ASCII is its own one-byte code,",
        "// every pair of unicode_big5_tab gives its two-byte code, and NUL and every value",
        "// without a code give 0.",
        "",
        '#include "encodings/big5_index.h"',
        "",
        "extern constexpr uint16_t big5_index[0x10000] = {",
    ]
    for i in range(0, 0x10000, 16):
        row = index[i:i + 16]
        if any(row):
            out.append("    " + " ".join(f"0x{v:04X}," for v in row) + f" // U+{i:04X}")
        else:
            out.append("    " + "0, " * 15 + f"0, // U+{i:04X}")
    out += [
        "};",
        "",
        "// Compile-time checks of the index above.",
        '#include "encodings/big5_index_check.h"',
        "",
    ]
    return "\n".join(out)


def write_or_check(path, text, check_only):
    if check_only:
        try:
            with open(path, encoding="ascii") as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            print(f"gen_big5_tables: {path} is stale; regenerate it", file=sys.stderr)
        return same
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    return True


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default_dir = os.path.join(here, "..", "encodings")
    args = argv[1:]
    check_only = "--check" in args
    args = [a for a in args if a != "--check"]
    outdir = args[0] if args else default_dir
    path = os.path.join(outdir, "big5_tables.cpp")

    decoded = decode_all()
    forward, reverse = build(decoded)
    verify(decoded, forward, reverse)
    if failures:
        for f in failures:
            print(f"gen_big5_tables: FAILED: {f}", file=sys.stderr)
        return 1
    ok = write_or_check(path, render(forward, reverse), check_only)
    index_path = os.path.join(outdir, "big5_index.cpp")
    ok = write_or_check(index_path, render_index(forward), check_only) and ok
    if not ok:
        return 1
    if not check_only:
        print(f"gen_big5_tables: wrote {path} ({len(forward)} + {len(reverse)} pairs)"
              f" and {index_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
