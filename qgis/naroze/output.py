"""An algorithm's output layers: their sinks, the rows written to them, their
checks as they are closed and, for a GeoPackage file, the spatial index. A run
that is canceled or fails removes only what it made."""

import os
import sqlite3
import struct

from qgis.core import (QgsDataSourceUri, QgsFeature, QgsFeatureSink, QgsGeometry, QgsProcessingException,
                       QgsProcessingOutputLayerDefinition, QgsProperty)

from . import gpkg_index
from .texts import tr

_SHAPEFILE_PARTS = (".shp", ".shx", ".dbf", ".prj", ".cpg")  # what a shapefile's writer writes
_SIDECARS = (".qix", ".sbn", ".sbx", ".qmd")
_SQLITE_FILES = ("-wal", "-shm", "-journal")


def _destination(parameters, name):
    """The file an output is to be written to, as its parameter names it: (path,
    the layer's table when it is added to a file, else None); None for a layer
    that is not a file (a temporary layer, a database's). Read from the value as
    it is: evaluating it as an output layer would also add it to the layers that
    the run loads."""
    value = parameters.get(name)
    if isinstance(value, QgsProcessingOutputLayerDefinition):
        value = value.sink.staticValue() if value.sink.propertyType() == QgsProperty.StaticProperty else None
    if not isinstance(value, str) or not value:
        return None
    if value.startswith("ogr:"):
        uri = QgsDataSourceUri(value[len("ogr:"):])
        return (uri.database(), uri.table() or None) if uri.database() else None
    if "|" in value or (":" in value.split(os.sep)[0] and not os.path.splitdrive(value)[0]):
        return None  # memory:, postgres:, a layer of a file named with options
    return value, None


def _layers(path):
    """The layers' names of an existing file, as GDAL reads it; None where it cannot."""
    from osgeo import gdal
    try:
        source = gdal.OpenEx(path, gdal.OF_VECTOR)
    except RuntimeError:
        return None
    if source is None:
        return None
    return [source.GetLayer(i).GetName() for i in range(source.GetLayerCount())]


def _last_gdal_error():
    from osgeo import gdal
    return gdal.GetLastErrorMsg().strip()


def _first_failure(action):
    """Runs action(); returns GDAL's words for the first failure it met, else ""
    (a failure that follows one names its consequence, not its cause)."""
    from osgeo import gdal
    failures = []

    def handler(kind, number, message):
        if kind >= gdal.CE_Failure:
            failures.append(message.strip())
    gdal.PushErrorHandler(handler)
    try:
        action()
    finally:
        gdal.PopErrorHandler()
    return failures[0] if failures else ""


def _remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


class Output:
    """An output's sink, written through one feature refilled for each row. A sink
    keeps a copy of what it is given; a feature built anew for each row, or a
    list of them handed over, costs more than the writing itself. Its rows may
    repeat an input's fid: the sink numbers them anew. A row the sink refuses
    ends the writing to it: the rows meant are still counted, and the run fails
    as the output is closed. A GeoPackage file is written without a spatial index
    and has it packed as it is closed (gpkg_index), else built by GDAL."""

    def __init__(self, algorithm, parameters, name, context, fields, geometry_type, crs):
        destination = _destination(parameters, name)
        existed = destination is not None and os.path.exists(destination[0])
        before = _layers(destination[0]) if existed and destination[1] else None
        stem = os.path.splitext(destination[0])[0] if destination else ""
        self._sidecars_before = {ext for ext in _SIDECARS if os.path.exists(stem + ext)}
        packed = destination is not None and destination[1] is None and destination[0].lower().endswith(".gpkg")
        from osgeo import gdal
        gdal.ErrorReset()
        sink, self.id = algorithm.parameterAsSink(parameters, name, context, fields, geometry_type, crs,
                                                  QgsFeatureSink.RegeneratePrimaryKey, {}, [],
                                                  ["SPATIAL_INDEX=NO"] if packed else [])
        if sink is None:
            raise QgsProcessingException(algorithm.invalidSinkError(parameters, name))
        definition = algorithm.parameterDefinition(name)
        self.name = definition.description() if definition else name
        self.path, _, options = self.id.partition("|")  # a file's path; a temporary layer's id
        self.table = options[len("layername="):] if options.startswith("layername=") else None
        own = destination is not None and os.path.abspath(destination[0]) == os.path.abspath(self.path)
        # What a discard removes: the file, where the run made it (or replaced it whole), else
        # the layer the run added to an existing file; nothing of a layer that is not a file.
        self._own_file = own and (not existed or self.table is None)
        self._own_table = own and existed and self.table is not None and before is not None \
            and self.table not in before
        self._packed = packed and own
        self._sink = sink
        self._add = sink.addFeature
        self._row = QgsFeature(fields)
        self.meant = 0
        self._accepted = None  # the rows the sink took before it refused one
        self._why = ""

    def add(self, attributes, geometry=None):
        row = self._row
        row.setAttributes(attributes)
        if geometry is None:
            row.clearGeometry()
        else:
            row.setGeometry(geometry)
        self.meant += 1
        if not self._add(row, QgsFeatureSink.FastInsert):
            self._refused()

    def _refused(self):
        self._accepted = self.meant - 1
        self._why = self._sink.lastError() or _last_gdal_error()
        self._add = lambda row, flags: True  # the sink writes no more; the rows meant are still counted

    def _release(self):
        self._sink = self._add = None  # the last references: the sink closes its file

    def _rows_in_file(self):
        """The rows of the output's layer in its file, or None with the cause where
        the layer cannot be read."""
        from osgeo import gdal
        try:
            source = gdal.OpenEx(self.path, gdal.OF_VECTOR)
            layer = None if source is None else (source.GetLayerByName(self.table) if self.table
                                                 else source.GetLayer(0))
        except RuntimeError as error:
            return None, str(error)
        if layer is None:
            return None, _last_gdal_error() or tr("no_layer").format(table=self.table or os.path.basename(self.path))
        return layer.GetFeatureCount(), ""

    def close(self, feedback):
        """Closes the sink and checks that every row meant is in the file, then
        indexes a GeoPackage file and checks its index (a failure is logged).
        Returns why the output is not whole, else None."""
        why = self._why or _first_failure(self._release)
        written = self._accepted
        if os.path.isfile(self.path):
            rows, cause = self._rows_in_file()
            if rows is None:
                written, why = 0, self._why or why or cause
            else:
                written = rows if written is None else min(written, rows)
        elif written is None:
            written = self.meant
        if written != self.meant:
            return tr("output_short").format(output=self.name, path=self.path, written=written, meant=self.meant,
                                             why=why or tr("unknown_cause"))
        if self._packed:
            self._index(feedback)
        return None

    def _index(self, feedback):
        errors = []
        if not gpkg_index.build(self.path, errors):
            errors.append(_first_failure(lambda: _index_by_gdal(self.path, errors)))
        missing = gpkg_index.missing(self.path)
        if missing:
            cause = "; ".join([missing] + [error for error in errors if error])
            feedback.pushWarning(tr("no_spatial_index").format(path=self.path, why=cause))
        _end_wal(self.path)

    def discard(self):
        """Closes the sink and removes what the run made of the output. Returns what
        could not be removed (a full disk keeps a layer from being dropped), else ""."""
        self._release()
        why, whole = "", self._own_file
        if whole:
            stem = os.path.splitext(self.path)[0]
            if self.path.lower().endswith(".shp"):
                for ext in _SHAPEFILE_PARTS + tuple(set(_SIDECARS) - self._sidecars_before):
                    _remove(stem + ext)
            try:
                _remove(self.path)
            except OSError as error:
                why = error.strerror or str(error)
            for ending in _SQLITE_FILES:
                _remove(self.path + ending)
            left = os.path.exists(self.path)
        elif self._own_table:
            why = _first_failure(self._drop_table)
            _end_wal(self.path)
            left = self.table in (_layers(self.path) or [])
        else:
            left = False
        self._own_file = self._own_table = False
        if not left:
            return ""
        return tr("file_left" if whole else "layer_left").format(
            output=self.name, path=self.path, table=self.table, why=why or tr("unknown_cause"))

    def _drop_table(self):
        from osgeo import gdal
        try:
            source = gdal.OpenEx(self.path, gdal.OF_VECTOR | gdal.OF_UPDATE)
            names = [source.GetLayer(i).GetName() for i in range(source.GetLayerCount())]
            if self.table in names:
                source.DeleteLayer(names.index(self.table))
        except (RuntimeError, AttributeError):
            pass  # the file cannot be opened for writing: nothing of it is touched
        source = None


def _index_by_gdal(path, errors):
    """GDAL's spatial index of the GeoPackage's one layer."""
    from osgeo import gdal
    try:
        source = gdal.OpenEx(path, gdal.OF_VECTOR | gdal.OF_UPDATE)
        layer = source.GetLayer(0)
        result = source.ExecuteSQL("SELECT CreateSpatialIndex('%s', '%s')" % (
            layer.GetName().replace("'", "''"), layer.GetGeometryColumn().replace("'", "''")))
        if result is not None:
            source.ReleaseResultSet(result)
    except (RuntimeError, AttributeError) as error:
        errors.append(str(error))


def _end_wal(path):
    """Checkpoints a GeoPackage left in write-ahead mode, so that no -wal or -shm
    file stays beside it once no one else has it open."""
    if not os.path.exists(path + "-wal"):
        return
    try:
        connection = sqlite3.connect(path)
        try:
            connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        finally:
            connection.close()
    except sqlite3.Error:
        pass


class Outputs:
    """A run's outputs: each opened in turn, all closed together; a failure to
    open one, to write or close any, or an exception in the run removes what the
    run made of every one (used as a context, `with Outputs() as outputs`)."""

    def __init__(self):
        self._open = []

    def open(self, algorithm, parameters, name, context, fields, geometry_type, crs):
        out = Output(algorithm, parameters, name, context, fields, geometry_type, crs)
        self._open.append(out)
        return out

    def discard(self, feedback=None):
        """Removes what the run made of its outputs; what could not be removed is
        returned, and reported to feedback where one is given."""
        left = [why for why in (out.discard() for out in reversed(self._open)) if why]
        self._open = []
        for why in left if feedback is not None else []:
            feedback.reportError(why)
        return left

    def close(self, feedback):
        """Closes them all; raises QgsProcessingException, all removed, where one is not whole."""
        failures = [why for why in (out.close(feedback) for out in self._open) if why]
        if failures:
            raise QgsProcessingException("\n".join(failures + (self.discard() or [tr("outputs_removed")])))
        self._open = []

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None:
            self.discard()
        return False


_POINT = struct.Struct("<BIdd")


def point(easting, northing):
    """A point geometry; from its WKB, the cheapest way to build one from Python."""
    geometry = QgsGeometry()
    geometry.fromWkb(_POINT.pack(1, 1, easting, northing))
    return geometry


_LINES = {}  # the WKB forms of the short lines, most pieces


def line(points):
    """A line geometry through (X, Y) points (X the northing, a QGIS point's y)."""
    count = len(points)
    form = _LINES.get(count)
    if form is None:
        form = struct.Struct("<BII%dd" % (2 * count))
        if count <= 64:
            _LINES[count] = form
    geometry = QgsGeometry()
    geometry.fromWkb(form.pack(1, 2, count, *[v for x, y in points for v in (y, x)]))
    return geometry
