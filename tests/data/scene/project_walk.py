#!/usr/bin/env python3
"""An independent reader of project files for the tests: walks every block
and checks that each length covers exactly what it holds. Prints a summary
line per block and exits 1 on the first inconsistency."""
import struct
import sys


def fail(message):
    print('BAD', message)
    sys.exit(1)


def read_string(data, at):
    tag = data[at]
    at += 1
    if tag == 0:
        return '', at
    widths = {1: 1, 2: 2, 3: 4, 4: 1, 5: 2, 6: 4}
    n = widths[tag]
    length = int.from_bytes(data[at:at + n], 'little')
    at += n
    if tag <= 3:
        return data[at:at + length].decode('latin-1'), at + length
    return data[at:at + 2 * length].decode('utf-16-le'), at + 2 * length


def common(data, at):
    version = data[at]
    at += 2 + 12 + 20 + 4
    at += 1 if version == 8 else 4
    name, at = read_string(data, at)
    if version >= 4:
        if data[at + 1] == 1:
            fail('colour scales are not walked')
        at += 2
    if version >= 5:
        at += 8 + 4 + 4
    if version >= 6:
        at += 1
    if version == 7:
        at += 8
    if version == 8:
        at += 4
    return name, at


def header(data, at, end):
    if at + 7 > end:
        fail('header beyond its parent at %d' % at)
    length, version, kind = struct.unpack_from('<IBH', data, at)
    if version != 1 or length < 7 or at + length > end:
        fail('block at %d: length %d, version %d, parent end %d' % (at, length, version, end))
    return length, kind


def group(data, at, end, depth):
    length, kind = header(data, at, end)
    if kind != 2:
        fail('group expected at %d' % at)
    stop = at + length
    name, p = common(data, at + 8)
    count = struct.unpack_from('<I', data, p)[0]
    p += 4
    print('  ' * depth + 'group %s: %d children, %d bytes' % (name, count, length))
    for _ in range(count):
        child_length, child_kind = header(data, p, stop)
        if child_kind == 2:
            p = group(data, p, stop, depth + 1)
        else:
            print('  ' * (depth + 1) + 'block %d: %d bytes' % (child_kind, child_length))
            p += child_length
    if p != stop:
        fail('group at %d ends at %d, its length says %d' % (at, p, stop))
    return stop


def main(path):
    data = open(path, 'rb').read()
    magic, version, unit = struct.unpack_from('<fBi', data, 0)
    if magic != 234567.0:
        fail('magic')
    at = 9
    length, kind = header(data, at, len(data))
    if kind == 32:
        print('thumbnail: %d bytes' % length)
        if data[16:18] != b'BM':
            fail('no BM at 16')
        at += length
        length, kind = header(data, at, len(data))
    if kind != 1 or at + length != len(data):
        fail('view block must hold the rest of the file')
    p = at + 7 + 93
    length, kind = header(data, p, len(data))
    if kind == 30:
        if p + length != len(data):
            fail('view state must hold the rest of the file')
        p += 7 + 176
        length, kind = header(data, p, len(data))
        if kind == 31:
            layout, q = read_string(data, p + 7)
            views = (p + length - q) // 272
            if q + 272 * views != p + length:
                fail('split layout records do not fill their block')
            print('split layout %r: %d views' % (layout, views))
            p += length
    end = group(data, p, len(data), 0)
    if end != len(data):
        fail('trailing bytes')
    print('OK')


main(sys.argv[1])
