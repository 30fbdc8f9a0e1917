"""naroze:corner: the dialogue's corner for each row of a table, through naroze-batch."""

import math

from qgis.core import (QgsCoordinateReferenceSystem, QgsProcessing, QgsProcessingException,
                       QgsProcessingParameterCrs, QgsProcessingParameterFeatureSink,
                       QgsProcessingParameterFeatureSource, QgsProcessingParameterField, QgsWkbTypes)
from qgis.PyQt.QtCore import QVariant

from . import common, output, programs
from .texts import program_error, tr

FIELDS = ("xA", "yA", "xB", "yB", "axis", "known")


def _text(value, field, axis=False):
    """A field's value as the text of a record field, or raises ValueError with why.
    Numbers go as the shortest text that reads back to them; texts as typed, a
    decimal comma (one comma and no point) read as a point."""
    bad = "bad_axis" if axis else "bad_value"
    if value is None or (hasattr(value, "isNull") and value.isNull()):
        raise ValueError(tr("empty_value").format(field=field))
    if isinstance(value, bool):
        raise ValueError(tr(bad).format(field=field, value=str(value)))
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        if not math.isfinite(value):
            raise ValueError(tr(bad).format(field=field, value=repr(value)))
        return repr(value)
    text = str(value).strip(" \t")
    # A blank, a tab, a line end or a quote would change the record's fields, a
    # leading # would make it a comment; naroze-batch reads the rest.
    if not text:
        raise ValueError(tr("empty_value").format(field=field))
    if any(c in text for c in ' \t\r\n"') or text.startswith("#"):
        raise ValueError(tr(bad).format(field=field, value=text))
    if not axis and text.count(",") == 1 and "." not in text:
        text = text.replace(",", ".")
    return text


class CornerAlgorithm(common.NarozeAlgorithm):
    key = "corner"

    def initAlgorithm(self, config=None):  # noqa: N802 (QGIS's names)
        self.addParameter(QgsProcessingParameterFeatureSource("INPUT", tr("table"), [QgsProcessing.TypeVector]))
        for name in FIELDS:
            self.addParameter(QgsProcessingParameterField(name.upper(), tr("field_" + name), defaultValue=name,
                                                          parentLayerParameterName="INPUT"))
        self.addParameter(QgsProcessingParameterCrs("CRS", tr("crs"), defaultValue="EPSG:2177"))
        self.addParameter(QgsProcessingParameterFeatureSink("OUTPUT", tr("corners"), QgsProcessing.TypeVectorPoint))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        source = self.parameterAsSource(parameters, "INPUT", context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, "INPUT"))
        names = [self.parameterAsString(parameters, name.upper(), context) for name in FIELDS]
        source_fields = source.fields()
        indices = []
        for name in names:
            index = source_fields.lookupField(name)
            if index < 0:
                raise QgsProcessingException(tr("no_field").format(field=name))
            indices.append(index)

        rows = []  # (attributes, record index or why)
        records = []
        for feature in common.features(source):
            if feedback.isCanceled():
                return {}
            attributes = feature.attributes()
            try:
                record = " ".join(_text(attributes[i], name, key == "axis")
                                  for i, name, key in zip(indices, names, FIELDS))
                rows.append((attributes, len(records)))
                records.append(record)
            except ValueError as error:
                rows.append((attributes, str(error)))

        answers = common.run(programs.BATCH, [], records, feedback, (0.0, 90.0))
        if answers is None:
            return {}

        fields, _ = common.with_input_fields(
            source_fields, common.fields(*((name, QVariant.String) for name in ("x_txt", "y_txt", "error"))))
        crs = self.parameterAsCrs(parameters, "CRS", context) or QgsCoordinateReferenceSystem("EPSG:2177")
        with output.Outputs() as outputs:
            writer = outputs.open(self, parameters, "OUTPUT", context, fields, QgsWkbTypes.Point, crs)
            failed = self._write(writer, rows, answers, indices, names, feedback)
            if failed is None:
                outputs.discard(feedback)
                return {}
            outputs.close(feedback)
        if failed:
            feedback.pushWarning(tr("failed_rows").format(count=failed, total=len(rows)))
        return {"OUTPUT": writer.id}

    @staticmethod
    def _write(writer, rows, answers, indices, names, feedback):
        """Writes the rows; returns how many failed, None when the user canceled."""
        failed = 0
        for n, (attributes, outcome) in enumerate(rows):
            if feedback.isCanceled():
                return None
            if isinstance(outcome, int) and not answers[outcome].startswith("ERROR"):
                x_txt, y_txt = answers[outcome].split(" ")
                writer.add(attributes + [x_txt, y_txt, None], output.point(float(y_txt), float(x_txt)))
            elif isinstance(outcome, int):
                # The answer names a field by its place in the record: the table's field, and what it holds.
                held = [(name, str(attributes[i]).strip(" \t")) for i, name in zip(indices, names)]
                writer.add(attributes + [None, None, program_error(answers[outcome], held)])
                failed += 1
            else:
                writer.add(attributes + [None, None, outcome])
                failed += 1
            feedback.setProgress(90.0 + 10.0 * n / max(1, len(rows)))
        return failed
