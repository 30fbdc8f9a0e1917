#!/usr/bin/env python3
"""The guides' GIS recipe end to end with GDAL's ogr2ogr: a GeoPackage of lines,
parcels and points that the test makes, written out as CSV with WKT at 17 digits,
answered by naroze-sheets --wkt, and read back into GeoPackages of crossings,
pieces and points with their sheets. The crossings must be the plugin's for the
same layer (its walk of the numbered answers, qgis/naroze/walk.py, on the same
doubles), every coordinate the double it was, and find's sheets those of find on
X Y records. Exits 77 (skipped) without ogr2ogr.

  wkt_recipe_test.py [--plugin ZIP] NAROZE_SHEETS [FEATURES]

With --plugin, the plugin's zip: its crossings of the same layers through
qgis_process (Debian's QGIS) must be the recipe's too.
"""

import csv
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile
from fractions import Fraction

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "qgis", "naroze"))
import walk  # noqa: E402  (the plugin's walk, pure Python)

walk_scales = ("1:500", "1:1000", "1:2000", "1:5000", "1:10000")  # the plugin's SCALE choices, in order

SCALE = "1:2000"
CRS = "EPSG:2177"  # PL-2000 zone 6
csv.field_size_limit(1 << 30)


def run(argv, **kwargs):
    process = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if process.returncode != 0:
        sys.exit(f"{' '.join(argv)}: status {process.returncode}\n{process.stderr}")
    return process.stdout


def coordinate(r, base, extent):
    # Often on a frame line or a node of 1:2000 (multiples of 200 m here), else anywhere.
    if r.random() < 0.3:
        return base + 200.0 * r.randrange(int(extent / 200))
    return base + r.random() * extent


def vertices(r, count):
    return [(coordinate(r, 5815000, 3000), coordinate(r, 6433000, 4800)) for _ in range(count)]


def wkt_points(part, z=False):
    # GIS order: the easting, then the northing.
    return ", ".join(f"{y!r} {x!r}" + (" 101.5" if z else "") for x, y in part)


def ring(r):
    part = vertices(r, r.randrange(3, 7))
    return part + [part[0]]


def make_source(folder, r, features):
    """CSVs of lines and of parcels and one of points, their WKT at 17 digits
    (Python's shortest text, which GDAL and the programs' grammar read back as the
    same double for these numbers), and the parts of each feature by layer."""
    layers = {"lines": ([], {}), "parcels": ([], {})}
    for fid in range(1, features + 1):
        kind = fid % 5
        if kind == 0:
            p = [vertices(r, r.randrange(2, 12))]
            text = f"LINESTRING ({wkt_points(p[0])})"
        elif kind == 1:
            p = [vertices(r, r.randrange(2, 6)) for _ in range(r.randrange(1, 4))]
            text = "MULTILINESTRING (" + ", ".join(f"({wkt_points(q)})" for q in p) + ")"
        elif kind == 2:
            p = [ring(r) for _ in range(r.randrange(1, 3))]
            text = "POLYGON (" + ", ".join(f"({wkt_points(q)})" for q in p) + ")"
        elif kind == 3:
            polygons = [[ring(r) for _ in range(r.randrange(1, 3))] for _ in range(r.randrange(1, 3))]
            p = [q for polygon in polygons for q in polygon]
            text = "MULTIPOLYGON (" + ", ".join(
                "(" + ", ".join(f"({wkt_points(q)})" for q in polygon) + ")" for polygon in polygons) + ")"
        else:
            p = [vertices(r, r.randrange(2, 6))]
            text = f"LINESTRING Z ({wkt_points(p[0], z=True)})"
        rows, parts = layers["parcels" if kind in (2, 3) else "lines"]
        rows.append((fid, f"road {fid}" if fid % 7 else "", text))
        parts[str(fid)] = p
    for name, (rows, _) in layers.items():
        with open(os.path.join(folder, name + ".source.csv"), "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["id", "name", "WKT"])
            w.writerows(rows)
    points = [(fid, f"{y!r} {x!r}") for fid, (x, y) in enumerate(vertices(r, features), 1)]
    with open(os.path.join(folder, "points.source.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["id", "WKT"])
        w.writerows((fid, f"POINT ({text})") for fid, text in points)
    return ({name: parts for name, (_, parts) in layers.items()},
            {str(fid): tuple(float(v) for v in text.split()[::-1]) for fid, text in points})


def ogr_to_gpkg(source, gpkg, layer, geometry_type, *extra):
    run(["ogr2ogr", "-f", "GPKG", gpkg, source, "-nln", layer, "-nlt", geometry_type, "-a_srs", CRS,
         "-oo", "GEOM_POSSIBLE_NAMES=wkt", "-oo", "KEEP_GEOM_COLUMNS=NO", *extra])


def to_csv(gpkg, layer, target, *extra):
    """The recipe's first step: the layer as CSV with its WKT at 17 digits."""
    run(["ogr2ogr", "--config", "OGR_WKT_PRECISION", "17", "-f", "CSV", target, gpkg, layer,
         "-lco", "GEOMETRY=AS_WKT", "-lco", "SEPARATOR=SEMICOLON", *extra])


def rows(gpkg, layer):
    """The layer's rows as dicts, the geometry's WKT at 17 digits under "WKT"."""
    text = run(["ogr2ogr", "--config", "OGR_WKT_PRECISION", "17", "-f", "CSV", "/vsistdout/", gpkg, layer,
                "-lco", "GEOMETRY=AS_WKT"])
    return list(csv.DictReader(text.splitlines()))


def point_of(wkt):
    assert wkt.startswith("POINT (") and wkt.endswith(")"), wkt
    easting, northing = wkt[7:-1].split()
    return float(northing), float(easting)


def line_of(wkt):
    assert wkt.startswith("LINESTRING (") and wkt.endswith(")"), wkt
    return [tuple(float(v) for v in p.split()[::-1]) for p in wkt[12:-1].split(",")]


def check(condition, message):
    if not condition:
        sys.exit("wkt recipe: " + message)


def plugin_crossings(plugin_zip, gpkg, layer, folder):
    """The QGIS plugin's crossings of the layer, through qgis_process: (id, part,
    vertex, sheet_from, sheet_to, x_txt, y_txt) a row."""
    home = os.path.join(folder, "home")
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "runtime"), QT_QPA_PLATFORM="offscreen")
    plugins = os.path.join(home, ".local/share/QGIS/QGIS3/profiles/default/python/plugins")
    if not os.path.isdir(plugins):
        os.makedirs(os.path.join(home, "runtime"), mode=0o700)
        os.makedirs(plugins)
        with zipfile.ZipFile(plugin_zip) as archive:
            archive.extractall(plugins)
        run(["qgis_process.bin", "plugins", "enable", "naroze"], env=env)
    out = os.path.join(folder, layer + ".plugin.gpkg")
    run(["qgis_process.bin", "run", "naroze:sheetcrossings", "--", f"INPUT={gpkg}|layername={layer}",
         "SCALE=" + str(walk_scales.index(SCALE)), f"CROSSINGS={out}",
         f"PIECES={os.path.join(folder, layer + '.plugin_pieces.gpkg')}"], env=env)
    return [(row["id"], int(row["part"]), int(row["vertex"]), row["sheet_from"], row["sheet_to"], row["x_txt"],
             row["y_txt"]) for row in csv.DictReader(run(["ogr2ogr", "-f", "CSV", "/vsistdout/", out]).splitlines())]


def recipe(sheets, folder, gpkg, layer, parts, plugin_zip):
    """The recipe on one layer, checked; the counts of crossings and pieces, and the kinds of crossing marks."""
    exported = os.path.join(folder, layer + ".csv")
    to_csv(gpkg, layer, exported)

    def answer(arguments, target):
        with open(target, "w") as out:
            subprocess.run([sheets] + arguments + [exported], stdout=out, check=True)

    common = ["cross", "--scale", SCALE, "-d", ";", "--header", "--wkt", "1"]
    answer(common, os.path.join(folder, layer + ".crossings.csv"))
    if layer == "parcels":
        # These rings cross themselves, no parcels to cut: their walk's pieces are those of the
        # same rings as closed lines, one line a ring, numbered as the crossing rows number them.
        with open(exported) as f:
            text = f.read()
        with open(exported, "w") as f:
            f.write(text.replace("MULTIPOLYGON (((", "MULTILINESTRING ((").replace(")),((", "),(")
                    .replace(")))", "))"))
    answer(common + ["--pieces"], os.path.join(folder, layer + ".pieces.csv"))
    out = os.path.join(folder, layer + ".sheets.gpkg")
    ogr_to_gpkg(os.path.join(folder, layer + ".crossings.csv"), out, "crossings", "POINT")
    ogr_to_gpkg(os.path.join(folder, layer + ".pieces.csv"), out, "pieces", "LINESTRING", "-update")

    # The plugin's crossings and pieces of each part, from the numbered answers to the same doubles.
    ids = sorted(parts, key=int)
    records = [walk.part_record(p) for fid in ids for p in parts[fid]]
    answers = iter(run([sheets, "cross", "--scale", SCALE, "--vertex-numbers"],
                       input="\n".join(records) + "\n").splitlines())
    expected_crossings, expected_pieces = [], []
    for fid in ids:
        for number, p in enumerate(parts[fid]):
            c, q = walk.walk_answer(number, p, next(answers))
            expected_crossings += [(fid, x) for x in c]
            expected_pieces += [(fid, x) for x in q]

    crossings = rows(out, "crossings")
    check(len(crossings) == len(expected_crossings),
          f"{layer}: {len(crossings)} crossings, the plugin's walk {len(expected_crossings)}")
    marks, got_rows = set(), []
    for row, (fid, c) in zip(crossings, expected_crossings):
        marks.add("v0" if row["vertex"] == "v0" else row["vertex"][0])
        got = (row["id"], int(row["part"]), int(row["vertex"][1:]), row["sheet_from"], row["sheet_to"],
               row["x"], row["y"])
        got_rows.append(got)
        want = (fid, c.part, c.vertex, c.sheet_from, c.sheet_to, c.x_txt, c.y_txt)
        check(got == want, f"{layer}: crossing {got}, the plugin's walk {want}")
        check(point_of(row["WKT"]) == (float(c.x_txt), float(c.y_txt)), f"{layer}: the point of {row}")
    if plugin_zip:
        check(plugin_crossings(plugin_zip, gpkg, layer, folder) == got_rows, f"{layer}: the plugin's crossings differ")

    # A piece's ends are the crossings' digits where they are crossings, its
    # vertices between the layer's own doubles, whole.
    pieces = rows(out, "pieces")
    check(len(pieces) == len(expected_pieces), f"{layer}: {len(pieces)} pieces, the plugin's walk {len(expected_pieces)}")
    crossing_points = {(float(c.x_txt), float(c.y_txt)) for _, c in expected_crossings}
    for row, (fid, q) in zip(pieces, expected_pieces):
        got = line_of(row["WKT"])
        check((row["id"], int(row["part"]), row["sheet"]) == (fid, q.part, q.sheet), f"{layer}: piece {row}, wanted {q}")
        check(got[1:-1] == q.points[1:-1], f"{layer}: piece {row['WKT']}: its vertices are not {q.points}")
        for end, plugin_end in ((got[0], q.points[0]), (got[-1], q.points[-1])):
            check(end == plugin_end or end in crossing_points, f"{layer}: piece {row['WKT']}: an end {end}")
    return len(crossings), len(pieces), marks


def exact_area(rings):
    """The polygon's area from its doubles, exact: the exterior's less its holes'."""
    areas = []
    for q in rings:
        twice = sum(Fraction(a[0]) * Fraction(b[1]) - Fraction(b[0]) * Fraction(a[1]) for a, b in zip(q, q[1:]))
        areas.append(abs(twice) / 2)
    return areas[0] - sum(areas[1:])


def printed(area):
    """The area at two decimals, to the nearest, a tie away from zero, in hundredths."""
    return int(area * 100 + Fraction(1, 2))


def inside_edge(p, edge, tolerance):
    """Whether p lies on the edge, within `tolerance` metres of it (a crossing's digits), and is not its end."""
    (ax, ay), (bx, by) = edge
    if p in edge or not min(ax, bx) <= p[0] <= max(ax, bx):
        return False
    return abs((bx - ax) * (p[1] - ay) - (by - ay) * (p[0] - ax)) <= tolerance * math.hypot(bx - ax, by - ay)


def cut_parcels(sheets, folder, r):
    """Parcels of a coverage (a grid of lots, moved vertices shared by their
    neighbours, now and then a hole) through the recipe as polygons: back in a
    GeoPackage with -nlt POLYGON, each lot's pieces' areas summing to its own,
    every piece's point the lot's own double or a crossing's digits, and a cut
    point of an edge that two lots share in the pieces of both."""
    size, columns, rows_ = 130.0, 12, 9
    nodes = {(i, j): (5815000 + 37 + i * size + r.uniform(-40, 40), 6433000 + 41 + j * size + r.uniform(-40, 40))
             for i in range(rows_ + 1) for j in range(columns + 1)}
    lots, source_rows = {}, []
    for i in range(rows_):
        for j in range(columns):
            fid = str(1 + i * columns + j)
            exterior = [nodes[(i, j)], nodes[(i, j + 1)], nodes[(i + 1, j + 1)], nodes[(i + 1, j)], nodes[(i, j)]]
            rings = [exterior]
            if r.random() < 0.2:
                cx, cy = sum(p[0] for p in exterior[:4]) / 4, sum(p[1] for p in exterior[:4]) / 4
                hole = [(cx - 20, cy - 20), (cx - 20, cy + 20), (cx + 20, cy + 20), (cx + 20, cy - 20)]
                rings.append(hole + hole[:1])
            lots[fid] = rings
            source_rows.append((fid, "POLYGON (" + ", ".join(f"({wkt_points(q)})" for q in rings) + ")"))
    source = os.path.join(folder, "lots.source.csv")
    with open(source, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["id", "WKT"])
        w.writerows(source_rows)
    gpkg = os.path.join(folder, "lots.gpkg")
    ogr_to_gpkg(source, gpkg, "lots", "POLYGON")
    exported = os.path.join(folder, "lots.csv")
    to_csv(gpkg, "lots", exported)
    answered = os.path.join(folder, "lots.pieces.csv")
    with open(answered, "w") as out:
        subprocess.run([sheets, "cross", "--scale", SCALE, "-d", ";", "--header", "--wkt", "1", "--pieces", exported],
                       stdout=out, check=True)
    out = os.path.join(folder, "lots.sheets.gpkg")
    ogr_to_gpkg(answered, out, "lot_pieces", "POLYGON")
    pieces = rows(out, "lot_pieces")
    sums, points_of = {}, {}
    for row in pieces:
        check(row["WKT"].startswith("POLYGON ((") and row["WKT"].endswith("))"), f"lots: a piece {row['WKT']}")
        sums[row["id"]] = sums.get(row["id"], 0) + int(row["area"].replace(".", ""))
        own = {p for q in lots[row["id"]] for p in q}
        for text in row["WKT"][10:-2].replace("),(", ",").split(","):
            easting, northing = text.split()
            point = (float(northing), float(easting))
            check(point in own or all(float(f"{v:.2f}") == v for v in point),
                  f"lots: piece {row['WKT']}: a point {text} neither the lot's nor a crossing's")
            points_of.setdefault(row["id"], set()).add(point)
    for fid, rings in lots.items():
        check(sums.get(fid) == printed(exact_area(rings)),
              f"lots: lot {fid}'s pieces sum to {sums.get(fid)} hundredths, its area is {printed(exact_area(rings))}")
    # A cut point on the edge between two neighbouring lots is in the pieces of both.
    shared = 0
    for i in range(rows_):
        for j in range(columns - 1):
            a, b = str(1 + i * columns + j), str(2 + i * columns + j)
            edge = (nodes[(i, j + 1)], nodes[(i + 1, j + 1)])
            left = {p for p in points_of[a] if inside_edge(p, edge, size * 0.01)}
            right = {p for p in points_of[b] if inside_edge(p, edge, size * 0.01)}
            check(left == right, f"lots: the cut points of the edge between lots {a} and {b} differ: {left} {right}")
            shared += len(left)
    check(shared > 0, "lots: no cut point on a shared edge")
    return len(pieces), len(lots), shared


def main():
    arguments = sys.argv[1:]
    plugin_zip = None
    if arguments[:1] == ["--plugin"]:
        plugin_zip, arguments = arguments[1], arguments[2:]
    if shutil.which("ogr2ogr") is None:
        print("wkt recipe: skipped, no ogr2ogr (Debian's gdal-bin)")
        return 77
    sheets = os.path.abspath(arguments[0])
    features = int(arguments[1]) if len(arguments) > 1 else 400
    r = random.Random(20270102)
    with tempfile.TemporaryDirectory() as folder:
        parts, points = make_source(folder, r, features)
        gpkg = os.path.join(folder, "survey.gpkg")
        source = lambda name: os.path.join(folder, name + ".source.csv")  # noqa: E731
        ogr_to_gpkg(source("lines"), gpkg, "lines", "MULTILINESTRING25D")
        ogr_to_gpkg(source("parcels"), gpkg, "parcels", "MULTIPOLYGON", "-update")
        ogr_to_gpkg(source("points"), gpkg, "points", "POINT", "-update")

        # Without OGR_WKT_PRECISION the CSV holds 15 significant digits: digits lost.
        lossy, exact = os.path.join(folder, "lossy.csv"), os.path.join(folder, "exact.csv")
        run(["ogr2ogr", "-f", "CSV", lossy, gpkg, "lines", "-lco", "GEOMETRY=AS_WKT"])
        run(["ogr2ogr", "--config", "OGR_WKT_PRECISION", "17", "-f", "CSV", exact, gpkg, "lines",
             "-lco", "GEOMETRY=AS_WKT"])
        with open(lossy) as a, open(exact) as b:
            check(a.read() != b.read(), "the CSV without OGR_WKT_PRECISION kept every digit: the guides say otherwise")

        cut_pieces, cut_lots, cut_shared = cut_parcels(sheets, folder, r)
        counts = [recipe(sheets, folder, gpkg, layer, parts[layer], plugin_zip) for layer in ("lines", "parcels")]
        crossings, pieces = sum(c[0] for c in counts), sum(c[1] for c in counts)
        marks = set().union(*(c[2] for c in counts))
        check(crossings > features, f"only {crossings} crossings")
        check({"s", "v", "v0"} <= marks, f"the crossings' kinds {sorted(marks)}: s, v and a ring's v0 wanted")

        # The sheet of each point.
        exported_points = os.path.join(folder, "points.csv")
        to_csv(gpkg, "points", exported_points)
        with open(os.path.join(folder, "found.csv"), "w") as out:
            subprocess.run([sheets, "find", "--scale", SCALE, "-d", ";", "--header", "--wkt", "1", exported_points],
                           stdout=out, check=True)
        found = os.path.join(folder, "found.gpkg")
        run(["ogr2ogr", "-f", "GPKG", found, os.path.join(folder, "found.csv"), "-nln", "found"])
        ids = sorted(points, key=int)
        expected = run([sheets, "find", "--scale", SCALE],
                       input="".join(walk.part_record([points[i]]) + "\n" for i in ids)).split()
        got = {row["id"]: row["sheet"] for row in csv.DictReader(run(
            ["ogr2ogr", "-f", "CSV", "/vsistdout/", found, "found"]).splitlines())}
        check([got[i] for i in ids] == expected, "the points' sheets differ from find's on X Y")
    print(f"wkt recipe: {crossings} crossings and {pieces} pieces of {features} features, {len(ids)} points: "
          f"as the plugin's walk" + (", and as the plugin itself" if plugin_zip else "") +
          f"; {cut_pieces} pieces of {cut_lots} lots, their areas adding up, {cut_shared} shared cut points alike")
    return 0


if __name__ == "__main__":
    sys.exit(main())
