"""naroze:sheetcrossings: every crossing of a line or polygon layer with the sheet frames."""

from qgis.core import (QgsGeometry, QgsProcessing, QgsProcessingException, QgsProcessingParameterEnum,
                       QgsProcessingParameterFeatureSink, QgsProcessingParameterFeatureSource, QgsWkbTypes)
from qgis.PyQt.QtCore import QVariant

from . import common, output, programs, styles, walk, wkb
from .texts import part_error, tr


def _parts(geometry, z, m):
    """The parts of a line or polygon geometry as wkb.Part, or None for another
    kind: a line's parts, or a polygon's rings (polygon by polygon, the exterior
    ring then its interior rings), each a closed line. The northing is a QGIS
    point's y, the easting its x."""
    if geometry.type() not in (QgsWkbTypes.LineGeometry, QgsWkbTypes.PolygonGeometry):
        return None
    try:
        return wkb.lines(bytes(geometry.asWkb()), z, m)
    except ValueError:
        return None


def _points_fault(source):
    """Why a layer is refused before the run: a layer of points has no crossings."""
    if source is not None and QgsWkbTypes.geometryType(source.wkbType()) == QgsWkbTypes.PointGeometry:
        return tr("point_layer")
    return None


def _geometry(data):
    geometry = QgsGeometry()
    geometry.fromWkb(data)
    return geometry


class SheetCrossingsAlgorithm(common.NarozeAlgorithm):
    key = "sheetcrossings"

    def initAlgorithm(self, config=None):  # noqa: N802 (QGIS's names)
        self.addParameter(QgsProcessingParameterFeatureSource(
            "INPUT", tr("input_lines"), [QgsProcessing.TypeVectorLine, QgsProcessing.TypeVectorPolygon]))
        self.addParameter(QgsProcessingParameterEnum("SCALE", tr("scale"), options=list(common.SCALES),
                                                     defaultValue=3))
        self.addParameter(QgsProcessingParameterFeatureSink("CROSSINGS", tr("crossings"),
                                                            QgsProcessing.TypeVectorPoint))
        self.addParameter(QgsProcessingParameterFeatureSink("PIECES", tr("pieces"), QgsProcessing.TypeVectorLine))

    def checkParameterValues(self, parameters, context):  # noqa: N802
        valid, message = super().checkParameterValues(parameters, context)
        why = _points_fault(self.parameterAsSource(parameters, "INPUT", context)) if valid else None
        return (False, why) if why else (valid, message)

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        source = self.parameterAsSource(parameters, "INPUT", context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, "INPUT"))
        why = _points_fault(source)
        if why:
            raise QgsProcessingException(why)
        zone = common.zone_of(source.sourceCrs())
        scale = common.SCALES[self.parameterAsEnum(parameters, "SCALE", context)]

        own_crossing_fields = common.fields(
            ("fid_in", QVariant.LongLong), ("part", QVariant.Int), ("vertex", QVariant.Int),
            ("sheet_from", QVariant.String), ("sheet_to", QVariant.String),
            ("x_txt", QVariant.String), ("y_txt", QVariant.String))
        own_piece_fields = common.fields(("fid_in", QVariant.LongLong), ("part", QVariant.Int),
                                         ("sheet", QVariant.String), ("error", QVariant.String))
        crossing_fields, crossing_names = common.with_input_fields(source.fields(), own_crossing_fields)
        piece_fields, piece_names = common.with_input_fields(source.fields(), own_piece_fields)
        crs = source.sourceCrs()
        # The outputs have the input's Z and M.
        z, m = QgsWkbTypes.hasZ(source.wkbType()), QgsWkbTypes.hasM(source.wkbType())
        with output.Outputs() as outputs:
            crossing_output = outputs.open(self, parameters, "CROSSINGS", context, crossing_fields,
                                           QgsWkbTypes.zmType(QgsWkbTypes.Point, z, m), crs)
            piece_output = outputs.open(self, parameters, "PIECES", context, piece_fields,
                                        QgsWkbTypes.zmType(QgsWkbTypes.LineString, z, m), crs)
            result = self._write(source, zone, scale, (z, m), crossing_output, piece_output, outputs,
                                 crossing_names, context, feedback)
        if result:
            styles.on_load(context, piece_output.id, "pieces", piece_names[2:3])
        return result

    def _write(self, source, zone, scale, dimensions, crossing_output, piece_output, outputs, crossing_names,
               context, feedback):
        z, m = dimensions
        axes = wkb.axes_code(z, m) if z or m else None
        total = max(1, source.featureCount())
        counts = {"features": 0, "failed": 0}

        # Each feature's parts, one record of all its vertices each, in one run of
        # naroze-sheets for the layer; each feature is written once its answers have come.
        def items():
            for n, feature in enumerate(common.features(source)):
                geometry = feature.geometry()
                why = common.geometry_fault(geometry)
                parts = []
                if why is None:
                    walked = _parts(geometry, z, m)
                    if walked is None:
                        why = tr("not_lines")
                    for part, (vertices, extras, closed) in enumerate(walked or []):
                        fault = walk.check_part(vertices, part)
                        if fault is not None:
                            why = tr(fault[0]).format(**fault[1])
                            break
                        parts.append((part, vertices, extras, closed))
                if why is not None:
                    parts = []  # a feature that fails sends none of its parts
                for part, _, _, closed in parts:
                    if closed:
                        feedback.pushWarning(tr("ring_closed").format(fid=feature.id(), part=part))
                yield [walk.part_record(vertices) for _, vertices, _, _ in parts], (feature, parts, why)
                if n % 100 == 0:
                    feedback.setProgress(100.0 * n / total)

        def answered(item, answers):
            feature, parts, why = item
            fid, attributes = feature.id(), feature.attributes()
            crossings, pieces = [], []
            for (part, vertices, extras, _), answer in zip(parts, answers):
                if answer.startswith("ERROR"):
                    why = part_error(part, answer)
                    break
                try:
                    part_crossings, part_pieces = walk.walk_answer(part, vertices, answer, extras)
                except ValueError as error:
                    raise QgsProcessingException(tr("program_failed").format(
                        program=programs.SHEETS, path=common.program(programs.SHEETS),
                        why=tr("program_answer").format(answer=str(error)))) from None
                sheet_zone = part_pieces[0].sheet.split(".")[0]
                if int(sheet_zone) != zone:
                    why = tr("wrong_zone").format(part=part, zone=sheet_zone, crs_zone=zone)
                    break
                crossings += part_crossings
                pieces += part_pieces
            counts["features"] += 1
            if why is not None:
                common.report(feedback, fid, why)
                counts["failed"] += 1
                piece_output.add(attributes + [fid, None, None, why])
                return
            add_crossing, add_piece = crossing_output.add, piece_output.add
            for c in crossings:
                at = output.point(c.y, c.x) if axes is None else _geometry(wkb.point((c.x, c.y) + c.extras, axes))
                add_crossing(attributes + [fid, c.part, c.vertex, c.sheet_from, c.sheet_to, c.x_txt, c.y_txt], at)
            for piece in pieces:
                line = output.line(piece.points) if axes is None else _geometry(wkb.line_string(piece.points, axes))
                add_piece(attributes + [fid, piece.part, piece.sheet, None], line)

        if not common.stream(programs.SHEETS, ["cross", "--scale", scale, "--vertex-numbers"], items(), answered,
                             feedback):
            outputs.discard(feedback)
            return {}
        outputs.close(feedback)
        if counts["failed"]:
            feedback.pushWarning(tr("failed_count").format(count=counts["failed"], total=counts["features"]))
        styles.on_load(context, crossing_output.id, "crossings", crossing_names[5:7])
        return {"CROSSINGS": crossing_output.id, "PIECES": piece_output.id}
