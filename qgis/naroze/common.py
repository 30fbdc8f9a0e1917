"""What the algorithms share: the scales, the CRSs of the index, the programs."""

import os

from qgis.core import QgsFeatureSink, QgsField, QgsFields, QgsProcessingAlgorithm, QgsProcessingException

from . import programs
from .provider import BATCH_SETTING, SHEETS_SETTING, icon, setting
from .texts import tr

SCALES = ("1:500", "1:1000", "1:2000", "1:5000", "1:10000")
ZONE_OF_CRS = {"EPSG:2176": 5, "EPSG:2177": 6, "EPSG:2178": 7, "EPSG:2179": 8}


def zone_of(crs):
    """The PL-2000 zone of a CRS; any other CRS is refused, never reprojected."""
    zone = ZONE_OF_CRS.get(crs.authid())
    if zone is None:
        raise QgsProcessingException(tr("wrong_crs").format(crs=crs.authid() or crs.description() or "?"))
    return zone


def program(name):
    configured = setting(SHEETS_SETTING if name == programs.SHEETS else BATCH_SETTING)
    try:
        return programs.resolve(name, configured)
    except programs.ProgramError as error:
        raise QgsProcessingException(str(error)) from None


def run(name, arguments, lines, feedback, span):
    """The program's answers; None when the user canceled."""
    path = program(name)
    feedback.pushInfo(tr("running").format(program=path, count=len(lines)))
    try:
        return programs.run(name, path, arguments, lines, feedback, span)
    except programs.Canceled:
        return None
    except programs.ProgramError as error:
        raise QgsProcessingException(str(error)) from None


def run_listing(name, arguments, feedback):
    path = program(name)
    try:
        return programs.run_listing(name, path, arguments, feedback)
    except programs.Canceled:
        return None
    except programs.ProgramError as error:
        raise QgsProcessingException(str(error)) from None


def discard_outputs(algorithm, parameters, names, context):
    """Removes the files of outputs cut short by a cancel: no partial layer stays."""
    for name in names:
        path = algorithm.parameterAsOutputLayer(parameters, name, context).split("|")[0]
        if path and os.path.isfile(path):
            os.remove(path)


def fields(*specs):
    """The fields of an output: (name, QVariant type) pairs."""
    result = QgsFields()
    for name, kind in specs:
        result.append(QgsField(name, kind))
    return result


class Writer:
    """Features to a sink in batches: a GeoPackage then takes one transaction for many."""

    def __init__(self, sink):
        self.sink = sink
        self.pending = []

    def add(self, feature):
        self.pending.append(feature)
        if len(self.pending) >= 10000:
            self.flush()

    def flush(self):
        self.sink.addFeatures(self.pending, QgsFeatureSink.FastInsert)
        self.pending = []


def report(feedback, fid, why):
    feedback.reportError(tr("feature_failed").format(fid=fid, why=why), False)


class NarozeAlgorithm(QgsProcessingAlgorithm):
    """The names, texts and icon every algorithm of the provider takes the same way."""

    key = ""

    def createInstance(self):  # noqa: N802 (QGIS's names)
        return type(self)()

    def name(self):
        return self.key

    def displayName(self):  # noqa: N802
        return tr(self.key)

    def group(self):
        return tr("group")

    def groupId(self):  # noqa: N802
        return "sheets"

    def shortHelpString(self):  # noqa: N802
        return tr("help_" + self.key)

    def icon(self):
        return icon()
