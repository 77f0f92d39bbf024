#!/usr/bin/env python3
"""Writes the vertices of a scanned object's closed mesh with their outward
normals, one point a line as x y z nx ny nz.

The meshes come from the geometry library data that Debian ships in
libcgal-demo (/usr/share/doc/libcgal-dev/data.tar.gz), both closed and
consistently oriented (every edge shared by two triangles):
- data/meshes/bunny00.off: the scanned bunny of the Stanford 3D Scanning
  Repository (37,706 vertices, 75,408 triangles);
- data/meshes/armadillo.off: the scanned armadillo of the same repository
  (26,002 vertices, 52,000 triangles).
Usage:
  make-closed-mesh-fixture.py bunny00.off 4000 > bunny-closed.xyz
  make-closed-mesh-fixture.py bunny00.off | gzip -9n > bunny-all.xyz.gz
  make-closed-mesh-fixture.py armadillo.off | gzip -9n > armadillo-all.xyz.gz
With a count, that many vertices drawn at random; without, every vertex, the
normals rounded to one decimal (enough to tell a side) to keep the file
small."""
import math
import random
import sys

COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 0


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
    if COUNT:
        chosen = sorted(random.Random(15).sample(range(len(vertices)), COUNT))
        form = '%.6f %.6f %.6f %.4f %.4f %.4f'
    else:
        chosen = range(len(vertices))
        form = '%.5g %.5g %.5g %.1f %.1f %.1f'
    for i in chosen:
        n = normals[i]
        length = math.sqrt(sum(c * c for c in n))
        if length == 0.0:
            continue
        v = vertices[i]
        print(form % (v[0], v[1], v[2], *(outward * c / length for c in n)))


main()
