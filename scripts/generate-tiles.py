#!/usr/bin/env python3
"""Generates the meander tiles in tiles/: one folder per tile with tile.svg
(the line pieces, one straight subpath each, and a "para" path whose first
three points give the repeat vectors), tile.json (name and id) and, when
Inkscape is available, preview.png (three by three repeats of the tile).

Every tile is built here from a simple rule (space-filling curves, lattices,
a fixed-seed random walk); the output is deterministic. Run it from the
repository root:

    python3 scripts/generate-tiles.py [--no-preview]
"""

import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

UNIT = 8.0  # user units between neighbouring nodes at 100 % (about 2.1 mm)
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tiles")


def fmt(value):
    text = ("%.4f" % value).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Tile:
    def __init__(self, ident, name, shift0, shift1):
        self.ident = ident
        self.name = name
        self.shift0 = shift0
        self.shift1 = shift1
        self.lines = []

    def line(self, a, b):
        if a != b:
            self.lines.append((a, b))

    def polyline(self, points):
        for a, b in zip(points, points[1:]):
            self.line(a, b)


def grid_tile(ident, name, width, height, edges):
    """Edges given in grid steps on a width x height cell."""
    tile = Tile(ident, name, (width * UNIT, 0.0), (0.0, height * UNIT))
    for (ax, ay), (bx, by) in edges:
        tile.line((ax * UNIT, ay * UNIT), (bx * UNIT, by * UNIT))
    return tile


def path_edges(points):
    return list(zip(points, points[1:]))


def curve_tile(ident, name, points, width, height, cell=0.75):
    """A corridor along a curve through the cell, the curve running from
    (0, 0) to (width - 1, 0): every curve point and every curve step is a
    square of a grid twice as fine, and the tile's pieces are the edges of
    those squares. Corridors join the neighbouring cells at the curve's ends
    and at every other node of the right and the top edge. The squares are
    the small cycles that the meander needs for its detours, so the path
    snakes along the corridor and draws the curve as a band."""
    steps = path_edges(points)
    nodes = set(points)
    for y in range(0, height, 2):
        if (width - 1, y) in nodes:
            steps.append(((width - 1, y), (width, y)))
    for x in range(0, width, 2):
        if (x, height - 1) in nodes:
            steps.append(((x, height - 1), (x, height)))
    steps.append(((width - 1, 0), (width, 0)))
    steps.append(((0, height - 1), (0, height)))
    squares = set((2 * x, 2 * y) for x, y in points)
    for (ax, ay), (bx, by) in steps:
        squares.add((ax + bx, ay + by) if ax != bx else (2 * ax, ay + by))
    # A step across the tile's edge lands on the neighbour's own square.
    squares = set((x % (2 * width), y % (2 * height)) for x, y in squares)
    edges = set()
    for x, y in squares:
        corners = [(x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1)]
        for a, b in zip(corners, corners[1:] + corners[:1]):
            edges.add(tuple(sorted((a, b))))
    tile = Tile(ident, name, (2 * width * cell * UNIT, 0.0), (0.0, 2 * height * cell * UNIT))
    for (ax, ay), (bx, by) in sorted(edges):
        tile.line((ax * cell * UNIT, ay * cell * UNIT), (bx * cell * UNIT, by * cell * UNIT))
    return tile


def hilbert_points(order):
    n = 2 ** order
    points = []
    for d in range(n * n):
        x = y = 0
        t = d
        s = 1
        while s < n:
            rx = 1 & (t // 2)
            ry = 1 & (t ^ rx)
            if ry == 0:
                if rx == 1:
                    x, y = s - 1 - x, s - 1 - y
                x, y = y, x
            x += s * rx
            y += s * ry
            t //= 4
            s *= 2
        points.append((x, y))
    # The curve runs from (0, 0) to (n - 1, 0).
    return points


def peano_points(order):
    """Serpentine Peano curve on a 3^order grid, from (0, 0) to (n-1, n-1)."""
    if order == 0:
        return [(0, 0)]
    inner = peano_points(order - 1)
    size = 3 ** (order - 1)
    points = []
    for i in range(3):
        column = range(3) if i % 2 == 0 else range(2, -1, -1)
        for j in column:
            block = inner
            if i % 2 == 1:
                block = [(x, size - 1 - y) for x, y in block]
            if j % 2 == 1:
                block = [(size - 1 - x, y) for x, y in block]
            points.extend((i * size + x, j * size + y) for x, y in block)
    return points


def greek_key_points():
    return [(0, 0), (0, 1), (0, 2), (0, 3), (0, 4), (1, 4), (2, 4), (3, 4), (4, 4), (4, 3), (4, 2), (4, 1),
            (3, 1), (2, 1), (2, 2), (3, 2), (3, 3), (2, 3), (1, 3), (1, 2), (1, 1), (1, 0), (2, 0), (3, 0),
            (4, 0), (5, 0)]


def random_walk_points(width, height, seed):
    """A self-avoiding walk through the cell from (0, 0) to (width - 1, 0)
    that visits at least three quarters of its nodes, found by a depth-first
    search whose choices come from a fixed seed."""
    rng = random.Random(seed)
    goal = (width - 1, 0)
    need = (width * height * 3) // 4
    path = [(0, 0)]
    seen = {(0, 0)}
    budget = [200000]

    def step():
        budget[0] -= 1
        if budget[0] < 0:
            return False
        here = path[-1]
        if here == goal:
            return len(path) >= need
        moves = [(1, 0), (-1, 0), (0, 1), (0, -1)]
        rng.shuffle(moves)
        for dx, dy in moves:
            nxt = (here[0] + dx, here[1] + dy)
            if 0 <= nxt[0] < width and 0 <= nxt[1] < height and nxt not in seen:
                path.append(nxt)
                seen.add(nxt)
                if step():
                    return True
                path.pop()
                seen.discard(nxt)
        return False

    if not step():
        raise SystemExit("random walk found no path")
    return path


def honeycomb_tile():
    # One hexagon cell of a honeycomb: three edges from each of two nodes;
    # repeated by two vectors of the hexagonal lattice.
    r = UNIT
    h = math.sqrt(3) * r
    a = (0.0, 0.0)
    b = (r, 0.0)
    # Lattice vectors of a honeycomb with edge r: (3r, 0) and (1.5r, h/2).
    tile = Tile("honeycomb", "Honeycomb", (3 * r, 0.0), (1.5 * r, h / 2))
    tile.line(a, b)
    tile.line(b, (b[0] + r / 2, b[1] + h / 2))
    tile.line(b, (b[0] + r / 2, b[1] - h / 2))
    return tile


def brick_tile():
    # Bricks four units long and one high, each course offset by half a
    # brick; nodes only where a joint meets a course line.
    edges = [((0, 0), (2, 0)), ((2, 0), (4, 0)), ((0, 1), (2, 1)), ((2, 1), (4, 1)),
             ((0, 0), (0, 1)), ((2, 1), (2, 2))]
    return grid_tile("brick", "Brick", 4, 2, edges)


def wave_tile():
    # A grid whose rows are sine waves: every node has a rung to the node
    # below it, so each cell is a four-sided loop like the grid tile's and
    # the meander finds its detours at the same density. The waves show in
    # the rows the path runs along.
    period, amplitude = 6, 0.8
    tile = Tile("wave", "Wave", (period * UNIT, 0.0), (0.0, UNIT))
    points = []
    for k in range(period + 1):
        points.append((k * UNIT, amplitude * math.sin(2 * math.pi * k / period) * UNIT))
    tile.polyline(points)
    for x, y in points[:-1]:
        tile.line((x, y), (x, y + UNIT))
    return tile


def triangle_tile():
    h = math.sqrt(3) / 2 * UNIT
    tile = Tile("triangles", "Triangles", (UNIT, 0.0), (UNIT / 2, h))
    tile.line((0.0, 0.0), (UNIT, 0.0))
    tile.line((0.0, 0.0), (UNIT / 2, h))
    tile.line((UNIT, 0.0), (UNIT / 2, h))
    return tile


def grid_lattice_tile():
    edges = [((0, 0), (1, 0)), ((0, 0), (0, 1))]
    return grid_tile("grid", "Grid", 1, 1, edges)


def all_tiles():
    tiles = [
        curve_tile("hilbert", "Hilbert", hilbert_points(3), 8, 8),
        curve_tile("peano", "Peano", peano_points(2), 9, 9),
        curve_tile("greek_key", "Greek Key", greek_key_points(), 6, 5),
        curve_tile("random_walk", "Random Walk", random_walk_points(6, 6, 20261215), 6, 6),
        honeycomb_tile(),
        brick_tile(),
        wave_tile(),
        triangle_tile(),
        grid_lattice_tile(),
    ]
    return tiles


def bounds(tile):
    xs = [p[0] for line in tile.lines for p in line]
    ys = [p[1] for line in tile.lines for p in line]
    return min(xs), min(ys), max(xs), max(ys)


def tile_svg(tile):
    minx, miny, maxx, maxy = bounds(tile)
    pad = UNIT
    width = maxx - minx + 2 * pad
    height = maxy - miny + 2 * pad
    ox, oy = pad - minx, pad - miny
    pieces = " ".join("M %s,%s L %s,%s" % (fmt(a[0] + ox), fmt(a[1] + oy), fmt(b[0] + ox), fmt(b[1] + oy))
                      for a, b in tile.lines)
    p0 = (ox, oy)
    p1 = (p0[0] + tile.shift0[0], p0[1] + tile.shift0[1])
    p2 = (p1[0] + tile.shift1[0], p1[1] + tile.shift1[1])
    p3 = (p0[0] + tile.shift1[0], p0[1] + tile.shift1[1])
    para = "M %s Z" % " L ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in (p0, p1, p2, p3))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<!-- Generated by scripts/generate-tiles.py; edit the script, not this file. -->\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n'
        '  <path class="para" d="%s" style="fill:none;stroke:#d0d0d0;stroke-width:0.5"/>\n'
        '  <path d="%s" style="fill:none;stroke:#000000;stroke-width:1;stroke-linecap:round"/>\n'
        "</svg>\n" % (fmt(width), fmt(height), fmt(width), fmt(height), para, pieces)
    )


def preview_svg(tile, reach=6):
    """The tile repeated around itself, showing about three repeats across."""
    minx, miny, maxx, maxy = bounds(tile)
    cx, cy = (minx + maxx) / 2, (miny + maxy) / 2
    size = 3 * max(math.hypot(*tile.shift0), math.hypot(*tile.shift1), maxx - minx, maxy - miny) / 1.5
    pieces = " ".join("M %s,%s L %s,%s" % (fmt(a[0]), fmt(a[1]), fmt(b[0]), fmt(b[1])) for a, b in tile.lines)
    groups = []
    for i in range(-reach, reach + 1):
        for j in range(-reach, reach + 1):
            dx = i * tile.shift0[0] + j * tile.shift1[0]
            dy = i * tile.shift0[1] + j * tile.shift1[1]
            if abs(dx) > size + maxx - minx or abs(dy) > size + maxy - miny:
                continue
            groups.append('<path transform="translate(%s,%s)" d="%s"/>' % (fmt(dx), fmt(dy), pieces))
    x0, y0 = cx - size / 2, cy - size / 2
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="%s %s %s %s">'
        '<rect x="%s" y="%s" width="%s" height="%s" fill="#ffffff"/>'
        '<g style="fill:none;stroke:#202020;stroke-width:%s;stroke-linecap:round">%s</g></svg>'
        % (fmt(x0), fmt(y0), fmt(size), fmt(size), fmt(x0), fmt(y0), fmt(size), fmt(size), fmt(size / 90),
           "".join(groups))
    )


def render_preview(tile, folder):
    inkscape = shutil.which("inkscape")
    if inkscape is None:
        return False
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "preview.svg")
        with open(source, "w") as out:
            out.write(preview_svg(tile))
        env = dict(os.environ, INKSCAPE_PROFILE_DIR=scratch)
        subprocess.run([inkscape, source, "--export-type=png", "--export-filename=" + os.path.join(folder, "preview.png"),
                        "--export-width=128", "--export-height=128"], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return True


def main():
    previews = "--no-preview" not in sys.argv[1:]
    os.makedirs(ROOT, exist_ok=True)
    for tile in all_tiles():
        folder = os.path.join(ROOT, tile.ident)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "tile.svg"), "w") as out:
            out.write(tile_svg(tile))
        with open(os.path.join(folder, "tile.json"), "w") as out:
            json.dump({"id": tile.ident, "name": tile.name}, out, indent=2)
            out.write("\n")
        if previews:
            render_preview(tile, folder)
        print("%-12s %4d pieces" % (tile.ident, len(tile.lines)))


if __name__ == "__main__":
    main()
