from qgis.core import QgsProcessingProvider

from . import settings
from .common import icon
from .texts import tr


class NarozeProvider(QgsProcessingProvider):
    def load(self):
        if not settings.add(self.name(), tr):
            return super().load()
        self.refreshAlgorithms()
        return True

    def unload(self):
        settings.remove()

    def loadAlgorithms(self):  # noqa: N802 (QGIS's name)
        from .alg_corner import CornerAlgorithm
        from .alg_crossings import SheetCrossingsAlgorithm
        from .alg_sheet_index import SheetIndexAlgorithm
        from .alg_sheets_of import CutPolygonsAlgorithm, SheetsOfAlgorithm
        for algorithm in (SheetCrossingsAlgorithm(), SheetIndexAlgorithm(), CornerAlgorithm(), SheetsOfAlgorithm(),
                          CutPolygonsAlgorithm()):
            self.addAlgorithm(algorithm)

    def id(self):
        return "naroze"

    def name(self):
        return tr("provider")

    def icon(self):
        return icon()
