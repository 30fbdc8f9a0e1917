"""The plugin's texts in English and Polish; QGIS's locale chooses."""

_TEXTS = {
    "provider": ("naroze", "naroze"),
    "group": ("Map sheets (PL-2000)", "Arkusze map (PL-2000)"),
    "sheetcrossings": ("Crossings with sheet frames", "Przecięcia z ramkami arkuszy"),
    "sheetindex": ("Sheet index", "Skorowidz arkuszy"),
    "corner": ("Corner of a frame line", "Naroże na linii ramki"),
    "help_sheetcrossings": (
        "The points where each line crosses the frames of the PL-2000 sheets at the scale, with the "
        "coordinates as naroze-sheets writes them (x_txt is the northing X, y_txt the easting Y), and the "
        "piece of each part on each sheet. The layer must be in a PL-2000 CRS (EPSG:2176 to 2179).",
        "Punkty, w których każda linia przecina ramki arkuszy PL-2000 w danej skali, ze współrzędnymi "
        "zapisanymi tak jak przez naroze-sheets (x_txt to X, w kierunku północnym, y_txt to Y, we "
        "wschodnim), oraz fragment każdej części linii na każdym arkuszu. Warstwa musi być w układzie "
        "PL-2000 (EPSG:2176 do 2179)."),
    "help_sheetindex": (
        "The frames of the PL-2000 sheets at the scale that meet the extent or the features of the layer, "
        "with their ids.",
        "Ramki arkuszy PL-2000 w danej skali, które mają część wspólną z zasięgiem lub z obiektami "
        "warstwy, z ich godłami."),
    "help_corner": (
        "For each row of the table, the point where the line through A and B crosses the frame line of "
        "the known coordinate, as naroze-batch computes it; a row that fails has its error in the field "
        "error.",
        "Dla każdego wiersza tabeli punkt, w którym prosta przez A i B przecina linię ramki o znanej "
        "współrzędnej, obliczony przez naroze-batch; wiersz, którego nie da się policzyć, ma opis błędu "
        "w polu error."),
    "input_lines": ("Line layer (PL-2000)", "Warstwa liniowa (PL-2000)"),
    "scale": ("Scale", "Skala"),
    "crossings": ("Crossings", "Przecięcia"),
    "pieces": ("Pieces on the sheets", "Fragmenty na arkuszach"),
    "extent": ("Extent", "Zasięg"),
    "index_layer": ("Features whose sheets to take", "Obiekty, których arkusze wziąć"),
    "sheets": ("Sheets", "Arkusze"),
    "table": ("Table of points", "Tabela punktów"),
    "field_xA": ("Field of X of A", "Pole X punktu A"),
    "field_yA": ("Field of Y of A", "Pole Y punktu A"),
    "field_xB": ("Field of X of B", "Pole X punktu B"),
    "field_yB": ("Field of Y of B", "Pole Y punktu B"),
    "field_axis": ("Field of the known axis (X or Y)", "Pole znanej współrzędnej (X lub Y)"),
    "field_known": ("Field of the known coordinate", "Pole wartości znanej współrzędnej"),
    "crs": ("CRS of the points", "Układ współrzędnych punktów"),
    "corners": ("Corners", "Naroża"),
    "setting_sheets": ("naroze-sheets program (empty: the one in the plugin)",
                       "Program naroze-sheets (puste: ten z wtyczki)"),
    "setting_batch": ("naroze-batch program (empty: the one in the plugin)",
                      "Program naroze-batch (puste: ten z wtyczki)"),
    "wrong_crs": ("The layer's CRS is {crs}; the sheets of the PL-2000 index need one of EPSG:2176, EPSG:2177, "
                  "EPSG:2178 and EPSG:2179. Reproject the layer first.",
                  "Układ współrzędnych warstwy to {crs}; arkusze PL-2000 wymagają jednego z EPSG:2176, "
                  "EPSG:2177, EPSG:2178 i EPSG:2179. Najpierw przelicz warstwę."),
    "no_bundled_program": ("no program is carried in the plugin for {system} on {machine}",
                           "wtyczka nie zawiera programu dla {system} na {machine}"),
    "none": ("(none)", "(brak)"),
    "program_cannot_run": ("{program} cannot be started ({path}): {why}. Name the program in the settings of "
                           "the naroze provider.",
                           "Nie można uruchomić {program} ({path}): {why}. Wskaż program w ustawieniach "
                           "dostawcy naroze."),
    "program_failed": ("{program} ({path}) failed: {why}", "{program} ({path}) zakończył się błędem: {why}"),
    "program_ended": ("exit status {status}, {answers} answers to {records} records",
                      "kod wyjścia {status}, {answers} odpowiedzi na {records} rekordów"),
    "program_status": ("exit status {status}", "kod wyjścia {status}"),
    "feature_failed": ("Feature {fid}: {why}", "Obiekt {fid}: {why}"),
    "empty_geometry": ("empty geometry", "pusta geometria"),
    "curved_geometry": ("curved geometry: segmentize it first", "geometria krzywoliniowa: najpierw ją podziel"),
    "short_part": ("part {part} has fewer than two vertices", "część {part} ma mniej niż dwa wierzchołki"),
    "not_finite": ("part {part} has a vertex that is not a finite number",
                   "część {part} ma wierzchołek, który nie jest liczbą skończoną"),
    "no_length": ("part {part} has no length: all its vertices are one point",
                  "część {part} nie ma długości: wszystkie jej wierzchołki to jeden punkt"),
    "segment_failed": ("part {part}, the segment from vertex {vertex}: {why}",
                       "część {part}, odcinek od wierzchołka {vertex}: {why}"),
    "wrong_zone": ("part {part} lies in zone {zone}, the layer's CRS is zone {crs_zone}",
                   "część {part} leży w strefie {zone}, a układ warstwy to strefa {crs_zone}"),
    "feature_zone": ("the feature lies in zone {zone}, the layer's CRS is zone {crs_zone}",
                     "obiekt leży w strefie {zone}, a układ warstwy to strefa {crs_zone}"),
    "two_zones": ("the feature lies in two zones ({first} and {second})",
                  "obiekt leży w dwóch strefach ({first} i {second})"),
    "outside_index": ("the feature lies outside the sheet index", "obiekt leży poza skorowidzem arkuszy"),
    "no_extent": ("Give an extent or a layer.", "Podaj zasięg lub warstwę."),
    "failed_count": ("{count} of {total} features could not be answered; see the log and the field error.",
                     "{count} z {total} obiektów nie dało się obliczyć; zobacz dziennik i pole error."),
    "failed_rows": ("{count} of {total} rows failed; see the field error.",
                    "{count} z {total} wierszy zakończyło się błędem; zobacz pole error."),
    "no_field": ("the table has no field {field}", "tabela nie ma pola {field}"),
    "empty_value": ("field {field}: no value", "pole {field}: brak wartości"),
    "bad_value": ("field {field}: {value!r} is not a number's text", "pole {field}: {value!r} to nie liczba"),
    "running": ("Running {program} on {count} records", "Uruchamianie {program} dla {count} rekordów"),
}


def _polish():
    try:
        from qgis.core import QgsApplication
        return QgsApplication.locale().lower().startswith("pl")
    except Exception:  # outside QGIS: English
        return False


def tr(key):
    english, polish = _TEXTS[key]
    return polish if _polish() else english
