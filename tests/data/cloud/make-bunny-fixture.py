#!/usr/bin/env python3
"""Writes bunny-closed.xyz: points of a scanned object with the outward normals
of its closed mesh, one point a line as x y z nx ny nz.

The mesh is data/meshes/bunny00.off of the geometry library data that Debian
ships in libcgal-demo (/usr/share/doc/libcgal-dev/data.tar.gz): the scanned
bunny of the Stanford 3D Scanning Repository, closed and consistently
oriented (37,706 vertices, 75,408 triangles, every edge shared by two).
Usage: make-bunny-fixture.py bunny00.off > bunny-closed.xyz"""
import math
import random
import sys

COUNT = 4000


def read_off(path):
    tokens = []
    with open(path) as f:
        for line in f:
            tokens += line.split('#')[0].split()
    nv, nf = int(tokens[1]), int(tokens[2])
    at = 4
    vertices = [tuple(float(t) for t in tokens[at + 3 * k:at + 3 * k + 3]) for k in range(nv)]
    at += 3 * nv
    faces = []
    for _ in range(nf):
        n = int(tokens[at])
        faces.append(tuple(int(t) for t in tokens[at + 1:at + 1 + n]))
        at += 1 + n
    return vertices, faces


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def main():
    vertices, faces = read_off(sys.argv[1])
    edges = {}
    for f in faces:
        for a, b in zip(f, f[1:] + f[:1]):
            key = (min(a, b), max(a, b))
            edges[key] = edges.get(key, 0) + 1
    if any(n != 2 for n in edges.values()):
        sys.exit('the mesh is not closed')
    # Area-weighted vertex normals; the signed volume tells whether the
    # triangles turn outward.
    normals = [[0.0, 0.0, 0.0] for _ in vertices]
    volume = 0.0
    for f in faces:
        p = [vertices[i] for i in f]
        n = cross(sub(p[1], p[0]), sub(p[2], p[0]))
        volume += sum(p[0][i] * cross(p[1], p[2])[i] for i in range(3)) / 6.0
        for i in f:
            for k in range(3):
                normals[i][k] += n[k]
    outward = 1.0 if volume > 0 else -1.0
    chosen = sorted(random.Random(15).sample(range(len(vertices)), COUNT))
    for i in chosen:
        n = normals[i]
        length = math.sqrt(sum(c * c for c in n))
        if length == 0.0:
            continue
        v = vertices[i]
        print('%.6f %.6f %.6f %.4f %.4f %.4f' % (v[0], v[1], v[2], *(outward * c / length for c in n)))


main()
