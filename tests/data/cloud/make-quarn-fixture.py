#!/usr/bin/env python3
"""Writes quarn-v2-cloud-patches.qrn: a version-2 project file holding the
older program's empty first group, a cloud of three points around the origin
(1000, 2000, 0), a skipped block of type 10, and a patch group of five points
split into patches of 2 and 3 points."""
import struct


def block(kind, body):
    return struct.pack('<IBH', 7 + len(body), 1, kind) + body


def aspect(version):
    b = struct.pack('<BB7fi', version, 1, 0.2, 0.4, 0.6, 1.0, 1.0, 0.4, 0.7, 0)
    b += struct.pack('<i', 2) if version == 1 else struct.pack('<f', 2.5)
    return b + struct.pack('<i', 1)


def group(children):
    body = struct.pack('<B', 1) + aspect(1) + struct.pack('<I', len(children))
    return block(2, body + b''.join(children))


def chunk(origin, points):
    header = struct.pack('<fh2x', 123456.0, 3)
    xs = [p[i] for p in points for i in range(3)]
    lo = [min(p[i] for p in points) for i in range(3)]
    hi = [max(p[i] for p in points) for i in range(3)]
    header += struct.pack('<3d3d3d3ddI4x', *lo, *hi, *origin, 0, 0, 0, 1.0, len(points))
    header += bytes(960 - len(header))
    return header + struct.pack('<f', 0.0) + struct.pack('<%df' % len(xs), *xs)


def cloud(origin, points):
    return block(3, struct.pack('<BB', 2, 0) + aspect(2) + chunk(origin, points))


def patch(first, count):
    body = struct.pack('<B', 1) + aspect(1) + struct.pack('<6d', 0, 0, 0, 1, 1, 1)
    return block(6, body + struct.pack('<II', first, count))


def patch_group(origin, points, patches):
    body = struct.pack('<B', 1) + cloud(origin, points) + struct.pack('<I', len(patches))
    return block(5, body + b''.join(patches))


root = group([
    group([]),
    cloud((1000.0, 2000.0, 0.0), [(0, 0, 0), (1, 0, 0), (0, 1, 0.5)]),
    block(10, b'\x00' * 6),
    patch_group((0.0, 0.0, 0.0), [(i, -i, 2 * i) for i in range(5)], [patch(0, 2), patch(2, 3)]),
])
document = struct.pack('<BI', 1, 0) + struct.pack('<15d', *range(15)) + root
head = struct.pack('<fBI', 234567.0, 2, 0) + struct.pack('<12d', *range(12))
with open('quarn-v2-cloud-patches.qrn', 'wb') as f:
    f.write(head + block(1, document))
