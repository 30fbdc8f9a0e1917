"""naroze:sheetindex: the frames of the sheets that meet an extent or a layer."""

import math

from qgis.core import (QgsFeature, QgsFeatureRequest, QgsGeometry,
                       QgsProcessing, QgsProcessingException, QgsProcessingParameterEnum,
                       QgsProcessingParameterExtent, QgsProcessingParameterFeatureSink,
                       QgsProcessingParameterFeatureSource, QgsRectangle, QgsSpatialIndex, QgsWkbTypes)
from qgis.PyQt.QtCore import QVariant

from . import common, programs
from .texts import tr


def _zone(easting):
    return math.floor(easting / 1e6)


def _in_index(box, zone):
    """Whether the index holds the box: X from 4,920,000 up to 9,920,000 (not
    included), Y from the zone's millions plus 332,000, in zones 5 to 8."""
    return (5 <= zone <= 8 and box.yMinimum() >= 4920000 and box.yMaximum() < 9920000
            and box.xMinimum() >= zone * 1000000 + 332000)


def _widened(rectangle):
    # A point, or a line along a frame line, has a box of no width or height;
    # cover takes rectangles, and a frame through the box meets the sheets on both sides.
    box = QgsRectangle(rectangle)
    if box.width() == 0:
        box.setXMinimum(math.nextafter(box.xMinimum(), -math.inf))
        box.setXMaximum(math.nextafter(box.xMaximum(), math.inf))
    if box.height() == 0:
        box.setYMinimum(math.nextafter(box.yMinimum(), -math.inf))
        box.setYMaximum(math.nextafter(box.yMaximum(), math.inf))
    return box


def _cover(scale, rectangle, feedback):
    """The sheets of naroze-sheets cover for a rectangle of QGIS coordinates:
    (id, scale, QgsRectangle) in rows from the north."""
    arguments = ["cover", "--scale", scale] + [repr(float(v)) for v in (
        rectangle.yMinimum(), rectangle.xMinimum(), rectangle.yMaximum(), rectangle.xMaximum())]
    lines = common.run_listing(programs.SHEETS, arguments, feedback)
    if lines is None:
        return None
    sheets = []
    for line in lines:
        sheet, sheet_scale, south, west, north, east = line.split(" ")
        sheets.append((sheet, sheet_scale, QgsRectangle(float(west), float(south), float(east), float(north))))
    return sheets


class SheetIndexAlgorithm(common.NarozeAlgorithm):
    key = "sheetindex"

    def initAlgorithm(self, config=None):  # noqa: N802 (QGIS's names)
        self.addParameter(QgsProcessingParameterEnum("SCALE", tr("scale"), options=list(common.SCALES),
                                                     defaultValue=3))
        self.addParameter(QgsProcessingParameterExtent("EXTENT", tr("extent"), optional=True))
        self.addParameter(QgsProcessingParameterFeatureSource("INPUT", tr("index_layer"),
                                                              [QgsProcessing.TypeVectorAnyGeometry], optional=True))
        self.addParameter(QgsProcessingParameterFeatureSink("OUTPUT", tr("sheets"), QgsProcessing.TypeVectorPolygon))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        scale = common.SCALES[self.parameterAsEnum(parameters, "SCALE", context)]
        source = self.parameterAsSource(parameters, "INPUT", context)
        areas = {}  # zone: (rectangle, [geometries] or None for the extent itself)
        if source is not None:
            crs = source.sourceCrs()
            crs_zone = common.zone_of(crs)
            request = QgsFeatureRequest().setNoAttributes()
            for feature in source.getFeatures(request):
                geometry = feature.geometry()
                if geometry is None or geometry.isNull() or geometry.isEmpty():
                    common.report(feedback, feature.id(), tr("empty_geometry"))
                    continue
                box = geometry.boundingBox()
                first, second = _zone(box.xMinimum()), _zone(box.xMaximum())
                if first != second:
                    common.report(feedback, feature.id(), tr("two_zones").format(first=first, second=second))
                    continue
                if first != crs_zone:
                    common.report(feedback, feature.id(), tr("feature_zone").format(zone=first, crs_zone=crs_zone))
                    continue
                if not _in_index(box, first):
                    common.report(feedback, feature.id(), tr("outside_index"))
                    continue
                rectangle, geometries = areas.setdefault(first, (QgsRectangle(box), []))
                rectangle.combineExtentWith(box)
                geometries.append(geometry)
        elif parameters.get("EXTENT") is not None:
            crs = self.parameterAsExtentCrs(parameters, "EXTENT", context)
            common.zone_of(crs)
            extent = self.parameterAsExtent(parameters, "EXTENT", context, crs)
            first, second = _zone(extent.xMinimum()), _zone(extent.xMaximum())
            if first != second:
                raise QgsProcessingException(tr("two_zones").format(first=first, second=second))
            areas[first] = (extent, None)
        else:
            raise QgsProcessingException(tr("no_extent"))

        fields = common.fields(("sheet", QVariant.String), ("scale", QVariant.String))
        found = []
        for zone, (rectangle, geometries) in sorted(areas.items()):
            sheets = _cover(scale, rectangle if geometries is None else _widened(rectangle), feedback)
            if sheets is None:
                return {}
            if geometries is not None:
                index = QgsSpatialIndex()
                for n, geometry in enumerate(geometries):
                    index.addFeature(n, geometry.boundingBox())

                def meets(frame):
                    polygon = QgsGeometry.fromRect(frame)
                    for n in index.intersects(frame):
                        if geometries[n].intersects(polygon):
                            return True
                    return False
                sheets = [sheet for sheet in sheets if meets(sheet[2])]
            found.extend(sheets)

        sink, dest_id = self.parameterAsSink(parameters, "OUTPUT", context, fields, QgsWkbTypes.Polygon, crs)
        if sink is None:
            raise QgsProcessingException(self.invalidSinkError(parameters, "OUTPUT"))
        writer = common.Writer(sink)
        for n, (sheet, sheet_scale, frame) in enumerate(found):
            if feedback.isCanceled():
                del sink, writer
                common.discard_outputs(self, parameters, ["OUTPUT"], context)
                return {}
            feature = QgsFeature(fields)
            feature.setAttributes([sheet, sheet_scale])
            feature.setGeometry(QgsGeometry.fromRect(frame))
            writer.add(feature)
            feedback.setProgress(100.0 * n / max(1, len(found)))
        writer.flush()
        return {"OUTPUT": dest_id}
