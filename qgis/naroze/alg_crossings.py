"""naroze:sheetcrossings: every crossing of a line layer with the sheet frames."""

from qgis.core import (QgsFeature, QgsGeometry, QgsPointXY,
                       QgsProcessing, QgsProcessingException, QgsProcessingParameterEnum,
                       QgsProcessingParameterFeatureSink, QgsProcessingParameterFeatureSource, QgsWkbTypes)
from qgis.PyQt.QtCore import QVariant

from . import common, programs, walk
from .texts import tr


def _parts(geometry):
    """The parts of a line geometry as lists of (X, Y): the northing is a QGIS
    point's y, the easting its x."""
    lines = geometry.asMultiPolyline() if geometry.isMultipart() else [geometry.asPolyline()]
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
        self.addParameter(QgsProcessingParameterFeatureSource("INPUT", tr("input_lines"),
                                                              [QgsProcessing.TypeVectorLine]))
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
        features = []  # (fid, [(part, vertices, segment indices, first record)], why or None)
        records = []
        total = max(1, source.featureCount())
        for n, feature in enumerate(source.getFeatures()):
            if feedback.isCanceled():
                return {}
            geometry = feature.geometry()
            why = _geometry_fault(geometry)
            parts = []
            if why is None:
                for part, vertices in enumerate(_parts(geometry)):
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
            features.append((feature.id(), parts, why))
            feedback.setProgress(10.0 * n / total)

        answers = common.run(programs.SHEETS, ["cross", "--scale", scale], records, feedback, (10.0, 80.0))
        if answers is None:
            return {}

        results = []  # (fid, crossings, pieces, why)
        for fid, parts, why in features:
            crossings, pieces = [], []
            for part, vertices, indices, first in parts:
                own = answers[first:first + len(indices)]
                failed = next((k for k, answer in enumerate(own) if answer.startswith("ERROR")), None)
                if failed is not None:
                    why = tr("segment_failed").format(part=part, vertex=indices[failed],
                                                      why=own[failed][len("ERROR "):])
                    break
                part_crossings, part_pieces = walk.walk_part(part, vertices, indices, own)
                if part_pieces and int(part_pieces[0].sheet.split(".")[0]) != zone:
                    why = tr("wrong_zone").format(part=part, zone=part_pieces[0].sheet.split(".")[0],
                                                  crs_zone=zone)
                    break
                crossings += part_crossings
                pieces += part_pieces
            if why is not None:
                common.report(feedback, fid, why)
                crossings, pieces = [], []
            results.append((fid, crossings, pieces, why))

        # Crossings at vertices: the vertex's doubles as the dialogue writes them.
        at_vertices = [c for _, crossings, _, _ in results for c in crossings if c.x_txt is None]
        texts = common.run(programs.BATCH, [], [walk.vertex_record(c.x, c.y) for c in at_vertices], feedback,
                           (80.0, 85.0))
        if texts is None:
            return {}
        written = {}
        for crossing, answer in zip(at_vertices, texts):
            fields = answer.split(" ")
            if len(fields) != 2 or answer.startswith("ERROR"):
                raise QgsProcessingException(tr("program_failed").format(program=programs.BATCH, path="",
                                                                         why=answer))
            written[id(crossing)] = fields

        crossing_fields = common.fields(("fid_in", QVariant.LongLong), ("part", QVariant.Int), ("vertex", QVariant.Int),
                                  ("sheet_from", QVariant.String), ("sheet_to", QVariant.String),
                                  ("x_txt", QVariant.String), ("y_txt", QVariant.String))
        piece_fields = common.fields(("fid_in", QVariant.LongLong), ("part", QVariant.Int), ("sheet", QVariant.String),
                               ("error", QVariant.String))
        crs = source.sourceCrs()
        crossing_sink, crossing_id = self.parameterAsSink(parameters, "CROSSINGS", context, crossing_fields,
                                                          QgsWkbTypes.Point, crs)
        piece_sink, piece_id = self.parameterAsSink(parameters, "PIECES", context, piece_fields,
                                                    QgsWkbTypes.LineString, crs)
        if crossing_sink is None or piece_sink is None:
            raise QgsProcessingException(self.invalidSinkError(parameters, "CROSSINGS" if crossing_sink is None
                                                               else "PIECES"))
        failed = 0
        crossing_writer, piece_writer = common.Writer(crossing_sink), common.Writer(piece_sink)
        for n, (fid, crossings, pieces, why) in enumerate(results):
            if feedback.isCanceled():
                del crossing_sink, piece_sink, crossing_writer, piece_writer
                common.discard_outputs(self, parameters, ["CROSSINGS", "PIECES"], context)
                return {}
            if why is not None:
                failed += 1
                feature = QgsFeature(piece_fields)
                feature.setAttributes([fid, None, None, why])
                piece_writer.add(feature)
                continue
            for c in crossings:
                x_txt, y_txt = (c.x_txt, c.y_txt) if c.x_txt is not None else written[id(c)]
                feature = QgsFeature(crossing_fields)
                feature.setAttributes([fid, c.part, c.vertex, c.sheet_from, c.sheet_to, x_txt, y_txt])
                feature.setGeometry(QgsGeometry.fromPointXY(QgsPointXY(c.y, c.x)))
                crossing_writer.add(feature)
            for piece in pieces:
                feature = QgsFeature(piece_fields)
                feature.setAttributes([fid, piece.part, piece.sheet, None])
                feature.setGeometry(QgsGeometry.fromPolylineXY([QgsPointXY(y, x) for x, y in piece.points]))
                piece_writer.add(feature)
            feedback.setProgress(85.0 + 15.0 * n / max(1, len(results)))
        crossing_writer.flush()
        piece_writer.flush()
        if failed:
            feedback.pushWarning(tr("failed_count").format(count=failed, total=len(results)))
        return {"CROSSINGS": crossing_id, "PIECES": piece_id}
