"""A layer's features through naroze-sheets as WKT records: polygons cut into
their pieces on the sheets, lines into theirs (cross --scale --wkt --pieces),
points given their sheet (find --scale --wkt); and the sheets' frames.

Each feature's records are `KEY<tab>WKT`, KEY its number in the run, so that
its rows, however many, are known by their first field. The WKT has the
vertices' doubles in 17 digits, the easting first, as GIS layers write it."""

import math
import re
import struct
import sys
from array import array
from decimal import Decimal

from qgis.core import QgsGeometry, QgsRectangle, QgsWkbTypes

from . import common, programs, walk, wkb
from .texts import tr, wkt_error

_N = walk.number_text  # _ring writes the same 17 digits a pair at a time
_RINGS = re.compile(r"\)\s*,\s*\(")


def _ring(vertices):
    return "(%s)" % (",".join(["%.17g %.17g"] * len(vertices)) % tuple(v for x, y in vertices for v in (y, x)))


def _polygons(geometry, parts):
    """The rings of wkb.lines grouped by polygon: a polygon's exterior then its holes."""
    shape = geometry.constGet()
    counts = [1 + shape.geometryN(i).numInteriorRings() for i in range(shape.numGeometries())] \
        if geometry.isMultipart() else [1 + shape.numInteriorRings()]
    grouped, start = [], 0
    for count in counts:
        grouped.append([vertices for vertices, _, _ in parts[start:start + count]])
        start += count
    return grouped


def wkt_records(key, geometry):
    """The records of a feature's geometry, or (None, why) where it cannot be sent.
    A polygon or a multi-polygon is one MULTIPOLYGON record (part: the polygon's
    number, from 0), a line or multi-line one MULTILINESTRING, a point or
    multi-point one POINT record for each point."""
    why = common.geometry_fault(geometry)
    if why is not None:
        return None, why
    kind = geometry.type()
    if kind == QgsWkbTypes.PointGeometry:
        return ["%s\tPOINT (%s %s)" % (key, _N(p.x()), _N(p.y())) for p in geometry.vertices()], None
    try:
        parts = wkb.lines(bytes(geometry.asWkb()))
    except ValueError:
        return None, tr("not_lines")
    for part, (vertices, _, _) in enumerate(parts):
        fault = walk.check_part(vertices, part)
        if fault is not None:
            return None, tr(fault[0]).format(**fault[1])
    if kind == QgsWkbTypes.PolygonGeometry:
        text = "MULTIPOLYGON (%s)" % ",".join("(%s)" % ",".join(_ring(ring) for ring in polygon)
                                              for polygon in _polygons(geometry, parts))
    else:
        text = "MULTILINESTRING (%s)" % ",".join(_ring(vertices) for vertices, _, _ in parts)
    return ["%s\t%s" % (key, text)], None


def arguments(kind, scale):
    """The command for a layer of the geometry kind: its rows are `KEY part sheet
    [area] wkt` for lines and polygons, `KEY sheet` for points."""
    if kind == QgsWkbTypes.PointGeometry:
        return ["find", "--scale", scale, "--wkt", "2", "-d", "\t"]
    return ["cross", "--scale", scale, "--wkt", "2", "-d", "\t", "--pieces"]


def read_rows(rows, zone):
    """A feature's rows without their key: (the rows' fields, None), or (None, why)
    for an error row or a sheet of another zone than the layer's."""
    fields = []
    for row in rows:
        values = row.split("\t")[1:]
        if values and values[0].startswith("ERROR"):
            return None, wkt_error(values[0])
        sheet = values[0] if len(values) == 1 else values[1]
        sheet_zone = sheet.split(".")[0]
        if sheet_zone != str(zone):
            return None, tr("feature_zone").format(zone=sheet_zone, crs_zone=zone)
        fields.append(values)
    return fields, None


def _rings(wkt):
    """The rings (or the line) of a POLYGON or LINESTRING row of the program, each
    an array of its numbers as written, the easting first: QGIS's own order."""
    body = wkt[wkt.index("(") + 1:wkt.rindex(")")].strip()
    if body.startswith("("):
        body = body[1:-1]
    return [array("d", map(float, ring.replace(",", " ").split())) for ring in _RINGS.split(body)]


def polygon(wkt):
    """A POLYGON row's geometry, built from its WKB: QgsGeometry.fromWkt takes
    several times longer than the rest of a piece's work."""
    rings = _rings(wkt)
    data = [struct.pack("<BII", 1, 3, len(rings))]
    for ring in rings:
        if sys.byteorder != "little":
            ring.byteswap()
        data += [struct.pack("<I", len(ring) // 2), ring.tobytes()]
    geometry = QgsGeometry()
    geometry.fromWkb(b"".join(data))
    return geometry


def line_length(wkt):
    """The length of a LINESTRING row, in plain double arithmetic."""
    values = _rings(wkt)[0]
    return sum(math.hypot(values[k + 2] - values[k], values[k + 3] - values[k + 1])
               for k in range(0, len(values) - 2, 2))


def piece_area(values):
    """A polygon piece's printed area as a Decimal, its digits kept."""
    return Decimal(values[2])


class Frames:
    """The frames of the sheets named so far, from naroze-sheets frame: a
    sheet's (scale, QgsRectangle), asked for in batches of the sheets new to it."""

    def __init__(self, feedback):
        self.feedback = feedback
        self.known = {}

    def add(self, sheets):
        new = [sheet for sheet in dict.fromkeys(sheets) if sheet not in self.known]
        if not new:
            return
        lines = common.run_listing(programs.SHEETS, ["frame"] + new, self.feedback)
        if lines is None:
            raise programs.Canceled()
        for line in lines:
            sheet, scale, south, west, north, east = line.split(" ")
            self.known[sheet] = (scale, QgsRectangle(float(west), float(south), float(east), float(north)))

    def geometry(self, sheet):
        return QgsGeometry.fromRect(self.known[sheet][1])

    def in_index_order(self):
        """The sheets in the index's order: rows from the north, each row west to east."""
        return sorted(self.known, key=lambda sheet: (-self.known[sheet][1].yMaximum(),
                                                     self.known[sheet][1].xMinimum()))
