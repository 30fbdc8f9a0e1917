"""naroze: the sheets of the PL-2000 index and the crossings of lines with their
frames, in the digits of the naroze programs, as a Processing provider."""


def classFactory(iface):  # noqa: N802 (QGIS's name)
    from .plugin import NarozePlugin
    return NarozePlugin(iface)
