"""The lines of a line or polygon geometry, read from its WKB: QGIS hands over
the WKB whole in one call, where its points would come one call each. The curve
types are read where they hold no arcs: a compound curve of line strings is one
line through them, each joint once, as QGIS numbers its vertices."""

import struct
import sys
from array import array
from collections import namedtuple

POINT, _LINE, _POLYGON, _MULTI_LINE, _MULTI_POLYGON = 1, 2, 3, 5, 6
_COMPOUND, _CURVE_POLYGON, _MULTI_CURVE, _MULTI_SURFACE = 9, 10, 11, 12
_MEMBERS = {_MULTI_LINE: (_LINE,), _MULTI_POLYGON: (_POLYGON,), _MULTI_CURVE: (_LINE, _COMPOUND),
            _MULTI_SURFACE: (_POLYGON, _CURVE_POLYGON)}
_LINES = (_LINE, _POLYGON, _MULTI_LINE, _MULTI_POLYGON, _COMPOUND, _CURVE_POLYGON, _MULTI_CURVE, _MULTI_SURFACE)

# A part's vertices, (X, Y) each; their Z and M values where asked for, a tuple
# each; whether it is a ring that did not end at its first vertex and was closed.
Part = namedtuple("Part", "vertices extras closed")


def kind(code):
    """The base type and the doubles a point of an ISO or extended WKB type code."""
    if code & 0x20000000:
        raise ValueError("a WKB geometry with an SRID")
    plain = code & 0x0FFFFFFF
    dimensions = 2 + bool(code & 0x80000000) + bool(code & 0x40000000)
    if plain >= 1000:
        dimensions += {1: 1, 2: 1, 3: 2}.get(plain // 1000, 99)
    return plain % 1000, dimensions


def _axes(code):
    """Whether a WKB type code has a Z, and whether an M."""
    thousands = (code & 0x0FFFFFFF) // 1000
    return bool(code & 0x80000000) or thousands in (1, 3), bool(code & 0x40000000) or thousands in (2, 3)


_TYPES = {}  # a type code's base type, doubles a point and axes, as read before


def _type(code):
    found = _TYPES.get(code)
    if found is None:
        found = kind(code) + (_axes(code),)
        if len(_TYPES) < 256:
            _TYPES[code] = found
    return found


def axes_code(z, m):
    """What the ISO WKB type code of a geometry with a Z, an M or both adds to its base type."""
    return 1000 * z + 2000 * m


def lines(wkb, z=False, m=False):
    """The parts of a WKB line string, polygon, multi-line or multi-polygon, or of
    a curve type without arcs, each a Part: its vertices as (X, Y), X the
    northing, a point's y; with `z` or `m`, each vertex's Z or M or both (0 where
    the geometry has none). A polygon gives its rings, the exterior ring then its
    interior rings; a ring whose last vertex is not its first is closed with it.
    Raises ValueError for any other geometry, an arc or a WKB cut short."""
    found = []

    def header(offset, allowed):
        order = "<" if wkb[offset] == 1 else ">"
        base, dimensions, has = _type(struct.unpack_from(order + "I", wkb, offset + 1)[0])
        if base not in allowed or dimensions > 4:
            raise ValueError("a WKB geometry of type %d" % base)
        return offset + 5, order, base, dimensions, has

    def points(offset, order, dimensions, has):
        (count,) = struct.unpack_from(order + "I", wkb, offset)
        offset += 4
        end = offset + 8 * dimensions * count
        if end > len(wkb):
            raise ValueError("a WKB geometry cut short")
        values = array("d", wkb[offset:end])
        if (order == "<") != (sys.byteorder == "little"):
            values.byteswap()
        vertices = list(zip(values[1::dimensions], values[0::dimensions]))
        extras = None
        if z or m:
            columns = [values[2::dimensions] if has[0] else [0.0] * count] if z else []
            if m:
                columns.append(values[2 + has[0]::dimensions] if has[1] else [0.0] * count)
            extras = list(zip(*columns))
        return end, vertices, extras

    def curve(offset, order, base, dimensions, has):
        # A line string, or a compound curve of line strings: the second's first vertex is the first's last.
        if base == _LINE:
            return points(offset, order, dimensions, has)
        (count,) = struct.unpack_from(order + "I", wkb, offset)
        offset += 4
        vertices, extras = [], ([] if z or m else None)
        for k in range(count):
            offset, order_k, _, dimensions_k, has_k = header(offset, (_LINE,))
            offset, more, more_extras = points(offset, order_k, dimensions_k, has_k)
            vertices += more[1:] if k else more
            if extras is not None:
                extras += more_extras[1:] if k else more_extras
        return offset, vertices, extras

    def geometry(offset, allowed):
        offset, order, base, dimensions, has = header(offset, allowed)
        if base in (_LINE, _COMPOUND):
            offset, vertices, extras = curve(offset, order, base, dimensions, has)
            found.append(Part(vertices, extras, False))
            return offset
        (count,) = struct.unpack_from(order + "I", wkb, offset)
        offset += 4
        for _ in range(count):
            if base not in (_POLYGON, _CURVE_POLYGON):
                offset = geometry(offset, _MEMBERS[base])
                continue
            offset, vertices, extras = points(offset, order, dimensions, has) if base == _POLYGON else \
                curve(*header(offset, (_LINE, _COMPOUND)))
            closed = len(vertices) > 1 and vertices[-1] != vertices[0]  # a ring, closed if it is not
            if closed:
                vertices.append(vertices[0])
                if extras is not None:
                    extras.append(extras[0])
            found.append(Part(vertices, extras, closed))
        return offset

    try:
        geometry(0, _LINES)
    except (struct.error, IndexError):
        raise ValueError("a WKB geometry cut short") from None
    return found


def point(vertex, axes):
    """The WKB of a point (X, Y, then its Z or M or both), `axes` from axes_code."""
    return struct.pack("<BI%dd" % len(vertex), 1, 1 + axes, vertex[1], vertex[0], *vertex[2:])


def line_string(points, axes):
    """The WKB of a line string through points (X, Y, then their Z or M or both)."""
    return struct.pack("<BII%dd" % sum(map(len, points)), 1, 2 + axes, len(points),
                       *[v for p in points for v in (p[1], p[0]) + p[2:]])
