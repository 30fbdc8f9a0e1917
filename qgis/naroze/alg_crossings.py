"""naroze:sheetcrossings: every crossing of a line or polygon layer with the sheet frames."""

from qgis.core import (QgsFeature, QgsGeometry, QgsPointXY,
                       QgsProcessing, QgsProcessingException, QgsProcessingParameterEnum,
                       QgsProcessingParameterFeatureSink, QgsProcessingParameterFeatureSource, QgsWkbTypes)
from qgis.PyQt.QtCore import QVariant

from . import common, programs, styles, walk
from .texts import program_error, tr


def _parts(geometry):
    """The parts of a line or polygon geometry as lists of (X, Y), or None for
    another kind: a line's parts, or a polygon's rings (polygon by polygon, the
    exterior ring then its interior rings), each a closed line. The northing is a
    QGIS point's y, the easting its x."""
    kind = geometry.type()
    if kind == QgsWkbTypes.LineGeometry:
        lines = geometry.asMultiPolyline() if geometry.isMultipart() else [geometry.asPolyline()]
    elif kind == QgsWkbTypes.PolygonGeometry:
        polygons = geometry.asMultiPolygon() if geometry.isMultipart() else [geometry.asPolygon()]
        lines = [ring for polygon in polygons for ring in polygon]
    else:
        return None
    return [[(point.y(), point.x()) for point in line] for line in lines]


def _geometry_fault(geometry):
    if geometry is None or geometry.isNull() or geometry.isEmpty():
        return tr("empty_geometry")
    if QgsWkbTypes.isCurvedType(geometry.wkbType()):
        return tr("curved_geometry")
    return None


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

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        source = self.parameterAsSource(parameters, "INPUT", context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, "INPUT"))
        zone = common.zone_of(source.sourceCrs())
        scale = common.SCALES[self.parameterAsEnum(parameters, "SCALE", context)]

        # The features' segments, every one of them in one run of naroze-sheets.
        features = []  # (fid, attributes, [(part, vertices, segment indices, first record)], why or None)
        records = []
        total = max(1, source.featureCount())
        for n, feature in enumerate(common.features(source)):
            if feedback.isCanceled():
                return {}
            geometry = feature.geometry()
            why = _geometry_fault(geometry)
            parts = []
            if why is None:
                walked = _parts(geometry)
                if walked is None:
                    why = tr("not_lines")
                for part, vertices in enumerate(walked or []):
                    fault = walk.check_part(vertices, part)
                    if fault is not None:
                        why = tr(fault[0]).format(**fault[1])
                        break
                    indices = walk.segments(vertices)
                    parts.append((part, vertices, indices, len(records)))
                    records.extend(walk.segment_record(vertices[i], vertices[i + 1]) for i in indices)
            if why is not None and parts:
                del records[parts[0][3]:]  # a feature that fails sends none of its segments
                parts = []
            features.append((feature.id(), feature.attributes(), parts, why))
            feedback.setProgress(10.0 * n / total)

        answers = common.run(programs.SHEETS, ["cross", "--scale", scale], records, feedback, (10.0, 80.0))
        if answers is None:
            return {}

        results = []  # (fid, attributes, crossings, pieces, why)
        for fid, attributes, parts, why in features:
            crossings, pieces = [], []
            for part, vertices, indices, first in parts:
                own = answers[first:first + len(indices)]
                failed = next((k for k, answer in enumerate(own) if answer.startswith("ERROR")), None)
                if failed is not None:
                    why = tr("segment_failed").format(part=part, vertex=indices[failed],
                                                      why=program_error(own[failed]))
                    break
                try:
                    part_crossings, part_pieces = walk.walk_part(part, vertices, indices, own)
                except ValueError as error:
                    raise QgsProcessingException(tr("program_failed").format(
                        program=programs.SHEETS, path=common.program(programs.SHEETS),
                        why=tr("program_answer").format(answer=str(error)))) from None
                if part_pieces and int(part_pieces[0].sheet.split(".")[0]) != zone:
                    why = tr("wrong_zone").format(part=part, zone=part_pieces[0].sheet.split(".")[0],
                                                  crs_zone=zone)
                    break
                crossings += part_crossings
                pieces += part_pieces
            if why is not None:
                common.report(feedback, fid, why)
                crossings, pieces = [], []
            results.append((fid, attributes, crossings, pieces, why))
        del features

        # Crossings at vertices: the vertex's doubles as the dialogue writes them.
        at_vertices = [c for _, _, crossings, _, _ in results for c in crossings if c.x_txt is None]
        texts = common.run(programs.BATCH, [], [walk.vertex_record(c.x, c.y) for c in at_vertices], feedback,
                           (80.0, 85.0))
        if texts is None:
            return {}
        written = {}
        for crossing, answer in zip(at_vertices, texts):
            fields = answer.split(" ")
            if len(fields) != 2 or answer.startswith("ERROR"):
                raise QgsProcessingException(tr("program_failed").format(
                    program=programs.BATCH, path=common.program(programs.BATCH),
                    why=tr("program_answer").format(answer=answer)))
            written[id(crossing)] = fields

        own_crossing_fields = common.fields(
            ("fid_in", QVariant.LongLong), ("part", QVariant.Int), ("vertex", QVariant.Int),
            ("sheet_from", QVariant.String), ("sheet_to", QVariant.String),
            ("x_txt", QVariant.String), ("y_txt", QVariant.String))
        own_piece_fields = common.fields(("fid_in", QVariant.LongLong), ("part", QVariant.Int),
                                         ("sheet", QVariant.String), ("error", QVariant.String))
        crossing_fields, crossing_names = common.with_input_fields(source.fields(), own_crossing_fields)
        piece_fields, _ = common.with_input_fields(source.fields(), own_piece_fields)
        crs = source.sourceCrs()
        crossing_sink, crossing_id = common.sink(self, parameters, "CROSSINGS", context, crossing_fields,
                                                 QgsWkbTypes.Point, crs)
        piece_sink, piece_id = common.sink(self, parameters, "PIECES", context, piece_fields,
                                           QgsWkbTypes.LineString, crs)
        failed = 0
        crossing_writer, piece_writer = common.Writer(crossing_sink), common.Writer(piece_sink)
        for n, (fid, attributes, crossings, pieces, why) in enumerate(results):
            if feedback.isCanceled():
                del crossing_sink, piece_sink, crossing_writer, piece_writer
                common.discard_outputs(self, parameters, ["CROSSINGS", "PIECES"], context)
                return {}
            if why is not None:
                failed += 1
                feature = QgsFeature(piece_fields)
                feature.setAttributes(attributes + [fid, None, None, why])
                piece_writer.add(feature)
                continue
            for c in crossings:
                x_txt, y_txt = (c.x_txt, c.y_txt) if c.x_txt is not None else written[id(c)]
                feature = QgsFeature(crossing_fields)
                feature.setAttributes(attributes + [fid, c.part, c.vertex, c.sheet_from, c.sheet_to, x_txt, y_txt])
                feature.setGeometry(QgsGeometry.fromPointXY(QgsPointXY(c.y, c.x)))
                crossing_writer.add(feature)
            for piece in pieces:
                feature = QgsFeature(piece_fields)
                feature.setAttributes(attributes + [fid, piece.part, piece.sheet, None])
                feature.setGeometry(QgsGeometry.fromPolylineXY([QgsPointXY(y, x) for x, y in piece.points]))
                piece_writer.add(feature)
            feedback.setProgress(85.0 + 15.0 * n / max(1, len(results)))
        crossing_writer.flush()
        piece_writer.flush()
        if failed:
            feedback.pushWarning(tr("failed_count").format(count=failed, total=len(results)))
        styles.on_load(context, crossing_id, "crossings", crossing_names[5:7])
        return {"CROSSINGS": crossing_id, "PIECES": piece_id}
