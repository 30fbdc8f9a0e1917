#!/usr/bin/env python3
"""Times the guides' GIS recipe on SEGMENTS segments (default 1,000,000): a
GeoPackage of the lines bench/qgis_throughput.py times the plugin on (1,000
lines of 100 segments of 40 to 400 m for each 100,000 segments; scale 1:1000) written
out as CSV with WKT at 17 digits, naroze-sheets cross --wkt for the crossings and
for the pieces, and both read back into one GeoPackage; each step's wall time and
peak memory from /usr/bin/time -v.

  wkt_recipe_throughput.py NAROZE_SHEETS [SEGMENTS]
"""

import math
import os
import random
import re
import subprocess
import sys
import tempfile


def timed(argv, stdout=None):
    process = subprocess.run(["/usr/bin/time", "-v"] + argv, stdout=stdout, stderr=subprocess.PIPE, text=True)
    if process.returncode != 0:
        sys.exit(f"{argv[0]}: status {process.returncode}\n{process.stderr}")
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)", process.stderr)
    seconds = (int(wall.group(1) or 0) * 60 + int(wall.group(2))) * 60 + float(wall.group(3))
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", process.stderr).group(1))
    return seconds, peak


def main():
    sheets = os.path.abspath(sys.argv[1])
    segments = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    # The layer of bench/qgis_throughput.py, the same seeded lines, so that the times stand beside the plugin's.
    rng = random.Random(20261217)
    per_line = 100
    lines = max(1, segments // per_line)
    with tempfile.TemporaryDirectory() as folder:
        path = lambda name: os.path.join(folder, name)  # noqa: E731
        with open(path("source.csv"), "w") as f:
            f.write("id;WKT\n")
            for n in range(lines):
                x, y = rng.uniform(5.70e6, 5.90e6), rng.uniform(6.40e6, 6.60e6)
                points = [f"{y!r} {x!r}"]
                for _ in range(per_line):
                    length = rng.uniform(40.0, 400.0)
                    angle = rng.uniform(0.0, 6.283185307179586)
                    x, y = x + length * math.cos(angle), y + length * math.sin(angle)
                    points.append(f"{y!r} {x!r}")
                f.write(f'{n};"LINESTRING ({",".join(points)})"\n')
        subprocess.run(["ogr2ogr", "-f", "GPKG", path("roads.gpkg"), path("source.csv"), "-nln", "roads",
                        "-nlt", "LINESTRING", "-a_srs", "EPSG:2177", "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                        "-oo", "KEEP_GEOM_COLUMNS=NO"], check=True)
        back = ["-a_srs", "EPSG:2177", "-oo", "GEOM_POSSIBLE_NAMES=wkt", "-oo", "KEEP_GEOM_COLUMNS=NO"]
        steps = [
            ("GeoPackage to CSV at 17 digits", ["ogr2ogr", "--config", "OGR_WKT_PRECISION", "17", "-f", "CSV",
                                                "-lco", "GEOMETRY=AS_WKT", "-lco", "SEPARATOR=SEMICOLON",
                                                path("roads.csv"), path("roads.gpkg"), "roads"], None),
            ("naroze-sheets cross --wkt", [sheets, "cross", "--scale", "1:1000", "-d", ";", "--header", "--wkt", "1",
                                           path("roads.csv")], "crossings.csv"),
            ("naroze-sheets cross --wkt --pieces", [sheets, "cross", "--scale", "1:1000", "-d", ";", "--header",
                                                    "--wkt", "1", "--pieces", path("roads.csv")], "pieces.csv"),
            ("crossings CSV to GeoPackage", ["ogr2ogr", "-f", "GPKG", path("crossings.gpkg"), path("crossings.csv"),
                                             "-nln", "crossings", "-nlt", "POINT"] + back, None),
            ("pieces CSV to GeoPackage", ["ogr2ogr", "-f", "GPKG", path("pieces.gpkg"), path("pieces.csv"),
                                          "-nln", "pieces", "-nlt", "LINESTRING"] + back, None),
        ]
        total = 0.0
        for name, argv, output in steps:
            if output:
                with open(path(output), "w") as out:
                    seconds, peak = timed(argv, out)
            else:
                seconds, peak = timed(argv)
            total += seconds
            print(f"{name:40} {seconds:7.2f} s  peak {peak / 1024:7.1f} MiB")
        rows = {name: sum(1 for _ in open(path(name))) - 1 for name in ("crossings.csv", "pieces.csv")}
        print(f"{lines * per_line} segments: {rows['crossings.csv']} crossings, {rows['pieces.csv']} pieces; "
              f"the recipe {total:.2f} s in all")


if __name__ == "__main__":
    main()
