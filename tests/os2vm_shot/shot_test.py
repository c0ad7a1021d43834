"""os2vm shot: a small transcript drawn as SVG, rendered with rsvg-convert,
and the colour and glyph of known cells read back from the PNG; the text of
a row as one text element per run of one colour, each glyph still in its
cell. Also the refusals of bad input (one line, exit code 1) and of a wrong
command line (exit code 2)."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

OS2VM, RSVG = sys.argv[1], sys.argv[2]
CELL_W, CELL_H = 10, 20
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def read_png(path):
    """RGBA pixels of an 8-bit, non-interlaced PNG as rows of (r, g, b, a)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return rows


def cell_colours(px, row, col):
    """The set of colours in a cell, a pixel in from its edges."""
    out = set()
    for y in range(row * CELL_H + 1, (row + 1) * CELL_H - 1):
        for x in range(col * CELL_W + 1, (col + 1) * CELL_W - 1):
            out.add(px[y][x])
    return out


BLUE, WHITE, YELLOW, RED, BROWN, GREY, BLACK = ((0, 0, 0xAA), (0xFF, 0xFF, 0xFF), (0xFF, 0xFF, 0x55),
                                                 (0xAA, 0, 0), (0xAA, 0x55, 0), (0xAA, 0xAA, 0xAA),
                                                 (0, 0, 0))

# Row 0: a full block (yellow on blue), an X (white on blue), a blinking
# space-free "A" (attribute 0xC6: brown, shown bright as yellow, on red),
# a space (grey on black). Row 1: the frame line "═" of code page 850 and
# a cell under the cursor.
TRANSCRIPT = """=== screen 1
ab
cd
--- attr
0707
0707
--- cursor 0 0 off
=== beep 440 100
=== screen 2
\u2588XA 
\u2550\u2550  
--- attr
1E1FC607
1F1F0707
--- cursor 1 3 on
"""

with tempfile.TemporaryDirectory() as work:
    tr = os.path.join(work, "tr.txt")
    with open(tr, "w", encoding="utf-8") as f:
        f.write(TRANSCRIPT)
    svg, png = os.path.join(work, "s.svg"), os.path.join(work, "s.png")
    r = subprocess.run([OS2VM, "shot", tr, "2", svg], capture_output=True, text=True)
    check(r.returncode == 0, "shot failed: " + r.stderr)
    subprocess.run([RSVG, svg, "-o", png], check=True)
    px = read_png(png)
    check(len(px) == 2 * CELL_H and len(px[0]) == 4 * CELL_W, "picture size %dx%d" % (len(px[0]), len(px)))
    check(cell_colours(px, 0, 0) == {YELLOW}, "full block cell: %s" % cell_colours(px, 0, 0))
    x = cell_colours(px, 0, 1)
    check(BLUE in x and WHITE in x, "X cell has glyph and background: %s" % x)
    a = cell_colours(px, 0, 2)
    check(RED in a and YELLOW in a and BROWN not in a, "blinking cell shown bright: %s" % a)
    check(cell_colours(px, 0, 3) == {BLACK}, "blank cell: %s" % cell_colours(px, 0, 3))
    # The double line: two white lines across the cell, blue above, between and below.
    column = [px[CELL_H + y][5] for y in range(CELL_H)]
    lines = [y for y in range(CELL_H) if column[y] == WHITE]
    check(lines == [7, 8, 11, 12] and column[2] == BLUE and column[10] == BLUE,
          "frame line cell: white rows %s" % lines)
    check(px[CELL_H + 8][0] == WHITE and px[CELL_H + 8][2 * CELL_W - 1] == WHITE,
          "the double line joins its neighbour")
    # The cursor bar at the foot of cell (1, 3), in its foreground colour.
    check(px[CELL_H + CELL_H - 2][3 * CELL_W + 5] == GREY, "cursor bar")
    check(px[CELL_H + 5][3 * CELL_W + 5] == BLACK, "above the cursor bar")

    # Text runs: "Hello World" white on blue is one element, whose words a
    # viewer finds; "OK" in yellow and "No" in red on the same row are two
    # more; the frame character between them is a shape and ends the run.
    runs_tr = os.path.join(work, "runs.txt")
    with open(runs_tr, "w", encoding="utf-8") as f:
        f.write("=== screen 1\nHello World OK\u2502No  \n--- attr\n" + "1F" * 11 + "1E" + "1E1E"
                + "1F" + "1C1C" + "0707" + "\n--- cursor 0 0 off\n")
    runs_svg, runs_png = os.path.join(work, "runs.svg"), os.path.join(work, "runs.png")
    r = subprocess.run([OS2VM, "shot", runs_tr, "1", runs_svg], capture_output=True, text=True)
    check(r.returncode == 0, "shot of the runs failed: " + r.stderr)
    texts = re.findall(r"<text [^>]*fill=\"([^\"]*)\"[^>]*>([^<]*)</text>", open(runs_svg).read())
    check(texts == [("#ffffff", "Hello World"), ("#ffff55", "OK"), ("#ff5555", "No")],
          "text runs: %s" % texts)
    subprocess.run([RSVG, runs_svg, "-o", runs_png], check=True)
    px = read_png(runs_png)
    for col, colour in [(0, WHITE), (4, WHITE), (6, WHITE), (10, WHITE), (12, YELLOW),
                        (13, YELLOW), (15, (0xFF, 0x55, 0x55)), (16, (0xFF, 0x55, 0x55))]:
        check(colour in cell_colours(px, 0, col), "glyph of column %d in its cell" % col)
    for col in (5, 11, 17):
        check(WHITE not in cell_colours(px, 0, col) and YELLOW not in cell_colours(px, 0, col),
              "blank column %d has no glyph" % col)

    # Bad input: one line on standard error, exit code 1, no picture; a
    # wrong command line (a screen number that is none, a picture name
    # that promises another format): exit code 2.
    bad_attr = TRANSCRIPT.replace("1F1F0707", "1F1F07")
    bad = os.path.join(work, "bad.txt")
    with open(bad, "w", encoding="utf-8") as f:
        f.write(bad_attr)
    out = lambda name: os.path.join(work, name)
    cases = [
        ([tr, "3", out("s3.svg")], 1, "the transcript has no screen 3"),
        ([work, "1", out("sd.svg")], 1, "is not a transcript file"),
        ([bad, "2", out("sb.svg")], 1, "attribute line 2 does not have 8 hex digits"),
        ([tr, "2", os.path.join(work, "no", "dir.svg")], 1, "cannot write"),
        ([tr, "0", out("s0.svg")], 2, "N must be a screen number"),
        ([tr, "2", out("t.png")], 2, "give a name ending in .svg"),
        ([tr, "2", out("svg")], 2, "give a name ending in .svg"),
    ]
    for args, code, text in cases:
        r = subprocess.run([OS2VM, "shot"] + args, capture_output=True, text=True)
        check(r.returncode == code and text in r.stderr and r.stderr.count("\n") == 1,
              "%s: %d %r" % (args, r.returncode, r.stderr))
        check(not os.path.exists(args[2]), "%s left a file" % args)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
