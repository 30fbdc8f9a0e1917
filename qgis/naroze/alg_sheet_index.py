"""naroze:sheetindex: the frames of the sheets that meet an extent or a layer."""

import math

from qgis.core import (QgsCoordinateReferenceSystem, QgsCoordinateTransform, QgsCsException,
                       QgsFeatureRequest, QgsGeometry,
                       QgsProcessing, QgsProcessingException, QgsProcessingParameterEnum,
                       QgsProcessingParameterExtent, QgsProcessingParameterFeatureSink,
                       QgsProcessingParameterFeatureSource, QgsProcessingParameterNumber, QgsRectangle,
                       QgsSpatialIndex, QgsWkbTypes)
from qgis.PyQt.QtCore import QVariant

from . import common, output, programs, styles
from .texts import tr

MAX_SHEETS = 100000


def _zone(easting):
    return math.floor(easting / 1e6)


def _in_index(box, zone):
    """Whether the index holds the box: X from 5,400,000 to 6,200,000, Y from the
    zone's millions plus 332,000 to plus 668,000, in zones 5 to 8."""
    return (5 <= zone <= 8 and box.yMinimum() >= 5400000 and box.yMaximum() <= 6200000
            and box.xMinimum() >= zone * 1000000 + 332000 and box.xMaximum() <= zone * 1000000 + 668000)


def _swap_hint(box, zone):
    """The hint where the box, its x and y exchanged, would lie in the zone's index."""
    swapped = QgsRectangle(box.yMinimum(), box.xMinimum(), box.yMaximum(), box.xMaximum())
    return tr("hint_swapped") if _in_index(swapped, zone) else ""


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


def _extent_in_pl2000(extent, crs, context):
    """An extent in another CRS, transformed into the PL-2000 zone that holds its
    centre: (the box in that zone, its CRS)."""
    try:
        to_degrees = QgsCoordinateTransform(crs, QgsCoordinateReferenceSystem("EPSG:4326"),
                                            context.transformContext())
        longitude = to_degrees.transform(extent.center()).x()
    except QgsCsException:
        raise QgsProcessingException(tr("extent_not_transformed").format(crs=crs.authid() or crs.description()))
    zone = math.floor((longitude + 1.5) / 3.0)
    if zone not in common.EPSG_OF_ZONE:
        raise QgsProcessingException(tr("extent_outside").format(longitude=longitude))
    target = QgsCoordinateReferenceSystem(common.EPSG_OF_ZONE[zone])
    try:
        box = QgsCoordinateTransform(crs, target, context.transformContext()).transformBoundingBox(extent)
    except QgsCsException:
        raise QgsProcessingException(tr("extent_not_transformed").format(crs=crs.authid() or crs.description()))
    return box, target, zone


def _cover(scale, rectangle, feedback, limit, found):
    """The sheets of naroze-sheets cover for a rectangle of QGIS coordinates:
    (id, scale, QgsRectangle) in rows from the north; more than `limit` in all,
    with the `found` ones before, stop the run."""
    arguments = ["cover", "--scale", scale] + [repr(float(v)) for v in (
        rectangle.yMinimum(), rectangle.xMinimum(), rectangle.yMaximum(), rectangle.xMaximum())]
    try:
        lines = common.run_listing(programs.SHEETS, arguments, feedback, limit - found)
    except programs.TooMany:
        raise QgsProcessingException(tr("too_many_sheets").format(limit=limit, scale=scale)) from None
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
        self.addParameter(QgsProcessingParameterNumber("MAX_SHEETS", tr("max_sheets"),
                                                       QgsProcessingParameterNumber.Integer,
                                                       defaultValue=MAX_SHEETS, minValue=1))

    def _target(self, parameters, context, source, feedback):
        """The PL-2000 CRS of the sheets and its zone, and the extent in it (None
        where none is given): a PL-2000 layer's own CRS, else a PL-2000 extent's,
        else the zone that holds the centre of the extent, or of the layer's."""
        extent = None
        if parameters.get("EXTENT") not in (None, ""):
            extent_crs = self.parameterAsExtentCrs(parameters, "EXTENT", context)
            extent = self.parameterAsExtent(parameters, "EXTENT", context, extent_crs)
        if source is not None and common.pl2000_zone(source.sourceCrs()) is not None:
            crs = source.sourceCrs()
        elif extent is not None and common.pl2000_zone(extent_crs) is not None:
            crs = extent_crs
        else:
            box, box_crs, what = ((extent, extent_crs, "extent") if extent is not None else
                                  (source.sourceExtent(), source.sourceCrs(), "layer"))
            given = box_crs.authid() or box_crs.description()
            box, crs, zone = _extent_in_pl2000(box, box_crs, context)
            feedback.pushInfo(tr(what + "_transformed").format(crs=given, zone=zone, target=crs.authid()))
            if extent is not None:
                return crs, zone, box
        if extent is not None and extent_crs != crs:
            try:
                extent = QgsCoordinateTransform(extent_crs, crs, context.transformContext()).transformBoundingBox(
                    extent)
            except QgsCsException:
                raise QgsProcessingException(tr("extent_not_transformed").format(crs=extent_crs.authid()))
        return crs, common.pl2000_zone(crs), extent

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        scale = common.SCALES[self.parameterAsEnum(parameters, "SCALE", context)]
        limit = self.parameterAsInt(parameters, "MAX_SHEETS", context)
        source = self.parameterAsSource(parameters, "INPUT", context)
        if source is None and parameters.get("EXTENT") in (None, ""):
            raise QgsProcessingException(tr("no_extent"))
        crs, crs_zone, extent = self._target(parameters, context, source, feedback)
        areas = {}  # zone: (rectangle, [geometries] or None for the extent itself)
        if source is not None:
            # A layer in another CRS is taken in the zone's; with an extent, its features' parts inside it.
            transform = None if source.sourceCrs() == crs else QgsCoordinateTransform(source.sourceCrs(), crs,
                                                                                    context.transformContext())
            clip = None if extent is None else QgsGeometry.fromRect(extent)
            request = QgsFeatureRequest().setNoAttributes()
            for feature in common.features(source, request):
                geometry = feature.geometry()
                if geometry is None or geometry.isNull() or geometry.isEmpty():
                    common.report(feedback, feature.id(), tr("empty_geometry"))
                    continue
                if transform is not None:
                    geometry = QgsGeometry(geometry)
                    try:
                        geometry.transform(transform)
                    except QgsCsException:
                        common.report(feedback, feature.id(), tr("feature_not_transformed").format(
                            crs=crs.authid()))
                        continue
                if clip is not None:
                    geometry = geometry.intersection(clip)
                    if geometry.isNull() or geometry.isEmpty():
                        continue  # outside the extent
                box = geometry.boundingBox()
                first, second = _zone(box.xMinimum()), _zone(box.xMaximum())
                if first != second:
                    common.report(feedback, feature.id(), tr("two_zones").format(first=first, second=second) +
                                  _swap_hint(box, crs_zone))
                    continue
                if first != crs_zone:
                    common.report(feedback, feature.id(), tr("feature_zone").format(zone=first, crs_zone=crs_zone) +
                                  _swap_hint(box, crs_zone))
                    continue
                if not _in_index(box, first):
                    common.report(feedback, feature.id(), tr("outside_index") + _swap_hint(box, crs_zone))
                    continue
                rectangle, geometries = areas.setdefault(first, (QgsRectangle(box), []))
                rectangle.combineExtentWith(box)
                geometries.append(geometry)
        else:
            first, second = _zone(extent.xMinimum()), _zone(extent.xMaximum())
            if first != second:
                raise QgsProcessingException(tr("two_zones").format(first=first, second=second))
            areas[first] = (extent, None)

        fields = common.fields(("sheet", QVariant.String), ("scale", QVariant.String))
        found = []
        for zone, (rectangle, geometries) in sorted(areas.items()):
            sheets = _cover(scale, rectangle if geometries is None else _widened(rectangle), feedback,
                            limit, len(found))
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

        with output.Outputs() as outputs:
            writer = outputs.open(self, parameters, "OUTPUT", context, fields, QgsWkbTypes.Polygon, crs)
            for n, (sheet, sheet_scale, frame) in enumerate(found):
                if feedback.isCanceled():
                    outputs.discard(feedback)
                    return {}
                writer.add([sheet, sheet_scale], QgsGeometry.fromRect(frame))
                feedback.setProgress(100.0 * n / max(1, len(found)))
            outputs.close(feedback)
        styles.on_load(context, writer.id, "sheets", ["sheet"])
        return {"OUTPUT": writer.id}
