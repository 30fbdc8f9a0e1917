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
}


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
    return " ".join(repr(float(v)) for v in values)


def expected_walk(parts, scale="1:5000"):
    """Crossings and the sheets of the pieces of a feature, from naroze-sheets
    itself: each segment's cross answer, and at a vertex where the sheets change,
    the vertex as cross --sheet writes an end that is A."""
    crossings, sheets = [], []
    for part, vertices in enumerate(parts):
        last = None
        for i in range(len(vertices) - 1):
            a, b = vertices[i], vertices[i + 1]
            if a == b:
                continue
            (answer,) = cross(record(*a, *b) + "\n", "--scale", scale)
            fields = answer.split(" ")
            ids = fields[0::3]
            if last is not None and ids[0] != last:
                (piece,) = cross(record(*a, *a) + "\n", "--sheet", last)
                x_txt, y_txt = piece.split(" ")[:2]
                crossings.append((part, i, last, ids[0], x_txt, y_txt))
                sheets.append((part, ids[0]))
            elif last is None:
                sheets.append((part, ids[0]))
            for k in range(1, len(ids)):
                crossings.append((part, i, ids[k - 1], ids[k], fields[3 * k - 2], fields[3 * k - 1]))
                sheets.append((part, ids[k]))
            last = ids[-1]
    return crossings, sheets


def make_layer(path, lines, crs=CRS, empty=()):
    from qgis.core import (QgsCoordinateTransformContext, QgsFeature, QgsField, QgsGeometry, QgsPointXY,
                           QgsVectorFileWriter, QgsVectorLayer)
    from qgis.PyQt.QtCore import QVariant
    layer = QgsVectorLayer(f"MultiLineString?crs={crs}", "lines", "memory")
    layer.dataProvider().addAttributes([QgsField("name", QVariant.String)])
    layer.updateFields()
    features = []
    for key, parts in lines.items():
        feature = QgsFeature(layer.fields())
        feature.setAttributes([f"line {key}"])
        # QGIS's x is the easting Y, its y the northing X.
        feature.setGeometry(QgsGeometry.fromMultiPolylineXY([[QgsPointXY(y, x) for x, y in part] for part in parts]))
        features.append(feature)
    for name in empty:
        feature = QgsFeature(layer.fields())
        feature.setAttributes([name])
        features.append(feature)
    layer.dataProvider().addFeatures(features)
    options = QgsVectorFileWriter.SaveVectorOptions()
    options.driverName = "GPKG"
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
                self.errors, self.warnings = [], []

            def reportError(self, error, fatal=False):  # noqa: N802
                self.errors.append(error)

            def pushWarning(self, warning):  # noqa: N802
                self.warnings.append(warning)
        return Feedback()


def run_algorithm(name, parameters, feedback=None):
    import processing
    from qgis.core import QgsProcessingContext
    context = QgsProcessingContext()
    return processing.run(name, parameters, context=context, feedback=feedback)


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
        got = {}
        for feature in read_layer(self.crossings_path).getFeatures():
            got.setdefault(feature["fid_in"], []).append(
                (feature["part"], feature["vertex"], feature["sheet_from"], feature["sheet_to"], feature["x_txt"],
                 feature["y_txt"]))
        for key, parts in LINES.items():
            with self.subTest(line=key):
                expected, _ = expected_walk(parts)
                self.assertEqual(got.get(self.fids[f"line {key}"], []), expected)
        self.assertIn((0, 1, "6.179.12.3", "6.179.12.1", "5817500.00", "6430000.13"), got[self.fids["line 1"]],
                      "the crossing at a vertex")
        self.assertEqual(got.get(self.fids["line 2"], []), [], "a line that only touches a frame line")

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
        pieces = {}
        for feature in read_layer(self.pieces_path).getFeatures():
            line = feature.geometry().asPolyline()
            pieces.setdefault(feature["fid_in"], []).append(
                (feature["part"], feature["sheet"], [(p.y(), p.x()) for p in line]))
        for key, parts in LINES.items():
            with self.subTest(line=key):
                crossings, sheets = expected_walk(parts)
                own = pieces[self.fids[f"line {key}"]]
                self.assertEqual([(part, sheet) for part, sheet, _ in own], sheets)
                for part, vertices in enumerate(parts):
                    on_part = [piece for piece_part, _, piece in own if piece_part == part]
                    part_crossings = [c for c in crossings if c[0] == part]
                    self.assertEqual(on_part[0][0], vertices[0])
                    self.assertEqual(on_part[-1][-1], vertices[-1])
                    # Each piece ends where the next begins, at a crossing's digits or at a vertex.
                    self.assertEqual(len(on_part), len(part_crossings) + 1)
                    for first, second, crossing in zip(on_part, on_part[1:], part_crossings):
                        self.assertEqual(first[-1], second[0])
                        self.assertAlmostEqual(first[-1][0], float(crossing[4]), delta=0.005)
                        self.assertAlmostEqual(first[-1][1], float(crossing[5]), delta=0.005)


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


class CornerTest(unittest.TestCase):
    def test_rows_give_naroze_batch_answers_and_errors_as_attributes(self):
        from qgis.core import QgsFeature, QgsField, QgsVectorLayer
        from qgis.PyQt.QtCore import QVariant
        rows = [(100.0, 200.0, 300.0, 600.0, "X", 200.0),
                (5816000.123456789, 6429000.1, 5818000.7, 6433000.3, "Y", 6432000.0),
                (0.0, 0.0, 1.0, 1.0, "X", 0.015),
                (0.0, 0.0, 0.0, 5.0, "X", 1.0),          # division by zero
                (1.0, 1.0, 1.0, 1.0, "Y", 1.0),          # the same points
                (0.0, 0.0, 1.0, 1.0, "x", 2.0)]          # not an axis
        table = QgsVectorLayer("None", "table", "memory")
        table.dataProvider().addAttributes([QgsField(n, QVariant.Double) for n in ("xA", "yA", "xB", "yB")]
                                           + [QgsField("axis", QVariant.String), QgsField("known", QVariant.String)])
        table.updateFields()
        features = []
        for row in rows:
            feature = QgsFeature(table.fields())
            feature.setAttributes(list(row[:5]) + [repr(row[5])])
            features.append(feature)
        blank = QgsFeature(table.fields())
        blank.setAttributes([1.0, 2.0, 3.0, 4.0, "X", None])
        features.append(blank)
        table.dataProvider().addFeatures(features)
        feedback = LoggingFeedback()
        parameters = {name.upper(): name for name in ("xA", "yA", "xB", "yB", "axis", "known")}
        parameters.update({"INPUT": table, "CRS": CRS, "OUTPUT": "memory:"})
        result = run_algorithm("naroze:corner", parameters, feedback)
        got = [(plain(f["x_txt"]), plain(f["y_txt"]), plain(f["error"]), f.geometry())
               for f in result["OUTPUT"].getFeatures()]
        records = "".join(" ".join([repr(r[0]), repr(r[1]), repr(r[2]), repr(r[3]), r[4], repr(r[5])]) + "\n"
                          for r in rows)
        answers = program(ARGS.batch, [], records).splitlines()
        self.assertEqual(len(got), len(rows) + 1)
        for (x_txt, y_txt, error, geometry), answer in zip(got, answers):
            with self.subTest(answer=answer):
                if answer.startswith("ERROR"):
                    self.assertEqual((x_txt, y_txt, error), (None, None, answer))
                    self.assertTrue(geometry.isNull())
                else:
                    self.assertEqual(f"{x_txt} {y_txt}", answer)
                    self.assertIsNone(error)
                    self.assertEqual((geometry.asPoint().y(), geometry.asPoint().x()), (float(x_txt), float(y_txt)))
        self.assertEqual(answers[0], "200.00 400.00")
        self.assertIn("known", got[-1][2])
        self.assertEqual(len(feedback.warnings), 1)
        self.assertIn("4 of 7", feedback.warnings[0])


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

    def test_bad_features_are_reported_and_the_rest_answered(self):
        lines = {1: LINES[3],
                 2: [[(5816000.0, 6430000.0)]],                              # one vertex
                 3: [[(5816000.0, 6990000.0), (5816000.0, 7400000.0)]],      # zones 6 and 7
                 4: [[(4000000.0, 6430000.0), (4000100.0, 6430000.0)]],      # south of the index
                 5: [[(5816000.0, 7430000.0), (5817000.0, 7431000.0)]],      # zone 7 in a zone 6 CRS
                 6: [[(5816000.0, 6430000.0), (5816000.0, 6430000.0)]]}      # of no length
        layer = make_layer(os.path.join(WORK, "bad.gpkg"), lines, empty=["empty"])
        fids = names_to_fids(layer)
        feedback = LoggingFeedback()
        result = run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": "memory:",
                                                         "PIECES": "memory:"}, feedback)
        errors = {f["fid_in"]: f["error"] for f in result["PIECES"].getFeatures() if plain(f["error"])}
        self.assertEqual(set(errors), {fids[name] for name in ("line 2", "line 3", "line 4", "line 5", "line 6",
                                                               "empty")})
        self.assertIn("different zones (6 and 7)", errors[fids["line 3"]])
        self.assertIn("outside the sheet index", errors[fids["line 4"]])
        self.assertIn("zone 7", errors[fids["line 5"]])
        self.assertIn("no length", errors[fids["line 6"]])
        self.assertEqual(len(feedback.errors), 6)
        self.assertTrue(all(error.startswith("Feature ") for error in feedback.errors), feedback.errors)
        expected, _ = expected_walk(LINES[3])
        got = [(f["part"], f["vertex"], f["sheet_from"], f["sheet_to"], f["x_txt"], f["y_txt"])
               for f in result["CROSSINGS"].getFeatures()]
        self.assertEqual(got, expected)

    def test_a_cancel_while_the_program_runs_leaves_no_output(self):
        vertices = [(5816000.0 + 3.7 * i, 6429000.0 + 11.3 * i) for i in range(20000)]
        layer = make_layer(os.path.join(WORK, "long.gpkg"), {1: [vertices]})
        crossings = os.path.join(WORK, "canceled_crossings.gpkg")
        pieces = os.path.join(WORK, "canceled_pieces.gpkg")
        feedback = CancelingFeedback(20.0)
        result = run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 0, "CROSSINGS": crossings,
                                                         "PIECES": pieces}, feedback)
        self.assertTrue(feedback.isCanceled())
        self.assertFalse(os.path.exists(crossings))
        self.assertFalse(os.path.exists(pieces))
        self.assertNotIn("CROSSINGS", result or {})

    def test_a_program_that_cannot_run_is_named_with_why(self):
        from processing.core.ProcessingConfig import ProcessingConfig
        from qgis.core import QgsProcessingException
        missing = os.path.join(WORK, "not-a-program")
        with open(missing, "w") as text:
            text.write("text, not a program\n")
        ProcessingConfig.setSettingValue("NAROZE_SHEETS_PROGRAM", missing)
        try:
            layer = make_layer(os.path.join(WORK, "one.gpkg"), {1: LINES[3]})
            with self.assertRaises(QgsProcessingException) as raised:
                run_algorithm("naroze:sheetcrossings", {"INPUT": layer, "SCALE": 3, "CROSSINGS": "memory:",
                                                        "PIECES": "memory:"})
        finally:
            ProcessingConfig.setSettingValue("NAROZE_SHEETS_PROGRAM", "")
        self.assertIn(missing, str(raised.exception))
        self.assertIn("Exec format error", str(raised.exception))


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


    def test_both_languages_fill_the_same_places(self):
        import string
        from naroze import texts
        for key, pair in texts._TEXTS.items():
            with self.subTest(key=key):
                english, polish = ({name for _, name, _, _ in string.Formatter().parse(text) if name} for text in pair)
                self.assertEqual(english, polish)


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
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
