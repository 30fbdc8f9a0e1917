"""A layer's parts walked through naroze-sheets: one record of all its vertices
each, answered with the sheets and crossings and where each crossing lies
(cross --scale --vertex-numbers).

Vertices are (X, Y) pairs of doubles: X the northing, Y the easting, as the
programs take them (a QGIS point's y and x)."""

import itertools
import math
import operator
from collections import namedtuple

Crossing = namedtuple("Crossing", "part vertex sheet_from sheet_to x y x_txt y_txt extras")
Piece = namedtuple("Piece", "part sheet points")


_NUMBER = "%.17g"
# The longest record of naroze-sheets cross --scale (a line of some 1,700,000
# vertices in 17 digits), and the most bytes a vertex takes in it: a number of
# 17 digits with its sign, point and exponent, and the blank after it.
RECORD_LIMIT = 64 << 20
_MOST_PER_VERTEX = 2 * 25


def number_text(value):
    """The text of a double that the programs read back as that very double: its
    17 significant digits, within a twentieth of a unit in the last place of it.
    The shortest text that Python reads back is not always read so by the number
    grammar, which rounds to 64 bits first."""
    return _NUMBER % float(value)


def part_record(vertices):
    """The record of a part: its vertices' numbers, each as number_text writes it."""
    return " ".join([_NUMBER] * (2 * len(vertices))) % tuple(v for vertex in vertices for v in vertex)


def check_part(vertices, part, limit=True):
    """None, or why the part cannot be walked (a key of the texts and its values);
    with `limit`, a part too long for a record of its vertices' digits too."""
    if len(vertices) < 2:
        return "short_part", {"part": part}
    # A sum of finite numbers is finite unless it overflows: only then each is looked at.
    if not math.isfinite(sum(v for vertex in vertices for v in vertex)) and \
            not all(math.isfinite(v) for vertex in vertices for v in vertex):
        return "not_finite", {"part": part}
    if vertices.count(vertices[0]) == len(vertices):
        return "no_length", {"part": part}
    # The record is measured only where it might be too long: it is never sent to be refused.
    if limit and len(vertices) * _MOST_PER_VERTEX > RECORD_LIMIT and len(part_record(vertices)) > RECORD_LIMIT:
        return "long_part", {"part": part, "vertices": len(vertices), "limit": RECORD_LIMIT}
    return None


def _along(vertices, extras, k, point):
    """The Z and M of a point on the segment from vertex k: its share of the
    segment along the axis that changes more, in doubles, taken of each value."""
    (xa, ya), (xb, yb) = vertices[k], vertices[k + 1]
    dx, dy = xb - xa, yb - ya
    if not (dx or dy):
        raise ValueError("a crossing on a segment of no length")
    share = (point[0] - xa) / dx if abs(dx) >= abs(dy) else (point[1] - ya) / dy
    share = min(1.0, max(0.0, share))
    return tuple(a + share * (b - a) for a, b in zip(extras[k], extras[k + 1]))


def walk_answer(part, vertices, answer, extras=None):
    """The crossings and pieces of one part from the program's numbered answer
    `ID1 mark x y ID2 ...`, where the mark is vK for a crossing at vertex K (the
    vertex itself; v0 last is a ring's closing crossing) and sK for one on the
    segment from vertex K. A piece runs from crossing to crossing through the
    vertices between them; a repeated vertex is in it once. A ring (three vertices
    or more, the last the first) that ends in the sheet it starts in has one piece
    there, the last: from its last crossing through its first vertex to its first
    crossing. With `extras` (each vertex's Z or M values, a tuple each), the
    points of the pieces and the crossings carry them, a crossing on a segment
    the values along it (_along). Raises ValueError for an answer of another form."""
    fields = answer.split(" ")
    if len(fields) % 4 != 1 or not all(fields[0::4]):
        raise ValueError(answer)
    crossings, pieces = [], []
    full = vertices if extras is None else [v + e for v, e in zip(vertices, extras)]
    sheet, points, done = fields[0], [full[0]], 0
    repeats = any(map(operator.eq, vertices, itertools.islice(vertices, 1, None)))  # else whole runs are copied

    def through(last):
        # The vertices after `done` up to `last` that end a segment of positive length.
        if repeats:
            for j in range(done + 1, last + 1):
                if vertices[j] != vertices[j - 1]:
                    points.append(full[j])
        else:
            points.extend(full[done + 1:last + 1])
        return max(done, last)

    for k in range(1, len(fields), 4):
        mark, x_txt, y_txt, to = fields[k:k + 4]
        if len(mark) < 2 or mark[0] not in "vs" or not mark[1:].isdigit() or \
                int(mark[1:]) >= len(vertices) - (mark[0] == "s"):
            raise ValueError(answer)
        vertex = int(mark[1:])
        if mark[0] == "s":
            done = through(vertex)
            point = (float(x_txt), float(y_txt))
            if extras is not None:
                point += _along(vertices, extras, vertex, point)
            points.append(point)
        elif vertex == 0:  # the ring's closing crossing: its first vertex, reached at its last
            done = through(len(vertices) - 1)
            point = full[0]
        else:
            done = through(vertex)
            point = full[vertex]
        crossings.append(Crossing(part, vertex, sheet, to, point[0], point[1], x_txt, y_txt, point[2:]))
        pieces.append(Piece(part, sheet, points))
        sheet, points = to, [point]
    if done < len(vertices) - 1:
        through(len(vertices) - 1)
        if pieces and pieces[0].sheet == sheet and len(vertices) >= 3 and vertices[-1] == vertices[0]:
            points = points[:-1] + pieces.pop(0).points  # its last vertex is its first
        pieces.append(Piece(part, sheet, points))
    return crossings, pieces
