import os

from qgis.core import QgsProcessingProvider
from qgis.PyQt.QtGui import QIcon

from .texts import tr

SHEETS_SETTING = "NAROZE_SHEETS_PROGRAM"
BATCH_SETTING = "NAROZE_BATCH_PROGRAM"


def setting(name):
    """A path named in the provider's settings, or empty."""
    try:
        from processing.core.ProcessingConfig import ProcessingConfig
        return (ProcessingConfig.getSetting(name) or "").strip()
    except ImportError:  # Processing's Python part absent: the bundled programs
        return ""


def icon():
    return QIcon(os.path.join(os.path.dirname(__file__), "icon.svg"))


class NarozeProvider(QgsProcessingProvider):
    def load(self):
        try:
            from processing.core.ProcessingConfig import ProcessingConfig, Setting
        except ImportError:
            return super().load()
        for name, label in ((SHEETS_SETTING, "setting_sheets"), (BATCH_SETTING, "setting_batch")):
            ProcessingConfig.addSetting(Setting(self.name(), name, tr(label), "", valuetype=Setting.FILE))
        ProcessingConfig.readSettings()
        self.refreshAlgorithms()
        return True

    def unload(self):
        try:
            from processing.core.ProcessingConfig import ProcessingConfig
        except ImportError:
            return
        ProcessingConfig.removeSetting(SHEETS_SETTING)
        ProcessingConfig.removeSetting(BATCH_SETTING)

    def loadAlgorithms(self):  # noqa: N802 (QGIS's name)
        from .alg_corner import CornerAlgorithm
        from .alg_crossings import SheetCrossingsAlgorithm
        from .alg_sheet_index import SheetIndexAlgorithm
        for algorithm in (SheetCrossingsAlgorithm(), SheetIndexAlgorithm(), CornerAlgorithm()):
            self.addAlgorithm(algorithm)

    def id(self):
        return "naroze"

    def name(self):
        return tr("provider")

    def icon(self):
        return icon()
