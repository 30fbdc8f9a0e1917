"""The lines of a line or polygon geometry, read from its WKB: QGIS hands over
the WKB whole in one call, where its points would come one call each."""

import struct
import sys
from array import array

POINT, _LINE, _POLYGON, _MULTI_LINE, _MULTI_POLYGON = 1, 2, 3, 5, 6


def kind(code):
    """The base type and the doubles a point of an ISO or extended WKB type code."""
    if code & 0x20000000:
        raise ValueError("a WKB geometry with an SRID")
    plain = code & 0x0FFFFFFF
    dimensions = 2 + bool(code & 0x80000000) + bool(code & 0x40000000)
    if plain >= 1000:
        dimensions += {1: 1, 2: 1, 3: 2}.get(plain // 1000, 99)
    return plain % 1000, dimensions


def lines(wkb):
    """The lines of a WKB line string, polygon, or multi-line or multi-polygon,
    each as a list of (X, Y): X the northing, a point's y. A polygon gives its
    rings, the exterior ring then its interior rings. Raises ValueError for any
    other geometry or a WKB cut short."""
    found = []

    def line(offset, order, dimensions):
        (count,) = struct.unpack_from(order + "I", wkb, offset)
        offset += 4
        end = offset + 8 * dimensions * count
        if end > len(wkb):
            raise ValueError("a WKB geometry cut short")
        values = array("d", wkb[offset:end])
        if (order == "<") != (sys.byteorder == "little"):
            values.byteswap()
        found.append(list(zip(values[1::dimensions], values[0::dimensions])))
        return end

    def geometry(offset, allowed):
        order = "<" if wkb[offset] == 1 else ">"
        base, dimensions = kind(struct.unpack_from(order + "I", wkb, offset + 1)[0])
        if base not in allowed or dimensions > 4:
            raise ValueError("a WKB geometry of type %d" % base)
        offset += 5
        if base == _LINE:
            return line(offset, order, dimensions)
        (count,) = struct.unpack_from(order + "I", wkb, offset)
        offset += 4
        for _ in range(count):
            if base == _POLYGON:
                offset = line(offset, order, dimensions)
            else:
                offset = geometry(offset, (_LINE,) if base == _MULTI_LINE else (_POLYGON,))
        return offset

    try:
        geometry(0, (_LINE, _POLYGON, _MULTI_LINE, _MULTI_POLYGON))
    except (struct.error, IndexError):
        raise ValueError("a WKB geometry cut short") from None
    return found
