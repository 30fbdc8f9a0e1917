"""What the algorithms share: the scales, the CRSs of the index, the programs,
the fields and the reports."""

import os

from qgis.core import (QgsFeatureRequest, QgsField, QgsFields, QgsProcessingAlgorithm, QgsProcessingException,
                       QgsProcessingFeatureSource, QgsProcessingUtils, QgsWkbTypes)
from qgis.PyQt.QtGui import QIcon

from . import programs, settings
from .texts import tr

SCALES = ("1:500", "1:1000", "1:2000", "1:5000", "1:10000")
EPSG_OF_ZONE = {5: "EPSG:2176", 6: "EPSG:2177", 7: "EPSG:2178", 8: "EPSG:2179"}
_GRS80 = (6378137.0, 298.257222101)


def icon():
    return QIcon(os.path.join(os.path.dirname(__file__), "icon.svg"))


def _proj_terms(crs):
    terms = {}
    for term in crs.toProj().split():
        if term.startswith("+"):
            key, _, value = term[1:].partition("=")
            terms[key] = value
    return terms


def _number(terms, key, default):
    try:
        return float(terms.get(key, default))
    except ValueError:
        return None


def pl2000_zone(crs):
    """The PL-2000 zone (5 to 8) of a CRS whose definition is PL-2000's: transverse
    Mercator on GRS 1980 (ETRS89), central meridian 15, 18, 21 or 24 degrees, scale
    0.999923, false easting the zone's millions plus 500,000, false northing 0;
    whatever its authority code or name. None for any other CRS."""
    if crs is None or not crs.isValid():
        return None
    terms = _proj_terms(crs)
    if terms.get("proj") != "tmerc" or "datum" in terms or "nadgrids" in terms:
        return None
    meridian = _number(terms, "lon_0", "0")
    if meridian not in (15.0, 18.0, 21.0, 24.0):
        return None
    zone = int(meridian) // 3
    ellipsoid = terms.get("ellps") == "GRS80" or (
        "ellps" not in terms and (_number(terms, "a", "nan"), _number(terms, "rf", "nan")) == _GRS80)
    shift = terms.get("towgs84", "0").split(",")
    try:
        no_shift = all(float(value) == 0.0 for value in shift)
    except ValueError:
        no_shift = False
    return zone if (ellipsoid and no_shift
                    and _number(terms, "lat_0", "0") == 0.0
                    and _number(terms, "k", terms.get("k_0", "1")) == 0.999923
                    and _number(terms, "x_0", "0") == zone * 1000000 + 500000.0
                    and _number(terms, "y_0", "0") == 0.0
                    and terms.get("units", "m") == "m" and _number(terms, "to_meter", "1") == 1.0
                    and _number(terms, "pm", "0") == 0.0) else None


def zone_of(crs):
    """The PL-2000 zone of a layer's CRS; any other CRS is refused, never reprojected."""
    zone = pl2000_zone(crs)
    if zone is None:
        raise QgsProcessingException(tr("wrong_crs").format(crs=crs.authid() or crs.description() or "?"))
    return zone


def program(name):
    """The program named in the settings, else the system's where the plugin was
    installed with them, either run as it is; else the bundled one."""
    try:
        return programs.resolve(name, settings.configured(name) or settings.system_program(name))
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


def stream(name, arguments, items, answered, feedback, keyed=False):
    """programs.stream with the program of the settings; False when the user canceled."""
    path = program(name)
    feedback.pushInfo(tr("streaming").format(program=path))
    try:
        programs.stream(name, path, arguments, items, answered, feedback, keyed)
    except programs.Canceled:
        return False
    except programs.ProgramError as error:
        raise QgsProcessingException(str(error)) from None
    return True


def run_listing(name, arguments, feedback, limit=None):
    """The program's lines, None when the user canceled, or programs.TooMany."""
    path = program(name)
    try:
        return programs.run_listing(name, path, arguments, feedback, limit)
    except programs.Canceled:
        return None
    except programs.ProgramError as error:
        raise QgsProcessingException(str(error)) from None


def features(source, request=None):
    """The source's features as they are: an invalid or degenerate geometry is the
    algorithm's to report, whatever Processing's setting for invalid features."""
    return source.getFeatures(QgsFeatureRequest() if request is None else request,
                              QgsProcessingFeatureSource.FlagSkipGeometryValidityChecks)


def fields(*specs):
    """The fields of an output: (name, QVariant type) pairs."""
    result = QgsFields()
    for name, kind in specs:
        result.append(QgsField(name, kind))
    return result


def with_input_fields(source_fields, own):
    """The input's fields first, then the plugin's; a name of the plugin's that is
    already taken gets a suffix (_2, _3, ...), as QGIS's own algorithms give it.
    Returns the fields and the names the plugin's fields got."""
    combined = QgsProcessingUtils.combineFields(source_fields, own)
    return combined, [combined.at(source_fields.count() + i).name() for i in range(own.count())]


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


def geometry_fault(geometry):
    """Why a feature's geometry cannot be walked, else None."""
    if geometry is None or geometry.isNull():
        return tr("no_geometry")
    if geometry.isEmpty():
        return tr("empty_geometry")
    # A curve type may hold straight lines only (a layer declared MULTICURVE, say): those are walked.
    if QgsWkbTypes.isCurvedType(geometry.wkbType()) and geometry.constGet().hasCurvedSegments():
        return tr("curved_geometry")
    return None
