"""Survey-like corner records for the benchmarks: grid coordinates in metres with
up to four decimals, both axes, one seeded sequence.
    survey_records.py COUNT > records.txt"""
import random
import sys

r = random.Random(20261216)
out = sys.stdout
for i in range(int(sys.argv[1])):
    xa = r.randrange(5500000_0000, 5600000_0000) / 10000
    ya = r.randrange(7400000_0000, 7500000_0000) / 10000
    xb = xa + r.randrange(1, 2000_0000) / 10000
    yb = ya + r.randrange(1, 2000_0000) / 10000
    if i % 2 == 0:
        out.write(f"{xa:.4f} {ya:.4f} {xb:.4f} {yb:.4f} X {xa + r.randrange(0, 1000_00) / 100:.2f}\n")
    else:
        out.write(f"{xa:.4f} {ya:.4f} {xb:.4f} {yb:.4f} Y {ya + r.randrange(0, 1000_00) / 100:.2f}\n")
