"""A layer's parts walked segment by segment through naroze-sheets' answers.

Vertices are (X, Y) pairs of doubles: X the northing, Y the easting, as the
programs take them (a QGIS point's y and x)."""

import math
from collections import namedtuple

Crossing = namedtuple("Crossing", "part vertex sheet_from sheet_to x y x_txt y_txt")
Piece = namedtuple("Piece", "part sheet points")


def number_text(value):
    """The shortest text that reads back to the double: what a user would type."""
    return repr(float(value))


def segment_record(a, b):
    return " ".join(number_text(v) for v in (a[0], a[1], b[0], b[1]))


def segments(vertices):
    """The indices of the segments to walk: those of positive length. A repeated
    vertex has no sheet of its own to pass through."""
    return [i for i in range(len(vertices) - 1) if vertices[i] != vertices[i + 1]]


def check_part(vertices, part):
    """None, or why the part cannot be walked (a key of the texts and its values)."""
    if len(vertices) < 2:
        return "short_part", {"part": part}
    if not all(math.isfinite(v) for vertex in vertices for v in vertex):
        return "not_finite", {"part": part}
    if not segments(vertices):
        return "no_length", {"part": part}
    return None


def parse_cross(answer):
    """The ids and crossing texts of a cross answer: ([id...], [(x_txt, y_txt)...])."""
    fields = answer.split(" ")
    ids = fields[0::3]
    points = list(zip(fields[1::3], fields[2::3]))
    if len(ids) != len(points) + 1 or not all(ids):
        raise ValueError(answer)
    return ids, points


def is_ring(vertices):
    """A closed line: a polygon's ring, or a line part that ends where it starts."""
    return len(vertices) >= 3 and vertices[0] == vertices[-1]


def walk_part(part, vertices, indices, answers):
    """The crossings and pieces of one part, given the segments that segments()
    chose and the cross answer of each, in order. A vertex where the last sheet of one
    segment is not the first of the next is a crossing; its texts are None, to
    be written as the dialogue writes the vertex's doubles. A ring that ends on
    another sheet than it starts on (its first vertex on a frame line) crosses
    there too: the closing crossing, at vertex 0, the last of the part's."""
    crossings = []
    pieces = []
    sheet = None
    points = []
    for i, answer in zip(indices, answers):
        ids, texts = parse_cross(answer)
        a, b = vertices[i], vertices[i + 1]
        if sheet is None:
            sheet, points = ids[0], [a]
        elif ids[0] != sheet:
            crossings.append(Crossing(part, i, sheet, ids[0], a[0], a[1], None, None))
            pieces.append(Piece(part, sheet, points))
            sheet, points = ids[0], [a]
        for k, (x_txt, y_txt) in enumerate(texts):
            point = (float(x_txt), float(y_txt))
            crossings.append(Crossing(part, i, ids[k], ids[k + 1], point[0], point[1], x_txt, y_txt))
            points.append(point)
            pieces.append(Piece(part, sheet, points))
            sheet, points = ids[k + 1], [point]
        points.append(b)
    if sheet is not None:
        pieces.append(Piece(part, sheet, points))
        start = pieces[0].sheet
        if is_ring(vertices) and sheet != start:
            first = vertices[0]
            crossings.append(Crossing(part, 0, sheet, start, first[0], first[1], None, None))
    return crossings, pieces


def vertex_record(x, y):
    """A naroze-batch record whose answer is the vertex as the dialogue writes its
    doubles: on the line from the vertex to one a metre north, the frame line
    of the vertex's own X meets it at the vertex itself, every step exact."""
    return " ".join((number_text(x), number_text(y), number_text(x + 1.0), number_text(y), "X", number_text(x)))
