"""The styles of the outputs that a run loads into the project: the sheet index
as outlines labelled with their ids (what lies under them stays in sight), the
crossings as points labelled with their coordinates, the pieces (lines or
polygons) coloured by their sheet."""

from qgis.core import (NULL, QgsCategorizedSymbolRenderer, QgsExpression, QgsFillSymbol, QgsLineSymbol,
                       QgsMarkerSymbol, QgsPalLayerSettings, QgsProcessingLayerPostProcessorInterface,
                       QgsRandomColorRamp, QgsSingleSymbolRenderer, QgsTextFormat, QgsVectorLayerSimpleLabeling)

_KEPT = set()  # the post-processors until they run: QGIS holds no reference of its own


def _labels(layer, expression, placement):
    settings = QgsPalLayerSettings()
    settings.fieldName = expression
    settings.isExpression = True
    settings.placement = placement
    text = QgsTextFormat()
    text.setSize(8.0)
    settings.setFormat(text)
    layer.setLabeling(QgsVectorLayerSimpleLabeling(settings))
    layer.setLabelsEnabled(True)


class _Style(QgsProcessingLayerPostProcessorInterface):
    def __init__(self, kind, names):
        super().__init__()
        self.kind, self.names = kind, names

    def postProcessLayer(self, layer, context, feedback):  # noqa: N802 (QGIS's name)
        try:
            if self.kind == "sheets":
                symbol = QgsFillSymbol.createSimple({"style": "no", "outline_color": "74,107,53",
                                                     "outline_width": "0.4"})
                layer.setRenderer(QgsSingleSymbolRenderer(symbol))
                _labels(layer, QgsExpression.quotedColumnRef(self.names[0]), QgsPalLayerSettings.OverPoint)
            elif self.kind in ("pieces", "polygon_pieces"):
                layer.setRenderer(_by_sheet(layer, self.names[0], self.kind == "polygon_pieces"))
            else:
                symbol = QgsMarkerSymbol.createSimple({"name": "circle", "size": "2.4",
                                                       "color": "179,38,30", "outline_color": "255,255,255"})
                layer.setRenderer(QgsSingleSymbolRenderer(symbol))
                x_txt, y_txt = (QgsExpression.quotedColumnRef(name) for name in self.names)
                _labels(layer, f"{x_txt} || '\\n' || {y_txt}", QgsPalLayerSettings.AroundPoint)
            layer.triggerRepaint()
        finally:
            _KEPT.discard(self)


def _by_sheet(layer, field, polygons=False):
    """Lines, or polygons, coloured by the sheet in the field: a colour for each sheet."""
    sheets = sorted(value for value in layer.uniqueValues(layer.fields().lookupField(field))
                    if value is not None and value != NULL)
    symbol = QgsFillSymbol.createSimple({"outline_color": "255,255,255", "outline_width": "0.2"}) if polygons \
        else QgsLineSymbol.createSimple({"line_width": "0.6"})
    renderer = QgsCategorizedSymbolRenderer(field, QgsCategorizedSymbolRenderer.createCategories(
        sheets, symbol, layer, field))
    renderer.updateColorRamp(QgsRandomColorRamp())
    return renderer


def on_load(context, dest_id, kind, names):
    """Styles the output `dest_id` when the run loads it: kind "sheets" labels with
    the field names[0], kind "crossings" with the fields names[0] and names[1],
    kind "pieces" (lines) or "polygon_pieces" colours by the sheet in the field names[0]."""
    if not context.willLoadLayerOnCompletion(dest_id):
        return
    style = _Style(kind, list(names))
    _KEPT.add(style)
    context.layerToLoadOnCompletionDetails(dest_id).setPostProcessor(style)
