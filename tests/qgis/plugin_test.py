#!/usr/bin/python3
"""The QGIS plugin, headless: installed from its zip into a fresh profile, enabled,
and its algorithms run through qgis_process and through the Python API on layers
made here. Every digit it gives is compared with the programs' own answers for
the same segments and records.

  plugin_test.py --zip ZIP --sheets NAROZE_SHEETS --batch NAROZE_BATCH [--picture PNG]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

ARGS = None
QGIS_PROCESS = "/usr/bin/qgis_process.bin"  # the wrapper passes an option 3.22 rejects
WORK = tempfile.mkdtemp(prefix="naroze-qgis-")
os.environ["HOME"] = os.path.join(WORK, "home")
os.environ["XDG_RUNTIME_DIR"] = os.path.join(WORK, "runtime")
os.environ["QT_QPA_PLATFORM"] = "offscreen"
os.makedirs(os.environ["HOME"])
os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)
PLUGINS = os.path.join(os.environ["HOME"], ".local/share/QGIS/QGIS3/profiles/default/python/plugins")

APP = None
PLUGIN = None
CRS = "EPSG:2177"  # zone 6

# Lines in geodetic (X, Y): X the northing, Y the easting. At 1:5000 the frame
# lines are X = 4,920,000 + 2,500 k and Y = 6,332,000 + 4,000 k.
LINES = {
    # A vertex on the frame line X = 5,817,500 with the line passing on north, its Y
    # a binary tie of the field (the dialogue writes 6430000.13, round half even
    # would give .12); a crossing of Y = 6,432,000 inside a segment; an end on a
    # corner of four sheets.
    1: [[(5816000.3, 6429000.7), (5817500.0, 6430000.125), (5818600.1, 6433100.9), (5819000.0, 6434000.0),
         (5820000.0, 6436000.0)]],
    # Touches X = 5,817,500 at a vertex and turns back: no crossing there.
    2: [[(5816500.0, 6429500.0), (5817500.0, 6430500.0), (5816600.0, 6431000.0)]],
    # Through the corner (5,817,500, 6,432,000) of four sheets.
    3: [[(5816000.0, 6430000.0), (5819000.0, 6434000.0)]],
    # Two parts: one along the frame line Y = 6,432,000, one across several frames,
    # with a repeated vertex.
    4: [[(5815500.0, 6432000.0), (5816500.0, 6432000.0)],
        [(5818000.0, 6429000.0), (5819000.5, 6431000.125), (5819000.5, 6431000.125), (5821000.0, 6437000.5)]],
    # Doubles whose shortest texts have many digits.
    5: [[(5816123.456789012, 6431999.999999999), (5817500.000000001, 6432000.000000002),
         (5822499.9999999991, 6428000.3333333333)]],
    # A closed line whose first vertex lies on the frame line Y = 6,432,000: it starts
    # on the sheet east of it and ends on the one west of it, where it closes.
    6: [[(5816000.0, 6432000.0), (5816500.0, 6433000.0), (5817000.0, 6431000.0), (5816000.0, 6432000.0)]],
}

# Polygons as lists of polygons, each its exterior ring then its interior rings.
POLYGONS = {
    # A square over the corner (5,817,500, 6,432,000) with a hole over the same corner.
    1: [[[(5816000.0, 6430000.0), (5816000.0, 6434000.0), (5819000.0, 6434000.0), (5819000.0, 6430000.0),
          (5816000.0, 6430000.0)],
         [(5817000.0, 6431500.0), (5818000.0, 6431500.0), (5818000.0, 6432500.0), (5817000.0, 6432500.0),
          (5817000.0, 6431500.0)]]],
    # Two polygons; the second starts on the frame line X = 5,817,500, going north,
    # and comes back to it from the south: its closing vertex is a crossing.
    2: [[[(5820000.0, 6440000.0), (5820000.0, 6441000.0), (5821000.0, 6441000.0), (5820000.0, 6440000.0)]],
        [[(5817500.0, 6429000.0), (5818500.0, 6429500.5), (5817000.0, 6430500.25), (5817500.0, 6429000.0)]]],
    # A bow tie: invalid for GEOS, walked all the same.
    3: [[[(5816000.0, 6436500.0), (5819000.0, 6437500.0), (5819000.0, 6436500.0), (5816000.0, 6437500.0),
          (5816000.0, 6436500.0)]]],
}


def rings(polygons):
    """A polygon feature's rings in the order the plugin walks them: its parts."""
    return [ring for polygon in polygons for ring in polygon]


def qgis_process(*arguments, check=True):
    result = subprocess.run([QGIS_PROCESS] + list(arguments), capture_output=True, text=True, timeout=300)
    if check and result.returncode != 0:
        raise AssertionError(f"qgis_process {' '.join(arguments)}: status {result.returncode}\n"
                             f"{result.stdout}\n{result.stderr}")
    return result


def program(path, arguments, text=""):
    return subprocess.run([path] + arguments, input=text, capture_output=True, text=True, check=False).stdout


def cross(lines_text, *arguments):
    return program(ARGS.sheets, ["cross"] + list(arguments), lines_text).splitlines()


def record(*values):
    return " ".join(format(float(v), ".17g") for v in values)


def expected_walk(parts, scale="1:5000"):
    """Crossings and the sheets of the pieces of a feature, from naroze-sheets
    itself: each segment's cross answer, and at a vertex where the sheets change,
    the vertex as cross --sheet writes an end that is A. A ring that ends in the
    sheet it starts in has one piece there, its last."""
    def at_vertex(part, i, sheet_from, sheet_to):
        a = parts[part][i]
        (piece,) = cross(record(*a, *a) + "\n", "--sheet", sheet_from)
        return (part, i, sheet_from, sheet_to) + tuple(piece.split(" ")[:2])

    # Every segment of positive length a record, in one run.
    segments = [(vertices[i], vertices[i + 1]) for vertices in parts for i in range(len(vertices) - 1)
                if vertices[i] != vertices[i + 1]]
    answers = iter(cross("".join(record(*a, *b) + "\n" for a, b in segments), "--scale", scale))
    crossings, sheets = [], []
    for part, vertices in enumerate(parts):
        first = last = None
        start = len(sheets)
        for i in range(len(vertices) - 1):
            a, b = vertices[i], vertices[i + 1]
            if a == b:
                continue
            fields = next(answers).split(" ")
            ids = fields[0::3]
            if last is not None and ids[0] != last:
                crossings.append(at_vertex(part, i, last, ids[0]))
                sheets.append((part, ids[0]))
            elif last is None:
                first = ids[0]
                sheets.append((part, ids[0]))
            for k in range(1, len(ids)):
                crossings.append((part, i, ids[k - 1], ids[k], fields[3 * k - 2], fields[3 * k - 1]))
                sheets.append((part, ids[k]))
            last = ids[-1]
        # A closed line that ends on another sheet than it starts on crosses at its closing vertex.
        if len(vertices) >= 3 and vertices[0] == vertices[-1] and last != first:
            crossings.append(at_vertex(part, 0, last, first))
        elif len(vertices) >= 3 and vertices[0] == vertices[-1] and len(sheets) - start > 1:
            del sheets[start]
    return crossings, sheets


def make_layer(path, lines, crs=CRS, empty=(), polygons=False, driver="GPKG", dimensions=""):
    """A layer of lines (key: parts), or of polygons (key: polygons of rings), each
    feature named "line KEY"; `empty` names features without a geometry. Lines
    may have a Z, an M or both (`dimensions`), each 7.5."""
    from qgis.core import (QgsCoordinateTransformContext, QgsFeature, QgsField, QgsGeometry, QgsPointXY,
                           QgsVectorFileWriter, QgsVectorLayer)
    from qgis.PyQt.QtCore import QVariant
    layer = QgsVectorLayer(f"{'MultiPolygon' if polygons else 'MultiLineString'}{dimensions}?crs={crs}", "lines",
                           "memory")
    layer.dataProvider().addAttributes([QgsField("name", QVariant.String)])
    layer.updateFields()
    features = []

    def points(line):
        return [QgsPointXY(y, x) for x, y in line]  # QGIS's x is the easting Y, its y the northing X
    for key, parts in lines.items():
        feature = QgsFeature(layer.fields())
        feature.setAttributes([f"line {key}"])
        if polygons:
            feature.setGeometry(QgsGeometry.fromMultiPolygonXY([[points(ring) for ring in polygon]
                                                                 for polygon in parts]))
        elif dimensions:
            extra = " 7.5" * len(dimensions)
            text = ", ".join("(%s)" % ", ".join(f"{y!r} {x!r}{extra}" for x, y in part) for part in parts)
            feature.setGeometry(QgsGeometry.fromWkt(f"MULTILINESTRING {dimensions} ({text})"))
        else:
            feature.setGeometry(QgsGeometry.fromMultiPolylineXY([points(part) for part in parts]))
        features.append(feature)
    for name in empty:
        feature = QgsFeature(layer.fields())
        feature.setAttributes([name])
        features.append(feature)
    layer.dataProvider().addFeatures(features)
    options = QgsVectorFileWriter.SaveVectorOptions()
    options.driverName = driver
    error = QgsVectorFileWriter.writeAsVectorFormatV3(layer, path, QgsCoordinateTransformContext(), options)
    assert error[0] == QgsVectorFileWriter.NoError, error
    return path


def read_layer(path):
    from qgis.core import QgsVectorLayer
    layer = QgsVectorLayer(path, "out", "ogr")
    assert layer.isValid(), path
    return layer


def plain(value):
    """An attribute with QGIS's NULL as None."""
    from qgis.core import NULL
    return None if value == NULL else value


def names_to_fids(path):
    return {feature["name"]: feature.id() for feature in read_layer(path).getFeatures()}


def setUpModule():  # noqa: N802 (unittest's name)
    global APP
    if not os.path.exists(QGIS_PROCESS):
        raise RuntimeError(f"{QGIS_PROCESS} is missing: QGIS is not installed")
    # Installed as QGIS's "Install from ZIP" does: extracted, the files' modes lost.
    os.makedirs(PLUGINS)
    with zipfile.ZipFile(ARGS.zip) as plugin_zip:
        plugin_zip.extractall(PLUGINS)
    qgis_process("plugins", "enable", "naroze")
    sys.path.insert(0, "/usr/share/qgis/python/plugins")
    sys.path.insert(0, PLUGINS)
    from qgis.core import QgsApplication
    APP = QgsApplication([], False)
    APP.initQgis()
    from processing.core.Processing import Processing
    Processing.initialize()
    global PLUGIN
    import naroze
    PLUGIN = naroze.classFactory(None)  # kept: the provider goes with it
    PLUGIN.initProcessing()


def tearDownModule():  # noqa: N802
    shutil.rmtree(WORK, ignore_errors=True)


class CancelingFeedback:
    """Cancels once the progress passes a share: while a program runs."""

    def __new__(cls, at):
        from qgis.core import QgsProcessingFeedback

        class Feedback(QgsProcessingFeedback):
            def setProgress(self, progress):  # noqa: N802
                super().setProgress(progress)
                if progress > at:
                    self.cancel()
        return Feedback()


class LoggingFeedback:
    def __new__(cls):
        from qgis.core import QgsProcessingFeedback

        class Feedback(QgsProcessingFeedback):
            def __init__(self):
                super().__init__()
                self.errors, self.warnings, self.infos = [], [], []

            def reportError(self, error, fatal=False):  # noqa: N802
                self.errors.append(error)

            def pushInfo(self, info):  # noqa: N802
                self.infos.append(info)

            def pushWarning(self, warning):  # noqa: N802
                self.warnings.append(warning)
        return Feedback()


def run_algorithm(name, parameters, feedback=None, context=None):
    import processing
    from qgis.core import QgsProcessingContext
    context = context or QgsProcessingContext()
    return processing.run(name, parameters, context=context, feedback=feedback)


def crossing_rows(path_or_layer, fid_field="fid_in"):
    """The crossings of an output by the input feature: {fid: [(part, vertex, from, to, x_txt, y_txt)]}."""
    layer = read_layer(path_or_layer) if isinstance(path_or_layer, str) else path_or_layer
    got = {}
    for feature in layer.getFeatures():
        got.setdefault(feature[fid_field], []).append(
            (feature["part"], feature["vertex"], feature["sheet_from"], feature["sheet_to"], feature["x_txt"],
             feature["y_txt"]))
    return got


def piece_rows(path_or_layer):
    """The pieces of an output by the input feature: {fid: [(part, sheet, [(X, Y)...])]}."""
    layer = read_layer(path_or_layer) if isinstance(path_or_layer, str) else path_or_layer
    pieces = {}
    for feature in layer.getFeatures():
        if not feature.hasGeometry():
            continue  # a feature's error
        line = feature.geometry().asPolyline()
        pieces.setdefault(feature["fid_in"], []).append(
            (feature["part"], feature["sheet"], [(p.y(), p.x()) for p in line]))
    return pieces


class ZipTest(unittest.TestCase):
    def test_one_folder_with_the_metadata_the_sources_and_four_programs(self):
        with zipfile.ZipFile(ARGS.zip) as plugin_zip:
            names = {name for name in plugin_zip.namelist() if not name.endswith("/")}
            metadata = plugin_zip.read("naroze/metadata.txt").decode("utf-8")
        self.assertTrue(all(name.startswith("naroze/") for name in names), names)
        programs = {"naroze/bin/linux-x86_64/naroze-sheets", "naroze/bin/linux-x86_64/naroze-batch",
                    "naroze/bin/windows-x86_64/naroze-sheets.exe", "naroze/bin/windows-x86_64/naroze-batch.exe"}
        self.assertLessEqual(programs, names)
        rest = names - programs
        self.assertEqual({name for name in rest if not name.endswith(".py")},
                         {"naroze/metadata.txt", "naroze/icon.svg", "naroze/LICENSE"})
        self.assertIn("naroze/__init__.py", rest)
        self.assertFalse([name for name in names if "__pycache__" in name or name.endswith(".pyc")])
        version = os.path.basename(ARGS.zip)[len("naroze-qgis-"):-len(".zip")]
        self.assertIn(f"\nversion={version}\n", metadata)
        self.assertIn("\nhasProcessingProvider=yes\n", metadata)
        self.assertIn("\nqgisMinimumVersion=3.22\n", metadata)


class PlatformTest(unittest.TestCase):
    def test_each_platform_gets_its_bundled_program_or_a_reason(self):
        from unittest import mock
        from naroze import programs
        cases = [("linux", "x86_64", "bin/linux-x86_64/naroze-sheets"),
                 ("win32", "AMD64", "bin/windows-x86_64/naroze-sheets.exe"),
                 ("darwin", "arm64", None),
                 ("linux", "aarch64", None)]
        for system, machine, expected in cases:
            with self.subTest(system=system, machine=machine), mock.patch.object(programs.sys, "platform", system), \
                    mock.patch.object(programs.platform, "machine", return_value=machine):
                path, why = programs.bundled("naroze-sheets")
                if expected is None:
                    self.assertIsNone(path)
                    self.assertIn(system, why)
                    with self.assertRaises(programs.ProgramError) as raised:
                        programs.resolve("naroze-sheets", "")
                    self.assertIn("naroze-sheets", str(raised.exception))
                else:
                    self.assertEqual(os.path.relpath(path, os.path.join(PLUGINS, "naroze")), expected)
                    self.assertTrue(os.path.isfile(path))
                    self.assertEqual(programs.resolve("naroze-sheets", "/opt/other/naroze-sheets"),
                                     "/opt/other/naroze-sheets")


class CrossingsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):  # noqa: N802
        cls.input = make_layer(os.path.join(WORK, "lines.gpkg"), LINES)
        cls.fids = names_to_fids(cls.input)
        cls.crossings_path = os.path.join(WORK, "crossings.gpkg")
        cls.pieces_path = os.path.join(WORK, "pieces.gpkg")
        qgis_process("run", "naroze:sheetcrossings", "--", f"INPUT={cls.input}", "SCALE=3",
                     f"CROSSINGS={cls.crossings_path}", f"PIECES={cls.pieces_path}")

    def test_crossings_are_naroze_sheets_own_for_each_segment(self):
        got = crossing_rows(self.crossings_path)
        for key, parts in LINES.items():
            with self.subTest(line=key):
                expected, _ = expected_walk(parts)
                self.assertEqual(got.get(self.fids[f"line {key}"], []), expected)
        self.assertIn((0, 1, "6.179.12.3", "6.179.12.1", "5817500.00", "6430000.13"), got[self.fids["line 1"]],
                      "the crossing at a vertex")
        self.assertEqual(got.get(self.fids["line 2"], []), [], "a line that only touches a frame line")
        self.assertEqual(got[self.fids["line 6"]][-1][:4], (0, 0, "6.179.12.3", "6.179.12.4"),
                         "the closing crossing of a ring")

    def test_points_put_the_northing_in_y(self):
        count = 0
        for feature in read_layer(self.crossings_path).getFeatures():
            point = feature.geometry().asPoint()
            # x_txt is the geodetic X, the northing: a QGIS point's y.
            self.assertAlmostEqual(point.y(), float(feature["x_txt"]), delta=0.005)
            self.assertAlmostEqual(point.x(), float(feature["y_txt"]), delta=0.005)
            self.assertTrue(5.8e6 < float(feature["x_txt"]) < 5.83e6, feature["x_txt"])
            count += 1
        self.assertGreater(count, 5)

    def test_pieces_run_from_crossing_to_crossing_on_each_sheet(self):
        check_pieces(self, piece_rows(self.pieces_path), LINES, self.fids)


class LongPartTest(unittest.TestCase):
    """A part far longer than the programs' common line limit, sent and walked whole."""

    def test_a_part_of_100000_vertices_is_walked_whole(self):
        import math
        import random
        r = random.Random(20270102)
        x, y, line = 5816000.0, 6430000.0, []
        for _ in range(100000):  # survey-like steps of 40 to 400 m, 3.8 MB of record in 17 digits
            line.append((x, y))
            length, angle = r.uniform(40, 400), r.uniform(0, 2 * math.pi)
            x, y = x + length * math.cos(angle), y + length * math.sin(angle)
        features = {1: [line], 2: LINES[3]}
        path = make_layer(os.path.join(WORK, "long line.gpkg"), features)
        fids = names_to_fids(path)
        result = run_algorithm("naroze:sheetcrossings", {"INPUT": path, "SCALE": 3, "CROSSINGS": "memory:",
                                                         "PIECES": "memory:"})
        pieces = piece_rows(result["PIECES"])
        self.assertEqual([plain(f["error"]) for f in result["PIECES"].getFeatures() if plain(f["error"])], [])
        got = crossing_rows(result["CROSSINGS"])
        expected, _ = expected_walk([line])
        self.assertGreater(len(expected), 5000)
        self.assertEqual(got[fids["line 1"]], expected)
        check_pieces(self, pieces, features, fids)


class WkbTest(unittest.TestCase):
    """A part's vertices are read from the geometry's WKB: every form QGIS may hand
    over gives the plain lines' crossings and pieces."""

    def test_z_and_m_give_the_crossings_and_pieces_of_the_plain_lines(self):
        from qgis.core import QgsWkbTypes

        def run(dimensions):
            path = make_layer(os.path.join(WORK, f"lines {dimensions or 'plain'}.gpkg"), LINES, dimensions=dimensions)
            self.assertEqual(QgsWkbTypes.displayString(read_layer(path).wkbType()), "MultiLineString" + dimensions)
            names = {fid: name for name, fid in names_to_fids(path).items()}
            result = run_algorithm("naroze:sheetcrossings", {"INPUT": path, "SCALE": 3, "CROSSINGS": "memory:",
                                                             "PIECES": "memory:"})
            crossings = {names[fid]: rows for fid, rows in crossing_rows(result["CROSSINGS"]).items()}
            pieces = {names[fid]: rows for fid, rows in piece_rows(result["PIECES"]).items()}
            return crossings, pieces
        plain = run("")
        self.assertGreater(sum(len(rows) for rows in plain[0].values()), 10)
        for dimensions in ("Z", "M", "ZM"):
            with self.subTest(dimensions):
                self.assertEqual(run(dimensions), plain)

    def test_wkb_forms(self):
        import struct
        from naroze import wkb
        line = [(5816000.25, 6430000.5), (5817500.0, 6431000.125)]

        def points(order, vertices, extra=0):
            return b"".join(struct.pack(order + "%dd" % (2 + extra), y, x, *([1.0] * extra)) for x, y in vertices)
        big_line = b"\x00" + struct.pack(">II", 2, 2) + points(">", line)
        ring = line + [(5816000.25, 6431000.0), line[0]]
        little_polygon_z = b"\x01" + struct.pack("<III", 1003, 1, 4) + points("<", ring, 1)
        multi = b"\x01" + struct.pack("<II", 6, 2) + little_polygon_z + b"\x01" + struct.pack("<III", 3, 1, 4) \
            + points("<", ring)
        extended_m = b"\x01" + struct.pack("<II", 0x40000002, 2) + points("<", line, 1)
        # Curve types of straight lines: a compound curve's joint is one vertex, as QGIS counts them.
        bend = [line[1], (5818000.5, 6429000.0)]
        compound = b"\x01" + struct.pack("<II", 9, 2) + big_line + b"\x01" + struct.pack("<II", 2, 2) \
            + points("<", bend)
        multi_curve = b"\x01" + struct.pack("<II", 11, 2) + big_line + compound
        open_ring = b"\x01" + struct.pack("<III", 3, 1, 3) + points("<", ring[:3])
        curve_polygon = b"\x01" + struct.pack("<II", 10, 1) + b"\x01" + struct.pack("<II", 9, 1) \
            + b"\x01" + struct.pack("<II", 2, 3) + points("<", ring[:3])
        big_polygon = b"\x00" + struct.pack(">III", 3, 1, 4) + points(">", ring)
        big_multi_line = b"\x00" + struct.pack(">II", 5, 2) + big_line + big_line
        cases = [(big_line, [line], [False]), (little_polygon_z, [ring], [False]), (multi, [ring, ring], [False] * 2),
                 (extended_m, [line], [False]), (compound, [line + bend[1:]], [False]),
                 (multi_curve, [line, line + bend[1:]], [False] * 2), (open_ring, [ring], [True]),
                 (curve_polygon, [ring], [True]), (big_polygon, [ring], [False]),
                 (big_multi_line, [line, line], [False] * 2)]
        for data, lines, closed in cases:
            with self.subTest(data=data[:9]):
                parts = wkb.lines(data)
                self.assertEqual([part.vertices for part in parts], lines)
                self.assertEqual([part.closed for part in parts], closed)
                self.assertEqual([part.extras for part in parts], [None] * len(lines))
        # Z and M where asked for, 0 where the geometry has none; an M after a Z.
        extended_zm = b"\x01" + struct.pack("<II", 0xC0000002, 2) + b"".join(
            struct.pack("<4d", y, x, 10.0 + k, 20.0 + k) for k, (x, y) in enumerate(line))
        cases = [(extended_zm, (True, True), [(10.0, 20.0), (11.0, 21.0)]),
                 (extended_zm, (False, True), [(20.0,), (21.0,)]), (extended_m, (True, True), [(0.0, 1.0)] * 2),
                 (big_line, (True, False), [(0.0,)] * 2), (little_polygon_z, (False, True), [(0.0,)] * 4)]
        for data, (z, m), extras in cases:
            with self.subTest(data=data[:9], z=z, m=m):
                self.assertEqual([part.extras for part in wkb.lines(data, z, m)], [extras])
        point = b"\x01" + struct.pack("<Idd", 1, 1.0, 2.0)
        with_srid = b"\x01" + struct.pack("<III", 0x20000002, 2177, 2) + points("<", line)
        multi_point = b"\x01" + struct.pack("<II", 4, 1) + point
        arc = b"\x01" + struct.pack("<II", 8, 3) + points("<", ring[:3])
        arcs = [arc, b"\x01" + struct.pack("<II", 9, 1) + arc, b"\x01" + struct.pack("<II", 11, 1) + arc]
        for bad in [point, with_srid, multi_point, big_line[:-3], multi[:30]] + arcs:
            with self.subTest(bad=bad[:9]):
                with self.assertRaises(ValueError):
                    wkb.lines(bad)


def wkt_lines(parts):
    """The WKT list of lines of (X, Y, then any Z and M) vertices: "(Y X ...), ..."."""
    return ", ".join("(%s)" % ", ".join(" ".join(repr(v) for v in (p[1], p[0]) + tuple(p[2:])) for p in part)
                     for part in parts)


def memory_layer(kind, geometries):
    """A memory layer in the test's CRS of the QGIS type `kind`, one feature a WKT
    (None: no geometry), their fids from 1."""
    from qgis.core import QgsFeature, QgsGeometry, QgsVectorLayer
    layer = QgsVectorLayer(f"{kind}?crs={CRS}", "rows", "memory")
    features = []
    for text in geometries:
        feature = QgsFeature(layer.fields())
        if text is not None:
            feature.setGeometry(QgsGeometry.fromWkt(text))
        features.append(feature)
    assert layer.dataProvider().addFeatures(features)[0]
    return layer


def walk_layer(layer, feedback=None):
    """naroze:sheetcrossings on a layer: the CROSSINGS and PIECES layers."""
    result = run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": "memory:",
                                                     "PIECES": "memory:"}, feedback)
    return result["CROSSINGS"], result["PIECES"]


# The square (5,816,000 to 5,819,000) x (6,430,000 to 6,434,000) around the corner
# (5,817,500, 6,432,000) of four 1:5000 sheets, from its south-west vertex.
SQUARE = POLYGONS[1][0][0]


class GeometryFormsTest(unittest.TestCase):
    """Curve types, unclosed rings, rings that end in the sheet they start in, Z and M."""

    def test_curve_types_without_arcs_are_walked_as_their_lines(self):
        from osgeo import ogr
        line, ring = LINES[1][0], POLYGONS[2][1][0]
        compound = f"COMPOUNDCURVE ({wkt_lines([line[:3], line[2:]])})"
        compound_ring = f"COMPOUNDCURVE ({wkt_lines([ring[:2], ring[1:]])})"
        curved = "curved geometry: segmentize it first"
        # The layer's declared type; each row's WKT and the lines it is walked as, or its error.
        cases = {ogr.wkbMultiCurve: [(f"MULTICURVE ({wkt_lines(LINES[4])})", LINES[4]),
                                     (f"MULTICURVE ({compound})", LINES[1]),
                                     (f"MULTILINESTRING ({wkt_lines(LINES[3])})", LINES[3]),
                                     (f"MULTICURVE (CIRCULARSTRING {wkt_lines(LINES[1])})", curved),
                                     ("MULTICURVE EMPTY", "empty geometry"), (None, "no geometry")],
                 ogr.wkbMultiSurface: [(f"MULTISURFACE (({wkt_lines(POLYGONS[1][0])}))", rings(POLYGONS[1])),
                                       (f"MULTISURFACE (CURVEPOLYGON ({compound_ring}))", [ring]),
                                       (f"CURVEPOLYGON (CIRCULARSTRING {wkt_lines([ring[:2] + ring[:1]])})", curved)]}
        for kind, rows in cases.items():
            with self.subTest(kind=ogr.GeometryTypeToName(kind)):
                path = unindexed_layer(os.path.join(WORK, f"curve type {kind}.gpkg"), [row for row, _ in rows], kind)
                crossings, pieces = walk_layer(read_layer(path))
                got = crossing_rows(crossings)
                errors = {f["fid_in"]: f["error"] for f in pieces.getFeatures() if plain(f["error"])}
                for fid, (row, expected) in enumerate(rows, 1):
                    with self.subTest(row=row):
                        if isinstance(expected, str):
                            self.assertEqual(errors.get(fid), expected)
                            continue
                        self.assertNotIn(fid, errors)
                        self.assertEqual(got.get(fid, []), expected_walk(expected)[0])
                features = {fid: expected for fid, (_, expected) in enumerate(rows, 1) if not isinstance(expected, str)}
                check_pieces(self, piece_rows(pieces), features, {f"line {fid}": fid for fid in features})

    def test_an_unclosed_ring_is_walked_closed_with_a_warning(self):
        open_square, hole = SQUARE[:-1], POLYGONS[1][0][1]
        rows = [f"POLYGON ({wkt_lines([open_square])})", f"POLYGON ({wkt_lines([SQUARE, hole[:-1]])})",
                f"POLYGON ({wkt_lines([SQUARE, hole])})"]
        self.assertNotEqual(open_square[-1], open_square[0])
        feedback = LoggingFeedback()
        crossings, pieces = walk_layer(memory_layer("Polygon", rows), feedback)
        self.assertEqual(crossing_rows(crossings), {1: expected_walk([SQUARE])[0], 2: expected_walk([SQUARE, hole])[0],
                                                    3: expected_walk([SQUARE, hole])[0]})
        check_pieces(self, piece_rows(pieces), {1: [SQUARE], 2: [SQUARE, hole]}, {"line 1": 1, "line 2": 2})
        self.assertEqual([w for w in feedback.warnings if w.startswith("Feature")], [
            "Feature 1: part 0, a polygon's ring, does not end at its first vertex; it is walked closed, with the "
            "side from its last vertex to its first",
            "Feature 2: part 1, a polygon's ring, does not end at its first vertex; it is walked closed, with the "
            "side from its last vertex to its first"])

    def test_a_ring_that_ends_in_its_first_sheet_has_one_piece_there(self):
        # The square's pieces, each from its crossing to the next; the last through the first vertex.
        square = [("6.179.12.4", [(5816000.0, 6432000.0), (5816000.0, 6434000.0), (5817500.0, 6434000.0)]),
                  ("6.179.12.2", [(5817500.0, 6434000.0), (5819000.0, 6434000.0), (5819000.0, 6432000.0)]),
                  ("6.179.12.1", [(5819000.0, 6432000.0), (5819000.0, 6430000.0), (5817500.0, 6430000.0)]),
                  ("6.179.12.3", [(5817500.0, 6430000.0), (5816000.0, 6430000.0), (5816000.0, 6432000.0)])]
        # A line that ends in its first sheet but not at its first vertex keeps both pieces.
        open_line = SQUARE[:-1] + [(5816000.0, 6431000.0)]
        cases = [("Polygon", f"POLYGON ({wkt_lines([SQUARE])})", square),
                 ("LineString", f"LINESTRING {wkt_lines([SQUARE])}", square),
                 ("LineString", f"LINESTRING {wkt_lines([open_line])}",
                  [("6.179.12.3", [(5816000.0, 6430000.0), (5816000.0, 6432000.0)])] + square[:2] + [
                      ("6.179.12.1", [(5819000.0, 6432000.0), (5819000.0, 6430000.0), (5817500.0, 6430500.0)]),
                      ("6.179.12.3", [(5817500.0, 6430500.0), (5816000.0, 6431000.0)])])]
        for kind, row, expected in cases:
            with self.subTest(row=row):
                crossings, pieces = walk_layer(memory_layer(kind, [row]))
                self.assertEqual([(sheet, points) for _, sheet, points in piece_rows(pieces)[1]], expected)
                self.assertEqual(len(crossing_rows(crossings)[1]), len(expected) - (expected is not square))

    def test_z_and_m_are_kept_and_interpolated_at_crossings(self):
        import math
        from fractions import Fraction
        from qgis.core import QgsWkbTypes
        # (X, Y, Z, M): a crossing of Y = 6,432,000 a third of the way along the first segment,
        # where a share along X (0.33 of 1 m as written) would be another; one at the frame vertex.
        line = [(5816000.0, 6431000.0, 100.0, 0.0), (5816001.0, 6434000.0, 400.0, 3.0),
                (5817500.0, 6435000.0, 10.0, 7.0), (5818600.25, 6435500.0, 20.0, 8.0)]

        def exact(a, b, x_txt, y_txt):
            # The documented share along the axis that changes more, in rationals.
            axis = 0 if abs(b[0] - a[0]) >= abs(b[1] - a[1]) else 1
            share = (Fraction((x_txt, y_txt)[axis]) - Fraction(a[axis])) / (Fraction(b[axis]) - Fraction(a[axis]))
            return [Fraction(p) + share * (Fraction(q) - Fraction(p)) for p, q in zip(a[2:], b[2:])]
        for dimensions, keep in (("Z", (0,)), ("M", (1,)), ("ZM", (0, 1))):
            with self.subTest(dimensions):
                vertices = [v[:2] + tuple(v[2 + k] for k in keep) for v in line]
                crossings, pieces = walk_layer(memory_layer(f"LineString{dimensions}",
                                                            [f"LINESTRING {dimensions} {wkt_lines([vertices])}"]))
                self.assertEqual(QgsWkbTypes.displayString(pieces.wkbType()), "LineString" + dimensions)
                self.assertEqual(QgsWkbTypes.displayString(crossings.wkbType()), "Point" + dimensions)

                def values(point):
                    return (point.y(), point.x()) + tuple(point.z() if k == 0 else point.m() for k in keep)
                got = [[values(p) for p in f.geometry().constGet().points()] for f in pieces.getFeatures()]
                rows = [(f["vertex"], f["x_txt"], f["y_txt"], values(f.geometry().constGet()))
                        for f in crossings.getFeatures()]
                plain_line = [v[:2] for v in line]
                self.assertEqual([row[:3] for row in rows], [c[1:2] + c[4:] for c in expected_walk([plain_line])[0]])
                (_, x_txt, y_txt, at_segment), (_, _, _, at_vertex) = rows
                self.assertEqual(at_segment[:2], (float(x_txt), float(y_txt)))
                for value, reference in zip(at_segment[2:], exact(vertices[0], vertices[1], x_txt, y_txt)):
                    self.assertTrue(math.isclose(value, reference, rel_tol=1e-12), (value, reference))
                self.assertEqual(got, [[vertices[0], at_segment], [at_segment, vertices[1], vertices[2]],
                                       [vertices[2], vertices[3]]])
                self.assertEqual(at_vertex, vertices[2])


def check_pieces(test, pieces, features, fids, parts_of=lambda parts: parts):
    """Each feature's pieces: on the sheets of expected_walk, from its first vertex to
    its last, each ending where the next begins, at a crossing's digits or at a vertex."""
    for key, geometry in features.items():
        with test.subTest(feature=key):
            parts = parts_of(geometry)
            crossings, sheets = expected_walk(parts)
            own = pieces[fids[f"line {key}"]]
            test.assertEqual([(part, sheet) for part, sheet, _ in own], sheets)
            for part, vertices in enumerate(parts):
                on_part = [piece for piece_part, _, piece in own if piece_part == part]
                # A ring's last piece that runs on through its first vertex to its first crossing:
                # taken apart there again for the checks below.
                if vertices[0] == vertices[-1] and len(on_part) > 1 and on_part[-1][-1] != vertices[-1]:
                    at = on_part[-1].index(vertices[0])
                    on_part = [on_part[-1][at:]] + on_part[:-1] + [on_part[-1][:at + 1]]
                part_crossings = [c for c in crossings if c[0] == part]
                # A ring that ends on another sheet than it starts on: its closing crossing, the
                # part's last, lies between its last piece and its first.
                part_sheets = [sheet for piece_part, sheet in sheets if piece_part == part]
                if vertices[0] == vertices[-1] and part_crossings and part_crossings[-1][1] == 0:
                    test.assertEqual(part_crossings[-1][1:4], (0, part_sheets[-1], part_sheets[0]))
                    part_crossings.pop()
                test.assertEqual(on_part[0][0], vertices[0])
                test.assertEqual(on_part[-1][-1], vertices[-1])
                test.assertEqual(len(on_part), len(part_crossings) + 1)
                for first, second, crossing in zip(on_part, on_part[1:], part_crossings):
                    test.assertEqual(first[-1], second[0])
                    test.assertAlmostEqual(first[-1][0], float(crossing[4]), delta=0.005)
                    test.assertAlmostEqual(first[-1][1], float(crossing[5]), delta=0.005)
                # Between the crossings, the part's own vertices in order, a repeated one once.
                joined = on_part[0] + [point for piece in on_part[1:] for point in piece[1:]]
                test.assertFalse(any(a == b for a, b in zip(joined, joined[1:])), joined)
                own_vertices = [v for i, v in enumerate(vertices) if i == 0 or v != vertices[i - 1]]
                own_set = set(own_vertices)
                test.assertEqual([point for point in joined if point in own_set], own_vertices)


class PolygonsTest(unittest.TestCase):
    """Polygon rings walked as closed lines, from a GeoPackage through qgis_process."""

    @classmethod
    def setUpClass(cls):  # noqa: N802
        cls.input = make_layer(os.path.join(WORK, "polygons.gpkg"), POLYGONS, polygons=True)
        cls.fids = names_to_fids(cls.input)
        cls.crossings_path = os.path.join(WORK, "polygon_crossings.gpkg")
        cls.pieces_path = os.path.join(WORK, "polygon_pieces.gpkg")
        cls.result = qgis_process("run", "naroze:sheetcrossings", "--", f"INPUT={cls.input}", "SCALE=3",
                                  f"CROSSINGS={cls.crossings_path}", f"PIECES={cls.pieces_path}")

    def test_each_ring_is_a_part_and_its_crossings_are_naroze_sheets_own(self):
        got = crossing_rows(self.crossings_path)
        for key, polygons in POLYGONS.items():
            with self.subTest(polygon=key):
                expected, _ = expected_walk(rings(polygons))
                self.assertEqual(got.get(self.fids[f"line {key}"], []), expected)
        # The hole is part 1; the second polygon's ring part 1 of feature 2, closing at vertex 0.
        self.assertEqual({c[0] for c in got[self.fids["line 1"]]}, {0, 1})
        self.assertEqual(got[self.fids["line 2"]][-1][:4], (1, 0, "6.179.12.3", "6.179.12.1"))
        self.assertEqual(len(got.get(self.fids["line 3"], [])), 2, "the bow tie walked")

    def test_pieces_are_the_rings_pieces_as_lines(self):
        from qgis.core import QgsWkbTypes
        check_pieces(self, piece_rows(self.pieces_path), POLYGONS, self.fids, rings)
        self.assertEqual(QgsWkbTypes.geometryType(read_layer(self.pieces_path).wkbType()),
                         QgsWkbTypes.LineGeometry)


def printed_area(polygons):
    """The exact area of polygons of rings of doubles (rationals), rounded to two
    decimals, a tie away from zero, as text: the printed area of a polygon."""
    from decimal import ROUND_HALF_UP, Decimal
    from fractions import Fraction

    def twice(ring):
        return sum(Fraction(x1) * Fraction(y2) - Fraction(x2) * Fraction(y1)
                   for (x1, y1), (x2, y2) in zip(ring, ring[1:]))
    area = sum(abs(twice(polygon[0])) - sum(abs(twice(hole)) for hole in polygon[1:])
               for polygon in polygons) / 2
    return str((Decimal(area.numerator) / Decimal(area.denominator)).quantize(Decimal("0.01"), ROUND_HALF_UP))


def wkt_polygons(polygons):
    """The WKT of polygons in 17 digits, as the plugin sends them."""
    return "MULTIPOLYGON (%s)" % ", ".join("(%s)" % ", ".join(
        "(%s)" % ", ".join(f"{y:.17g} {x:.17g}" for x, y in ring) for ring in polygon) for polygon in polygons)


def program_pieces(polygons):
    """naroze-sheets' own pieces of a polygon: [(sheet, area, vertices in GIS order)]."""
    from qgis.core import QgsGeometry
    rows = cross(f"1\t{wkt_polygons(polygons)}\n", "--scale", "1:5000", "--wkt", "2", "--pieces", "-d", "\t")
    return [(sheet, area, QgsGeometry.fromWkt(wkt).asWkt(17)) for _, _, sheet, area, wkt in
            (row.split("\t") for row in rows)]


def frame_of(sheet):
    """The sheet's frame as naroze-sheets frame gives it: (west, south, east, north)."""
    _, _, south, west, north, east = program(ARGS.sheets, ["frame", sheet]).split()
    return tuple(float(v) for v in (west, south, east, north))


def box(geometry):
    rectangle = geometry.boundingBox()
    return (rectangle.xMinimum(), rectangle.yMinimum(), rectangle.xMaximum(), rectangle.yMaximum())


# Parcels at 1:5000 (X, Y), named by what they show. The sheet 6.179.12.1 is
# X 5,817,500 to 5,820,000, Y 6,428,000 to 6,432,000.
ACROSS = [[(5816000.123, 6430000.7), (5816000.123, 6434000.25), (5819000.9, 6434000.25), (5819000.9, 6430000.7),
           (5816000.123, 6430000.7)]]
AROUND = [(5816000.0, 6427000.0), (5816000.0, 6433000.0), (5821000.0, 6433000.0), (5821000.0, 6427000.0),
          (5816000.0, 6427000.0)]
HOLE = [(5817000.0, 6427500.0), (5820500.0, 6427500.0), (5820500.0, 6432500.0), (5817000.0, 6432500.0),
        (5817000.0, 6427500.0)]
# Two parcels sharing the edge from (5,816,000.123, 6,431,000.7) to (5,819,000.9, 6,431,500.3),
# which crosses X = 5,817,500: the first walks it south to north, the second north to south.
EDGE = [(5816000.123, 6431000.7), (5819000.9, 6431500.3)]
WEST = [[EDGE[0], EDGE[1], (5819000.9, 6429000.0), (5816000.123, 6429000.0), EDGE[0]]]
EAST = [[EDGE[1], EDGE[0], (5816000.123, 6431900.0), (5819000.9, 6431900.0), EDGE[1]]]
# A hole within one sheet: a hole of that sheet's piece.
INNER = [(5818000.5, 6429000.25), (5819000.0, 6429000.25), (5819000.0, 6430000.0), (5818000.5, 6429000.25)]
PARCELS = {"across": [ACROSS], "around": [[AROUND]], "hole": [[AROUND, HOLE]], "inner": [[AROUND, INNER]],
           "west": [WEST], "east": [EAST],
           "two": [ACROSS, [[(x + 4000.0, y + 8000.0) for x, y in ACROSS[0]]]]}


class SheetsOfPolygonsTest(unittest.TestCase):
    """naroze:cutpolygons and naroze:sheetsof on parcels, against naroze-sheets' own
    pieces and the parcels' exact areas."""

    @classmethod
    def setUpClass(cls):  # noqa: N802
        cls.input = make_layer(os.path.join(WORK, "parcels.gpkg"), PARCELS, polygons=True)
        cls.pieces = os.path.join(WORK, "parcel_pieces.gpkg")
        cls.sheets_of = os.path.join(WORK, "parcel_sheets_of.gpkg")
        cls.sheets = os.path.join(WORK, "parcel_sheets.gpkg")
        qgis_process("run", "naroze:cutpolygons", "--", f"INPUT={cls.input}", "SCALE=3", f"PIECES={cls.pieces}")
        qgis_process("run", "naroze:sheetsof", "--", f"INPUT={cls.input}", "SCALE=3",
                     f"SHEETS_OF={cls.sheets_of}", f"SHEETS={cls.sheets}")

    def rows(self, path, *names):
        got = {}
        for feature in read_layer(path).getFeatures():
            got.setdefault(feature["name"].split()[1], []).append(
                tuple(feature[name] for name in names) + (feature.geometry(),))
        return got

    def test_pieces_are_the_programs_and_sum_to_the_parcels_printed_area(self):
        from decimal import Decimal
        got = self.rows(self.pieces, "sheet", "area", "part")
        for key, polygons in PARCELS.items():
            with self.subTest(parcel=key):
                expected = []
                for part, polygon in enumerate(polygons):
                    expected += [piece + (part,) for piece in program_pieces([polygon])]
                    self.assertEqual(sum(Decimal(area) for sheet, area, p, g in got[key] if p == part),
                                     Decimal(printed_area([polygon])))
                self.assertEqual([(sheet, area, g.asWkt(17), part) for sheet, area, part, g in got[key]],
                                 expected)
        self.assertEqual(sorted(len(g.asPolygon()) for _, _, _, g in got["inner"])[-1], 2, "the hole kept")

    def test_sheets_of_a_parcel_have_its_area_on_each_and_a_hole_names_none(self):
        from collections import Counter
        from decimal import Decimal
        pieces = self.rows(self.pieces, "sheet", "area")
        got = self.rows(self.sheets_of, "sheet", "area")
        for key in PARCELS:
            with self.subTest(parcel=key):
                areas = Counter()
                for sheet, area, _ in pieces[key]:
                    areas[sheet] += Decimal(area)
                self.assertEqual({sheet: Decimal(area) for sheet, area, _ in got[key]}, dict(areas))
                self.assertEqual(len(got[key]), len(areas), "a sheet once a parcel")
                for sheet, _, frame in got[key]:
                    self.assertEqual(box(frame), frame_of(sheet))
        self.assertIn(("6.179.12.1", "10000000.00"), [row[:2] for row in got["around"]])
        self.assertNotIn("6.179.12.1", [row[0] for row in got["hole"]])
        self.assertEqual(len(got["hole"]), len(got["around"]) - 1)
        self.assertEqual(Decimal(dict(row[:2] for row in got["inner"])["6.179.12.1"]),
                         Decimal("10000000.00") - Decimal(printed_area([[INNER]])))

    def test_the_sheets_output_has_each_sheet_once_with_its_frame(self):
        got = [(f["sheet"], f["scale"], f.geometry()) for f in read_layer(self.sheets).getFeatures()]
        named = {row[0] for rows in self.rows(self.sheets_of, "sheet").values() for row in rows}
        self.assertEqual(sorted(sheet for sheet, _, _ in got), sorted(named))
        for sheet, scale, frame in got:
            self.assertEqual(scale, "1:5000")
            self.assertEqual(box(frame), frame_of(sheet))

    def test_parcels_sharing_an_edge_are_cut_at_the_same_point(self):
        got = self.rows(self.pieces, "sheet")

        def cut_points(key):
            own = {(y, x) for x, y in PARCELS[key][0][0]}
            return {(p.x(), p.y()) for _, g in got[key] for ring in g.asPolygon() for p in ring
                    if (p.x(), p.y()) not in own and p.y() == 5817500.0 and 6431000.0 < p.x() < 6431600.0}
        self.assertEqual(len(cut_points("west")), 1)
        self.assertEqual(cut_points("west"), cut_points("east"))


    def test_a_part_that_cannot_be_walked_is_named_alike_whoever_checks_it(self):
        # A Polygon's WKB goes as it is and the program checks its rings; a MultiSurface's rings are checked
        # by the plugin: the causes are the same words.
        import struct
        from qgis.core import QgsFeature, QgsGeometry, QgsVectorLayer
        from naroze.texts import tr

        def ring(points):
            return struct.pack("<I", len(points)) + b"".join(struct.pack("<dd", y, x) for x, y in points)

        square = [(5816000.0, 6430000.0), (5816000.0, 6430100.0), (5816100.0, 6430100.0), (5816000.0, 6430000.0)]
        faults = [([(5816050.0, 6430050.0)], "short_part"), ([(5816050.0, 6430050.0)] * 4, "no_length"),
                  ([(5816050.0, 6430050.0), (float("nan"), 6430060.0), (5816060.0, 6430060.0),
                    (5816050.0, 6430050.0)], "not_finite")]
        for kind, wrap in (("Polygon", lambda body: struct.pack("<BI", 1, 3) + body),
                           ("MultiSurface", lambda body: struct.pack("<BII", 1, 12, 1) + struct.pack("<BI", 1, 3) +
                            body)):
            layer = QgsVectorLayer(f"{kind}?crs={CRS}", "rows", "memory")
            features = []
            for hole, _ in faults:
                geometry = QgsGeometry()
                geometry.fromWkb(wrap(struct.pack("<I", 2) + ring(square) + ring(hole)))
                feature = QgsFeature(layer.fields())
                feature.setGeometry(geometry)
                features.append(feature)
            self.assertTrue(layer.dataProvider().addFeatures(features)[0])
            result = run_algorithm("naroze:cutpolygons", {"INPUT": layer, "SCALE": 3, "PIECES": "memory:"})
            with self.subTest(kind=kind):
                self.assertEqual([f["error"] for f in result["PIECES"].getFeatures()],
                                 [tr(key).format(part=1) for _, key in faults])

    def test_a_feature_that_cannot_be_cut_has_its_cause_and_the_rest_are_cut(self):
        from qgis.core import QgsWkbTypes
        from naroze.texts import tr
        zone_7 = [[(x, y + 1000000.0) for x, y in ACROSS[0]]]
        layer = memory_layer("MultiPolygon", [wkt_polygons([[[(1.0, 2.0), (3.0, 4.0), (5.0, 2.0), (1.0, 2.0)]]]),
                                              wkt_polygons([zone_7]), None, wkt_polygons([ACROSS])])
        feedback = LoggingFeedback()
        result = run_algorithm("naroze:cutpolygons", {"INPUT": layer, "SCALE": 3, "PIECES": "memory:"}, feedback)
        rows = [(f["fid_in"], f["error"], QgsWkbTypes.geometryType(f.geometry().wkbType()) if f.hasGeometry()
                 else None) for f in result["PIECES"].getFeatures()]
        self.assertEqual(rows[:3], [
            (1, tr("vertex_failed").format(part=0, vertex=0, why=tr("vertex_outside")), None),
            (2, tr("feature_zone").format(zone=7, crs_zone=6), None), (3, tr("no_geometry"), None)])
        self.assertEqual(rows[3:], [(4, None, QgsWkbTypes.PolygonGeometry)] * len(program_pieces([ACROSS])))
        self.assertEqual(len(feedback.errors), 3)


class SheetsOfLinesAndPointsTest(unittest.TestCase):
    def test_a_lines_lengths_per_sheet_sum_to_its_length_on_cross_sheets(self):
        import math
        layer = memory_layer("MultiLineString", [f"MULTILINESTRING ({wkt_lines(LINES[key])})" for key in (1, 4)])
        result = run_algorithm("naroze:sheetsof", {"INPUT": layer, "SCALE": 3, "SHEETS_OF": "memory:",
                                                   "SHEETS": "memory:"})
        got = {}
        for feature in result["SHEETS_OF"].getFeatures():
            got.setdefault(feature["fid_in"], []).append((feature["sheet"], feature["length"]))
        for fid, key in ((1, 1), (2, 4)):
            with self.subTest(line=key):
                sheets = []
                for part in LINES[key]:
                    answer = cross(record(*[v for p in part for v in p]) + "\n", "--scale", "1:5000")[0]
                    sheets += answer.split()[0::3]
                self.assertEqual([sheet for sheet, _ in got[fid]], list(dict.fromkeys(sheets)))
                length = sum(math.dist(a, b) for part in LINES[key] for a, b in zip(part, part[1:]))
                self.assertAlmostEqual(sum(length for _, length in got[fid]), length, delta=0.02)

    def test_a_points_sheet_is_find_s(self):
        points = [(5816000.3, 6429000.7), (5817500.0, 6432000.0), (5819999.99, 6431999.99)]
        layer = memory_layer("Point", [f"POINT ({y!r} {x!r})" for x, y in points])
        result = run_algorithm("naroze:sheetsof", {"INPUT": layer, "SCALE": 3, "SHEETS_OF": "memory:",
                                                   "SHEETS": "memory:"})
        got = [f["sheet"] for f in result["SHEETS_OF"].getFeatures()]
        expected = program(ARGS.sheets, ["find", "--scale", "1:5000"], "".join(record(*p) + "\n" for p in points))
        self.assertEqual(got, expected.split())
        self.assertEqual(sorted(f["sheet"] for f in result["SHEETS"].getFeatures()), sorted(set(got)))


class SheetIndexTest(unittest.TestCase):
    def test_extent_gives_naroze_sheets_cover(self):
        output = os.path.join(WORK, "index_extent.gpkg")
        qgis_process("run", "naroze:sheetindex", "--", "SCALE=4",
                     f"EXTENT=6429000.5,6437000,5815000,5821000.25 [{CRS}]", f"OUTPUT={output}")
        got = [(f["sheet"], f["scale"], f.geometry().boundingBox().toString(2))
               for f in read_layer(output).getFeatures()]
        expected = []
        for line in program(ARGS.sheets, ["cover", "--scale", "1:10000", "5815000", "6429000.5", "5821000.25",
                                          "6437000"]).splitlines():
            sheet, scale, south, west, north, east = line.split(" ")
            expected.append((sheet, scale, f"{float(west):.2f},{float(south):.2f} : {float(east):.2f},"
                                           f"{float(north):.2f}"))
        self.assertEqual(got, expected)
        self.assertGreater(len(got), 1)

    def test_an_extent_in_another_crs_is_taken_in_the_zone_of_its_centre(self):
        from qgis.core import (QgsCoordinateReferenceSystem, QgsCoordinateTransform, QgsProject, QgsRectangle,
                               QgsProcessingException)
        web = QgsCoordinateReferenceSystem("EPSG:3857")
        # Boxes of a web map: around 18.4 degrees E (zone 6) and 21.0 degrees E (zone 7).
        for box, epsg in ((QgsRectangle(2046000.5, 7236000.0, 2052000.0, 7241000.25), "EPSG:2177"),
                          (QgsRectangle(2337000.0, 6841000.0, 2339500.0, 6843000.0), "EPSG:2178")):
            with self.subTest(epsg=epsg):
                result = run_algorithm("naroze:sheetindex", {"SCALE": 3, "OUTPUT": "memory:",
                                                             "EXTENT": f"{box.xMinimum()!r},{box.xMaximum()!r},"
                                                                       f"{box.yMinimum()!r},{box.yMaximum()!r} [EPSG:3857]"})
                output = result["OUTPUT"]
                self.assertEqual(output.crs().authid(), epsg)
                target = QgsCoordinateTransform(web, QgsCoordinateReferenceSystem(epsg),
                                                QgsProject.instance()).transformBoundingBox(box)
                expected = [line.split(" ")[0] for line in program(ARGS.sheets, ["cover", "--scale", "1:5000"] + [
                    repr(v) for v in (target.yMinimum(), target.xMinimum(), target.yMaximum(), target.xMaximum())
                ]).splitlines()]
                self.assertEqual([f["sheet"] for f in output.getFeatures()], expected)
                self.assertGreater(len(expected), 1)
        with self.assertRaises(QgsProcessingException) as raised:
            run_algorithm("naroze:sheetindex", {"SCALE": 3, "OUTPUT": "memory:",
                                                "EXTENT": "1113000,1114000,6800000,6801000 [EPSG:3857]"})
        self.assertIn("longitude 10.0", str(raised.exception))

    def test_more_sheets_than_the_limit_stop_the_run(self):
        from qgis.core import QgsProcessingException
        extent = f"6429000.5,6437000,5815000,5821000.25 [{CRS}]"
        count = len(program(ARGS.sheets, ["cover", "--scale", "1:5000", "5815000", "6429000.5", "5821000.25",
                                          "6437000"]).splitlines())
        cases = [({"MAX_SHEETS": count}, count), ({"MAX_SHEETS": count - 1}, None),
                 ({"SCALE": 0, "EXTENT": f"6340000,6660000,5400000,6200000 [{CRS}]"}, None)]
        for change, count in cases:
            with self.subTest(change=change):
                parameters = dict({"SCALE": 3, "EXTENT": extent, "OUTPUT": "memory:"}, **change)
                if count is not None:
                    self.assertEqual(run_algorithm("naroze:sheetindex", parameters)["OUTPUT"].featureCount(), count)
                    continue
                with self.assertRaises(QgsProcessingException) as raised:
                    run_algorithm("naroze:sheetindex", parameters)
                limit = change.get("MAX_SHEETS", 100000)
                self.assertIn(f"more than {limit} sheets", str(raised.exception))

    def test_a_layer_in_another_crs_and_a_layer_with_an_extent(self):
        from qgis.core import QgsCoordinateReferenceSystem
        # A line along X = 5,816,500 through four sheets at 1:5000, far from their corners, and an
        # extent over three of them and over the row of sheets north of them.
        line = [(5816500.0, 6429100.0), (5816500.0, 6441900.0)]
        layer = read_layer(make_layer(os.path.join(WORK, "index line.gpkg"), {1: [line]}))
        in_cs92 = run_algorithm("native:reprojectlayer", {"INPUT": layer, "OUTPUT": "memory:",
                                                          "TARGET_CRS": "EPSG:2180"})["OUTPUT"]
        extent = f"6431000,6436500,5815500,5818500 [{CRS}]"
        whole = cross(record(*line[0], *line[1]) + "\n", "--scale", "1:5000")[0].split(" ")[0::3]
        inside = cross(record(5816500.0, 6431000.0, 5816500.0, 6436500.0) + "\n", "--scale",
                       "1:5000")[0].split(" ")[0::3]
        cases = [(layer, None, whole), (in_cs92, None, whole), (layer, extent, inside), (in_cs92, extent, inside)]
        for source, box, expected in cases:
            with self.subTest(crs=source.crs().authid(), extent=box):
                feedback = LoggingFeedback()
                parameters = {"INPUT": source, "SCALE": 3, "OUTPUT": "memory:"}
                if box:
                    parameters["EXTENT"] = box
                output = run_algorithm("naroze:sheetindex", parameters, feedback)["OUTPUT"]
                self.assertEqual(sorted(f["sheet"] for f in output.getFeatures()), sorted(expected))
                self.assertEqual(output.crs(), QgsCoordinateReferenceSystem(CRS))
                if source is in_cs92 and not box:
                    self.assertIn("The layer, in EPSG:2180, is taken in zone 6 (EPSG:2177), the zone of its extent's "
                                  "centre.", feedback.infos)
        self.assertEqual((len(whole), len(inside)), (4, 3))
        wider = program(ARGS.sheets, ["cover", "--scale", "1:5000", "5815500", "6431000", "5818500", "6436500"])
        self.assertEqual(len(wider.splitlines()), 6, "the extent alone")

    def test_features_with_x_and_y_swapped_are_named_so(self):
        # The first line's X and Y exchanged; the second in another zone, swapped or not.
        lines = {1: [[(6429100.0, 5816500.0), (6441900.0, 5816500.0)]],
                 2: [[(5816500.0, 7429100.0), (5816500.0, 7441900.0)]]}
        layer = make_layer(os.path.join(WORK, "index swapped.gpkg"), lines)
        feedback = LoggingFeedback()
        output = run_algorithm("naroze:sheetindex", {"INPUT": layer, "SCALE": 3, "OUTPUT": "memory:"},
                               feedback)["OUTPUT"]
        self.assertEqual(output.featureCount(), 0)
        self.assertEqual(sorted(feedback.errors), [
            "Feature 1: the feature lies in zone 5, the layer's CRS is zone 6 (are X and Y swapped? X is the northing)",
            "Feature 2: the feature lies in zone 7, the layer's CRS is zone 6"])

    def test_layer_gives_the_sheets_its_lines_run_through(self):
        lines = {3: LINES[3], 5: LINES[5]}
        layer = make_layer(os.path.join(WORK, "index_lines.gpkg"), lines)
        output = os.path.join(WORK, "index_layer.gpkg")
        run_algorithm("naroze:sheetindex", {"INPUT": layer, "SCALE": 3, "OUTPUT": output})
        got = {f["sheet"] for f in read_layer(output).getFeatures()}
        expected = set()
        for parts in lines.values():
            for a, b in zip(parts[0], parts[0][1:]):
                expected |= set(cross(record(*a, *b) + "\n", "--scale", "1:5000")[0].split(" ")[0::3])
        # The sheets the lines run through, and those they only touch at a corner or a frame.
        self.assertLessEqual(expected, got)
        cover = {line.split(" ")[0] for line in program(ARGS.sheets, ["cover", "--scale", "1:5000", "5816000",
                                                                      "6428000.3333333333", "5822499.9999999991",
                                                                      "6434000"]).splitlines()}
        self.assertLess(got, cover)


# Rows of a table for naroze:corner: xA, yA, xB, yB, axis, known as text, and the
# error the row must give (None: answered as naroze-batch answers the row).
CORNER_ROWS = [
    (100.0, 200.0, 300.0, 600.0, "X", "200.0", None),
    (5816000.123456789, 6429000.1, 5818000.7, 6433000.3, "Y", "6432000.0", None),
    (0.0, 0.0, 1.0, 1.0, "X", "0.015", None),
    (0.0, 0.0, 1.0, 1.0, "X", "0,015", None),        # a decimal comma in a text field
    (0.0, 0.0, 0.0, 5.0, "X", "1.0",
     "A and B have the same coordinate on the known axis: the line runs along the frame line or never crosses it"),
    (1.0, 1.0, 1.0, 1.0, "Y", "1.0", "A and B are the same point, or infinite numbers cancel out"),
    (0.0, 0.0, 1.0, 1.0, "x", "2.0", "field os holds 'x': the known axis must be X or Y"),
    (0.0, 0.0, 1.0, 1.0, "X", "1,2,3", "field znana holds '1,2,3', which is not a number"),
    (0.0, 0.0, 1.0, 1.0, "X", "1e999", "a number, or the result, is too large (beyond about 1.8e308)"),
    (1.0, 2.0, 3.0, 4.0, "X", None, "field znana: no value"),
]
CORNER_FIELDS = ("x1", "y1", "x2", "y2", "os", "znana")  # the table's own names of xA ... known


def corner_table(rows):
    from qgis.core import QgsFeature, QgsField, QgsVectorLayer
    from qgis.PyQt.QtCore import QVariant
    table = QgsVectorLayer("None", "table", "memory")
    table.dataProvider().addAttributes([QgsField(n, QVariant.Double) for n in CORNER_FIELDS[:4]]
                                       + [QgsField(n, QVariant.String) for n in CORNER_FIELDS[4:]])
    table.updateFields()
    features = []
    for row in rows:
        feature = QgsFeature(table.fields())
        feature.setAttributes(list(row[:6]))
        features.append(feature)
    table.dataProvider().addFeatures(features)
    return table


def run_corner(rows, feedback=None):
    parameters = dict(zip(("XA", "YA", "XB", "YB", "AXIS", "KNOWN"), CORNER_FIELDS))
    parameters.update({"INPUT": corner_table(rows), "CRS": CRS, "OUTPUT": "memory:"})
    result = run_algorithm("naroze:corner", parameters, feedback)
    return [(plain(f["x_txt"]), plain(f["y_txt"]), plain(f["error"]), f.geometry())
            for f in result["OUTPUT"].getFeatures()]


ESRI_ZONE_6 = ('PROJCS["ETRS_1989_Poland_CS2000_Zone_6",GEOGCS["GCS_ETRS_1989",DATUM["D_ETRS_1989",'
               'SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],'
               'UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
               'PARAMETER["False_Easting",6500000.0],PARAMETER["False_Northing",0.0],'
               'PARAMETER["Central_Meridian",18.0],PARAMETER["Scale_Factor",0.999923],'
               'PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]]')


class CrsTest(unittest.TestCase):
    def test_a_crs_is_pl2000_by_its_definition(self):
        from qgis.core import QgsCoordinateReferenceSystem
        from naroze import common
        tmerc = "+proj=tmerc +lat_0=0 +lon_0={lon} +k={k} +x_0={x0} +y_0={y0} +ellps={ellps} +units=m +no_defs"
        cases = [(QgsCoordinateReferenceSystem(f"EPSG:{2171 + zone}"), zone) for zone in (5, 6, 7, 8)] + [
            (QgsCoordinateReferenceSystem.fromWkt(ESRI_ZONE_6), 6),
            (QgsCoordinateReferenceSystem.fromProj(tmerc.format(lon=24, k=0.999923, x0=8500000, y0=0,
                                                                ellps="GRS80")), 8),
            (QgsCoordinateReferenceSystem("EPSG:2180"), None),    # CS92
            (QgsCoordinateReferenceSystem("EPSG:3857"), None),
            (QgsCoordinateReferenceSystem("EPSG:2172"), None),    # the older CS65 zone on Krasovsky's ellipsoid
            (QgsCoordinateReferenceSystem.fromProj(tmerc.format(lon=18, k=0.999923, x0=6500000, y0=0,
                                                                ellps="bessel")), None),
            (QgsCoordinateReferenceSystem.fromProj(tmerc.format(lon=18, k=0.9993, x0=6500000, y0=0,
                                                                ellps="GRS80")), None),
            (QgsCoordinateReferenceSystem.fromProj(tmerc.format(lon=18, k=0.999923, x0=7500000, y0=0,
                                                                ellps="GRS80")), None),
            (QgsCoordinateReferenceSystem.fromProj(tmerc.format(lon=18, k=0.999923, x0=6500000, y0=-5300000,
                                                                ellps="GRS80")), None),
            (QgsCoordinateReferenceSystem.fromProj(tmerc.format(lon=19, k=0.999923, x0=6500000, y0=0,
                                                                ellps="GRS80")), None),
        ]
        for crs, zone in cases:
            with self.subTest(crs=crs.toProj()):
                self.assertTrue(crs.isValid())
                self.assertEqual(common.pl2000_zone(crs), zone)

    def test_a_shapefile_with_esris_prj_is_taken(self):
        path = make_layer(os.path.join(WORK, "esri.shp"), {1: LINES[1]}, driver="ESRI Shapefile")
        with open(path[:-len(".shp")] + ".prj", "w") as prj:
            prj.write(ESRI_ZONE_6)
        crossings = os.path.join(WORK, "esri_crossings.gpkg")
        qgis_process("run", "naroze:sheetcrossings", "--", f"INPUT={path}", "SCALE=3", f"CROSSINGS={crossings}",
                     f"PIECES={os.path.join(WORK, 'esri_pieces.gpkg')}")
        (got,) = crossing_rows(crossings).values()
        self.assertEqual(got, expected_walk(LINES[1])[0])


class AttributesTest(unittest.TestCase):
    def test_crossings_and_pieces_carry_the_inputs_fields_first(self):
        from qgis.core import QgsFeature, QgsField, QgsGeometry, QgsPointXY, QgsVectorLayer
        from qgis.PyQt.QtCore import QVariant
        layer = QgsVectorLayer(f"LineString?crs={CRS}", "roads", "memory")
        layer.dataProvider().addAttributes([QgsField("name", QVariant.String), QgsField("part", QVariant.Int),
                                            QgsField("SHEET", QVariant.String)])
        layer.updateFields()
        features = []
        for name, vertices in (("Długa", LINES[3][0]), ("Krótka", [(5816000.0, 6430000.0)] * 2)):
            feature = QgsFeature(layer.fields())
            feature.setAttributes([name, 7, "own"])
            feature.setGeometry(QgsGeometry.fromPolylineXY([QgsPointXY(y, x) for x, y in vertices]))
            features.append(feature)
        layer.dataProvider().addFeatures(features)
        result = run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": "memory:",
                                                         "PIECES": "memory:"})
        crossings, pieces = result["CROSSINGS"], result["PIECES"]
        # A name of the plugin's that the input has (in any case) gets a suffix.
        self.assertEqual(crossings.fields().names(), ["name", "part", "SHEET", "fid_in", "part_2", "vertex",
                                                      "sheet_from", "sheet_to", "x_txt", "y_txt"])
        self.assertEqual(pieces.fields().names(), ["name", "part", "SHEET", "fid_in", "part_2", "sheet_2", "error"])
        fids = {f["name"]: f.id() for f in layer.getFeatures()}
        expected, sheets = expected_walk(LINES[3])
        self.assertEqual([f.attributes() for f in crossings.getFeatures()],
                         [["Długa", 7, "own", fids["Długa"]] + list(c) for c in expected])
        got = [[plain(value) for value in f.attributes()] for f in pieces.getFeatures()]
        self.assertEqual([row[:6] for row in got if row[6] is None],
                         [["Długa", 7, "own", fids["Długa"], part, sheet] for part, sheet in sheets])
        self.assertEqual([row[:4] for row in got if row[6] is not None], [["Krótka", 7, "own", fids["Krótka"]]])


class StylesTest(unittest.TestCase):
    def test_loaded_outputs_are_labelled(self):
        from qgis.core import (QgsProcessingContext, QgsProcessingFeedback, QgsProcessingOutputLayerDefinition,
                               QgsProject, QgsWkbTypes)
        from qgis.PyQt.QtCore import Qt
        layer = make_layer(os.path.join(WORK, "styled.gpkg"), {1: LINES[1]})
        context = QgsProcessingContext()
        context.setProject(QgsProject.instance())
        load = {name: QgsProcessingOutputLayerDefinition("memory:", QgsProject.instance())
                for name in ("CROSSINGS", "PIECES")}
        crossings = run_algorithm("naroze:sheetcrossings", dict(INPUT=layer, SCALE=3, **load), context=context)
        index = run_algorithm("naroze:sheetindex", {"INPUT": layer, "SCALE": 3, "OUTPUT": QgsProcessingOutputLayerDefinition(
            "memory:", QgsProject.instance())}, context=context)
        # What QGIS does when it loads a run's outputs (processing.run hands over the layers themselves).
        outputs = {output.id(): output for output in (crossings["CROSSINGS"], crossings["PIECES"], index["OUTPUT"])}
        self.assertEqual(set(context.layersToLoadOnCompletion()), set(outputs))
        for dest_id, details in context.layersToLoadOnCompletion().items():
            if details.postProcessor() is not None:
                details.postProcessor().postProcessLayer(outputs[dest_id], context, QgsProcessingFeedback())
        sheets = index["OUTPUT"]
        self.assertTrue(sheets.labelsEnabled())
        self.assertEqual(sheets.labeling().settings().fieldName, '"sheet"')
        fill = sheets.renderer().symbol().symbolLayer(0)
        self.assertEqual(fill.brushStyle(), Qt.NoBrush, "a fill hides what lies under the sheets")
        self.assertNotEqual(fill.strokeStyle(), Qt.NoPen)
        pieces = crossings["PIECES"]
        self.assertEqual(pieces.renderer().type(), "categorizedSymbol")
        self.assertEqual(pieces.renderer().classAttribute(), "sheet")
        self.assertEqual(sorted(category.value() for category in pieces.renderer().categories()
                                if category.value() is not None),
                         sorted({feature["sheet"] for feature in pieces.getFeatures()}))
        self.assertGreater(len(pieces.renderer().categories()), 1)
        points = crossings["CROSSINGS"]
        self.assertEqual(QgsWkbTypes.geometryType(points.wkbType()), QgsWkbTypes.PointGeometry)
        self.assertEqual(points.renderer().symbol().type(), 0)  # a marker
        self.assertTrue(points.labelsEnabled())
        self.assertEqual(points.labeling().settings().fieldName, '"x_txt" || \'\\n\' || "y_txt"')
        self.assertFalse(crossings["PIECES"].labelsEnabled())


class CornerTest(unittest.TestCase):
    def test_rows_give_naroze_batch_answers_and_errors_in_the_plugins_words(self):
        feedback = LoggingFeedback()
        got = run_corner(CORNER_ROWS, feedback)
        self.assertEqual(len(got), len(CORNER_ROWS))
        for row, (x_txt, y_txt, error, geometry) in zip(CORNER_ROWS, got):
            with self.subTest(row=row):
                if row[6] is not None:
                    self.assertEqual((x_txt, y_txt, error), (None, None, row[6]))
                    self.assertTrue(geometry.isNull())
                    continue
                # naroze-batch's answer to the row with a decimal point.
                (answer,) = program(ARGS.batch, [], " ".join([repr(v) for v in row[:4]] + [
                    row[4], row[5].replace(",", ".")]) + "\n").splitlines()
                self.assertEqual(f"{x_txt} {y_txt}", answer)
                self.assertIsNone(error)
                self.assertEqual((geometry.asPoint().y(), geometry.asPoint().x()), (float(x_txt), float(y_txt)))
        self.assertEqual(got[0][:2], ("200.00", "400.00"))
        self.assertEqual(got[2][:2], got[3][:2], "a decimal comma read as a point")
        self.assertEqual(len(feedback.warnings), 1)
        self.assertIn("6 of 10", feedback.warnings[0])


class FaultsTest(unittest.TestCase):
    def test_a_crs_outside_the_index_is_refused_naming_the_four(self):
        layer = make_layer(os.path.join(WORK, "epsg2180.gpkg"), {1: [[(500000.0, 600000.0), (501000.0, 601000.0)]]},
                           crs="EPSG:2180")
        output = os.path.join(WORK, "refused.gpkg")
        result = qgis_process("run", "naroze:sheetcrossings", "--", f"INPUT={layer}", "SCALE=3",
                              f"CROSSINGS={output}", f"PIECES={output}", check=False)
        self.assertNotEqual(result.returncode, 0)
        message = result.stdout + result.stderr
        for code in ("EPSG:2176", "EPSG:2177", "EPSG:2178", "EPSG:2179", "EPSG:2180"):
            self.assertIn(code, message)
        self.assertFalse(os.path.exists(output))

    def test_a_point_layer_is_refused_before_the_run_naming_what_gives_points_sheets(self):
        from qgis.core import QgsApplication, QgsProcessingContext
        layer = memory_layer("MultiPoint", ["MULTIPOINT ((6430000.5 5816000.25))"])
        crossings = os.path.join(WORK, "point crossings.gpkg")
        parameters = {"INPUT": layer, "SCALE": 3, "CROSSINGS": crossings, "PIECES": "memory:"}
        algorithm = QgsApplication.processingRegistry().createAlgorithmById("naroze:sheetcrossings")
        feedback = LoggingFeedback()
        # Checked with the parameters, as QGIS's algorithm dialog and qgis_process check them; and run as it is.
        valid, why = algorithm.checkParameterValues(parameters, QgsProcessingContext())
        self.assertFalse(valid)
        _, ran = algorithm.run(parameters, QgsProcessingContext(), feedback)
        self.assertFalse(ran)
        for message in (why, "\n".join(feedback.errors)):
            self.assertIn("The layer holds points", message)
            self.assertIn("naroze-sheets find", message)
            self.assertIn("naroze:sheetindex", message)
        self.assertFalse(os.path.exists(crossings))

    def test_a_lines_faulty_vertex_is_named_from_0_as_the_program_names_it(self):
        lines = {1: [[(5816000.0, 6430000.0), (5816100.0, 6430100.0), (4000000.0, 6430000.0)]],
                 2: [[(5816000.0, 6430000.0), (5816100.0, 6430100.0), (5816000.0, 7400000.0)]]}
        layer = make_layer(os.path.join(WORK, "third vertex.gpkg"), lines)
        result = run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": "memory:",
                                                         "PIECES": "memory:"})
        errors = sorted(plain(f["error"]) for f in result["PIECES"].getFeatures())
        self.assertEqual(errors, ["part 0, vertex 2: the vertex lies outside the sheet index",
                                  "part 0: vertices 0 and 2 lie in different zones (6 and 7)"])

    def test_bad_features_are_reported_and_the_rest_answered(self):
        lines = {1: LINES[3],
                 2: [[(5816000.0, 6430000.0)]],                              # one vertex
                 3: [[(5816000.0, 6660000.0), (5816000.0, 7400000.0)]],      # zones 6 and 7
                 4: [[(4000000.0, 6430000.0), (4000100.0, 6430000.0)]],      # south of the index
                 5: [[(5816000.0, 7430000.0), (5817000.0, 7431000.0)]],      # zone 7 in a zone 6 CRS
                 6: [[(5816000.0, 6430000.0), (5816000.0, 6430000.0)]],      # of no length
                 7: [[(6434000.0, 5816000.0), (6434100.0, 5816100.0)]]}      # X and Y swapped
        layer = make_layer(os.path.join(WORK, "bad.gpkg"), lines, empty=["empty"])
        fids = names_to_fids(layer)
        from qgis.core import QgsFeatureRequest, QgsProcessingContext
        # The desktop's default stops at an invalid geometry (line 6 is one for GEOS); the
        # plugin reports it as its own whatever the setting.
        for check in (QgsFeatureRequest.GeometryAbortOnInvalid, QgsFeatureRequest.GeometrySkipInvalid,
                      QgsFeatureRequest.GeometryNoCheck):
            with self.subTest(check=check):
                context = QgsProcessingContext()
                context.setInvalidGeometryCheck(check)
                feedback = LoggingFeedback()
                result = run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": "memory:",
                                                                 "PIECES": "memory:"}, feedback, context)
                errors = {f["fid_in"]: f["error"] for f in result["PIECES"].getFeatures() if plain(f["error"])}
                self.assertEqual(set(errors), {fids[name] for name in ("line 2", "line 3", "line 4", "line 5",
                                                                       "line 6", "line 7", "empty")})
                self.assertEqual(errors[fids["line 7"]], "part 0, vertex 0: the vertex lies outside the sheet index "
                                                         "(are X and Y swapped? X is the northing)")
                self.assertEqual(errors[fids["line 3"]], "part 0: vertices 0 and 1 lie in different zones (6 and 7)")
                self.assertEqual(errors[fids["line 4"]], "part 0, vertex 0: the vertex lies outside the sheet index")
                self.assertIn("zone 7", errors[fids["line 5"]])
                self.assertIn("no length", errors[fids["line 6"]])
                self.assertEqual(errors[fids["empty"]], "empty geometry")  # the file's (NULL: GeometryFormsTest)
                self.assertEqual(len(feedback.errors), 7)
                self.assertTrue(all(error.startswith("Feature ") for error in feedback.errors), feedback.errors)
                expected, _ = expected_walk(LINES[3])
                got = [(f["part"], f["vertex"], f["sheet_from"], f["sheet_to"], f["x_txt"], f["y_txt"])
                       for f in result["CROSSINGS"].getFeatures()]
                self.assertEqual(got, expected)

    def test_a_cancel_while_the_program_runs_leaves_no_output(self):
        # Features are read as the program answers: a cancel at a fifth of them ends it.
        lines = {k: [[(5816000.0 + 3.7 * i + k, 6429000.0 + 11.3 * i) for i in range(30)]] for k in range(2000)}
        layer = make_layer(os.path.join(WORK, "long.gpkg"), lines)
        crossings = os.path.join(WORK, "canceled_crossings.gpkg")
        pieces = os.path.join(WORK, "canceled_pieces.gpkg")
        feedback = CancelingFeedback(20.0)
        result = run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 0, "CROSSINGS": crossings,
                                                         "PIECES": pieces}, feedback)
        self.assertTrue(feedback.isCanceled())
        self.assertFalse(os.path.exists(crossings))
        self.assertFalse(os.path.exists(pieces))
        self.assertNotIn("CROSSINGS", result or {})

    def test_a_program_named_in_the_settings_is_run_as_it_is(self):
        from processing.core.ProcessingConfig import ProcessingConfig
        from qgis.core import QgsProcessingException
        layer = make_layer(os.path.join(WORK, "one.gpkg"), {1: LINES[3]})
        text = os.path.join(WORK, "not-a-program")
        with open(text, "w") as out:
            out.write("text, not a program\n")
        unrunnable = os.path.join(WORK, "naroze-sheets-without-its-mode")
        shutil.copyfile(ARGS.sheets, unrunnable)  # a program, but not marked runnable
        cases = [(text, 0o644, "Permission denied"), (text, 0o755, "Exec format error"),
                 (unrunnable, 0o644, "Permission denied")]
        for path, mode, why in cases:
            with self.subTest(path=path, mode=mode):
                os.chmod(path, mode)
                ProcessingConfig.setSettingValue("NAROZE_SHEETS_PROGRAM", path)
                try:
                    with self.assertRaises(QgsProcessingException) as raised:
                        run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": "memory:",
                                                                "PIECES": "memory:"})
                finally:
                    ProcessingConfig.setSettingValue("NAROZE_SHEETS_PROGRAM", "")
                self.assertIn(path, str(raised.exception))
                self.assertIn(why, str(raised.exception))
                self.assertEqual(os.stat(path).st_mode & 0o777, mode, "the plugin changed the file's mode")


class ProgramsTest(unittest.TestCase):
    """The runs of the programs: their answers counted, their line ends, a cancel."""

    def run_with(self, sheets, batch=None, lines=None):
        from processing.core.ProcessingConfig import ProcessingConfig
        ProcessingConfig.setSettingValue("NAROZE_SHEETS_PROGRAM", sheets)
        ProcessingConfig.setSettingValue("NAROZE_BATCH_PROGRAM", batch or "")
        try:
            layer = make_layer(os.path.join(WORK, "programs.gpkg"), lines or LINES)
            return layer, run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3,
                                                                  "CROSSINGS": "memory:", "PIECES": "memory:"})
        finally:
            ProcessingConfig.setSettingValue("NAROZE_SHEETS_PROGRAM", "")
            ProcessingConfig.setSettingValue("NAROZE_BATCH_PROGRAM", "")

    def test_a_program_with_fewer_answers_than_records_is_an_error(self):
        from qgis.core import QgsProcessingException
        with self.assertRaises(QgsProcessingException) as raised:
            self.run_with("/bin/true", lines={3: LINES[3], 4: LINES[4]})
        records = 1 + 2  # a record a part: line 3's one, line 4's two
        self.assertIn("/bin/true", str(raised.exception))
        self.assertIn(f"0 answers to {records} records", str(raised.exception))

    def test_answers_ending_in_cr_lf_as_the_windows_programs_write_them(self):
        stand_ins = []
        for real in (ARGS.sheets, ARGS.batch):
            path = os.path.join(WORK, "crlf-" + os.path.basename(real))
            with open(path, "w") as out:
                out.write("#!/usr/bin/python3\nimport subprocess, sys\n"
                          f"run = subprocess.run([{real!r}] + sys.argv[1:], stdout=subprocess.PIPE)\n"
                          "sys.stdout.buffer.write(run.stdout.replace(b'\\n', b'\\r\\n'))\n"
                          "sys.exit(run.returncode)\n")
            os.chmod(path, 0o755)
            stand_ins.append(path)
        written = subprocess.run([stand_ins[0], "cross", "--scale", "1:5000"], input=(record(*LINES[3][0][0], *LINES[3][0][1]) + "\n")
                                 .encode("ascii"), capture_output=True, check=True).stdout
        self.assertTrue(written.endswith(b"\r\n"), written)
        layer, result = self.run_with(*stand_ins)
        fids = names_to_fids(layer)
        got = crossing_rows(result["CROSSINGS"])
        for key, parts in LINES.items():
            with self.subTest(line=key):
                expected, _ = expected_walk(parts)
                self.assertEqual(got.get(fids[f"line {key}"], []), expected)
        sheets = {f["sheet"] for f in result["PIECES"].getFeatures()}
        self.assertFalse([sheet for sheet in sheets if not sheet[-1:].isdigit()], sheets)

    def test_vertices_reach_the_program_as_their_very_doubles(self):
        import random
        from naroze import walk
        r = random.Random(20261218)
        values = [5409553.931085655, 6365198.8488717] + [r.uniform(5400000, 8668000) for _ in range(20000)]
        # The double the program read, as its field of 17 decimals shows it: more digits than a
        # double needs, so Python's correctly rounded float() gives that double back.
        def read_back(texts):
            records = "".join(f"{t} 0 {t} 1 Y 0\n" for t in texts)
            out = subprocess.run([ARGS.batch, "--decimals", "17"], input=records.encode(), capture_output=True,
                                 check=True).stdout.decode()
            return [float(line.split(" ")[0]) for line in out.splitlines()]
        self.assertEqual(read_back(walk.number_text(v) for v in values), values)
        # The shortest text is not always read back so: the grammar rounds to 64 bits first.
        self.assertNotEqual(read_back([repr(values[0])]), values[:1])

    def test_a_cancel_seen_only_at_the_last_check_cancels(self):
        from naroze import programs
        lines = [record(5816000.0 + i, 6430000.0, 5819000.0, 6434000.0 + i) for i in range(100)]
        arguments = ["cross", "--scale", "1:5000"]
        self.assertEqual(len(programs.run("naroze-sheets", ARGS.sheets, arguments, lines)), 100)
        # Canceled as the last answer comes in: after the check at that answer.
        feedback = CancelingFeedback(99.5)
        with self.assertRaises(programs.Canceled):
            programs.run("naroze-sheets", ARGS.sheets, arguments, lines, feedback, (0.0, 100.0))
        self.assertTrue(feedback.isCanceled())

    def test_answers_are_taken_while_the_records_still_come(self):
        # Only the items whose answers are on their way are held: the first answers
        # come back long before a large layer's last item is read.
        from naroze import programs
        segment = record(*LINES[3][0][0], *LINES[3][0][1])
        expected = cross(segment + "\n", "--scale", "1:5000")
        count = 100000
        read = {"items": 0, "at_first_answer": None}

        def items():
            for i in range(count):
                read["items"] += 1
                yield [segment], i

        answers = []

        def answered(context, got):
            if read["at_first_answer"] is None:
                read["at_first_answer"] = read["items"]
            answers.append((context, got))
        programs.stream("naroze-sheets", ARGS.sheets, ["cross", "--scale", "1:5000"], items(), answered)
        self.assertEqual(answers, [(i, expected) for i in range(count)])
        self.assertLess(read["at_first_answer"], count, "no answer taken before the last item")


class SystemProgramsTest(unittest.TestCase):
    """A plugin installed with the system's programs, as the Debian package installs
    it: the file system_programs beside its modules names their folder."""

    def test_the_named_folders_programs_are_run_as_they_are(self):
        from processing.core.ProcessingConfig import ProcessingConfig
        from qgis.core import QgsProcessingException, QgsSettings
        folder = os.path.join(WORK, "system-bin")
        os.makedirs(folder)
        for real in (ARGS.sheets, ARGS.batch):
            shutil.copy(real, os.path.join(folder, os.path.basename(real)))  # runnable, as installed
        system = os.path.join(folder, "naroze-sheets")
        bundled = os.path.join(PLUGINS, "naroze", "bin", "linux-x86_64", "naroze-sheets")
        marker = os.path.join(PLUGINS, "naroze", "system_programs")
        layer = make_layer(os.path.join(WORK, "system.gpkg"), {3: LINES[3]})
        expected, _ = expected_walk(LINES[3])
        # What system_programs holds, the mode of the folder's naroze-sheets, the program
        # named in the settings; the program run, or the reason it could not be.
        cases = [(folder + "\n", 0o755, "", system, None),
                 (folder, 0o755, "", system, None),
                 (folder + "\n", 0o755, ARGS.sheets, ARGS.sheets, None),
                 (folder + "\n", 0o755, ARGS.sheets + " ", ARGS.sheets, None),  # a blank left by a hand's edit
                 (folder + "\n", 0o644, "", system, "Permission denied"),
                 ("system-bin\n", 0o755, "", bundled, None),  # only a whole path names a folder
                 ("", 0o755, "", bundled, None)]
        for held, mode, setting, program, why in cases:
            with self.subTest(held=held, mode=mode, setting=setting):
                os.chmod(system, mode)
                with open(marker, "w", encoding="utf-8") as out:
                    out.write(held)
                # As the profile holds it: Processing checks only what its dialog is given.
                QgsSettings().setValue("Processing/Configuration/NAROZE_SHEETS_PROGRAM", setting)
                ProcessingConfig.readSettings()
                feedback = LoggingFeedback()
                try:
                    if why:
                        with self.assertRaises(QgsProcessingException) as raised:
                            run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3,
                                                                    "CROSSINGS": "memory:", "PIECES": "memory:"})
                        self.assertIn(program, str(raised.exception))
                        self.assertIn(why, str(raised.exception))
                    else:
                        result = run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3,
                                                                         "CROSSINGS": "memory:", "PIECES": "memory:"},
                                               feedback)
                        self.assertEqual(list(crossing_rows(result["CROSSINGS"]).values()), [expected])
                        self.assertIn(f"Running {program} on ", "\n".join(feedback.infos))
                finally:
                    os.remove(marker)
                    ProcessingConfig.setSettingValue("NAROZE_SHEETS_PROGRAM", "")
                self.assertEqual(os.stat(system).st_mode & 0o777, mode, "the plugin changed the program's mode")


class TextsTest(unittest.TestCase):
    def test_the_locale_chooses_polish_or_english(self):
        from qgis.core import QgsApplication, QgsSettings
        algorithm = QgsApplication.processingRegistry().algorithmById("naroze:sheetcrossings")
        settings = QgsSettings()
        try:
            settings.setValue("locale/overrideFlag", True)
            settings.setValue("locale/userLocale", "pl_PL")
            self.assertEqual(algorithm.displayName(), "Przecięcia z ramkami arkuszy")
            settings.setValue("locale/userLocale", "en_GB")
            self.assertEqual(algorithm.displayName(), "Crossings with sheet frames")
        finally:
            settings.setValue("locale/overrideFlag", False)


    def test_errors_follow_the_locale_and_name_no_option_of_the_programs(self):
        from qgis.core import QgsSettings
        settings = QgsSettings()
        lines = {1: [[(5816000.0, 6660000.0), (5816000.0, 7400000.0)]],
                 2: [[(4000000.0, 6430000.0), (4000100.0, 6430000.0)]]}
        layer = make_layer(os.path.join(WORK, "polish.gpkg"), lines)
        rows = [CORNER_ROWS[4], CORNER_ROWS[6], CORNER_ROWS[7], (0.0, 0.0, 1.0, 1.0, "X", "5,5,", None)]
        try:
            settings.setValue("locale/overrideFlag", True)
            settings.setValue("locale/userLocale", "pl_PL")
            result = run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": "memory:",
                                                             "PIECES": "memory:"})
            corners = run_corner(rows)
        finally:
            settings.setValue("locale/overrideFlag", False)
        errors = sorted(f["error"] for f in result["PIECES"].getFeatures())
        self.assertEqual(errors, ["część 0, wierzchołek 0: wierzchołek leży poza skorowidzem arkuszy",
                                  "część 0: wierzchołki 0 i 1 leżą w różnych strefach (6 i 7)"])
        self.assertEqual([error for _, _, error, _ in corners], [
            "A i B mają tę samą współrzędną na znanej osi: prosta biegnie wzdłuż linii ramki albo nigdy jej nie "
            "przecina",
            "pole os zawiera 'x': znana oś musi być X lub Y",
            "pole znana zawiera '1,2,3', co nie jest liczbą",
            "pole znana zawiera '5,5,', co nie jest liczbą"])

    def test_numbers_take_the_plural_forms_of_each_language(self):
        from qgis.core import QgsSettings
        from naroze.texts import tr
        # (key, values, English, Polish): Polish has one, a few (2-4, 22-24, not 12-14) and many.
        cases = [("running", {"program": "P", "count": 1}, "Running P on 1 record", "Uruchamianie P dla 1 rekordu"),
                 ("running", {"program": "P", "count": 3}, "Running P on 3 records", "Uruchamianie P dla 3 rekordów"),
                 ("failed_rows", {"count": 1, "total": 1}, "1 of 1 row failed; see the field error.",
                  "1 z 1 wiersza zakończył się błędem; zobacz pole error."),
                 ("failed_rows", {"count": 2, "total": 5}, "2 of 5 rows failed; see the field error.",
                  "2 z 5 wierszy zakończyły się błędem; zobacz pole error."),
                 ("failed_rows", {"count": 12, "total": 30}, "12 of 30 rows failed; see the field error.",
                  "12 z 30 wierszy zakończyło się błędem; zobacz pole error."),
                 ("failed_rows", {"count": 24, "total": 30}, "24 of 30 rows failed; see the field error.",
                  "24 z 30 wierszy zakończyły się błędem; zobacz pole error."),
                 ("failed_rows", {"count": 5, "total": 30}, "5 of 30 rows failed; see the field error.",
                  "5 z 30 wierszy zakończyło się błędem; zobacz pole error."),
                 ("program_ended", {"status": 1, "answers": 1, "records": 1}, "exit status 1, 1 answer to 1 record",
                  "kod wyjścia 1, 1 odpowiedź na 1 rekord"),
                 ("program_ended", {"status": 1, "answers": 0, "records": 22}, "exit status 1, 0 answers to 22 records",
                  "kod wyjścia 1, 0 odpowiedzi na 22 rekordy"),
                 ("program_ended", {"status": 1, "answers": 13, "records": 113},
                  "exit status 1, 13 answers to 113 records", "kod wyjścia 1, 13 odpowiedzi na 113 rekordów")]
        settings = QgsSettings()
        try:
            settings.setValue("locale/overrideFlag", True)
            for key, values, english, polish in cases:
                for locale, expected in (("en_GB", english), ("pl_PL", polish)):
                    with self.subTest(key=key, values=values, locale=locale):
                        settings.setValue("locale/userLocale", locale)
                        self.assertEqual(tr(key).format(**values), expected)
            self.assertEqual(tr("streaming").format(program="P"),
                             "Uruchamianie P dla wszystkich części obiektów warstwy")
            self.assertEqual(tr("curved_geometry"), "geometria krzywoliniowa: najpierw ją segmentuj (zagęść "
                                                    "wierzchołkami)")
            self.assertIs(type(tr("curved_geometry")), str, "an attribute value QGIS takes")
        finally:
            settings.setValue("locale/overrideFlag", False)

    def test_a_parts_errors_name_the_vertex_as_the_program_does_from_0(self):
        from naroze import texts
        cases = [("ERROR Point A outside the sheet index", "part 2, vertex 0: the vertex lies outside the sheet index"),
                 ("ERROR Point B outside the sheet index", "part 2, vertex 1: the vertex lies outside the sheet index"),
                 ("ERROR Vertex 0 outside the sheet index", "part 2, vertex 0: the vertex lies outside the sheet index"),
                 ("ERROR Vertex 2 outside the sheet index (Y without its zone's digit? In PL-2000 Y begins with the "
                  "zone: 6434567.89)", "part 2, vertex 2: the vertex lies outside the sheet index (Y without its "
                  "zone's digit? In PL-2000 Y begins with the zone's number: 6434567.89)"),
                 ("ERROR A and B in different zones (6 and 7)", "part 2: vertices 0 and 1 lie in different zones (6 and 7)"),
                 ("ERROR Vertices 0 and 2 in different zones (6 and 7)",
                  "part 2: vertices 0 and 2 lie in different zones (6 and 7)")]
        for answer, words in cases:
            with self.subTest(answer=answer):
                self.assertEqual(texts.part_error(2, answer), words)

    def test_both_languages_fill_the_same_places(self):
        import string
        from naroze import texts
        for key, pair in texts._TEXTS.items():
            with self.subTest(key=key):
                english, polish = ({name for _, name, _, _ in string.Formatter().parse(text) if name} for text in pair)
                self.assertEqual(english, polish)


class PartChecksTest(unittest.TestCase):
    """What keeps a part from the walk, found without looking at every number where none is at fault."""

    def test_parts_that_cannot_be_walked(self):
        from naroze import walk
        inf, nan = float("inf"), float("nan")
        cases = [([(5816000.0, 6430000.0), (5816100.0, 6430000.0)], None),
                 ([(5816000.0, 6430000.0)], "short_part"),
                 ([(inf, 6430000.0), (-inf, 6430000.0)], "not_finite"),  # their sum is NaN
                 ([(5816000.0, nan), (5816100.0, 6430000.0)], "not_finite"),
                 ([(1e308, 1e308), (1.7e308, 1e308)], None),  # finite, though their sum overflows
                 ([(5816000.0, 6430000.0)] * 3, "no_length")]
        for vertices, fault in cases:
            with self.subTest(vertices=vertices):
                found = walk.check_part(vertices, 0)
                self.assertEqual(found[0] if found else None, fault)

    def test_a_part_whose_record_would_pass_the_programs_limit_is_not_sent(self):
        from naroze import walk
        part = [(5816000.0 + 0.0123456789 * k, 6430000.0 + 0.0987654321 * k) for k in range(1000)]
        size = len(walk.part_record(part))
        limit = walk.RECORD_LIMIT
        try:
            # Just over the limit, at it, and where the record need not be measured.
            for walk.RECORD_LIMIT, fault in ((size - 1, ("long_part", {"part": 3, "vertices": 1000,
                                                                       "limit": size - 1})),
                                             (size, None), (2 * 25 * 1000, None)):
                with self.subTest(limit=walk.RECORD_LIMIT):
                    self.assertEqual(walk.check_part(part, 3), fault)
        finally:
            walk.RECORD_LIMIT = limit


class ModulesTest(unittest.TestCase):
    def test_the_modules_import_one_way(self):
        import ast
        folder = os.path.join(PLUGINS, "naroze")
        imports = {}
        for name in os.listdir(folder):
            if name.endswith(".py"):
                with open(os.path.join(folder, name), encoding="utf-8") as source:
                    tree = ast.parse(source.read())
                own = set()
                for node in ast.walk(tree):
                    if isinstance(node, ast.ImportFrom) and node.level == 1:
                        own |= {node.module} if node.module else {alias.name for alias in node.names}
                imports[name[:-3]] = own
        self.assertIn("settings", imports["common"])

        def reaches(start, goal, seen=()):
            return any(module == goal or (module not in seen and reaches(module, goal, seen + (module,)))
                       for module in imports.get(start, ()))
        self.assertEqual([module for module in imports if reaches(module, module)], [])


def unindexed_layer(path, geometries, kind=None):
    """A GeoPackage written by GDAL without a spatial index: one row a WKT (None:
    no geometry), the layer of the OGR geometry type `kind` (else of any)."""
    from osgeo import gdal, ogr, osr
    gdal.UseExceptions()
    source = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(2177)
    layer = source.CreateLayer("rows", srs, ogr.wkbUnknown if kind is None else kind, ["SPATIAL_INDEX=NO"])
    layer.StartTransaction()
    for wkt in geometries:
        feature = ogr.Feature(layer.GetLayerDefn())
        if wkt is not None:
            feature.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
        layer.CreateFeature(feature)
    layer.CommitTransaction()
    source = None
    return path


def indexed_by_gdal(path, copy):
    """A copy of the GeoPackage with the index that GDAL builds."""
    from osgeo import gdal
    shutil.copyfile(path, copy)
    source = gdal.OpenEx(copy, gdal.OF_VECTOR | gdal.OF_UPDATE)
    layer = source.GetLayer(0)
    source.ExecuteSQL(f"SELECT CreateSpatialIndex('{layer.GetName()}', '{layer.GetGeometryColumn()}')")
    source = None
    return copy


class SpatialIndexTest(unittest.TestCase):
    """Outputs to GeoPackage files are indexed by the plugin's own packer: the
    same tables, triggers and extension row as GDAL writes, and a tree that SQLite
    finds sound and that finds every row whose box meets a query's."""

    def check_index(self, path, table="rows"):
        import sqlite3
        from osgeo import gdal, ogr
        rtree = f"rtree_{table}_geom"
        with sqlite3.connect(path) as db:
            self.assertEqual(db.execute(f"SELECT rtreecheck('{rtree}')").fetchone()[0], "ok")
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
            cells = {row[0]: row[1:] for row in db.execute(f'SELECT id, minx, maxx, miny, maxy FROM "{rtree}"')}
        source = gdal.OpenEx(path, gdal.OF_VECTOR)
        layer = source.GetLayer(0)
        self.assertTrue(layer.TestCapability(ogr.OLCFastSpatialFilter), "GDAL sees no index")
        boxes, geometries = {}, {}
        for feature in layer:
            geometry = feature.GetGeometryRef()
            if geometry is not None and not geometry.IsEmpty():
                minx, maxx, miny, maxy = geometry.GetEnvelope()
                boxes[feature.GetFID()] = (minx, maxx, miny, maxy)
                geometries[feature.GetFID()] = geometry.Clone()
        self.assertEqual(set(cells), set(boxes), "the rows in the tree")
        for fid, (minx, maxx, miny, maxy) in boxes.items():
            low_x, high_x, low_y, high_y = cells[fid]
            self.assertTrue(low_x <= minx and maxx <= high_x and low_y <= miny and maxy <= high_y, fid)
            self.assertLess(max(minx - low_x, high_x - maxx, miny - low_y, high_y - maxy), 2.0, fid)
        # Queries through GDAL's spatial filter, which takes the tree's rows that
        # may meet the query and keeps those that do: boxes around rows, and boxes
        # between them.
        import random
        rng = random.Random(20261218)
        queries = [(box[0] - 1.0, box[2] - 1.0, box[1] + 1.0, box[3] + 1.0) for box in list(boxes.values())[::7]]
        if boxes:
            low_x = min(box[0] for box in boxes.values())
            high_x = max(box[1] for box in boxes.values())
            low_y = min(box[2] for box in boxes.values())
            high_y = max(box[3] for box in boxes.values())
            for _ in range(200):
                x, y = rng.uniform(low_x, high_x), rng.uniform(low_y, high_y)
                side = rng.choice([10.0, 300.0, 5000.0])
                queries.append((x, y, x + side, y + side))
        for query in queries:
            layer.SetSpatialFilterRect(*query)
            found = {feature.GetFID() for feature in layer}
            low_x, low_y, high_x, high_y = query
            rectangle = ogr.CreateGeometryFromWkt(f"POLYGON (({low_x} {low_y}, {high_x} {low_y}, {high_x} {high_y}, "
                                                  f"{low_x} {high_y}, {low_x} {low_y}))")
            self.assertEqual(found, {fid for fid, geometry in geometries.items() if geometry.Intersects(rectangle)},
                             query)
        return boxes

    def schema(self, path):
        import sqlite3
        with sqlite3.connect(path) as db:
            return (sorted(db.execute("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                      "WHERE name LIKE 'rtree%' OR name = 'gpkg_extensions'")),
                    sorted(db.execute("SELECT * FROM gpkg_extensions")))

    def test_packed_as_gdal_writes_an_index_at_every_depth(self):
        from naroze import gpkg_index
        import random
        rng = random.Random(7)

        def points(count):
            return [f"POINT ({rng.uniform(6.4e6, 6.5e6)} {rng.uniform(5.7e6, 5.8e6)})" for _ in range(count)]
        # 51 cells fill a node: one row, a full root leaf, two leaves, and levels above.
        cases = {
            "none": [], "one": points(1), "a full leaf": points(51), "two leaves": points(52),
            "three levels": points(2700),
            "lines, polygons and rows without a box": [
                "LINESTRING (6430000 5816000, 6431000.5 5817000.25, 6432000 5816500)",
                None, "POINT EMPTY", "LINESTRING EMPTY",
                "POLYGON ((6430000 5816000, 6434000 5816000, 6434000 5819000, 6430000 5816000))",
                "MULTILINESTRING ((6430000 5816000, 6431000 5817000), (6440000 5826000, 6441000 5827000))",
                "POINT Z (6430100 5816100 12)", "LINESTRING ZM (6430000 5816000 1 2, 6430500 5816600 3 4)",
                "POINT (-6430100.5 -5816100.25)", "POINT (0 0)"] + points(120),
        }
        for name, geometries in cases.items():
            with self.subTest(name):
                path = unindexed_layer(os.path.join(WORK, f"index {name}.gpkg"), geometries)
                reference = indexed_by_gdal(path, os.path.join(WORK, f"index {name} by gdal.gpkg"))
                self.assertTrue(gpkg_index.build(path))
                self.assertEqual(self.schema(path), self.schema(reference))
                self.assertEqual(len(self.check_index(path)), len(self.check_index(reference)))

    def test_edits_after_the_packing_keep_the_index_sound(self):
        from naroze import gpkg_index
        from osgeo import gdal, ogr
        path = unindexed_layer(os.path.join(WORK, "index edited.gpkg"),
                               [f"POINT ({6.43e6 + 37.0 * k} {5.816e6 + 11.0 * (k % 97)})" for k in range(3000)])
        self.assertTrue(gpkg_index.build(path))
        source = gdal.OpenEx(path, gdal.OF_VECTOR | gdal.OF_UPDATE)
        layer = source.GetLayer(0)
        for k in range(200):
            feature = ogr.Feature(layer.GetLayerDefn())
            feature.SetGeometry(ogr.CreateGeometryFromWkt(f"LINESTRING ({6.5e6 + k} 5.9e6, {6.5e6 + k} 5.91e6)"))
            layer.CreateFeature(feature)
        for fid in range(1, 3000, 3):
            layer.DeleteFeature(fid)
        moved = layer.GetFeature(2)
        moved.SetGeometry(ogr.CreateGeometryFromWkt("POINT (6600000 5950000)"))
        layer.SetFeature(moved)
        source = None
        boxes = self.check_index(path)
        self.assertEqual(len(boxes), 3000 - 1000 + 200)

    def test_a_file_it_does_not_know_is_left_to_gdal_unchanged(self):
        import sqlite3
        from naroze import gpkg_index
        with_two = unindexed_layer(os.path.join(WORK, "index two tables.gpkg"), ["POINT (1 2)"])
        from osgeo import gdal, ogr
        source = gdal.OpenEx(with_two, gdal.OF_VECTOR | gdal.OF_UPDATE)
        source.CreateLayer("other", source.GetLayer(0).GetSpatialRef(), ogr.wkbPoint, ["SPATIAL_INDEX=NO"])
        source = None
        indexed = indexed_by_gdal(unindexed_layer(os.path.join(WORK, "index once.gpkg"), ["POINT (1 2)"]),
                                  os.path.join(WORK, "index twice.gpkg"))
        no_envelope = unindexed_layer(os.path.join(WORK, "index no envelope.gpkg"),
                                      ["POINT (1 2)", "LINESTRING (1 2, 3 4)"])
        with sqlite3.connect(no_envelope) as db:  # a line's blob without the box its header may leave out
            blob = db.execute("SELECT geom FROM rows WHERE fid = 2").fetchone()[0]
            db.execute("UPDATE rows SET geom = ? WHERE fid = 2", (blob[:3] + bytes([blob[3] & ~0x0E]) + blob[4:8]
                                                                  + blob[40:],))
        not_a_geopackage = os.path.join(WORK, "index not a geopackage.gpkg")
        with open(not_a_geopackage, "w") as text:
            text.write("fid,geom\n")
        for path in (with_two, indexed, no_envelope, not_a_geopackage):
            with self.subTest(os.path.basename(path)):
                with open(path, "rb") as before:
                    content = before.read()
                self.assertFalse(gpkg_index.build(path))
                with open(path, "rb") as after:
                    self.assertEqual(after.read(), content)

    def test_the_outputs_of_a_run_are_indexed_with_gdal_where_the_packer_declines(self):
        from naroze import gpkg_index
        from qgis.core import QgsFeatureSource
        layer = read_layer(make_layer(os.path.join(WORK, "index input.gpkg"), LINES))
        for packed in (True, False):
            with self.subTest(packed=packed):
                declined = gpkg_index.build
                if not packed:
                    gpkg_index.build = lambda path, errors=None: False
                try:
                    crossings = os.path.join(WORK, f"index crossings {packed}.gpkg")
                    pieces = os.path.join(WORK, f"index pieces {packed}.gpkg")
                    run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": crossings,
                                                            "PIECES": pieces})
                finally:
                    gpkg_index.build = declined
                for path in (crossings, pieces):
                    table = os.path.splitext(os.path.basename(path))[0]
                    self.assertEqual(read_layer(path).hasSpatialIndex(), QgsFeatureSource.SpatialIndexPresent)
                    self.check_index(path, table)
                    self.assertEqual([end for end in ("-wal", "-shm", "-journal") if os.path.exists(path + end)], [])


def long_lines(count=2000):
    """Lines enough for a cancel to come while the program runs."""
    return {k: [[(5816000.0 + 3.7 * i + k, 6429000.0 + 11.3 * i) for i in range(30)]] for k in range(count)}


def sqlite_dump(path):
    """Every schema entry and every row of a SQLite file, blobs as their bytes."""
    import contextlib
    import sqlite3
    with contextlib.closing(sqlite3.connect(path)) as db:
        return list(db.iterdump())


def left_in(folder):
    return sorted(os.listdir(folder))


def ogr_table(path, table):
    return f"ogr:dbname='{path}' table=\"{table}\" (geom)"


class OutputsTest(unittest.TestCase):
    """What a cancel or a failure leaves (only what was there before the run), and
    a run that fails where a row meant for an output is not in it."""

    def test_a_run_into_an_existing_geopackage_adds_layers_and_a_cancel_keeps_the_files_own(self):
        folder = os.path.join(WORK, "existing")
        os.makedirs(folder)
        path = make_layer(os.path.join(folder, "roads.gpkg"), long_lines())
        before = sqlite_dump(path)
        # The file's layer loaded, as in a project (QGIS 3.22 reopens a layer it has just added to a
        # file only through a connection it holds already).
        loaded = read_layer(path)
        feedback = CancelingFeedback(20.0)
        result = run_algorithm("naroze:sheetcrossings", {"INPUT": path, "SCALE": 0,
                                                         "CROSSINGS": ogr_table(path, "crossings"),
                                                         "PIECES": ogr_table(path, "pieces")}, feedback)
        self.assertTrue(feedback.isCanceled())
        self.assertEqual(result or {}, {})
        self.assertEqual(sqlite_dump(path), before)
        self.assertEqual(left_in(folder), ["roads.gpkg"])
        # Not canceled, the run adds its layers whole beside the file's own.
        short = make_layer(os.path.join(WORK, "existing input.gpkg"), LINES)
        run_algorithm("naroze:sheetcrossings", {"INPUT": short, "SCALE": 3, "CROSSINGS": ogr_table(path, "crossings"),
                                                "PIECES": ogr_table(path, "pieces")})
        in_memory = run_algorithm("naroze:sheetcrossings", {"INPUT": short, "SCALE": 3, "CROSSINGS": "memory:",
                                                            "PIECES": "memory:"})
        self.assertEqual(crossing_rows(f"{path}|layername=crossings"), crossing_rows(in_memory["CROSSINGS"]))
        self.assertEqual(read_layer(f"{path}|layername=pieces").featureCount(), in_memory["PIECES"].featureCount())
        self.assertEqual(read_layer(f"{path}|layername=roads").featureCount(), len(long_lines()))
        self.assertTrue(loaded.isValid())

    def test_what_a_canceled_or_failed_run_leaves_is_what_was_there(self):
        folder = os.path.join(WORK, "debris")
        os.makedirs(folder)
        layer = make_layer(os.path.join(WORK, "debris input.gpkg"), long_lines())
        not_a_folder = os.path.join(folder, "a file.txt")
        with open(not_a_folder, "w") as text:
            text.write("not a folder\n")
        # The outputs, whether the run is canceled, and the error it must end with (None: a cancel).
        cases = [("shapefiles", os.path.join(folder, "crossings.shp"), os.path.join(folder, "pieces.shp"), None),
                 ("new geopackages", os.path.join(folder, "crossings.gpkg"), os.path.join(folder, "pieces.gpkg"),
                  None),
                 ("pieces that cannot be made", os.path.join(folder, "crossings.gpkg"),
                  os.path.join(not_a_folder, "pieces.gpkg"), os.path.join(not_a_folder, "pieces.gpkg"))]
        from qgis.core import QgsProcessingException
        for name, crossings, pieces, error in cases:
            with self.subTest(name):
                parameters = {"INPUT": layer, "SCALE": 0, "CROSSINGS": crossings, "PIECES": pieces}
                if error is None:
                    feedback = CancelingFeedback(20.0)
                    self.assertEqual(run_algorithm("naroze:sheetcrossings", parameters, feedback) or {}, {})
                    self.assertTrue(feedback.isCanceled())
                else:
                    with self.assertRaises(QgsProcessingException) as raised:
                        run_algorithm("naroze:sheetcrossings", parameters)
                    self.assertIn(error, str(raised.exception))
                self.assertEqual(left_in(folder), ["a file.txt"])

    def test_rows_the_sink_refuses_fail_the_run(self):
        from qgis.core import QgsProcessingException
        folder = os.path.join(WORK, "one file")
        os.makedirs(folder)
        layer = make_layer(os.path.join(WORK, "one file input.gpkg"), LINES)
        path = os.path.join(folder, "both.gpkg")
        with self.assertRaises(QgsProcessingException) as raised:
            run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": path, "PIECES": path})
        crossings = sum(len(expected_walk(parts)[0]) for parts in LINES.values())
        message = str(raised.exception)
        self.assertRegex(message, rf"The output “Crossings” \({path}\) was not written whole: \d+ of the "
                                  rf"{crossings} rows meant for it (is|are) there \(.+\)")
        self.assertEqual(left_in(folder), [])

    def test_a_full_disk_fails_the_run_and_leaves_nothing(self):
        from qgis.core import QgsProcessingException
        if os.geteuid() != 0:
            self.skipTest("a small file system is mounted only where the tests run as root")
        folder = os.path.join(WORK, "small disk")
        os.makedirs(folder)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=320k", "tmpfs", folder], capture_output=True,
                                 text=True)
        if mounted.returncode != 0:
            self.skipTest(f"no small file system could be mounted: {mounted.stderr.strip()}")
        try:
            layer = make_layer(os.path.join(WORK, "full disk input.gpkg"), long_lines(400))
            with self.assertRaises(QgsProcessingException) as raised:
                run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 0,
                                                        "CROSSINGS": os.path.join(folder, "crossings.gpkg"),
                                                        "PIECES": os.path.join(folder, "pieces.gpkg")})
            self.assertIn("database or disk is full", str(raised.exception))
            self.assertRegex(str(raised.exception), r"\d+ of the \d+ rows meant for it")
            self.assertEqual(left_in(folder), [])
            # Layers added to a file on that disk: a layer the full disk keeps from being dropped is
            # named as left, never said to be removed; the file's own layer stays whole.
            path = make_layer(os.path.join(folder, "roads.gpkg"), LINES)
            with self.assertRaises(QgsProcessingException) as raised:
                run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 0,
                                                        "CROSSINGS": ogr_table(path, "crossings"),
                                                        "PIECES": ogr_table(path, "pieces")})
            message = str(raised.exception)
            from osgeo import gdal
            source = gdal.OpenEx(path, gdal.OF_VECTOR)
            added = [source.GetLayer(i).GetName() for i in range(source.GetLayerCount())]
            source = None
            added.remove("roads")
            for table in added:
                self.assertIn(f"the layer {table} is left in {path}", message)
            self.assertEqual("What the run made of its outputs is removed." in message, not added, message)
            self.assertEqual(read_layer(f"{path}|layername=roads").featureCount(), len(LINES))
        finally:
            subprocess.run(["umount", folder], check=True)

    def test_an_index_without_its_parts_is_named(self):
        import sqlite3
        from naroze import gpkg_index
        layer = make_layer(os.path.join(WORK, "index check input.gpkg"), {3: LINES[3]})
        packed = gpkg_index.build

        def without(sql):
            def build(path, errors=None):
                self.assertTrue(packed(path, errors))
                with sqlite3.connect(path) as db:
                    db.execute(sql)
                return True
            return build
        cases = [('DROP TRIGGER "rtree_{t}_geom_update3"', "no the triggers rtree_{t}_geom_update3"),
                 ('DELETE FROM gpkg_extensions', "no its row in gpkg_extensions"),
                 ('DROP TABLE "rtree_{t}_geom"', "no the R-tree rtree_{t}_geom")]
        for sql, missing in cases:
            with self.subTest(sql):
                path = os.path.join(WORK, f"checked {len(missing)}.gpkg")
                table = os.path.splitext(os.path.basename(path))[0]
                gpkg_index.build = without(sql.format(t=table))
                feedback = LoggingFeedback()
                try:
                    run_algorithm("naroze:sheetindex", {"INPUT": layer, "SCALE": 3, "OUTPUT": path}, feedback)
                finally:
                    gpkg_index.build = packed
                self.assertEqual(len(feedback.warnings), 1, feedback.warnings)
                self.assertIn(f"The layer {path} could not be given a spatial index ({missing.format(t=table)}",
                              feedback.warnings[0])
                self.assertFalse([name for name in os.listdir(WORK) if name.startswith(table + ".gpkg-")])


GUIDES = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", name)
          for name in ("guide.en.md", "guide.pl.md")]


def guide_blocks(path, language):
    """The text of each block of a guide fenced as the language."""
    import re
    with open(path, encoding="utf-8") as guide:
        return re.findall(r"^```%s\n(.*?)^```$" % language, guide.read(), re.S | re.M)


class GuideTest(unittest.TestCase):
    def test_the_guides_qgis_process_commands_run_as_written(self):
        debian = [[block for block in guide_blocks(path, "sh") if "qgis_process.bin" in block] for path in GUIDES]
        self.assertEqual(len(debian[0]), 1)
        self.assertEqual(debian[0], debian[1], "the two guides give the same commands")
        (commands,) = debian[0]
        # The other platforms' commands are the same, run by their own program.
        for path in GUIDES:
            with self.subTest(path=os.path.basename(path)):
                self.assertIn(commands.replace("QT_QPA_PLATFORM=offscreen qgis_process.bin", "qgis_process"),
                              guide_blocks(path, "sh"))
                self.assertEqual(guide_blocks(path, "bat"), [
                    commands.replace("QT_QPA_PLATFORM=offscreen qgis_process.bin", "qgis_process-qgis")])
        folder = os.path.join(WORK, "guide")
        os.makedirs(folder)
        line = [(5816000.3, 6429000.7), (5817500.0, 6430000.25), (5818600.1, 6433100.9)]  # the guides' example
        make_layer(os.path.join(folder, "lines.gpkg"), {1: [line]})
        # As a shell without a display runs them: the commands themselves choose the offscreen platform.
        # A profile of its own, where the plugin is installed and not yet enabled.
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        environment["HOME"] = os.path.join(WORK, "guide home")
        shutil.copytree(os.path.join(PLUGINS, "naroze"), os.path.join(
            environment["HOME"], os.path.relpath(PLUGINS, os.environ["HOME"]), "naroze"))
        result = subprocess.run(["sh", "-e", "-c", commands], cwd=folder, env=environment, capture_output=True,
                                text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        (rows,) = crossing_rows(os.path.join(folder, "crossings.gpkg")).values()
        self.assertEqual(rows, expected_walk([line])[0])
        self.assertEqual([row[2:] for row in rows], [("6.179.12.3", "6.179.12.1", "5817500.00", "6430000.25"),
                                                     ("6.179.12.1", "6.179.12.2", "5818209.50", "6432000.00")])


class PictureTest(unittest.TestCase):
    def test_the_example_renders_offscreen(self):
        from qgis.core import QgsMapRendererParallelJob, QgsMapSettings, QgsRectangle
        from qgis.PyQt.QtCore import QSize
        from qgis.PyQt.QtGui import QColor
        lines = {1: LINES[1], 3: LINES[3], 4: LINES[4]}
        layer = read_layer(make_layer(os.path.join(WORK, "picture.gpkg"), lines))
        result = run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": "memory:",
                                                         "PIECES": "memory:"})
        index = run_algorithm("naroze:sheetindex", {"INPUT": layer, "SCALE": 3, "OUTPUT": "memory:"})["OUTPUT"]
        index.renderer().symbol().setColor(QColor(232, 240, 224))
        index.renderer().symbol().symbolLayer(0).setStrokeColor(QColor(74, 107, 53))
        layer.renderer().symbol().setColor(QColor(30, 30, 30))
        layer.renderer().symbol().setWidth(0.6)
        crossings = result["CROSSINGS"]
        crossings.renderer().symbol().setColor(QColor(179, 38, 30))
        crossings.renderer().symbol().setSize(3.0)
        from qgis.core import QgsPalLayerSettings, QgsVectorLayerSimpleLabeling
        labels = QgsPalLayerSettings()
        labels.fieldName = "sheet"
        labels.placement = QgsPalLayerSettings.OverPoint
        index.setLabeling(QgsVectorLayerSimpleLabeling(labels))
        index.setLabelsEnabled(True)
        settings = QgsMapSettings()
        settings.setLayers([crossings, layer, index])
        settings.setDestinationCrs(layer.crs())
        settings.setBackgroundColor(QColor(255, 255, 255))
        settings.setOutputSize(QSize(800, 560))
        extent = QgsRectangle(index.extent())
        extent.grow(300)
        settings.setExtent(extent)
        job = QgsMapRendererParallelJob(settings)
        job.start()
        job.waitForFinished()
        image = job.renderedImage()
        colors = {image.pixel(x, y) for x in range(0, image.width(), 4) for y in range(0, image.height(), 4)}
        self.assertGreater(len(colors), 4, "a blank picture")
        red = sum(1 for x in range(image.width()) for y in range(image.height())
                  if QColor(image.pixel(x, y)).red() > 150 and QColor(image.pixel(x, y)).green() < 80)
        self.assertGreater(red, 20, "no crossing point drawn")
        if ARGS.picture:
            self.assertTrue(image.save(ARGS.picture, "PNG"))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--sheets", required=True)
    parser.add_argument("--batch", required=True)
    parser.add_argument("--picture")
    ARGS, rest = parser.parse_known_args()
    # NAROZE_QGIS_ONLY: the tests to run, by class or class.method (tests/mutants.py).
    unittest.main(argv=[sys.argv[0]] + rest + os.environ.get("NAROZE_QGIS_ONLY", "").split(), verbosity=2)
