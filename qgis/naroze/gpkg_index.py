"""The R-tree spatial index of a GeoPackage layer written without one, packed
whole.

GDAL indexes a layer as it is closed, inserting its rows into SQLite's R-tree
one by one, which costs more than writing them. Here the rows' boxes are packed
into full nodes by sort-tile-recursive (slices across by the boxes' centres,
each sorted along): the leaves' slices by SQLite's own sort, which keeps to its
cache and spills to disk, one slice at a time in memory, and the few levels
above in memory. The file then holds what GDAL writes for an index: the
R-tree's tables, the triggers that keep it current, and its row in
gpkg_extensions."""

import itertools
import math
import sqlite3
import struct

from . import wkb

_MOST_CELLS = 51  # SQLite's R-tree holds at most 51 cells a node
_CELL_BYTES = 24  # a cell of a 2-dimensional tree: its 64-bit id, then 4 32-bit floats
# A box's coordinates are 32-bit floats in the tree. A coordinate moved outwards by
# this part of itself and then rounded to the nearest 32-bit float stays outside
# the box, so the tree's box holds the row's.
_WIDEN = 2.0 ** -23

_EXTENSIONS_TABLE = ("CREATE TABLE gpkg_extensions (table_name TEXT,column_name TEXT,extension_name TEXT NOT NULL,"
                     "definition TEXT NOT NULL,scope TEXT NOT NULL,"
                     "CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name))")
_EXTENSION = ("gpkg_rtree_index", "http://www.geopackage.org/spec120/#extension_rtree", "write-only")

# The GeoPackage's R-tree triggers, as GDAL writes them: {t} the table, {c} its
# geometry column, {i} its key, {r} the R-tree, {n} the triggers' common name.
_INSERT = ('INSERT OR REPLACE INTO {r} VALUES (NEW.{i},ST_MinX(NEW.{c}), ST_MaxX(NEW.{c}),'
           'ST_MinY(NEW.{c}), ST_MaxY(NEW.{c}));')
_TRIGGERS = (
    'CREATE TRIGGER "{n}_insert" AFTER INSERT ON {t} WHEN (new.{c} NOT NULL AND NOT ST_IsEmpty(NEW.{c})) '
    'BEGIN ' + _INSERT + ' END',
    'CREATE TRIGGER "{n}_update1" AFTER UPDATE OF {c} ON {t} WHEN OLD.{i} = NEW.{i} AND '
    '(NEW.{c} NOTNULL AND NOT ST_IsEmpty(NEW.{c})) BEGIN ' + _INSERT + ' END',
    'CREATE TRIGGER "{n}_update2" AFTER UPDATE OF {c} ON {t} WHEN OLD.{i} = NEW.{i} AND '
    '(NEW.{c} ISNULL OR ST_IsEmpty(NEW.{c})) BEGIN DELETE FROM {r} WHERE id = OLD.{i}; END',
    'CREATE TRIGGER "{n}_update3" AFTER UPDATE ON {t} WHEN OLD.{i} != NEW.{i} AND '
    '(NEW.{c} NOTNULL AND NOT ST_IsEmpty(NEW.{c})) BEGIN DELETE FROM {r} WHERE id = OLD.{i}; ' + _INSERT + ' END',
    'CREATE TRIGGER "{n}_update4" AFTER UPDATE ON {t} WHEN OLD.{i} != NEW.{i} AND '
    '(NEW.{c} ISNULL OR ST_IsEmpty(NEW.{c})) BEGIN DELETE FROM {r} WHERE id IN (OLD.{i}, NEW.{i}); END',
    'CREATE TRIGGER "{n}_delete" AFTER DELETE ON {t} WHEN old.{c} NOT NULL '
    'BEGIN DELETE FROM {r} WHERE id = OLD.{i}; END',
)


class Unsupported(Exception):
    """A file this packer does not index: GDAL is to do it."""


def build(path, errors=None):
    """Indexes the one feature table of the GeoPackage at `path`, written without
    an index. True once the index is there; False, the file unchanged, where the
    file is not such a GeoPackage, a row's box cannot be read from its header or
    point, or SQLite has no R-tree or fails (a full disk): GDAL is then to build
    it. SQLite's words for a failure are added to `errors`."""
    try:
        connection = sqlite3.connect(path, isolation_level=None)
    except sqlite3.Error as error:
        return _failed(errors, error)
    try:
        connection.execute("BEGIN IMMEDIATE")
        try:
            _build(connection)
        except (sqlite3.Error, Unsupported, ValueError, struct.error, OverflowError) as error:
            try:
                connection.execute("ROLLBACK")
            except sqlite3.Error:
                pass  # SQLite ended the transaction itself
            return _failed(errors, error)
        connection.execute("COMMIT")
        return True
    except sqlite3.Error as error:
        return _failed(errors, error)
    finally:
        connection.close()


def _failed(errors, error):
    if errors is not None and isinstance(error, sqlite3.Error):
        errors.append(str(error))
    return False


def missing(path):
    """What the spatial index of the one feature table of the GeoPackage at `path`
    lacks of what GDAL writes (its R-tree, its triggers, its row in
    gpkg_extensions), in words; None where it has them all."""
    try:
        connection = sqlite3.connect(path)
    except sqlite3.Error as error:
        return str(error)
    try:
        (table, column), = connection.execute("SELECT table_name, column_name FROM gpkg_geometry_columns")
        name = "rtree_%s_%s" % (table, column)
        known = {row[0]: row[1] for row in connection.execute(
            "SELECT name, sql FROM sqlite_master WHERE tbl_name IN (?, ?)", (table, name))}
        lacking = []
        if "rtree(" not in (known.get(name) or "").replace(" ", "").lower():
            lacking.append("the R-tree %s" % name)
        triggers = [trigger for trigger in ("insert", "update1", "update2", "update3", "update4", "delete")
                    if "%s_%s" % (name, trigger) not in known]
        if triggers:
            lacking.append("the triggers %s" % ", ".join("%s_%s" % (name, trigger) for trigger in triggers))
        has_extensions = connection.execute(
            "SELECT count(*) FROM sqlite_master WHERE name = 'gpkg_extensions'").fetchone()[0]
        if not has_extensions or not connection.execute(
                "SELECT count(*) FROM gpkg_extensions WHERE lower(table_name) = lower(?) "
                "AND lower(column_name) = lower(?) AND extension_name = ?", (table, column, _EXTENSION[0])
        ).fetchone()[0]:
            lacking.append("its row in gpkg_extensions")
        return ("no " + "; no ".join(lacking)) if lacking else None
    except (sqlite3.Error, ValueError) as error:
        return str(error)
    finally:
        connection.close()


def _quoted(name):
    return '"' + name.replace('"', '""') + '"'


def _build(connection):
    tables = connection.execute("SELECT table_name, column_name FROM gpkg_geometry_columns").fetchall()
    if len(tables) != 1:
        raise Unsupported()
    table, column = tables[0]
    keys = [row[1] for row in connection.execute("PRAGMA table_info(%s)" % _quoted(table)) if row[5] == 1]
    if len(keys) != 1:
        raise Unsupported()
    if connection.execute("SELECT count(*) FROM sqlite_master WHERE name = 'gpkg_extensions'").fetchone()[0]:
        if connection.execute("SELECT count(*) FROM gpkg_extensions WHERE lower(table_name) = lower(?) "
                              "AND extension_name = ?", (table, _EXTENSION[0])).fetchone()[0]:
            raise Unsupported()  # indexed already
    else:
        connection.execute(_EXTENSIONS_TABLE)
    name = "rtree_%s_%s" % (table, column)
    names = {"t": _quoted(table), "c": _quoted(column), "i": _quoted(keys[0]), "r": _quoted(name),
             "n": name.replace('"', '""')}
    connection.execute("CREATE VIRTUAL TABLE {r} USING rtree(id, minx, maxx, miny, maxy)".format(**names))
    nodes = _Nodes(connection, name)
    nodes.above(nodes.leaves(_boxes(connection, names["t"], names["c"], names["i"])))
    for trigger in _TRIGGERS:
        connection.execute(trigger.format(**names))
    connection.execute("INSERT INTO gpkg_extensions VALUES (?, ?, ?, ?, ?)", (table, column) + _EXTENSION)


def _boxes(connection, table, column, key):
    """(key, minx, maxx, miny, maxy) of each row with a geometry that is not
    empty: the box of the geometry's header, or its point. Raises Unsupported
    for another geometry without a box in its header."""
    unpack = struct.unpack_from
    # The header and its box, or a point: 40 bytes at most are read.
    for row_id, blob in connection.execute("SELECT %s, substr(%s, 1, 40) FROM %s WHERE %s IS NOT NULL"
                                           % (key, column, table, column)):
        if not isinstance(blob, bytes) or len(blob) < 8 or blob[:2] != b"GP":
            raise Unsupported()
        flags = blob[3]
        if flags & 0x10:
            continue  # an empty geometry is not indexed
        envelope = (flags >> 1) & 7  # 1 to 4: minx maxx miny maxy first, then any Z and M ranges
        if flags & 0x20 or envelope > 4 or (not envelope and len(blob) < 29):
            raise Unsupported()  # an extended geometry, or an envelope of another kind
        if envelope:
            yield (row_id,) + unpack("<4d" if flags & 1 else ">4d", blob, 8)
        else:
            order = "<" if blob[8] == 1 else ">"
            if wkb.kind(unpack(order + "I", blob, 9)[0])[0] != wkb.POINT:
                raise Unsupported()
            x, y = unpack(order + "2d", blob, 13)
            if x == x and y == y:  # else an empty point
                yield row_id, x, x, y, y


_ROWS_A_STATEMENT = 100  # a statement's step, not its values, is what costs from Python


def _insert_rows(connection, table, width, rows):
    """Inserts rows of `width` values, up to _ROWS_A_STATEMENT a statement;
    returns how many."""
    row = "(%s)" % ", ".join("?" * width)
    rows, count = iter(rows), 0
    while True:
        batch = list(itertools.islice(rows, _ROWS_A_STATEMENT))
        if batch:
            connection.execute("INSERT INTO %s VALUES %s" % (table, ", ".join([row] * len(batch))),
                               [value for values in batch for value in values])
        count += len(batch)
        if len(batch) < _ROWS_A_STATEMENT:
            return count


def _box(cells):
    return (min(cell[1] for cell in cells), max(cell[2] for cell in cells),
            min(cell[3] for cell in cells), max(cell[4] for cell in cells))


def _slice_size(count, per_node):
    """Sort-tile-recursive's slice: the square root of the nodes, in full nodes."""
    return math.ceil(math.sqrt(-(-count // per_node))) * per_node


def _along(part, per_node):
    """A slice's entries (id, minx, maxx, miny, maxy) sorted along by their
    centres' Y, in groups of per_node at most."""
    part = sorted(part, key=lambda entry: entry[3] + entry[4])
    for first in range(0, len(part), per_node):
        yield part[first:first + per_node]


def _tiles(entries, per_node):
    """Entries in groups of per_node at most, by sort-tile-recursive: slices
    across by their centres' X, each sorted along."""
    per_slice = _slice_size(len(entries), per_node)
    entries = sorted(entries, key=lambda entry: entry[1] + entry[2])
    for start in range(0, len(entries), per_slice):
        yield from _along(entries[start:start + per_slice], per_node)


class _Nodes:
    """The R-tree's nodes as they are written: node 1 is the root, the others are
    numbered from 2 as they come."""

    def __init__(self, connection, name):
        self.connection = connection
        self.node_table = _quoted(name + "_node")
        self.rowid_table = _quoted(name + "_rowid")
        self.parent_table = _quoted(name + "_parent")
        self.size = connection.execute("SELECT length(data) FROM %s WHERE nodeno = 1" % self.node_table).fetchone()[0]
        self.per_node = min(_MOST_CELLS, (self.size - 4) // _CELL_BYTES)
        if self.per_node < 2:
            raise Unsupported()
        self.next = 2

    def node(self, cells, children_table, depth=0, number=None):
        """Writes a node of the cells and where each cell's row or child now is;
        returns its number and box. Only the root's (node 1's) depth is read."""
        if number is None:
            number, self.next = self.next, self.next + 1
        data = struct.pack(">HH" + "q4f" * len(cells), depth, len(cells), *[v for cell in cells for v in cell])
        self.connection.execute("INSERT OR REPLACE INTO %s VALUES (?, ?)" % self.node_table,
                                (number, data + bytes(self.size - len(data))))
        _insert_rows(self.connection, children_table, 2, [(cell[0], number) for cell in cells])
        return (number,) + _box(cells)

    def leaves(self, boxes):
        """Writes the leaves. The rows' boxes go to a table of the connection's
        own, which SQLite sorts across within its cache, spilling to disk beyond
        it; each slice is then sorted along here, and cut into leaves. Each
        coordinate is moved outwards (_WIDEN) on the way. Returns the leaves'
        numbers and boxes; a single leaf is the root."""
        run = self.connection.execute
        run("PRAGMA temp.cache_size = -16384")
        run("CREATE TEMP TABLE naroze_boxes (id INTEGER, minx REAL, maxx REAL, miny REAL, maxy REAL)")
        count = _insert_rows(self.connection, "temp.naroze_boxes", 5, boxes)
        root = 1 if count <= self.per_node else None
        per_slice = _slice_size(count, self.per_node)
        leaves, part = [], []

        def cut():
            leaves.extend(self.node(cells, self.rowid_table, number=root) for cells in _along(part, self.per_node))
        for cell in run("SELECT id, minx - abs(minx) * ?1, maxx + abs(maxx) * ?1, miny - abs(miny) * ?1,"
                        " maxy + abs(maxy) * ?1 FROM temp.naroze_boxes ORDER BY minx + maxx", (_WIDEN,)):
            part.append(cell)
            if len(part) == per_slice:
                cut()
                part = []
        cut()
        run("DROP TABLE temp.naroze_boxes")
        return leaves

    def above(self, level):
        """Writes the levels above the leaves, up to the root."""
        if len(level) <= 1:
            return  # no row, or a leaf that is the root
        depth = 1
        while len(level) > self.per_node:
            level = [self.node(cells, self.parent_table) for cells in _tiles(level, self.per_node)]
            depth += 1
        self.node(level, self.parent_table, depth, number=1)
