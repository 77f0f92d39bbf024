#!/usr/bin/python3
"""Draws the pictures of the program's ribbon and toolbar buttons.

Each command gets one pictogram, drawn on a 100 x 100 grid at 256 pixels and
reduced to 32 and 16 pixels: a subject (a mesh, a cloud, a polyline, a page,
a view...) and, for most, a small sign in the lower right corner that tells
the action (plus, minus, arrow, cross...). The pictures are written as
app/res/icons/cmd<command>-<size>.png; the build embeds them in the program.

    python3 tools/draw-command-icons.py [output folder]

Every picture must differ from every other one at both sizes: the script
stops with an error when two are the same.
"""
import hashlib
import math
import os
import sys

from PIL import Image, ImageDraw

BIG = 256
K = BIG / 100.0

MESH_FILL = (120, 170, 230, 255)
MESH_EDGE = (25, 70, 140, 255)
CLOUD = (232, 135, 30, 255)
LINE = (40, 150, 70, 255)
POINT = (214, 45, 32, 255)
PLANE = (150, 165, 180, 200)
DARK = (50, 50, 60, 255)
WHITE = (255, 255, 255, 255)
PAPER = (250, 250, 245, 255)
GOLD = (235, 190, 60, 255)
GREEN = (40, 160, 60, 255)
RED = (200, 40, 40, 255)
BLUE = (40, 90, 200, 255)
PURPLE = (130, 70, 180, 255)
GREY = (120, 120, 130, 255)


def P(x, y):
    return (x * K, y * K)


def W(w):
    return max(1, int(round(w * K)))


class Pic:
    def __init__(self):
        self.img = Image.new("RGBA", (BIG, BIG), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    def line(self, pts, color=DARK, w=6):
        self.d.line([P(*p) for p in pts], fill=color, width=W(w), joint="curve")
        for p in (pts[0], pts[-1]):
            r = w / 2
            self.d.ellipse([P(p[0] - r, p[1] - r), P(p[0] + r, p[1] + r)], fill=color)

    def poly(self, pts, fill, outline=DARK, w=4):
        self.d.polygon([P(*p) for p in pts], fill=fill)
        if outline:
            self.line(list(pts) + [pts[0]], outline, w)

    def rect(self, x0, y0, x1, y1, fill, outline=DARK, w=4):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], fill, outline, w)

    def disc(self, x, y, r, fill, outline=None, w=3):
        self.d.ellipse([P(x - r, y - r), P(x + r, y + r)], fill=fill,
                       outline=outline, width=W(w) if outline else 0)

    def ring(self, x, y, r, color=DARK, w=6):
        self.d.ellipse([P(x - r, y - r), P(x + r, y + r)], outline=color, width=W(w))

    def arc(self, x, y, r, a0, a1, color=DARK, w=7):
        self.d.arc([P(x - r, y - r), P(x + r, y + r)], a0, a1, fill=color, width=W(w))

    def arrow(self, x0, y0, x1, y1, color=DARK, w=7, head=14):
        a = math.atan2(y1 - y0, x1 - x0)
        bx, by = x1 - head * 0.8 * math.cos(a), y1 - head * 0.8 * math.sin(a)
        self.line([(x0, y0), (bx, by)], color, w)
        l = (x1 - head * math.cos(a - 0.5), y1 - head * math.sin(a - 0.5))
        r = (x1 - head * math.cos(a + 0.5), y1 - head * math.sin(a + 0.5))
        self.d.polygon([P(x1, y1), P(*l), P(*r)], fill=color)

    def text(self, s, x, y, color=DARK, size=40):
        # Letters drawn as strokes so the picture needs no font file.
        strokes = LETTERS[s]
        for st in strokes:
            self.line([(x + px * size / 10, y + py * size / 10) for px, py in st], color, max(5, size / 6))

    def save(self, folder, name):
        for size in (32, 16):
            small = self.img.resize((size, size), Image.LANCZOS)
            small.save(os.path.join(folder, "cmd%d-%d.png" % (name, size)), optimize=True)


# Letters on a 10 x 10 grid, as polylines.
LETTERS = {
    "A": [[(0, 10), (5, 0), (10, 10)], [(2.5, 5.5), (7.5, 5.5)]],
    "H": [[(1, 0), (1, 10)], [(9, 0), (9, 10)], [(1, 5), (9, 5)]],
    "i": [[(5, 4), (5, 10)], [(5, 0.5), (5, 1)]],
    "?": [[(1.5, 3), (3, 0.5), (7, 0.5), (8.5, 3), (5, 6), (5, 7.5)], [(5, 9.8), (5, 10)]],
    "3": [[(1, 1), (8, 1), (4, 4.5), (9, 6.5), (7, 10), (1, 9.5)]],
    "2": [[(1, 2), (4, 0), (8, 1), (8, 4), (1, 10), (9, 10)]],
    "1": [[(3, 2), (6, 0), (6, 10)]],
    "X": [[(0, 0), (10, 10)], [(10, 0), (0, 10)]],
    "T": [[(0, 0), (10, 0)], [(5, 0), (5, 10)]],
    "B": [[(1, 0), (1, 10), (7, 10), (9, 7.5), (7, 5), (1, 5)], [(1, 0), (6, 0), (8, 2.5), (6, 5)]],
    "F": [[(9, 0), (1, 0), (1, 10)], [(1, 5), (7, 5)]],
    "K": [[(1, 0), (1, 10)], [(9, 0), (1, 6)], [(4, 4), (9, 10)]],
    "L": [[(1, 0), (1, 10), (9, 10)]],
    "R": [[(1, 10), (1, 0), (7, 0), (9, 2.5), (7, 5), (1, 5)], [(4, 5), (9, 10)]],
    "V": [[(0, 0), (5, 10), (10, 0)]],
    "S": [[(9, 1), (5, 0), (1, 2), (2, 4.5), (8, 5.5), (9, 8), (5, 10), (1, 9)]],
    "N": [[(1, 10), (1, 0), (9, 10), (9, 0)]],
}


# ---------- subjects ----------

def mesh(p, x=8, y=14, w=70, h=62, fill=MESH_FILL):
    a = [(x, y + h * 0.25), (x + w * 0.5, y), (x + w, y + h * 0.3),
         (x + w * 0.15, y + h), (x + w * 0.6, y + h * 0.75), (x + w * 0.95, y + h)]
    tris = [(0, 1, 4), (1, 2, 4), (0, 4, 3), (2, 5, 4), (3, 4, 5)]
    for t in tris:
        p.poly([a[i] for i in t], fill, MESH_EDGE, 3.5)


def cloud(p, x=6, y=10, w=72, h=66, color=CLOUD, n=14):
    pts = [(0.1, 0.3), (0.35, 0.12), (0.62, 0.2), (0.88, 0.1), (0.2, 0.55), (0.48, 0.45),
           (0.75, 0.5), (0.95, 0.4), (0.05, 0.85), (0.33, 0.8), (0.6, 0.75), (0.85, 0.88),
           (0.5, 0.98), (0.22, 0.28)]
    for px, py in pts[:n]:
        p.disc(x + px * w, y + py * h, 6, color)


def polyline(p, pts=None, color=LINE, w=8):
    pts = pts or [(8, 70), (28, 30), (48, 58), (68, 18), (86, 40)]
    p.line(pts, color, w)
    for q in pts:
        p.disc(q[0], q[1], 5.5, WHITE, color, 3)


def page(p, x=16, y=6, w=58, h=80, fold=18, fill=PAPER):
    p.poly([(x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)], fill, DARK, 4)
    p.line([(x + w - fold, y), (x + w - fold, y + fold), (x + w, y + fold)], DARK, 3.5)


def folder(p):
    p.poly([(6, 22), (34, 22), (42, 30), (88, 30), (88, 84), (6, 84)], GOLD, DARK, 4)


def plane(p, fill=PLANE):
    p.poly([(4, 62), (38, 40), (96, 46), (62, 70)], fill, DARK, 3)


def axes(p, x=20, y=78, l=58):
    p.arrow(x, y, x + l, y, RED, 7)
    p.arrow(x, y, x, y - l, GREEN, 7)
    p.arrow(x, y, x + l * 0.6, y - l * 0.45, BLUE, 7)


def cube(p, fill=(200, 210, 225, 255), x=18, y=18, s=52):
    o = s * 0.35
    p.poly([(x, y + o), (x + s, y + o), (x + s, y + s + o), (x, y + s + o)], fill, DARK, 4)
    p.poly([(x, y + o), (x + o, y), (x + s + o, y), (x + s, y + o)], (225, 230, 240, 255), DARK, 4)
    p.poly([(x + s, y + o), (x + s + o, y), (x + s + o, y + s), (x + s, y + s + o)], (170, 180, 200, 255), DARK, 4)


def face_of_cube(p, which):
    cube(p)
    x, y, s = 18, 18, 52
    o = s * 0.35
    faces = {
        "front": [(x, y + o), (x + s, y + o), (x + s, y + s + o), (x, y + s + o)],
        "top": [(x, y + o), (x + o, y), (x + s + o, y), (x + s, y + o)],
        "right": [(x + s, y + o), (x + s + o, y), (x + s + o, y + s), (x + s, y + s + o)],
    }
    p.poly(faces[which], (250, 200, 80, 255), DARK, 4)


def view_letter(p, letter, dotted=False):
    face_of_cube(p, {"T": "top", "B": "top", "F": "front", "K": "front", "R": "right", "L": "right"}[letter])
    p.disc(78, 78, 20, WHITE, DARK, 3)
    p.text(letter, 70, 70, DARK, 16)
    if dotted:
        p.line([(60, 96), (96, 60)], RED, 5)


# ---------- signs (lower right corner) ----------

def sign_disc(p, color):
    p.disc(76, 76, 22, color, WHITE, 4)


def plus(p, color=GREEN):
    sign_disc(p, color)
    p.line([(64, 76), (88, 76)], WHITE, 7)
    p.line([(76, 64), (76, 88)], WHITE, 7)


def minus(p, color=RED):
    sign_disc(p, color)
    p.line([(64, 76), (88, 76)], WHITE, 7)


def cross(p, color=RED):
    sign_disc(p, color)
    p.line([(67, 67), (85, 85)], WHITE, 7)
    p.line([(85, 67), (67, 85)], WHITE, 7)


def check(p, color=GREEN):
    sign_disc(p, color)
    p.line([(64, 77), (73, 86), (88, 66)], WHITE, 7)


def arrow_in(p):
    p.arrow(96, 40, 62, 74, GREEN, 9, 18)


def arrow_out(p):
    p.arrow(56, 80, 94, 42, BLUE, 9, 18)


def star(p, color=GOLD):
    pts = []
    for i in range(10):
        r = 22 if i % 2 == 0 else 9
        a = -math.pi / 2 + i * math.pi / 5
        pts.append((76 + r * math.cos(a), 76 + r * math.sin(a)))
    p.poly(pts, color, DARK, 3)


def gear(p, x=76, y=76, r=18, color=GREY):
    pts = []
    for i in range(16):
        rr = r if i % 2 == 0 else r * 0.72
        a = i * math.pi / 8
        pts.append((x + rr * math.cos(a), y + rr * math.sin(a)))
    p.poly(pts, color, DARK, 3)
    p.disc(x, y, r * 0.32, WHITE)


def magnifier(p, x=66, y=66, r=16, color=DARK):
    p.disc(x, y, r, (220, 235, 250, 230))
    p.ring(x, y, r, color, 6)
    p.line([(x + r * 0.7, y + r * 0.7), (x + r * 1.7, y + r * 1.7)], color, 9)


def lightning(p, color=GOLD):
    p.poly([(78, 52), (62, 78), (74, 78), (68, 98), (92, 68), (79, 68), (88, 52)], color, DARK, 3)


def scissors(p, x=50, y=50, s=1.0):
    p.line([(x - 26 * s, y - 30 * s), (x + 16 * s, y + 14 * s)], DARK, 6)
    p.line([(x + 26 * s, y - 30 * s), (x - 16 * s, y + 14 * s)], DARK, 6)
    p.ring(x - 20 * s, y + 24 * s, 11 * s, RED, 6)
    p.ring(x + 20 * s, y + 24 * s, 11 * s, RED, 6)


def brush(p):
    p.line([(92, 52), (70, 76)], (140, 90, 40, 255), 8)
    p.poly([(64, 72), (74, 82), (64, 96), (52, 96)], PURPLE, DARK, 3)


def ruler(p, x0=8, y0=70, x1=92, y1=30):
    p.line([(x0, y0), (x1, y1)], GOLD, 16)
    for i in range(1, 8):
        t = i / 8
        x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
        p.line([(x, y), (x - 4, y - 8)], DARK, 3)


def curved_arrow(p, clockwise, color=BLUE):
    if clockwise:
        p.arc(50, 55, 30, 180, 350, color, 9)
        p.arrow(72, 40, 82, 62, color, 9, 20)
    else:
        p.arc(50, 55, 30, 190, 360, color, 9)
        p.arrow(28, 40, 18, 62, color, 9, 20)


def label_tag(p, fill=(255, 240, 160, 255)):
    p.poly([(10, 30), (58, 30), (78, 50), (58, 70), (10, 70)], fill, DARK, 4)
    p.disc(58, 50, 5, DARK)


def sphere(p, x=46, y=46, r=34, fill=(180, 200, 230, 255)):
    p.disc(x, y, r, fill, DARK, 4)
    p.d.ellipse([P(x - r, y - r * 0.35), P(x + r, y + r * 0.35)], outline=DARK, width=W(3))
    p.disc(x - r * 0.35, y - r * 0.4, r * 0.18, WHITE)


def cylinder(p, x=20, y=14, w=48, h=64, fill=(180, 210, 190, 255)):
    p.rect(x, y + 8, x + w, y + h, fill, None)
    p.d.ellipse([P(x, y + h - 8), P(x + w, y + h + 8)], fill=fill, outline=DARK, width=W(4))
    p.rect(x, y + 8, x + w, y + h, fill, None)
    p.line([(x, y + 8), (x, y + h)], DARK, 4)
    p.line([(x + w, y + 8), (x + w, y + h)], DARK, 4)
    p.d.ellipse([P(x, y), P(x + w, y + 16)], fill=(210, 235, 215, 255), outline=DARK, width=W(4))


def printer(p):
    p.rect(24, 8, 76, 40, PAPER)
    p.rect(8, 36, 92, 74, (170, 175, 190, 255))
    p.rect(24, 62, 76, 92, PAPER)
    p.line([(32, 72), (68, 72)], GREY, 4)
    p.line([(32, 82), (60, 82)], GREY, 4)


def clipboard(p):
    p.rect(14, 14, 74, 92, (200, 160, 110, 255))
    p.rect(22, 24, 66, 84, PAPER, DARK, 3)
    p.rect(32, 6, 56, 20, GREY)


def trash(p, fill=(170, 180, 195, 255)):
    p.poly([(22, 26), (72, 26), (66, 92), (28, 92)], fill, DARK, 4)
    p.line([(14, 22), (80, 22)], DARK, 7)
    p.line([(38, 14), (56, 14)], DARK, 6)
    for x in (36, 47, 58):
        p.line([(x, 36), (x - 1, 82)], DARK, 4)


def monitor(p):
    p.rect(6, 10, 94, 70, (60, 90, 140, 255))
    p.rect(12, 16, 88, 64, (180, 210, 240, 255), None)
    p.line([(50, 70), (50, 84)], DARK, 6)
    p.line([(30, 88), (70, 88)], DARK, 6)


def split(p, vertical):
    p.rect(6, 10, 94, 90, (180, 210, 240, 255))
    if vertical:
        p.line([(50, 10), (50, 90)], DARK, 6)
    else:
        p.line([(6, 50), (94, 50)], DARK, 6)


def eye_dir(p):
    p.d.ellipse([P(4, 30), P(60, 66)], fill=WHITE, outline=DARK, width=W(4))
    p.disc(32, 48, 11, BLUE)
    p.arrow(58, 48, 96, 48, RED, 8, 18)


def bridge(p):
    p.line([(6, 80), (30, 40), (6, 20)], LINE, 7)
    p.line([(94, 80), (70, 40), (94, 20)], LINE, 7)
    p.poly([(30, 40), (70, 40), (64, 60), (36, 60)], MESH_FILL, MESH_EDGE, 3)


def section_planes(p, n, radial=False):
    mesh(p, 10, 20, 78, 62)
    if radial:
        for i in range(n):
            a = math.pi * i / n
            p.line([(50 - 44 * math.cos(a), 50 - 44 * math.sin(a)), (50 + 44 * math.cos(a), 50 + 44 * math.sin(a))], RED, 5)
    else:
        for i in range(n):
            x = 22 + i * 56 / max(1, n - 1)
            p.line([(x, 6), (x, 94)], RED, 5)


# ---------- the commands ----------

def icons():
    c = {}

    def reg(cid):
        def wrap(f):
            c[cid] = f
            return f
        return wrap

    # Menu buttons of the file panel.
    @reg(1)
    def _(p): page(p); arrow_in(p)
    @reg(2)
    def _(p): page(p); arrow_out(p)
    @reg(3)
    def _(p): printer(p); p.disc(78, 22, 12, GOLD, DARK, 3)
    @reg(4)
    def _(p):
        p.rect(4, 6, 64, 56, (180, 210, 240, 255)); p.rect(36, 40, 96, 92, (200, 225, 250, 255))
    @reg(5)
    def _(p): brush(p); p.rect(8, 8, 60, 60, (250, 220, 160, 255)); p.rect(20, 20, 48, 48, (120, 170, 230, 255))

    # The icon of a panel folded for want of room.
    @reg(6)
    def _(p):
        p.rect(6, 12, 94, 88, (230, 235, 245, 255)); p.rect(6, 12, 94, 28, (120, 150, 200, 255))
        for x in (18, 44, 70):
            p.rect(x, 40, x + 16, 56, GOLD, DARK, 3)
        p.line([(18, 72), (82, 72)], GREY, 5)

    # File.
    @reg(57600)
    def _(p): page(p); star(p)
    @reg(57601)
    def _(p): folder(p); p.arrow(48, 74, 48, 40, GREEN, 9, 18)
    @reg(57602)
    def _(p): page(p); cross(p)
    @reg(57603)
    def _(p):
        p.rect(10, 10, 90, 90, BLUE); p.rect(24, 10, 76, 40, PAPER); p.rect(28, 58, 72, 90, (200, 210, 220, 255))
    @reg(57604)
    def _(p):
        p.rect(6, 6, 74, 74, BLUE); p.rect(18, 6, 62, 32, PAPER); plus(p, GOLD)
    @reg(57665)
    def _(p):
        p.rect(10, 8, 56, 92, (170, 120, 80, 255)); p.arrow(40, 50, 94, 50, RED, 9, 20)
    @reg(57607)
    def _(p): printer(p)
    @reg(57670)
    def _(p): p.disc(50, 50, 42, BLUE, DARK, 3); p.text("?", 36, 24, WHITE, 30)
    @reg(57664)
    def _(p): p.disc(50, 50, 42, (60, 160, 200, 255), DARK, 3); p.text("i", 20, 22, WHITE, 60)
    @reg(32950)
    def _(p): gear(p, 50, 50, 40)
    @reg(32909)
    def _(p): gear(p, 44, 44, 36); cross(p)
    @reg(33021)
    def _(p):
        p.disc(50, 50, 40, (160, 210, 240, 255), DARK, 4)
        p.d.ellipse([P(32, 10), P(68, 90)], outline=DARK, width=W(4))
        p.line([(10, 50), (90, 50)], DARK, 4); p.line([(50, 10), (50, 90)], DARK, 4)

    # Edit.
    @reg(33083)
    def _(p): scissors(p)
    @reg(33084)
    def _(p): page(p, 6, 6, 50, 66); page(p, 38, 28, 50, 66)
    @reg(33085)
    def _(p): clipboard(p); page(p, 44, 40, 46, 56)
    @reg(32885)
    def _(p): cube(p, (200, 210, 225, 255), 10, 14, 44); cross(p)
    @reg(33112)
    def _(p):
        p.d.rectangle([P(8, 8), P(70, 70)], outline=DARK, width=W(4))
        for x in range(8, 70, 14):
            p.line([(x, 8), (x + 6, 8)], WHITE, 4)
        p.poly([(56, 56), (92, 70), (76, 76), (70, 92)], WHITE, DARK, 4)
    @reg(32880)
    def _(p): curved_arrow(p, False)
    @reg(32878)
    def _(p): curved_arrow(p, True)
    @reg(32907)
    def _(p): trash(p); minus(p)
    @reg(32904)
    def _(p): curved_arrow(p, False, PURPLE); check(p)
    @reg(32822)
    def _(p):
        page(p, 12, 6, 62, 84)
        for y in (32, 46, 60, 74):
            p.line([(22, y), (62, y)], GREY, 5)
    @reg(33055)
    def _(p):
        for (x, y, col) in ((32, 34, RED), (62, 34, GREEN), (47, 60, BLUE)):
            p.disc(x, y, 24, col[:3] + (200,), DARK, 3)

    # Move - Align.
    @reg(32886)
    def _(p): cube(p, (200, 210, 225, 255), 6, 30, 40); p.arrow(40, 30, 92, 10, RED, 9, 20)
    @reg(32890)
    def _(p): cube(p, (200, 210, 225, 255), 24, 30, 40); p.arc(50, 50, 44, 200, 330, RED, 8); p.arrow(82, 24, 92, 40, RED, 8, 18)
    @reg(32893)
    def _(p):
        p.line([(50, 4), (50, 96)], GREY, 4)
        p.poly([(8, 80), (40, 20), (40, 80)], MESH_FILL, MESH_EDGE, 4)
        p.poly([(92, 80), (60, 20), (60, 80)], (200, 220, 245, 255), MESH_EDGE, 4)
    @reg(33003)
    def _(p):
        p.rect(6, 50, 40, 84, MESH_FILL, MESH_EDGE); p.rect(30, 10, 92, 72, None, MESH_EDGE, 4)
        p.arrow(30, 60, 82, 18, RED, 7, 16)
    @reg(33051)
    def _(p): axes(p, 10, 86, 52); axes(p, 44, 60, 40)
    @reg(32910)
    def _(p):
        for (x, y) in ((14, 20), (22, 60), (52, 36)):
            p.disc(x, y, 8, POINT)
        for (x, y) in ((56, 70), (82, 86), (88, 54)):
            p.disc(x, y, 8, BLUE)
        p.arrow(30, 36, 66, 60, DARK, 5, 12)
    @reg(32912)
    def _(p): mesh(p, 4, 8, 60, 50); mesh(p, 34, 40, 60, 50, (230, 200, 140, 255)); check(p)
    @reg(32891)
    def _(p):
        p.line([(10, 90), (90, 10)], DARK, 5)
        p.line([(10, 60), (60, 10)], RED, 8)
        p.arrow(36, 36, 56, 56, GREEN, 6, 14)
    @reg(32939)
    def _(p): p.text("3", 4, 10, RED, 30); p.text("2", 36, 30, GREEN, 30); p.text("1", 66, 50, BLUE, 30)

    # Construction.
    @reg(32816)
    def _(p): p.line([(20, 50), (80, 50)], POINT, 8); p.line([(50, 20), (50, 80)], POINT, 8); p.disc(50, 50, 10, POINT)
    @reg(32824)
    def _(p): polyline(p); plus(p)
    @reg(32825)
    def _(p): p.poly([(10, 82), (44, 12), (80, 66)], MESH_FILL, MESH_EDGE, 5); plus(p)
    @reg(32905)
    def _(p): ruler(p)
    @reg(33001)
    def _(p):
        p.line([(10, 90), (30, 50), (62, 40), (74, 20)], GREY, 10)
        p.disc(30, 50, 7, DARK); p.disc(62, 40, 7, DARK); p.disc(78, 14, 8, POINT)
    @reg(32956)
    def _(p):
        mesh(p, 6, 10, 76, 70, (120, 200, 120, 255))
        p.poly([(50, 12), (82, 26), (74, 66)], (230, 80, 60, 255), MESH_EDGE, 3)
        p.poly([(6, 40), (30, 80), (8, 78)], (240, 220, 60, 255), MESH_EDGE, 3)
    @reg(32962)
    def _(p): label_tag(p); p.line([(78, 50), (94, 86)], DARK, 4); p.disc(94, 88, 5, POINT)
    @reg(33110)
    def _(p): label_tag(p); gear(p, 78, 78, 18)
    @reg(32975)
    def _(p): sphere(p); check(p)
    @reg(32976)
    def _(p): cylinder(p); arrow_out(p)
    @reg(32896)
    def _(p):
        plane(p)
        p.disc(50, 12, 8, POINT); p.arrow(50, 20, 50, 52, DARK, 6, 14); p.disc(50, 56, 5, POINT)
    @reg(32895)
    def _(p):
        p.poly([(4, 70), (50, 40), (96, 60), (50, 90)], PLANE, DARK, 3)
        p.poly([(30, 8), (70, 8), (70, 80), (30, 80)], (170, 190, 220, 180), DARK, 3)
        p.line([(30, 62), (70, 62)], RED, 8)
    @reg(32785)
    def _(p):
        polyline(p, [(6, 60), (26, 30), (42, 52)])
        polyline(p, [(58, 40), (74, 18), (94, 38)], (40, 110, 170, 255))
        p.line([(40, 80), (50, 68), (60, 80)], RED, 5)
    @reg(33109)
    def _(p): polyline(p, [(6, 50), (30, 30), (70, 70), (94, 50)]); p.line([(42, 24), (58, 78)], RED, 6)
    @reg(32902)
    def _(p):
        polyline(p, [(6, 70), (24, 40), (44, 56)])
        polyline(p, [(52, 52), (72, 24), (94, 36)], (40, 110, 170, 255))
        p.ring(48, 54, 10, RED, 4)
    @reg(33028)
    def _(p): axes(p); p.disc(20, 78, 7, DARK)

    # Cloud.
    @reg(32794)
    def _(p): cloud(p); p.d.rectangle([P(30, 26), P(70, 62)], outline=RED, width=W(4)); cross(p)
    @reg(32808)
    def _(p):
        cloud(p)
        p.poly([(50, 58), (96, 58), (80, 76), (80, 96), (66, 96), (66, 76)], (90, 160, 220, 255), DARK, 3)
    @reg(32792)
    def _(p): mesh(p, 4, 6, 60, 52); cloud(p, 36, 46, 58, 50, CLOUD, 10)
    @reg(33091)
    def _(p):
        cloud(p, 4, 6, 52, 46, CLOUD, 9); cloud(p, 40, 44, 54, 48, (200, 70, 150, 255), 9); plus(p, BLUE)
    @reg(32809)
    def _(p):
        mesh(p, 6, 36, 84, 56)
        for i in range(4):
            for j in range(3):
                p.disc(18 + i * 21, 12 + j * 10, 4, CLOUD)

    # Mesh.
    @reg(32800)
    def _(p): cloud(p, 6, 6, 50, 46, CLOUD, 9); mesh(p, 30, 34, 64, 58); p.text("3", 2, 60, DARK, 30)
    @reg(32826)
    def _(p): cloud(p, 6, 6, 50, 46, CLOUD, 9); mesh(p, 30, 34, 64, 58); p.text("2", 2, 60, DARK, 30)
    @reg(32802)
    def _(p): mesh(p); magnifier(p)
    @reg(32807)
    def _(p):
        mesh(p, 8, 10, 82, 80)
        p.line([(20, 30), (50, 20), (82, 40), (60, 78), (24, 70), (20, 30)], RED, 6)
    @reg(33000)
    def _(p):
        p.d.ellipse([P(14, 4), P(86, 28)], outline=LINE, width=W(7))
        p.d.ellipse([P(14, 70), P(86, 94)], outline=LINE, width=W(7))
        p.poly([(14, 16), (30, 82), (50, 82), (40, 16)], MESH_FILL, MESH_EDGE, 3)
    @reg(33015)
    def _(p): bridge(p)
    @reg(32821)
    def _(p): mesh(p, 4, 8, 56, 50); mesh(p, 50, 48, 44, 40, (240, 180, 120, 255)); p.line([(44, 96), (96, 44)], RED, 5)
    @reg(32803)
    def _(p):
        p.poly([(6, 80), (6, 60), (30, 40), (50, 50), (70, 30), (94, 40), (94, 80)], MESH_FILL, MESH_EDGE, 4)
        p.arc(50, 50, 40, 200, 340, WHITE, 6)
    @reg(32828)
    def _(p):
        p.poly([(6, 80), (30, 62), (44, 12), (54, 62), (94, 70), (94, 90), (6, 90)], MESH_FILL, MESH_EDGE, 4)
        cross(p)
    @reg(32827)
    def _(p):
        mesh(p, 6, 8, 88, 84)
        p.poly([(40, 38), (60, 34), (64, 56), (44, 60)], (250, 250, 250, 255), RED, 4)
        plus(p)
    @reg(32812)
    def _(p):
        mesh(p, 4, 6, 54, 50)
        p.poly([(50, 90), (72, 52), (94, 90)], MESH_FILL, MESH_EDGE, 4)
        p.arrow(56, 30, 80, 52, RED, 6, 14)
    @reg(32841)
    def _(p):
        p.line([(6, 80), (30, 60), (60, 66), (94, 46)], MESH_EDGE, 8)
        p.line([(6, 54), (30, 34), (60, 40), (94, 20)], (120, 170, 230, 255), 8)
        p.arrow(40, 74, 40, 46, RED, 5, 12)
    @reg(33002)
    def _(p):
        mesh(p, 18, 24, 64, 52)
        p.arrow(16, 50, 2, 50, RED, 6, 12); p.arrow(84, 50, 98, 50, RED, 6, 12)
        p.arrow(50, 20, 50, 4, RED, 6, 12); p.arrow(50, 82, 50, 98, RED, 6, 12)
    @reg(33016)
    def _(p):
        p.poly([(6, 84), (6, 60), (50, 30), (94, 60), (94, 84)], MESH_FILL, MESH_EDGE, 4)
        p.arrow(50, 60, 50, 6, RED, 7, 16)
    @reg(32823)
    def _(p):
        p.poly([(6, 20), (46, 14), (46, 86), (6, 80)], MESH_FILL, MESH_EDGE, 4)
        p.poly([(54, 14), (94, 20), (94, 80), (54, 86)], (240, 180, 120, 255), MESH_EDGE, 4)
        p.line([(50, 10), (50, 90)], RED, 6)
    @reg(32996)
    def _(p):
        p.disc(36, 44, 30, MESH_FILL, MESH_EDGE, 4); p.disc(64, 56, 30, (240, 180, 120, 220), MESH_EDGE, 4)
    @reg(32989)
    def _(p):
        p.disc(36, 44, 30, MESH_FILL, MESH_EDGE, 4); p.disc(64, 56, 30, MESH_FILL, MESH_EDGE, 4)
        p.disc(36, 44, 26, MESH_FILL); plus(p)
    @reg(32914)
    def _(p):
        p.d.rectangle([P(4, 4), P(96, 96)], outline=GREY, width=W(4))
        mesh(p, 8, 8, 44, 40); mesh(p, 48, 50, 44, 40, (240, 180, 120, 255))
    @reg(32916)
    def _(p): mesh(p); p.line([(6, 86), (40, 60), (76, 78), (96, 54)], RED, 7)
    @reg(33060)
    def _(p):
        mesh(p, 6, 30, 80, 64)
        p.rect(44, 4, 94, 40, (240, 230, 200, 255)); p.poly([(48, 36), (62, 18), (72, 30), (80, 22), (90, 36)], GREEN, None)
    @reg(33019)
    def _(p):
        mesh(p, 6, 8, 84, 80, (240, 140, 200, 255)); brush(p)
    @reg(33066)
    def _(p):
        p.poly([(6, 80), (6, 50), (30, 20), (50, 40), (70, 16), (94, 44), (94, 80)], (250, 120, 90, 255), MESH_EDGE, 4)
        p.poly([(6, 80), (6, 64), (50, 56), (94, 66), (94, 80)], (80, 140, 240, 255), MESH_EDGE, 3)
    @reg(32951)
    def _(p):
        cube(p, (150, 200, 240, 255), 8, 18, 54); p.text("3", 60, 4, RED, 24)
    @reg(32810)
    def _(p): mesh(p); check(p)

    # Contour / Section.
    @reg(32820)
    def _(p): section_planes(p, 3)
    @reg(33018)
    def _(p): section_planes(p, 3, True)
    @reg(32788)
    def _(p):
        mesh(p, 6, 14, 84, 72)
        p.line([(10, 86), (90, 14)], RED, 6); p.disc(10, 86, 8, POINT); p.disc(90, 14, 8, POINT)
    @reg(33025)
    def _(p):
        mesh(p, 6, 20, 84, 66)
        p.arc(50, 100, 60, 220, 320, LINE, 7)
        for x in (26, 50, 74):
            p.line([(x, 22), (x, 78)], RED, 4)
    @reg(33029)
    def _(p):
        p.poly([(6, 90), (6, 40), (50, 12), (94, 40), (94, 90)], MESH_FILL, MESH_EDGE, 3)
        p.line([(6, 40), (50, 12), (94, 40)], RED, 8)
    @reg(32817)
    def _(p):
        mesh(p, 6, 8, 88, 84)
        p.poly([(40, 38), (60, 34), (64, 56), (44, 60)], (250, 250, 250, 255), LINE, 6)
        arrow_out(p)
    @reg(32995)
    def _(p):
        p.poly([(4, 30), (60, 10), (70, 60), (14, 80)], MESH_FILL, MESH_EDGE, 3)
        p.poly([(30, 92), (40, 36), (96, 30), (86, 88)], (240, 180, 120, 200), MESH_EDGE, 3)
        p.line([(40, 36), (66, 60)], RED, 8)
    @reg(32805)
    def _(p):
        sphere(p, 50, 50, 30)
        p.ring(50, 50, 42, LINE, 7)
    @reg(32786)
    def _(p):
        for (x, y) in ((30, 40), (50, 30), (60, 56), (40, 62), (70, 42)):
            p.disc(x, y, 5, POINT)
        p.line([(10, 50), (40, 12), (86, 30), (80, 80), (26, 86), (10, 50)], LINE, 6)
    @reg(33013)
    def _(p):
        plane(p)
        p.line([(20, 20), (80, 86)], LINE, 7); p.disc(54, 58, 9, POINT)
    @reg(32931)
    def _(p): polyline(p, [(6, 70), (26, 36), (46, 62), (66, 28), (90, 50)], GREY, 4); p.arc(50, 70, 40, 200, 340, LINE, 8)
    @reg(33059)
    def _(p):
        polyline(p, [(6, 76), (30, 60), (70, 60), (94, 76)])
        p.arc(50, 60, 20, 180, 360, RED, 6); p.arrow(50, 54, 50, 12, RED, 6, 14)
    @reg(33014)
    def _(p):
        polyline(p, [(4, 80), (20, 50), (34, 62)])
        polyline(p, [(66, 62), (80, 50), (96, 80)], (40, 110, 170, 255))
        p.arc(50, 62, 16, 180, 360, RED, 6)
    @reg(32919)
    def _(p):
        p.ring(50, 50, 20, LINE, 7); p.ring(50, 50, 40, (120, 200, 140, 255), 6)

    # Window.
    @reg(32898)
    def _(p): monitor(p); p.arrow(50, 40, 18, 20, RED, 5, 12); p.arrow(50, 40, 82, 60, RED, 5, 12)
    @reg(32901)
    def _(p): p.d.rectangle([P(6, 6), P(70, 70)], outline=DARK, width=W(4)); magnifier(p, 62, 62, 18)
    @reg(32983)
    def _(p): view_letter(p, "F")
    @reg(32984)
    def _(p): view_letter(p, "K")
    @reg(32985)
    def _(p): view_letter(p, "R")
    @reg(32986)
    def _(p): view_letter(p, "L")
    @reg(32981)
    def _(p): view_letter(p, "T")
    @reg(32982)
    def _(p): view_letter(p, "B")
    @reg(33027)
    def _(p): eye_dir(p)
    @reg(33094)
    def _(p): split(p, True)
    @reg(33093)
    def _(p): split(p, False)
    @reg(33104)
    def _(p): split(p, True); cross(p)
    @reg(59393)
    def _(p): p.rect(6, 10, 94, 90, (230, 235, 245, 255)); p.rect(6, 72, 94, 90, (90, 110, 140, 255))
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "app", "res", "icons")
    os.makedirs(out, exist_ok=True)
    seen = {}
    for cid, draw in sorted(icons().items()):
        pic = Pic()
        draw(pic)
        pic.save(out, cid)
        for size in (16, 32):
            data = Image.open(os.path.join(out, "cmd%d-%d.png" % (cid, size))).tobytes()
            key = (size, hashlib.sha1(data).hexdigest())
            if key in seen:
                sys.exit("commands %d and %d have the same %d-pixel picture" % (seen[key], cid, size))
            seen[key] = cid


if __name__ == "__main__":
    main()
