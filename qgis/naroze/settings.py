"""The provider's settings: the paths of the programs a user may name instead of
the bundled ones. Processing keeps them; without its Python part there are none.
And the system's programs, for a plugin installed with them."""

import os

SHEETS_SETTING = "NAROZE_SHEETS_PROGRAM"
BATCH_SETTING = "NAROZE_BATCH_PROGRAM"
_LABELS = ((SHEETS_SETTING, "setting_sheets"), (BATCH_SETTING, "setting_batch"))


def setting(name):
    """A path named in the provider's settings, or empty."""
    try:
        from processing.core.ProcessingConfig import ProcessingConfig
        return (ProcessingConfig.getSetting(name) or "").strip()
    except ImportError:  # Processing's Python part absent: the bundled programs
        return ""


def configured(program):
    """The path named for naroze-sheets or naroze-batch, or empty."""
    return setting(SHEETS_SETTING if program == "naroze-sheets" else BATCH_SETTING)


def system_program(program):
    """The system's naroze-sheets or naroze-batch where the plugin was installed
    with the system's programs (the Debian package: /usr/bin), or empty. The
    file system_programs beside the plugin's modules names their folder."""
    try:
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "system_programs"),
                  encoding="utf-8") as marker:
            folder = marker.readline().strip()
    except OSError:  # none: the zip
        return ""
    return os.path.join(folder, program) if os.path.isabs(folder) else ""


def add(group, tr):
    """Adds the settings to Processing's options under the provider; False without Processing's Python part."""
    try:
        from processing.core.ProcessingConfig import ProcessingConfig, Setting
    except ImportError:
        return False
    for name, label in _LABELS:
        ProcessingConfig.addSetting(Setting(group, name, tr(label), "", valuetype=Setting.FILE))
    ProcessingConfig.readSettings()
    return True


def remove():
    try:
        from processing.core.ProcessingConfig import ProcessingConfig
    except ImportError:
        return
    for name, _ in _LABELS:
        ProcessingConfig.removeSetting(name)
