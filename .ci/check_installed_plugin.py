#!/usr/bin/python3
"""The QGIS plugin of the installed Debian package, in Debian's QGIS headless: its
files where QGIS looks for plugins, with no programs of its own; enabled in a fresh
profile, its algorithms listed; naroze:sheetcrossings and naroze:corner run on tiny
layers with the package's programs, their digits those of the programs themselves.

  check_installed_plugin.py SOURCES     (the plugin's sources: qgis/naroze)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

PLUGIN = "/usr/share/qgis/python/plugins/naroze"
BIN = "/usr/bin"
QGIS_PROCESS = "/usr/bin/qgis_process.bin"  # the wrapper passes an option 3.22 rejects
FAILED = []

# The guides' example at 1:5000 (EPSG:2177, geodetic X the northing): a crossing at
# the second vertex, on the frame line X = 5,817,500, and one of Y = 6,432,000 inside
# the second segment.
LINE = [(5816000.3, 6429000.7), (5817500.0, 6430000.25), (5818600.1, 6433100.9)]
CROSSINGS = [(1, "6.179.12.3", "6.179.12.1", "5817500.00", "6430000.25"),
             (1, "6.179.12.1", "6.179.12.2", "5818209.50", "6432000.00")]
CORNER = ("5816000.3", "6429000.7", "5818600.1", "6433100.9", "Y", "6432000")


def check(condition, what):
    print(("ok:     " if condition else "FAILED: ") + what)
    if not condition:
        FAILED.append(what)


def answer(program, arguments, text):
    return subprocess.run([os.path.join(BIN, program)] + arguments, input=text, capture_output=True, text=True,
                          check=True).stdout.split()


def installed_files():
    return {os.path.relpath(os.path.join(directory, name), PLUGIN)
            for directory, folders, files in os.walk(PLUGIN) for name in folders + files}


def modules(sources):
    return {name for name in os.listdir(sources) if name.endswith(".py")}


def check_folder(sources):
    check(installed_files() == modules(sources) | {"metadata.txt", "icon.svg", "system_programs"},
          f"{PLUGIN} holds the plugin's modules, metadata.txt, icon.svg, system_programs and nothing else "
          f"(no bin/, no byte-compiled files): {sorted(installed_files())}")


def check_files(sources):
    check_folder(sources)
    for name in sorted(modules(sources)):
        with open(os.path.join(sources, name), "rb") as source, open(os.path.join(PLUGIN, name), "rb") as copy:
            check(source.read() == copy.read(), f"{name} is the source's")
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "naroze"], capture_output=True, text=True,
                             check=True).stdout
    with open(os.path.join(PLUGIN, "metadata.txt"), encoding="utf-8") as metadata:
        check(f"\nversion={version}\n" in metadata.read(), f"metadata.txt has the package's version {version}")
    try:
        with open(os.path.join(PLUGIN, "system_programs"), encoding="utf-8") as marker:
            held = marker.read()
    except OSError as error:
        held = str(error)
    check(held == BIN + "\n", f"system_programs names {BIN}: {held!r}")


def qgis_process(*arguments):
    result = subprocess.run([QGIS_PROCESS] + list(arguments), capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        print(result.stdout + result.stderr)
    check(result.returncode == 0, f"qgis_process {' '.join(arguments[:2])} ends with status 0")
    return result.stdout


def features(path):
    try:
        with open(path, encoding="utf-8") as layer:
            return [feature["properties"] for feature in json.load(layer)["features"]]
    except (OSError, ValueError):
        return []


def check_runs(work):
    listed = qgis_process("plugins", "enable", "naroze")
    check("* naroze" in listed.splitlines(), "naroze is listed as a loaded plugin")
    algorithms = qgis_process("list")
    for algorithm in ("naroze:sheetcrossings", "naroze:sheetindex", "naroze:corner", "naroze:sheetsof",
                      "naroze:cutpolygons"):
        check(f"\t{algorithm}\t" in algorithms, f"{algorithm} is listed")

    lines = os.path.join(work, "lines.geojson")
    with open(lines, "w", encoding="utf-8") as out:
        json.dump({"type": "FeatureCollection",
                   "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::2177"}},
                   "features": [{"type": "Feature", "properties": {"name": "example"},
                                 "geometry": {"type": "LineString", "coordinates": [[y, x] for x, y in LINE]}}]}, out)
    crossings = os.path.join(work, "crossings.geojson")
    log = qgis_process("run", "naroze:sheetcrossings", "--", f"INPUT={lines}", "SCALE=3", f"CROSSINGS={crossings}",
                       f"PIECES={os.path.join(work, 'pieces.geojson')}")
    check(f"Running {BIN}/naroze-sheets on the layer's parts" in log, f"naroze:sheetcrossings runs {BIN}/naroze-sheets")
    got = [(row["vertex"], row["sheet_from"], row["sheet_to"], row["x_txt"], row["y_txt"])
           for row in features(crossings)]
    check(got == CROSSINGS, f"the crossings are the guides' example's: {got}")
    fields = answer("naroze-sheets", ["cross", "--scale", "1:5000"], " ".join(map(repr, LINE[1] + LINE[2])) + "\n")
    check(fields[1:3] == list(CROSSINGS[1][3:]), f"naroze-sheets cross gives the second segment's crossing: {fields}")

    table = os.path.join(work, "corners.csv")
    with open(table, "w", encoding="utf-8") as out:
        out.write("xA,yA,xB,yB,axis,known\n" + ",".join(CORNER) + "\n")
    corners = os.path.join(work, "corners.geojson")
    log = qgis_process("run", "naroze:corner", "--", f"INPUT={table}", "XA=xA", "YA=yA", "XB=xB", "YB=yB",
                       "AXIS=axis", "KNOWN=known", "CRS=EPSG:2177", f"OUTPUT={corners}")
    check(f"Running {BIN}/naroze-batch on 1 record" in log.splitlines(), f"naroze:corner runs {BIN}/naroze-batch")
    expected = answer("naroze-batch", [], " ".join(CORNER) + "\n")
    got = [[row["x_txt"], row["y_txt"]] for row in features(corners)]
    check(got == [expected], f"the corner is naroze-batch's {expected}: {got}")


def main():
    sources = sys.argv[1]
    check_files(sources)
    work = tempfile.mkdtemp(prefix="naroze-installed-plugin-")
    os.environ.update(HOME=os.path.join(work, "home"), XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
                      QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
    os.makedirs(os.environ["HOME"])
    os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)
    try:
        check_runs(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    # QGIS run as root writes no byte-compiled files beside the modules: the
    # package's removal leaves no folder behind.
    check_folder(sources)
    print(f"the installed QGIS plugin: {len(FAILED)} checks failed")
    sys.exit(1 if FAILED else 0)


if __name__ == "__main__":
    main()
