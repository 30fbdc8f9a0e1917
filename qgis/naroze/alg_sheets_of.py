"""naroze:sheetsof and naroze:cutpolygons: the sheets of each feature, with its
area or length on each, and the polygons cut into their pieces on the sheets."""

from qgis.core import (QgsProcessing, QgsProcessingException, QgsProcessingParameterEnum,
                       QgsProcessingParameterFeatureSink, QgsProcessingParameterFeatureSource, QgsWkbTypes)
from qgis.PyQt.QtCore import QVariant

from . import common, output, pieces, programs, styles
from .texts import tr


def _source(algorithm, parameters, context):
    source = algorithm.parameterAsSource(parameters, "INPUT", context)
    if source is None:
        raise QgsProcessingException(algorithm.invalidSourceError(parameters, "INPUT"))
    return source, common.zone_of(source.sourceCrs())


def _run(source, kind, scale, zone, answered, failed_row, feedback):
    """Streams the layer's features through naroze-sheets, in the layer's order:
    answered(feature, values) with the fields of each feature's rows, or for a
    feature that cannot be answered its cause in the log and failed_row(feature,
    why). The ids of the features that failed, or None when the user canceled;
    the count of them in the log."""
    total = max(1, source.featureCount())
    failed = []

    def take(item, rows):
        feature, why = item
        values, why = (None, why) if why else pieces.read_rows(rows, zone)
        if why is None:
            answered(feature, values)
            return
        common.report(feedback, feature.id(), why)
        failed.append(feature.id())
        failed_row(feature, why)

    def items():
        for n, feature in enumerate(common.features(source)):
            records, why = pieces.wkb_records(n, feature.geometry())
            yield records or [], (str(n), (feature, why))
            if n % 100 == 0:
                feedback.setProgress(100.0 * n / total)

    if not common.stream(programs.SHEETS, pieces.arguments(kind, scale), items(), take, feedback, keyed=True):
        return None
    if failed:
        feedback.pushWarning(tr("failed_count").format(count=len(failed), total=source.featureCount()))
    return failed


class SheetsOfAlgorithm(common.NarozeAlgorithm):
    key = "sheetsof"

    def initAlgorithm(self, config=None):  # noqa: N802 (QGIS's names)
        self.addParameter(QgsProcessingParameterFeatureSource("INPUT", tr("input_any")))
        self.addParameter(QgsProcessingParameterEnum("SCALE", tr("scale"), options=list(common.SCALES),
                                                     defaultValue=3))
        self.addParameter(QgsProcessingParameterFeatureSink("SHEETS_OF", tr("sheets_of"),
                                                            QgsProcessing.TypeVectorPolygon))
        self.addParameter(QgsProcessingParameterFeatureSink("SHEETS", tr("sheets"),
                                                            QgsProcessing.TypeVectorPolygon))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        source, zone = _source(self, parameters, context)
        scale = common.SCALES[self.parameterAsEnum(parameters, "SCALE", context)]
        kind = QgsWkbTypes.geometryType(source.wkbType())
        measure = {QgsWkbTypes.PolygonGeometry: ("area", QVariant.String),
                   QgsWkbTypes.LineGeometry: ("length", QVariant.Double)}.get(kind)
        own = [("fid_in", QVariant.LongLong), ("sheet", QVariant.String)] + ([measure] if measure else []) + \
            [("error", QVariant.String)]
        row_fields, names = common.with_input_fields(source.fields(), common.fields(*own))
        frames = pieces.Frames(feedback, scale)
        with output.Outputs() as outputs:
            rows_out = outputs.open(self, parameters, "SHEETS_OF", context, row_fields, QgsWkbTypes.Polygon,
                                    source.sourceCrs())
            sheets_out = outputs.open(self, parameters, "SHEETS", context,
                                      common.fields(("sheet", QVariant.String), ("scale", QVariant.String)),
                                      QgsWkbTypes.Polygon, source.sourceCrs())

            def failed_row(feature, why):
                rows_out.add(feature.attributes() + [feature.id(), None] + ([None] if measure else []) + [why])

            def answered(feature, values):
                attributes = feature.attributes()
                on_sheets = _measures(kind, values)
                frames.add(on_sheets, feature.geometry().boundingBox())
                for sheet, amount in on_sheets.items():
                    rows_out.add(attributes + [feature.id(), sheet] + ([amount] if measure else []) + [None],
                                 frames.geometry(sheet))

            if _run(source, kind, scale, zone, answered, failed_row, feedback) is None:
                outputs.discard(feedback)
                return {}
            for sheet in frames.in_index_order():
                sheets_out.add([sheet, frames.known[sheet][0]], frames.geometry(sheet))
            outputs.close(feedback)
        styles.on_load(context, rows_out.id, "sheets", names[1:2])
        styles.on_load(context, sheets_out.id, "sheets", ["sheet"])
        return {"SHEETS_OF": rows_out.id, "SHEETS": sheets_out.id}


def _measures(kind, values):
    """A feature's sheets in the order of its rows, each with its area (the sum
    of its pieces' printed areas there, as text with their digits), its length
    (the plain double sum of its pieces' lengths) or None for a point."""
    found = {}
    for row in values:
        if kind == QgsWkbTypes.PointGeometry:
            found.setdefault(row[0], None)
        elif kind == QgsWkbTypes.PolygonGeometry:
            found[row[1]] = found.get(row[1], 0) + pieces.piece_area(row)
        else:
            found[row[1]] = found.get(row[1], 0.0) + pieces.line_length(row[2])
    if kind == QgsWkbTypes.PolygonGeometry:
        return {sheet: str(area) for sheet, area in found.items()}
    return found


class CutPolygonsAlgorithm(common.NarozeAlgorithm):
    key = "cutpolygons"

    def initAlgorithm(self, config=None):  # noqa: N802 (QGIS's names)
        self.addParameter(QgsProcessingParameterFeatureSource("INPUT", tr("input_polygons"),
                                                              [QgsProcessing.TypeVectorPolygon]))
        self.addParameter(QgsProcessingParameterEnum("SCALE", tr("scale"), options=list(common.SCALES),
                                                     defaultValue=3))
        self.addParameter(QgsProcessingParameterFeatureSink("PIECES", tr("polygon_pieces"),
                                                            QgsProcessing.TypeVectorPolygon))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        source, zone = _source(self, parameters, context)
        if QgsWkbTypes.geometryType(source.wkbType()) != QgsWkbTypes.PolygonGeometry:
            raise QgsProcessingException(tr("not_polygons"))
        scale = common.SCALES[self.parameterAsEnum(parameters, "SCALE", context)]
        own = common.fields(("fid_in", QVariant.LongLong), ("part", QVariant.Int), ("sheet", QVariant.String),
                            ("area", QVariant.String), ("error", QVariant.String))
        piece_fields, names = common.with_input_fields(source.fields(), own)
        with output.Outputs() as outputs:
            out = outputs.open(self, parameters, "PIECES", context, piece_fields, QgsWkbTypes.Polygon,
                               source.sourceCrs())

            def failed_row(feature, why):
                out.add(feature.attributes() + [feature.id(), None, None, None, why])

            def answered(feature, values):
                attributes = feature.attributes()
                for part, sheet, area, geometry in values:
                    out.add(attributes + [feature.id(), int(part), sheet, area, None], pieces.polygon(geometry))

            if _run(source, QgsWkbTypes.PolygonGeometry, scale, zone, answered, failed_row, feedback) is None:
                outputs.discard(feedback)
                return {}
            outputs.close(feedback)
        styles.on_load(context, out.id, "polygon_pieces", names[2:3])
        return {"PIECES": out.id}
