#!/usr/bin/env python3
"""Writes scale_v2.blk: one colour-scale block (type 12) holding a version-2
body, laid out by hand from the format description (little-endian)."""
import struct

def peg(before, after, pos):
    return struct.pack('<BIIf', 1, before, after, pos)

def narrow(text):
    data = text.encode('latin-1')
    return struct.pack('<BB', 1, len(data)) + data

def wide(text):
    data = text.encode('utf-16-le')
    return struct.pack('<BB', 4, len(data) // 2) + data

body = struct.pack('<B', 2)                       # version
body += peg(0x00112233, 0x00445566, 0.0)          # palette-zero peg
body += peg(0x00808080, 0x00808080, 0.0)          # top end peg
body += peg(0x00707070, 0x00707070, 1.0)          # bottom end peg
body += struct.pack('<BBhffI', 1, 7, 10, -2.5, 4.0, 0x00505050)
pegs = [(0x00808080, 0x000000FF, 0.0), (0x0036B733, 0x0033B736, 0.5), (0x00FF4040, 0x00808080, 1.0)]
body += struct.pack('<B', len(pegs))
for p in pegs:
    body += peg(*p)
body += narrow('/nonexistent/inspection/colours.vcs')   # file text
body += wide('M;0.25;R\u00e9f \u03a9')                   # second text, needs UTF-16
body += struct.pack('<B', 2)                      # legend mode (version 2)

block = struct.pack('<iBh', 7 + len(body), 1, 12) + body
with open('scale_v2.blk', 'wb') as f:
    f.write(block)
