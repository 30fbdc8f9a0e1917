#!/usr/bin/python3
"""The QGIS plugin's sheet crossings on a layer of 100,000 segments, beside
naroze-sheets alone on the same segments' records, in one run.

  qgis_throughput.py ZIP NAROZE_SHEETS [SEGMENTS [ROUNDS]]

The layer: 1,000 lines of 100 segments each, in zone 6, every segment 40 to 400 m
long; scale 1:1000. The fixed cost is a run of the same algorithm on a layer of
one feature of one segment: QGIS started, the plugin loaded, both programs run.
naroze-sheets reads the records from a file and writes to a file, as a user runs
it (not through this script's pipes). The three runs alternate, round after
round (3 rounds unless ROUNDS), so that a machine's changing load falls on all
of them alike. Prints each run's fastest and slowest wall time, the peak memory
of qgis_process (the largest process of the run, by /usr/bin/time) and the ratio
of the fastest times, whole and beyond the fixed cost.
"""

import math
import os
import random
import shutil
import subprocess
import sys
import time

from qgis_profile import QGIS_PROCESS, fresh_profile


def main():
    plugin_zip, sheets = sys.argv[1], sys.argv[2]
    segments = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    work = fresh_profile(plugin_zip, "naroze-qgis-bench-")

    from qgis.core import (QgsApplication, QgsCoordinateTransformContext, QgsFeature, QgsGeometry, QgsPointXY,
                           QgsVectorFileWriter, QgsVectorLayer)
    app = QgsApplication([], False)
    app.initQgis()
    rng = random.Random(20261217)
    per_line = 100
    layer = QgsVectorLayer("LineString?crs=EPSG:2177", "lines", "memory")
    features, records = [], []
    for _ in range(segments // per_line):
        x, y = rng.uniform(5.70e6, 5.90e6), rng.uniform(6.40e6, 6.60e6)
        vertices = [(x, y)]
        for _ in range(per_line):
            length = rng.uniform(40.0, 400.0)
            angle = rng.uniform(0.0, 6.283185307179586)
            x, y = x + length * math.cos(angle), y + length * math.sin(angle)
            records.append(" ".join(repr(v) for v in (vertices[-1][0], vertices[-1][1], x, y)))
            vertices.append((x, y))
        feature = QgsFeature()
        feature.setGeometry(QgsGeometry.fromPolylineXY([QgsPointXY(b, a) for a, b in vertices]))
        features.append(feature)
    layer.dataProvider().addFeatures(features)
    options = QgsVectorFileWriter.SaveVectorOptions()
    options.driverName = "GPKG"
    source = os.path.join(work, "lines.gpkg")
    QgsVectorFileWriter.writeAsVectorFormatV3(layer, source, QgsCoordinateTransformContext(), options)
    one = QgsVectorLayer("LineString?crs=EPSG:2177", "one", "memory")
    segment = QgsFeature()
    segment.setGeometry(QgsGeometry.fromPolylineXY(features[0].geometry().asPolyline()[:2]))
    one.dataProvider().addFeatures([segment])
    single = os.path.join(work, "one.gpkg")
    QgsVectorFileWriter.writeAsVectorFormatV3(one, single, QgsCoordinateTransformContext(), options)
    del layer, one
    app.exitQgis()

    def crossings_run(layer_path, name):
        """The wall time and the peak memory (MB) of qgis_process, with its programs."""
        peak = os.path.join(work, name + ".peak")
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak,
                        QGIS_PROCESS, "run", "naroze:sheetcrossings", "--", f"INPUT={layer_path}", "SCALE=1",
                        f"CROSSINGS={os.path.join(work, name + '_crossings.gpkg')}",
                        f"PIECES={os.path.join(work, name + '_pieces.gpkg')}"], check=True, capture_output=True)
        seconds = time.perf_counter() - start
        with open(peak) as f:
            return seconds, int(f.read().split()[-1]) / 1024

    records_path, answers_path = os.path.join(work, "segments.txt"), os.path.join(work, "crossings.txt")
    with open(records_path, "w", encoding="ascii") as f:
        f.write("".join(line + "\n" for line in records))

    def program_run():
        """The wall time of naroze-sheets from a file to a file."""
        with open(records_path, "rb") as records_file, open(answers_path, "wb") as answers_file:
            start = time.perf_counter()
            subprocess.run([sheets, "cross", "--scale", "1:1000"], stdin=records_file, stdout=answers_file,
                           check=True)
            return time.perf_counter() - start

    plugin, fixed, program = [], [], []
    for _ in range(rounds):
        plugin.append(crossings_run(source, "lines"))
        fixed.append(crossings_run(single, "one"))
        program.append(program_run())
    with open(answers_path, "rb") as f:
        crossings = sum(line.count(b" ") // 3 for line in f)
    span = lambda times: f"{min(times):.3f} to {max(times):.3f} s"
    print(f"{rounds} rounds, the runs alternating")
    print(f"QGIS plugin, sheet crossings of {len(records)} segments ({crossings} crossings) at 1:1000 through "
          f"qgis_process: {span([t for t, _ in plugin])}, peak {max(p for _, p in plugin):.0f} MB (the same run on "
          f"one segment: {span([t for t, _ in fixed])}, peak {max(p for _, p in fixed):.0f} MB)")
    plugin_fastest, fixed_fastest = min(t for t, _ in plugin), min(t for t, _ in fixed)
    print(f"naroze-sheets cross alone on the same records, file to file: {span(program)}; "
          f"the plugin takes {plugin_fastest / min(program):.0f} times as long, "
          f"{(plugin_fastest - fixed_fastest) / min(program):.0f} times beyond its fixed cost (fastest beside fastest)")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
