"""A fresh QGIS profile for a benchmark, with the plugin of a zip installed and
enabled: QGIS's own settings and plugins left out of the figures."""

import os
import subprocess
import tempfile
import zipfile

QGIS_PROCESS = "/usr/bin/qgis_process.bin"


def fresh_profile(plugin_zip, prefix):
    """A new work folder holding the profile, set as this process's HOME for itself and its children."""
    work = tempfile.mkdtemp(prefix=prefix)
    os.environ.update(HOME=os.path.join(work, "home"), XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
                      QT_QPA_PLATFORM="offscreen")
    os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)
    plugins = os.path.join(os.environ["HOME"], ".local/share/QGIS/QGIS3/profiles/default/python/plugins")
    os.makedirs(plugins)
    with zipfile.ZipFile(plugin_zip) as archive:
        archive.extractall(plugins)
    subprocess.run([QGIS_PROCESS, "plugins", "enable", "naroze"], check=True, capture_output=True)
    return work
