"""The styles of the outputs that a run loads into the project: the sheet index
labelled with its ids, the crossings as points labelled with their coordinates."""

from qgis.core import (QgsExpression, QgsMarkerSymbol, QgsPalLayerSettings, QgsProcessingLayerPostProcessorInterface,
                       QgsSingleSymbolRenderer, QgsTextFormat, QgsVectorLayerSimpleLabeling)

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
                _labels(layer, QgsExpression.quotedColumnRef(self.names[0]), QgsPalLayerSettings.OverPoint)
            else:
                symbol = QgsMarkerSymbol.createSimple({"name": "circle", "size": "2.4",
                                                       "color": "179,38,30", "outline_color": "255,255,255"})
                layer.setRenderer(QgsSingleSymbolRenderer(symbol))
                x_txt, y_txt = (QgsExpression.quotedColumnRef(name) for name in self.names)
                _labels(layer, f"{x_txt} || '\\n' || {y_txt}", QgsPalLayerSettings.AroundPoint)
            layer.triggerRepaint()
        finally:
            _KEPT.discard(self)


def on_load(context, dest_id, kind, names):
    """Styles the output `dest_id` when the run loads it: kind "sheets" labels with
    the field names[0], kind "crossings" with the fields names[0] and names[1]."""
    if not context.willLoadLayerOnCompletion(dest_id):
        return
    style = _Style(kind, list(names))
    _KEPT.add(style)
    context.layerToLoadOnCompletionDetails(dest_id).setPostProcessor(style)
