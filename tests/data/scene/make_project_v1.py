#!/usr/bin/env python3
"""Writes project_v1.vtn: a hand-built project file of layout version 1 (four
standard groups, no identifiers in their records, no thumbnail), as the
oldest files were laid out. Run from this folder to regenerate the fixture."""
import struct


def block(kind, body):
    return struct.pack('<IBH', 7 + len(body), 1, kind) + body


def common(name, version=2):
    # Record version 2: mask, colour, material, integer point size, the four
    # front-side bytes and the name; nothing later.
    r = struct.pack('<BB', version, 0xFF)
    r += struct.pack('<8f', 0.5, 0.5, 0.5, 1.0, 1.0, 0.4, 0.7, 0.0)
    r += struct.pack('<ii', 2, 1)
    data = name.encode('latin-1')
    r += struct.pack('<BB', 1, len(data)) + data
    return r


def group(name, children):
    body = struct.pack('<B', 1) + common(name) + struct.pack('<I', len(children))
    return block(2, body + b''.join(children))


tree = group('All objects', [
    group('Temp', [group('Scratch', [])]),
    group('Clouds', []),
    group('Meshes', [group('User folder', [])]),
    group('Contours', []),
])
view = struct.pack('<Bi', 1, 2) + struct.pack('<3d', 0, 0, 0) + struct.pack('<3d', 0, 0, 0)
view += struct.pack('<dd', 1.0, 1.0) + struct.pack('<3d', 1, -1, 1)
data = struct.pack('<fBi', 234567.0, 1, 2) + block(1, view + tree)
with open('project_v1.vtn', 'wb') as out:
    out.write(data)
