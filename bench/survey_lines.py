"""Survey-like lines for the benchmarks: roads of VERTICES vertices, each step 40
to 400 m in any direction (turned back at the edges of the zone), coordinates in
metres with three decimals; written whole (lines.txt, one record a line) and as
the same segments one a record (segments.txt).
    survey_lines.py SEGMENTS VERTICES DIR"""
import math
import random
import sys

segments, vertices, work = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
r = random.Random(20261218)
with open(f"{work}/lines.txt", "w") as lines, open(f"{work}/line_segments.txt", "w") as pieces:
    for _ in range(segments // (vertices - 1)):
        x, y = r.randrange(5700000_000, 5900000_000) / 1000, r.randrange(6400000_000, 6600000_000) / 1000
        line = [f"{x:.3f} {y:.3f}"]
        for _ in range(vertices - 1):
            length, angle = r.uniform(40, 400), r.uniform(0, 2 * math.pi)
            dx, dy = length * math.cos(angle), length * math.sin(angle)
            # A long line turns back at the edges of zone 6 of the index, which lines
            # of some hundred steps never come near.
            dx = -dx if not 5420000 < x + dx < 6180000 else dx
            dy = -dy if not 6345000 < y + dy < 6655000 else dy
            x, y = round(x + dx, 3), round(y + dy, 3)
            line.append(f"{x:.3f} {y:.3f}")
            pieces.write(f"{line[-2]} {line[-1]}\n")
        lines.write(" ".join(line) + "\n")
