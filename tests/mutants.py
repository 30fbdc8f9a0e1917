#!/usr/bin/python3
"""How strong the suite is: small faults put into a scratch copy of the code one
at a time, each a change a developer could make by mistake, and the relevant
part of the suite run on each. A mutant is caught when the build or a test
fails. A developer's tool, not a CI step:

  tests/mutants.py [--work DIR] [--only NAME]...

The first run configures and builds the copy (a few minutes); each mutant then
rebuilds only what it touches. Every survivor needs a test or a reason. What
the builds and the tests wrote is in DIR's build.log, tests.log and mutant.log.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The tests left out for each kind of mutant (ctest -E).
UNIT = "limits|SheetsAgainst|ExactReference|soft_extended|batch_against"
SHEETS = "limits|ExactReference|soft_extended|batch_against"
STREAM = "limits[.](answer|skip|out_of|batch_stream|batch_long)|SheetsAgainst|ExactReference|soft_extended|batch_against"
# The sheets program's listings: with their limit tests (limits.sheets_*).
LISTING = "limits[.](answer|skip|out_of|batch)|SheetsAgainst|ExactReference|soft_extended|batch_against"
# The page's mutants: its build (wasm, beside the copy's native programs) and its test in Chromium.
PAGE = "page"

# The QGIS plugin's mutants run the plugin's tests named after "qgis:" (ctest -L qgis).
QGIS_PROGRAMS = "qgis:ProgramsTest"
QGIS_SYSTEM = "qgis:SystemProgramsTest"
QGIS_INDEX = "qgis:SpatialIndexTest"

# (name, file, the text as it is, the text of the mutant, the tests left out, or "qgis:" and the tests run)
MUTANTS = [
    # Geometries as hexadecimal WKB.
    ("WKB big-endian read as little-endian", "records/wkb.cpp", "little_ = order == 1;", "little_ = true;", UNIT),
    ("WKB ring left open", "records/wkb.cpp",
     "if (ring && (g_.vertices.back().x != first.x", "if (false && (g_.vertices.back().x != first.x", UNIT),
    ("WKB bytes after the geometry taken", "records/wkb.cpp", "if (at_ != bytes_.size()) {", "if (false) {", UNIT),
    ("WKB crossings not the doubles of their digits", "sheets_tool/wkt_records.cpp",
     "records::appendWkbVertex(out, asWritten(y, pointFormat), asWritten(x, pointFormat));",
     "records::appendWkbVertex(out, y, x);", UNIT),
    ("WKB count of a ring's last piece", "sheets_tool/wkt_records.cpp",
     "pointCount_ += firstPieceCount_ - 1;", "++pointCount_;", UNIT),
    ("rings that cross cut as one polygon", "sheets/sheet_cut.cpp",
     "if (r == 0 && (properCrossing(rings) || misplacedHole(rings))) {", "if (false) {", SHEETS),
    ("a polygon's record held to the common limit", "sheets_tool/wkt_records.h",
     "return rows_ == WktRows::sheet ? records::kMaxLineLength : kMaxLineRecordLength;",
     "return records::kMaxLineLength;", UNIT),
    ("the plugin's distinct sheets hold the frames asked for", "qgis/naroze/pieces.py",
     "return sorted(self.named,", "return sorted(self.known,", "qgis:SheetsOfLinesAndPointsTest SheetsOfPolygonsTest"),
    ("a program's part fault in its own words", "qgis/naroze/texts.py",
     "            return tr(key).format(part=int(fault.group(1)))", "            pass", "qgis:SheetsOfPolygonsTest"),
    ("quoted field of two characters kept", "records/fields.h",
     "field.size() >= 2 && field.front() == '\"'", "field.size() > 2 && field.front() == '\"'", UNIT),
    ("comma hint lost on overflow", "records/fields.cpp",
     "return decimalComma ? FieldFault::overflow : FieldFault::decimalComma;", "return FieldFault::overflow;", UNIT),
    ("line numbers after a header", "records/record_stream.cpp",
     "                lineNumber_ = 1;", "                lineNumber_ = 0;", UNIT),
    ("failed record outranks an unreadable file", "records/record_stream.cpp",
     "if (unreadable_) return 2;", "if (unreadable_ && !anyFailed_) return 2;", UNIT),
    ("axis of 16 characters not shown", "batch/record.cpp", "axis.size() <= 16", "axis.size() < 16", UNIT),
    ("digit test accepts ':'", "numbers/number_token.cpp",
     "(values + 0x7676767676767676u)", "(values + 0x7575757575757575u)", UNIT),
    ("line limit off by one", "records/record_stream.cpp",
     "(line.ends_with('\\r') ? 1 : 0) <= maxLineLength", "(line.ends_with('\\r') ? 1 : 0) < maxLineLength", STREAM),
    # The sheets and the record stream.
    ("walk south from a frame line starts north of it", "sheets/sheet_walk.cpp",
     "index_ = to < from ? (offset - 1) / step_ : offset / step_;", "index_ = offset / step_;", SHEETS),
    ("a frame line at B counted as crossed", "sheets/sheet_walk.cpp",
     "return direction_ > 0 ? line < to_ : line > to_;", "return direction_ > 0 ? line <= to_ : line >= to_;", SHEETS),
    ("crossings ordered by the wrong products", "sheets/sheet_walk.cpp",
     "compareProducts(rows.distance(), columns.length(), columns.distance(), rows.length())",
     "compareProducts(rows.distance(), rows.length(), columns.distance(), columns.length())", SHEETS),
    ("the sheet's frame half open", "sheets/sheet_piece.cpp",
     "band.meets = from >= low && from <= high;", "band.meets = from >= low && from < high;", SHEETS),
    ("quarters numbered from the south", "sheets/sheet_index.cpp",
     "return (rowInSheet == 1 ? 1 : 3) + static_cast<int>(columnInSheet);",
     "return (rowInSheet == 0 ? 1 : 3) + static_cast<int>(columnInSheet);", SHEETS),
    ("the index's east edge in the index", "sheets/sheet_index.cpp",
     "y < static_cast<double>(eastEdgeOf(zone))", "y <= static_cast<double>(eastEdgeOf(zone))", SHEETS),
    ("a row below the index's band accepted", "sheets/sheet_index.cpp",
     "*row < kFirstRow", "*row < 0", SHEETS),
    ("a rectangle ending on the index's east edge refused", "sheets_tool/sheets_run.cpp",
     "yE > static_cast<double>(sheets::eastEdgeOf(*zone))", "yE >= static_cast<double>(sheets::eastEdgeOf(*zone))",
     SHEETS),
    ("a ring's closing crossing lost", "sheets/sheet_line.cpp",
     "if (ring && !(*joined.first() == *joined.last())) {", "if (false) {", SHEETS),
    ("a vertex's change of sheet not written", "sheets/sheet_line.cpp",
     "out_.vertexCrossing(firstVertex_, x_, y_);", "", SHEETS),
    ("a swapped point given no hint", "sheets/sheet_index.cpp",
     "if (zoneOf(y, x)) return", "if (zoneOf(x, y)) return", SHEETS),
    ("a chosen column counted from 0", "records/columns.cpp",
     "picked.values.push_back(picked.all[n - 1]);", "picked.values.push_back(picked.all[n < count ? n : n - 1]);",
     UNIT),
    ("portable product ignores the low word's order", "numbers/wide_product.h",
     ": (p.low > q.low) - (p.low < q.low);", ": (p.low > q.low);", UNIT),
    ("no room for a CR before a line end", "records/record_stream.cpp",
     "end - begin > maxLineLength_ + 1)", "end - begin > maxLineLength_)", STREAM),
    ("a CR counted in the line's length", "records/record_stream.cpp",
     "(line.ends_with('\\r') ? 1 : 0) <= maxLineLength", "0 <= maxLineLength", STREAM),
    ("a last line without LF keeps its CR", "records/record_stream.cpp",
     "lines.assign(1, withoutCarriageReturn(last));", "lines.assign(1, last);", STREAM),
    ("cover lists the sheet east of the rectangle", "sheets_tool/sheets_run.cpp",
     "(exactCoordinate(yE) - west - 1)", "(exactCoordinate(yE) - west)", SHEETS),
    ("a southward piece's frame lines taken northward", "sheets/sheet_piece.cpp",
     "band.enterLine = highMetres;\n        band.leaveLine = lowMetres;",
     "band.enterLine = lowMetres;\n        band.leaveLine = highMetres;", SHEETS),
    ("a rectangle ending on the index's north edge refused", "sheets_tool/sheets_run.cpp",
     "xN > static_cast<double>(sheets::kNorthEdge)", "xN >= static_cast<double>(sheets::kNorthEdge)", SHEETS),
    ("a listing held whole and written at the end", "sheets_tool/sheets_run.cpp",
     "        if (out_.size() >= kOutputBlock) flush();\n", "", LISTING),
    ("a listing's reader gone taken for a failed write", "sheets_tool/sheets_run.cpp",
     "        if (code_ == EPIPE) return system_.readerGone();\n", "", LISTING),
    ("cross --sheet takes its id untrimmed", "sheets_tool/sheet_options.cpp",
     "sheets::sheetFromId(records::trimmed(value))", "sheets::sheetFromId(value)", SHEETS),
    ("a repeated vertex walked as a segment", "sheets/sheet_line.cpp",
     "        if (a[0] == b[0] && a[1] == b[1]) continue;\n", "", UNIT),
    ("the sheet mode's second dot drawn at (Y, X)", "web/page.js",
     "[[number(f[0]), number(f[1])], [number(f[2]), number(f[3])]]",
     "[[number(f[0]), number(f[1])], [number(f[3]), number(f[2])]]", PAGE),
    # The QGIS plugin's runs of the programs.
    ("fewer answers than records taken", "qgis/naroze/programs.py",
     "if status not in (0, 1) or answers != records:", "if status not in (0, 1):", QGIS_PROGRAMS),
    ("a CR left at the end of an answer", "qgis/naroze/programs.py",
     'line = raw.decode("latin-1").rstrip("\\r\\n")', 'line = raw.decode("latin-1").rstrip("\\n")',
     QGIS_PROGRAMS),
    ("a cancel at the last check not seen", "qgis/naroze/programs.py",
     "if canceled or (feedback is not None and feedback.isCanceled()):", "if canceled:", QGIS_PROGRAMS),
    ("no answers taken while the records are written", "qgis/naroze/programs.py",
     "                take(False)\n", "", QGIS_PROGRAMS),
    # The Debian package's plugin and the system's programs.
    ("the system's programs not looked for", "qgis/naroze/common.py",
     "settings.configured(name) or settings.system_program(name)", "settings.configured(name)", QGIS_SYSTEM),
    ("a relative folder of system programs taken", "qgis/naroze/settings.py",
     'if os.path.isabs(folder) else ""', 'if folder else ""', QGIS_SYSTEM),
    ("a configured program's path not stripped", "qgis/naroze/settings.py",
     '(ProcessingConfig.getSetting(name) or "").strip()', '(ProcessingConfig.getSetting(name) or "")', QGIS_SYSTEM),
    # A part's vertices from its WKB.
    ("an ISO M read as a plain point", "qgis/naroze/wkb.py",
     "{1: 1, 2: 1, 3: 2}", "{1: 1, 2: 0, 3: 2}", "qgis:WkbTest"),
    ("a big-endian polygon's counts read little-endian", "qgis/naroze/wkb.py",
     'return offset\n        (count,) = struct.unpack_from(order + "I", wkb, offset)',
     'return offset\n        (count,) = struct.unpack_from("<I", wkb, offset)',
     "qgis:WkbTest"),
    # The walk of a part's answer into pieces.
    ("a repeated vertex kept twice in a piece", "qgis/naroze/walk.py",
     "repeats = any(map(operator.eq, vertices, itertools.islice(vertices, 1, None)))", "repeats = False",
     "qgis:CrossingsTest PolygonsTest"),
    # The packed spatial index of a GeoPackage output.
    ("a box rounded to the nearest 32-bit float", "qgis/naroze/gpkg_index.py",
     "_WIDEN = 2.0 ** -23", "_WIDEN = 0.0", QGIS_INDEX),
    ("the root one level short", "qgis/naroze/gpkg_index.py",
     "self.node(level, self.parent_table, depth, number=1)", "self.node(level, self.parent_table, depth - 1, number=1)",
     QGIS_INDEX),
    ("a leaf's rows given the next leaf", "qgis/naroze/gpkg_index.py",
     "[(cell[0], number) for cell in cells]", "[(cell[0], number + 1) for cell in cells]", QGIS_INDEX),
    ("the last rows short of a statement lost", "qgis/naroze/gpkg_index.py",
     "        if batch:\n", "        if len(batch) == _ROWS_A_STATEMENT:\n", QGIS_INDEX),
    ("an empty geometry indexed", "qgis/naroze/gpkg_index.py",
     "            continue  # an empty geometry is not indexed", "            pass", QGIS_INDEX),
]


def run(command, cwd, log):
    with open(log, "ab") as out:
        return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT).returncode


def preset_of(tests):
    return "wasm" if tests == PAGE else "release"


def ctest(source, tests, env, log, *extra):
    """Runs the tests of a mutant: all but `tests`, the page's, or the QGIS plugin's tests that follow "qgis:"."""
    if tests.startswith("qgis:"):
        command, env = ["ctest", "--preset", "release", "-L", "qgis"], dict(env, NAROZE_QGIS_ONLY=tests[5:])
    elif tests == PAGE:
        command = ["ctest", "--preset", "wasm"]
    else:
        command = ["ctest", "--preset", "release", "-E", tests]
    with open(log, "ab") as out:
        return subprocess.run(command + list(extra), cwd=source, env=env, stdout=out,
                              stderr=subprocess.STDOUT).returncode


def prepare(work, page):
    # The tree as it is now, each file copied with its time, so that a later run
    # rebuilds only what changed.
    source = os.path.join(work, "src")
    files = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                           capture_output=True, text=True, check=True).stdout
    for name in files.splitlines():
        if not os.path.isfile(os.path.join(ROOT, name)):
            continue  # removed and not yet committed
        target = os.path.join(source, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(ROOT, name), target)
    log = os.path.join(work, "build.log")
    # The plugin's zip carries the Windows programs of this tree's own build.
    windows = os.path.join(ROOT, "build", "mingw-x64")
    if run(["cmake", "--preset", "release", "-DNAROZE_BUILD_BENCHMARKS=OFF", "-DNAROZE_QGIS_TESTS=ON",
            f"-DNAROZE_WINDOWS64_BUILD={windows}"], source, log) != 0 or \
            run(["cmake", "--build", "--preset", "release"], source, log) != 0:
        sys.exit(f"the unmutated copy does not build; see {log}")
    programs = os.path.join(source, "build", "release")
    if page and (run(["cmake", "--preset", "wasm", f"-DNAROZE_NATIVE_BATCH={programs}/naroze-batch",
                      f"-DNAROZE_NATIVE_SHEETS={programs}/naroze-sheets"], source, log) != 0 or
                 run(["cmake", "--build", "--preset", "wasm"], source, log) != 0):
        sys.exit(f"the unmutated copy's page does not build; see {log}")
    return source


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", default="/tmp/naroze-mutants")
    parser.add_argument("--only", action="append")
    parser.add_argument("--check", action="store_true",
                        help="only check that each mutant's text is once in its file, as the tree is")
    args = parser.parse_args()
    chosen = [m for m in MUTANTS if not args.only or m[0] in args.only]
    if args.check:
        stale = [f"{name}: the text to change is not once in {path}" for name, path, original, _, _ in chosen
                 if open(os.path.join(ROOT, path)).read().count(original) != 1]
        print("\n".join(stale + [f"mutants' texts: {len(chosen) - len(stale)} passed, {len(stale)} failed"]))
        sys.exit(1 if stale else 0)
    source = prepare(args.work, any(m[4] == PAGE for m in chosen))
    env = dict(os.environ, NAROZE_TEST_COUNT_DIVISOR="10")
    caught = 0
    # A mutant counts as caught only where the same tests pass without it.
    for tests in sorted({m[4] for m in chosen}):
        log = os.path.join(args.work, "tests.log")
        if ctest(source, tests, env, log) != 0:
            sys.exit(f"the unmutated copy fails the tests ({tests}); see {log}")
    print(f"{'mutant':52} {'file':28} result")
    for name, path, original, mutant, tests in chosen:
        file = os.path.join(source, path)
        with open(file) as f:
            text = f.read()
        if text.count(original) != 1:
            sys.exit(f"{name}: the text to change is not once in {path}")
        start = time.monotonic()
        log = os.path.join(args.work, "mutant.log")
        try:
            with open(file, "w") as f:
                f.write(text.replace(original, mutant))
            if run(["cmake", "--build", "--preset", preset_of(tests)], source, log) != 0:
                result = "caught (build)"
            else:
                status = ctest(source, tests, env, log, "--stop-on-failure")
                result = "caught" if status != 0 else "SURVIVED"
        finally:
            with open(file, "w") as f:
                f.write(text)
        caught += result.startswith("caught")
        print(f"{name:52} {path:28} {result} ({time.monotonic() - start:.0f} s)", flush=True)
    for preset in sorted({preset_of(m[4]) for m in chosen}):
        run(["cmake", "--build", "--preset", preset], source, os.path.join(args.work, "build.log"))
    print(f"mutants: {caught} caught of {len(chosen)}")


if __name__ == "__main__":
    main()
