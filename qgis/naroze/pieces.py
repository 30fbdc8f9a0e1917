"""A layer's features through naroze-sheets as WKB records: polygons cut into
their pieces on the sheets, lines into theirs (cross --scale --wkb --pieces),
points given their sheet (find --scale --wkb); and the sheets' frames.

Each feature's records are `KEY<tab>WKB`, KEY its number in the run, so that
its rows, however many, are known by their first field. The WKB, in
hexadecimal digits, carries the layer's doubles as they are, and the rows'
pieces come back so: no vertex is written as digits and read again."""

import math
import struct
import sys
from array import array
from decimal import Decimal

from qgis.core import QgsGeometry, QgsRectangle, QgsWkbTypes

from . import common, programs, walk, wkb
from .texts import tr, wkt_error

# The layer's own WKB goes as it is where the program reads its type.
_READ = {QgsWkbTypes.LineString, QgsWkbTypes.MultiLineString, QgsWkbTypes.Polygon, QgsWkbTypes.MultiPolygon}


def _ring(vertices):
    """A ring's or a line's WKB points, little-endian: its count, then each vertex the easting first."""
    values = array("d", [v for x, y in vertices for v in (y, x)])
    if sys.byteorder != "little":
        values.byteswap()
    return struct.pack("<I", len(vertices)) + values.tobytes()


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


def wkb_records(key, geometry):
    """The records of a feature's geometry, or (None, why) where it cannot be sent.
    A polygon or a multi-polygon is one record (part: the polygon's number, from
    0), a line or multi-line one, a point or multi-point one POINT record for each
    point. A curve type without arcs goes as the polygons or lines it is."""
    why = common.geometry_fault(geometry)
    if why is not None:
        return None, why
    kind = geometry.type()
    if kind == QgsWkbTypes.PointGeometry:
        return ["%s\t%s" % (key, struct.pack("<BIdd", 1, 1, p.x(), p.y()).hex()) for p in geometry.vertices()], None
    data = bytes(geometry.asWkb())
    if QgsWkbTypes.flatType(geometry.wkbType()) not in _READ:
        # The program checks the parts of the types it reads as these checks do, in the same words.
        try:
            parts = wkb.lines(data)
        except ValueError:
            return None, tr("not_lines")
        for part, (vertices, _, _) in enumerate(parts):
            fault = walk.check_part(vertices, part, limit=False)
            if fault is not None:
                return None, tr(fault[0]).format(**fault[1])
        if kind == QgsWkbTypes.PolygonGeometry:
            polygons = _polygons(geometry, parts)
            data = struct.pack("<BII", 1, 6, len(polygons)) + b"".join(
                struct.pack("<BII", 1, 3, len(rings)) + b"".join(_ring(ring) for ring in rings) for rings in polygons)
        else:
            data = struct.pack("<BII", 1, 5, len(parts)) + b"".join(
                struct.pack("<BI", 1, 2) + _ring(vertices) for vertices, _, _ in parts)
    record = "%s\t%s" % (key, data.hex())
    if len(record) > walk.RECORD_LIMIT:  # never sent to be refused
        parts = wkb.lines(data)
        longest = max(range(len(parts)), key=lambda part: len(parts[part].vertices))
        return None, tr("long_part").format(part=longest, vertices=len(parts[longest].vertices),
                                            limit=walk.RECORD_LIMIT)
    return [record], None


def arguments(kind, scale):
    """The command for a layer of the geometry kind: its rows are `KEY part sheet
    [area] wkb` for lines and polygons, `KEY sheet` for points."""
    if kind == QgsWkbTypes.PointGeometry:
        return ["find", "--scale", scale, "--wkb", "2", "-d", "\t"]
    return ["cross", "--scale", scale, "--wkb", "2", "-d", "\t", "--pieces"]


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


def polygon(hex_wkb):
    """A POLYGON row's geometry, from its WKB."""
    geometry = QgsGeometry()
    geometry.fromWkb(bytes.fromhex(hex_wkb))
    return geometry


def line_length(hex_wkb):
    """The length of a LINESTRING row, in plain double arithmetic."""
    values = array("d", bytes.fromhex(hex_wkb)[9:])  # after its byte order, type and count
    if sys.byteorder != "little":
        values.byteswap()
    return sum(math.hypot(values[k + 2] - values[k], values[k + 3] - values[k + 1])
               for k in range(0, len(values) - 2, 2))


def piece_area(values):
    """A polygon piece's printed area as a Decimal, its digits kept."""
    return Decimal(values[2])


# A sheet's size at each scale (north, east, m), and how many sheets about a
# feature's box have their frames asked for at once, so that the program runs
# once for a district's sheets, not once for each sheet.
_SHEET_SIZE = {"1:10000": (5000, 8000), "1:5000": (2500, 4000), "1:2000": (1000, 1600), "1:1000": (500, 800),
               "1:500": (250, 400)}
_AROUND = 8


class Frames:
    """The frames of the sheets named so far, from naroze-sheets: a sheet's
    (scale, QgsRectangle). A sheet new to it brings the frames of the sheets
    about the feature's box (cover of a rectangle), the rest from frame."""

    def __init__(self, feedback, scale=None):
        self.feedback = feedback
        self.scale = scale
        self.known = {}
        self.named = {}  # the sheets added, in the order first named

    def _listing(self, arguments):
        lines = common.run_listing(programs.SHEETS, arguments, self.feedback)
        if lines is None:
            raise programs.Canceled()
        for line in lines:
            sheet, scale, south, west, north, east = line.split(" ")
            self.known[sheet] = (scale, QgsRectangle(float(west), float(south), float(east), float(north)))

    def add(self, sheets, box=None):
        for sheet in sheets:
            self.named.setdefault(sheet, None)
        new = [sheet for sheet in dict.fromkeys(sheets) if sheet not in self.known]
        if not new:
            return
        if box is not None and self.scale in _SHEET_SIZE:
            north, east = _SHEET_SIZE[self.scale]
            zone = int(new[0].split(".")[0])
            # Within the index and the sheets' zone: cover takes a rectangle of one zone.
            south = max(5400000.0, box.yMinimum() - _AROUND * north)
            top = min(6200000.0, box.yMaximum() + _AROUND * north)
            west = max(zone * 1000000 + 332000.0, box.xMinimum() - _AROUND * east)
            right = min(zone * 1000000 + 668000.0, box.xMaximum() + _AROUND * east)
            if south < top and west < right:
                self._listing(["cover", "--scale", self.scale, repr(south), repr(west), repr(top), repr(right)])
            new = [sheet for sheet in new if sheet not in self.known]
        if new:
            self._listing(["frame"] + new)

    def geometry(self, sheet):
        return QgsGeometry.fromRect(self.known[sheet][1])

    def in_index_order(self):
        """The sheets added, in the index's order: rows from the north, each row west to east."""
        return sorted(self.named, key=lambda sheet: (-self.known[sheet][1].yMaximum(),
                                                     self.known[sheet][1].xMinimum()))
