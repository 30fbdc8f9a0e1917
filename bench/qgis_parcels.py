#!/usr/bin/python3
"""Parcels cut by the sheets: the QGIS plugin's naroze:cutpolygons and
naroze:sheetsof beside QGIS's own native:intersection with the grid of the
same sheets' frames, and naroze-sheets alone on the same parcels, in one run.

  qgis_parcels.py ZIP NAROZE_SHEETS [PARCELS [ROUNDS]]

The layer: PARCELS (100,000 unless given) parcels of 20 vertices in zone 6, as a
GeoPackage; scale 1:1000; the grid is naroze:sheetindex of the layer, made once
(its cost is not counted for native:intersection). naroze-sheets reads the
parcels from a file (a CSV of WKT at 17 digits, as ogr2ogr writes it, and the
same as hexadecimal WKB) and writes to a file. The runs alternate, round after
round (3 rounds unless ROUNDS), so that a machine's changing load falls on all
alike. Prints each run's fastest and slowest wall time, its peak memory and
its rows, and the ratios of the fastest times.
"""

import math
import os
import shutil
import subprocess
import sys
import time

from qgis_profile import QGIS_PROCESS, fresh_profile


def make_parcels(path, count):
    from osgeo import ogr, osr
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(2177)
    source = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = source.CreateLayer("parcels", srs, ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("name", ogr.OFTString))
    side = int(math.ceil(math.sqrt(count)))
    wkt, wkb = [], []
    layer.StartTransaction()
    for n in range(count):
        cx, cy = 5810000.0 + 61.3 * (n // side), 6420000.0 + 57.7 * (n % side)
        ring = ogr.Geometry(ogr.wkbLinearRing)
        for k in range(20):
            a = 2 * math.pi * k / 20
            r = 27.0 + 3.0 * math.sin(7 * a + n)
            ring.AddPoint_2D(cy + r * math.cos(a), cx + r * math.sin(a))
        ring.CloseRings()
        polygon = ogr.Geometry(ogr.wkbPolygon)
        polygon.AddGeometry(ring)
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("name", "p%d" % n)
        feature.SetGeometry(polygon)
        layer.CreateFeature(feature)
        points = ",".join("%.17g %.17g" % ring.GetPoint_2D(k) for k in range(ring.GetPointCount()))
        wkt.append("p%d\tPOLYGON ((%s))\n" % (n, points))
        wkb.append("p%d\t%s\n" % (n, polygon.ExportToWkb(ogr.wkbNDR).hex()))
    layer.CommitTransaction()
    return "".join(wkt), "".join(wkb)


def timed(command, work, name):
    """The wall time and the peak memory (MB) of a command."""
    peak = os.path.join(work, name + ".peak")
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak] + command, check=True, capture_output=True)
    seconds = time.perf_counter() - start
    with open(peak) as f:
        return seconds, int(f.read().split()[-1]) / 1024


def rows(path):
    from osgeo import ogr
    source = ogr.Open(path)
    return sum(source.GetLayer(i).GetFeatureCount() for i in range(source.GetLayerCount()))


def main():
    plugin_zip, sheets = sys.argv[1], os.path.abspath(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    work = fresh_profile(plugin_zip, "naroze-parcels-bench-")

    parcels = os.path.join(work, "parcels.gpkg")
    wkt, wkb = make_parcels(parcels, count)
    texts = {"wkt": os.path.join(work, "parcels_wkt.tsv"), "wkb": os.path.join(work, "parcels_wkb.tsv")}
    for form, text in (("wkt", wkt), ("wkb", wkb)):
        with open(texts[form], "w", encoding="ascii") as f:
            f.write(text)
    grid = os.path.join(work, "grid.gpkg")
    subprocess.run([QGIS_PROCESS, "run", "naroze:sheetindex", "--", f"INPUT={parcels}", "SCALE=1",
                    f"OUTPUT={grid}"], check=True, capture_output=True)

    def out(name):
        path = os.path.join(work, name + ".gpkg")
        if os.path.exists(path):
            os.remove(path)
        return path

    runs = {
        "naroze:cutpolygons": lambda: [QGIS_PROCESS, "run", "naroze:cutpolygons", "--", f"INPUT={parcels}",
                                       "SCALE=1", f"PIECES={out('cut')}"],
        "naroze:sheetsof": lambda: [QGIS_PROCESS, "run", "naroze:sheetsof", "--", f"INPUT={parcels}", "SCALE=1",
                                    f"SHEETS_OF={out('sheets_of')}", f"SHEETS={out('sheets')}"],
        "native:intersection": lambda: [QGIS_PROCESS, "run", "native:intersection", "--", f"INPUT={parcels}",
                                        f"OVERLAY={grid}", f"OUTPUT={out('intersection')}"],
    }
    for form in ("wkt", "wkb"):
        runs[f"naroze-sheets --{form} alone"] = lambda form=form: [
            "sh", "-c", f'"$0" cross --scale 1:1000 -d "$(printf "\\t")" --{form} 2 --pieces "$1" > "$2"', sheets,
            texts[form], os.path.join(work, f"pieces_{form}.tsv")]
    times = {name: [] for name in runs}
    for _ in range(rounds):
        for name, command in runs.items():
            times[name].append(timed(command(), work, name.replace(":", "_").replace(" ", "_")))
    found = {"naroze:cutpolygons": f"{rows(os.path.join(work, 'cut.gpkg'))} pieces",
             "naroze:sheetsof": f"{rows(os.path.join(work, 'sheets_of.gpkg'))} rows",
             "native:intersection": f"{rows(os.path.join(work, 'intersection.gpkg'))} rows"}
    for form in ("wkt", "wkb"):
        with open(os.path.join(work, f"pieces_{form}.tsv"), "rb") as f:
            found[f"naroze-sheets --{form} alone"] = f"{sum(1 for _ in f)} pieces"
    print(f"{count} parcels of 20 vertices at 1:1000, {rounds} rounds, the runs alternating")
    native = min(t for t, _ in times["native:intersection"])
    for name, measured in times.items():
        fastest = min(t for t, _ in measured)
        print(f"{name}: {fastest:.2f} to {max(t for t, _ in measured):.2f} s, peak "
              f"{max(p for _, p in measured):.0f} MB, {found[name]}; native:intersection takes "
              f"{native / fastest:.1f} times as long (fastest beside fastest)")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
