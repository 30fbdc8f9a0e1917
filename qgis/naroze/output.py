"""An algorithm's output layer: its sink, the rows written to it, and, for a
GeoPackage file, its spatial index."""

import os
import struct

from qgis.core import (QgsFeature, QgsFeatureSink, QgsGeometry, QgsProcessingException,
                       QgsProcessingOutputLayerDefinition, QgsProperty, QgsVectorLayer)

from . import gpkg_index
from .texts import tr


def _geopackage_file(parameters, name):
    """The path of the new GeoPackage file that the output is to be, else None
    (another format, a layer named by a URI, a temporary layer). Read from the
    parameter's value as it is: evaluating it as an output layer would also add
    it to the layers that the run loads."""
    value = parameters.get(name)
    if isinstance(value, QgsProcessingOutputLayerDefinition):
        value = value.sink.staticValue() if value.sink.propertyType() == QgsProperty.StaticProperty else None
    if isinstance(value, str) and value.lower().endswith(".gpkg") and "|" not in value \
            and not value.startswith("ogr:"):
        return value
    return None


class Output:
    """An output's sink, written through one feature refilled for each row. A sink
    keeps a copy of what it is given; a feature built anew for each row, or a
    list of them handed over, costs more than the writing itself. Its rows may
    repeat an input's fid: the sink numbers them anew. A GeoPackage file is
    written without a spatial index and has it packed as it is closed
    (gpkg_index), else built by GDAL."""

    def __init__(self, algorithm, parameters, name, context, fields, geometry_type, crs):
        packed = _geopackage_file(parameters, name)
        sink, self.id = algorithm.parameterAsSink(parameters, name, context, fields, geometry_type, crs,
                                                  QgsFeatureSink.RegeneratePrimaryKey, {}, [],
                                                  ["SPATIAL_INDEX=NO"] if packed else [])
        if sink is None:
            raise QgsProcessingException(algorithm.invalidSinkError(parameters, name))
        self.path = self.id.split("|")[0]  # a file's path; a temporary layer's id
        self._packed = packed is not None and os.path.abspath(packed) == os.path.abspath(self.path)
        self._sink = sink
        self._add = sink.addFeature
        self._row = QgsFeature(fields)

    def add(self, attributes, geometry=None):
        row = self._row
        row.setAttributes(attributes)
        if geometry is None:
            row.clearGeometry()
        else:
            row.setGeometry(geometry)
        self._add(row, QgsFeatureSink.FastInsert)

    def _release(self):
        self._sink = self._add = None  # the last references: the sink closes its file

    def close(self):
        """Closes the sink, and indexes a GeoPackage file. False where it could not be indexed."""
        self._release()
        if not self._packed or gpkg_index.build(self.path):
            return True
        layer = QgsVectorLayer(self.path, "", "ogr")
        return layer.isValid() and layer.dataProvider().createSpatialIndex()

    def discard(self):
        """Closes the sink and removes its file: no partial layer stays after a cancel."""
        self._release()
        if self.path and os.path.isfile(self.path):
            os.remove(self.path)


def close_all(feedback, *outputs):
    """Closes the outputs; warns of any left without a spatial index."""
    for out in outputs:
        if not out.close():
            feedback.pushWarning(tr("no_spatial_index").format(path=out.path))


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
