"""The plugin's texts in English and Polish; QGIS's locale chooses. The programs'
error answers are put in the plugin's words here too.

A number's words take its plural form from the text: "{count} row{count:|s}"
gives "1 row", "2 rows"; in Polish the forms are one, a few (2 to 4, 22 to 24,
but not 12 to 14), many: "{count} wiersz{count:|e|y}"."""

import re
import string

_TEXTS = {
    "provider": ("naroze", "naroze"),
    "group": ("Map sheets (PL-2000)", "Arkusze map (PL-2000)"),
    "sheetcrossings": ("Crossings with sheet frames", "Przecięcia z ramkami arkuszy"),
    "sheetindex": ("Sheet index", "Skorowidz arkuszy"),
    "corner": ("Corner of a frame line", "Naroże na linii ramki"),
    "sheetsof": ("Sheets of features", "Arkusze obiektów"),
    "cutpolygons": ("Polygons cut by sheets", "Poligony pocięte arkuszami"),
    "help_sheetsof": (
        "One row for each feature and each PL-2000 sheet at the scale that it lies on, with the sheet's frame as "
        "its geometry, the input's fields, fid_in and sheet: for a polygon every sheet on which it has area "
        "(a sheet wholly inside it included, none only in its holes or only touched along a frame line), with "
        "area, its area on that sheet in m² as text with naroze-sheets' digits (the sum of its pieces' "
        "areas there, the pieces adding up to the polygon's rounded area); for a line the sheets it runs "
        "through, with length, the sum of its pieces' lengths there in m (double arithmetic); for a point its "
        "sheet. A second output has each sheet once, for printing or an atlas. The layer must be in a PL-2000 "
        "CRS.",
        "Jeden wiersz dla każdego obiektu i każdego arkusza PL-2000 w danej skali, na którym leży, z ramką "
        "arkusza jako geometrią, polami warstwy wejściowej, fid_in i sheet: dla poligonu każdy arkusz, na "
        "którym ma on pole powierzchni (także arkusz leżący w nim w całości, żaden leżący tylko w jego "
        "otworach ani stykający się z nim tylko wzdłuż linii ramki), z polem area, jego powierzchnią na tym "
        "arkuszu w m² jako tekst z cyframi naroze-sheets (suma powierzchni jego fragmentów na arkuszu; "
        "fragmenty sumują się do zaokrąglonej powierzchni poligonu); dla linii arkusze, przez które "
        "przechodzi, z polem length, sumą długości jej fragmentów na arkuszu w m (arytmetyka double); dla "
        "punktu jego arkusz. Drugi wynik zawiera każdy arkusz raz, do wydruku lub atlasu. Warstwa musi być w "
        "układzie PL-2000."),
    "help_cutpolygons": (
        "Each polygon cut into its pieces on the PL-2000 sheets at the scale, as naroze-sheets cross --pieces "
        "cuts it: holes kept, no piece of zero area, the vertices the polygon's own, its crossings with the "
        "frame lines and the frames' corners inside it; polygons that share an edge get the same cut points on "
        "it. Each piece has the input's fields, fid_in, part (the polygon within a multi-polygon, from 0), "
        "sheet and area, in m² as text with the program's digits: the pieces of a polygon add up exactly "
        "to its rounded area. The layer must be in a PL-2000 CRS.",
        "Każdy poligon pocięty na fragmenty na arkuszach PL-2000 w danej skali, tak jak tnie go "
        "naroze-sheets cross --pieces: z zachowanymi otworami, bez fragmentów o zerowej powierzchni, z "
        "wierzchołkami poligonu, jego przecięciami z liniami ramek i narożami ramek leżącymi w nim; poligony "
        "o wspólnym boku mają na nim te same punkty cięcia. Każdy fragment ma pola warstwy wejściowej, "
        "fid_in, part (poligon w multipoligonie, od 0), sheet i area, w m² jako tekst z cyframi "
        "programu: fragmenty poligonu sumują się dokładnie do jego zaokrąglonej powierzchni. Warstwa musi "
        "być w układzie PL-2000."),
    "input_any": ("Layer of points, lines or polygons (PL-2000)", "Warstwa punktów, linii lub poligonów (PL-2000)"),
    "input_polygons": ("Polygon layer (PL-2000)", "Warstwa poligonowa (PL-2000)"),
    "sheets_of": ("Sheets of the features", "Arkusze obiektów"),
    "polygon_pieces": ("Pieces on the sheets", "Fragmenty na arkuszach"),
    "not_polygons": ("The layer holds no polygons.", "Warstwa nie zawiera poligonów."),
    "help_sheetcrossings": (
        "The points where each line, or each ring of a polygon, crosses the frames of the PL-2000 sheets at the "
        "scale, with the coordinates as naroze-sheets writes them (x_txt is the northing X, y_txt the easting "
        "Y), and the piece of each part on each sheet; both carry the input's fields. The layer must be in a "
        "PL-2000 CRS (EPSG:2176 to 2179, or one of the same definition).",
        "Punkty, w których każda linia lub każdy pierścień poligonu przecina ramki arkuszy PL-2000 w danej "
        "skali, ze współrzędnymi zapisanymi tak jak przez naroze-sheets (x_txt to X, w kierunku północnym, "
        "y_txt to Y, we wschodnim), oraz fragment każdej części na każdym arkuszu; oba mają pola warstwy "
        "wejściowej. Warstwa musi być w układzie PL-2000 (EPSG:2176 do 2179 lub układ o tej samej definicji)."),
    "help_sheetindex": (
        "The frames of the PL-2000 sheets at the scale that meet the extent or the features of the layer, "
        "with their ids; given both, the sheets that meet the features' parts inside the extent. An extent "
        "or a layer in another CRS is taken in the PL-2000 zone of its centre. More sheets than the limit stop "
        "the run.",
        "Ramki arkuszy PL-2000 w danej skali, które mają część wspólną z zasięgiem lub z obiektami "
        "warstwy, z ich godłami; gdy podano oba, te, które mają część wspólną z fragmentami obiektów "
        "leżącymi w zasięgu. Zasięg lub warstwa w innym układzie są brane w strefie PL-2000 ich środka. "
        "Więcej arkuszy niż limit przerywa obliczenie."),
    "help_corner": (
        "For each row of the table, the point where the line through A and B crosses the frame line of "
        "the known coordinate, as naroze-batch computes it; a row that fails has its error in the field "
        "error. Numbers in text fields may have a decimal comma.",
        "Dla każdego wiersza tabeli punkt, w którym prosta przez A i B przecina linię ramki o znanej "
        "współrzędnej, obliczony przez naroze-batch; wiersz, którego nie da się policzyć, ma opis błędu "
        "w polu error. Liczby w polach tekstowych mogą mieć przecinek dziesiętny."),
    "input_lines": ("Line or polygon layer (PL-2000)", "Warstwa liniowa lub poligonowa (PL-2000)"),
    "scale": ("Scale", "Skala"),
    "crossings": ("Crossings", "Przecięcia"),
    "pieces": ("Pieces on the sheets", "Fragmenty na arkuszach"),
    "extent": ("Extent", "Zasięg"),
    "index_layer": ("Features whose sheets to take", "Obiekty, których arkusze wziąć"),
    "max_sheets": ("Most sheets to give", "Największa liczba arkuszy"),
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
    "setting_sheets": ("naroze-sheets program (empty: the one that comes with the plugin)",
                       "Program naroze-sheets (puste: ten dostarczony z wtyczką)"),
    "setting_batch": ("naroze-batch program (empty: the one that comes with the plugin)",
                      "Program naroze-batch (puste: ten dostarczony z wtyczką)"),
    "wrong_crs": ("The layer's CRS is {crs}; the sheets of the PL-2000 index need one of EPSG:2176, EPSG:2177, "
                  "EPSG:2178 and EPSG:2179, or a CRS of the same definition. Reproject the layer first.",
                  "Układ współrzędnych warstwy to {crs}; arkusze PL-2000 wymagają jednego z EPSG:2176, "
                  "EPSG:2177, EPSG:2178 i EPSG:2179 lub układu o tej samej definicji. Najpierw przelicz warstwę."),
    "extent_outside": ("The centre of the extent lies at longitude {longitude:.2f}°, outside the zones of the "
                       "PL-2000 index (13.5° to 25.5° E).",
                       "Środek zasięgu leży na długości geograficznej {longitude:.2f}°, poza strefami "
                       "skorowidza PL-2000 (od 13,5° do 25,5° E)."),
    "extent_not_transformed": ("The extent cannot be transformed from {crs} into PL-2000.",
                               "Zasięgu nie da się przeliczyć z układu {crs} do PL-2000."),
    "extent_transformed": ("The extent, given in {crs}, is taken in zone {zone} ({target}).",
                           "Zasięg, podany w układzie {crs}, wzięto w strefie {zone} ({target})."),
    "layer_transformed": ("The layer, in {crs}, is taken in zone {zone} ({target}), the zone of its extent's "
                          "centre.",
                          "Warstwę, w układzie {crs}, wzięto w strefie {zone} ({target}), strefie środka jej "
                          "zasięgu."),
    "feature_not_transformed": ("the feature cannot be transformed into {crs}",
                                "obiektu nie da się przeliczyć do układu {crs}"),
    "too_many_sheets": ("The area has more than {limit} sheet{limit:|s} at {scale}. Choose a smaller area or a "
                        "smaller scale, or raise the parameter \u201cMost sheets to give\u201d.",
                        "Obszar ma więcej niż {limit} arkusz{limit:|e|y} w skali {scale}. Wybierz mniejszy "
                        "obszar lub mniejszą skalę albo zwiększ parametr \u201eNajwiększa liczba arkuszy\u201d."),
    "no_bundled_program": ("no program is carried in the plugin for {system} on {machine}",
                           "wtyczka nie zawiera programu dla {system} na {machine}"),
    "none": ("(none)", "(brak)"),
    "program_cannot_run": ("The program {program} ({path}) cannot be started: {why}. The programs to run are "
                           "named in Settings, Options, Processing, Providers, naroze (empty: the ones that "
                           "come with the plugin).",
                           "Nie można uruchomić programu {program} ({path}): {why}. Programy do uruchomienia "
                           "wskazuje się w Ustawienia, Opcje, Processing, Dostawcy, naroze (puste: te "
                           "dostarczone z wtyczką)."),
    "program_failed": ("The program {program} ({path}) failed: {why}",
                       "Program {program} ({path}) zakończył się błędem: {why}"),
    "program_ended": ("exit status {status}, {answers} answer{answers:|s} to {records} record{records:|s}",
                      "kod wyjścia {status}, {answers} odpowied{answers:ź|zi|zi} na {records} "
                      "rekord{records:|y|ów}"),
    "program_status": ("exit status {status}", "kod wyjścia {status}"),
    "program_answer": ("an answer that the plugin cannot read: {answer!r}",
                       "odpowiedź, której wtyczka nie umie odczytać: {answer!r}"),
    "feature_failed": ("Feature {fid}: {why}", "Obiekt {fid}: {why}"),
    "empty_geometry": ("empty geometry", "pusta geometria"),
    "curved_geometry": ("curved geometry: segmentize it first",
                        "geometria krzywoliniowa: najpierw ją segmentuj (zagęść wierzchołkami)"),
    "not_lines": ("a geometry of neither lines nor polygons", "geometria, która nie jest ani linią, ani poligonem"),
    "short_part": ("part {part} has fewer than two vertices", "część {part} ma mniej niż dwa wierzchołki"),
    "not_finite": ("part {part} has a vertex that is not a finite number",
                   "część {part} ma wierzchołek, który nie jest liczbą skończoną"),
    "no_length": ("part {part} has no length: all its vertices are one point",
                  "część {part} nie ma długości: wszystkie jej wierzchołki to jeden punkt"),
    "no_geometry": ("no geometry", "brak geometrii"),
    "ring_closed": ("Feature {fid}: part {part}, a polygon's ring, does not end at its first vertex; it is walked "
                    "closed, with the side from its last vertex to its first",
                    "Obiekt {fid}: część {part}, pierścień poligonu, nie kończy się w pierwszym wierzchołku; "
                    "obliczono ją jako zamkniętą, z bokiem od ostatniego wierzchołka do pierwszego"),
    "point_layer": ("The layer holds points, and crossings are those of lines and polygons. The sheet of each point "
                    "is given by Sheets of features (naroze:sheetsof), or by naroze-sheets find on the command line, "
                    "and the sheets the points lie in by Sheet index (naroze:sheetindex).",
                    "Warstwa zawiera punkty, a przecięcia liczy się dla linii i poligonów. Arkusz każdego punktu "
                    "podają Arkusze obiektów (naroze:sheetsof) albo naroze-sheets find w wierszu poleceń, a "
                    "arkusze, w których leżą punkty, Skorowidz arkuszy (naroze:sheetindex)."),
    "wrong_zone": ("part {part} lies in zone {zone}, the layer's CRS is zone {crs_zone}",
                   "część {part} leży w strefie {zone}, a układ warstwy to strefa {crs_zone}"),
    "feature_zone": ("the feature lies in zone {zone}, the layer's CRS is zone {crs_zone}",
                     "obiekt leży w strefie {zone}, a układ warstwy to strefa {crs_zone}"),
    "two_zones": ("the feature lies in two zones ({first} and {second})",
                  "obiekt leży w dwóch strefach ({first} i {second})"),
    "outside_index": ("the feature lies outside the sheet index", "obiekt leży poza skorowidzem arkuszy"),
    "no_extent": ("Give an extent or a layer.", "Podaj zasięg lub warstwę."),
    "no_spatial_index": ("The layer {path} could not be given a spatial index ({why}); QGIS can make one "
                         "(Vector, Data Management Tools, Create Spatial Index).",
                         "Warstwie {path} nie udało się nadać indeksu przestrzennego ({why}); QGIS może go "
                         "utworzyć (Wektor, Narzędzia zarządzania danymi, Utwórz indeks przestrzenny)."),
    "output_short": ("The output \u201c{output}\u201d ({path}) was not written whole: {written} of the {meant} "
                     "row{meant:|s} meant for it {written:is|are} there ({why}).",
                     "Wynik \u201e{output}\u201d ({path}) nie został zapisany w całości: zapisano {written} z "
                     "{meant} wiersz{meant:a|y|y} ({why})."),
    "outputs_removed": ("What the run made of its outputs is removed.",
                        "To, co obliczenie utworzyło jako swoje wyniki, usunięto."),
    "layer_left": ("What the run made of the output \u201c{output}\u201d could not be removed: the layer {table} "
                   "is left in {path} ({why}); delete it yourself.",
                   "Tego, co obliczenie utworzyło jako wynik \u201e{output}\u201d, nie udało się usunąć: warstwa "
                   "{table} zostaje w {path} ({why}); usuń ją samodzielnie."),
    "file_left": ("What the run made of the output \u201c{output}\u201d could not be removed: the file {path} is "
                  "left ({why}); delete it yourself.",
                  "Tego, co obliczenie utworzyło jako wynik \u201e{output}\u201d, nie udało się usunąć: plik "
                  "{path} zostaje ({why}); usuń go samodzielnie."),
    "unknown_cause": ("the cause was not given", "bez podanej przyczyny"),
    "no_layer": ("the file holds no layer {table}", "plik nie zawiera warstwy {table}"),
    "failed_count": ("{count} of {total} feature{total:|s} could not be answered; see the log and the field error.",
                     "{count} z {total} obiekt{total:u|ów|ów} nie dało się obliczyć; zobacz dziennik i pole "
                     "error."),
    "failed_rows": ("{count} of {total} row{total:|s} failed; see the field error.",
                    "{count} z {total} wiersz{total:a|y|y} zakończy{count:ł|ły|ło} się błędem; zobacz pole "
                    "error."),
    "no_field": ("the table has no field {field}", "tabela nie ma pola {field}"),
    "empty_value": ("field {field}: no value", "pole {field}: brak wartości"),
    "bad_value": ("field {field} holds {value!r}, which is not a number",
                  "pole {field} zawiera {value!r}, co nie jest liczbą"),
    "bad_axis": ("field {field} holds {value!r}: the known axis must be X or Y",
                 "pole {field} zawiera {value!r}: znana oś musi być X lub Y"),
    "running": ("Running {program} on {count} record{count:|s}",
                "Uruchamianie {program} dla {count} rekord{count:u|ów|ów}"),
    "streaming": ("Running {program} on the layer's parts",
                  "Uruchamianie {program} dla wszystkich części obiektów warstwy"),
    "part_failed": ("part {part}: {why}", "część {part}: {why}"),
    "vertex_failed": ("part {part}, vertex {vertex}: {why}", "część {part}, wierzchołek {vertex}: {why}"),
    "vertex_outside": ("the vertex lies outside the sheet index", "wierzchołek leży poza skorowidzem arkuszy"),
    "vertices_zones": ("part {part}: vertices {first} and {second} lie in different zones ({zone_first} and "
                       "{zone_second})",
                       "część {part}: wierzchołki {first} i {second} leżą w różnych strefach ({zone_first} i "
                       "{zone_second})"),
    # The programs' answers that are errors, in the plugin's words.
    "start_outside": ("the segment's start lies outside the sheet index",
                      "początek odcinka leży poza skorowidzem arkuszy"),
    "end_outside": ("the segment's end lies outside the sheet index", "koniec odcinka leży poza skorowidzem arkuszy"),
    "point_outside": ("the point lies outside the sheet index", "punkt leży poza skorowidzem arkuszy"),
    "hint_swapped": (" (are X and Y swapped? X is the northing)", " (czy X i Y są zamienione? X to współrzędna północna)"),
    "hint_pl1992": (" (PL-1992 coordinates? The sheet index is PL-2000's)",
                    " (współrzędne PL-1992? Skorowidz arkuszy jest w PL-2000)"),
    "hint_zone_digit": (" (Y without its zone's digit? In PL-2000 Y begins with the zone's number: 6434567.89)",
                        " (Y bez cyfry strefy? W PL-2000 Y zaczyna się od numeru strefy: 6434567.89)"),
    "different_zones": ("the segment's ends lie in different zones ({first} and {second})",
                        "końce odcinka leżą w różnych strefach ({first} i {second})"),
    "division_by_zero": ("A and B have the same coordinate on the known axis: the line runs along the frame "
                         "line or never crosses it",
                         "A i B mają tę samą współrzędną na znanej osi: prosta biegnie wzdłuż linii ramki "
                         "albo nigdy jej nie przecina"),
    "invalid_operation": ("A and B are the same point, or infinite numbers cancel out",
                          "A i B to ten sam punkt albo nieskończone liczby się znoszą"),
    "rectangle_zone": ("the area does not lie within one zone of the sheet index",
                       "obszar nie leży w jednej strefie skorowidza arkuszy"),
    "rectangle_empty": ("the area has no width or no height", "obszar nie ma szerokości lub wysokości"),
    "overflow": ("a number, or the result, is too large (beyond about 1.8e308)",
                 "liczba lub wynik jest za duży (ponad około 1,8e308)"),
    "too_long": ("the record takes over {limit} bytes, the most the program reads in one line",
                 "rekord zajmuje ponad {limit} bajtów, najwięcej, ile program czyta w jednym wierszu"),
    "long_part": ("part {part}: its {vertices} vertices take over {limit} bytes in one record, the most "
                  "naroze-sheets reads in one line (some 1,700,000 vertices)",
                  "część {part}: jej {vertices} wierzchołków zajmuje ponad {limit} bajtów w jednym rekordzie, "
                  "najwięcej, ile naroze-sheets czyta w jednym wierszu (około 1 700 000 wierzchołków)"),
}


def _polish():
    try:
        from qgis.core import QgsApplication
        return QgsApplication.locale().lower().startswith("pl")
    except Exception:  # outside QGIS: English
        return False


def _english_form(count):
    return 0 if count == 1 else 1


def _polish_form(count):
    count = abs(count)
    if count == 1:
        return 0
    return 1 if count % 10 in (2, 3, 4) and count % 100 not in (12, 13, 14) else 2


class _Formatter(string.Formatter):
    """str.format, where a field's format of forms split by "|" is the form of
    the field's number."""

    def __init__(self, form):
        super().__init__()
        self.form = form

    def format_field(self, value, format_spec):
        if "|" in format_spec:
            forms = format_spec.split("|")
            return forms[min(self.form(int(value)), len(forms) - 1)]
        return super().format_field(value, format_spec)


_FORMATTERS = (_Formatter(_english_form), _Formatter(_polish_form))


class _Text(str):
    """A text in one language; its format() gives numbers' words their plural forms."""

    def __new__(cls, text, formatter):
        self = super().__new__(cls, text)
        self.formatter = formatter
        return self

    def format(self, *args, **kwargs):
        return self.formatter.vformat(str(self), args, kwargs)


_PLURAL = re.compile(r"\{\w+:[^{}]*\|")


def tr(key):
    """The text in QGIS's language; one with plural forms comes as a _Text, to
    be formatted (a str's subclass is no attribute value to QGIS)."""
    language = 1 if _polish() else 0
    text = _TEXTS[key][language]
    return _Text(text, _FORMATTERS[language]) if _PLURAL.search(text) else text


_ANSWERS = (  # (pattern of an ERROR answer, key of the text, what the text takes from the match)
    (r"Point A outside the sheet index", "start_outside", None),
    (r"Point B outside the sheet index", "end_outside", None),
    (r"Point outside the sheet index", "point_outside", None),
    (r"A and B in different zones \((\d+) and (\d+)\)", "different_zones", ("first", "second")),
    (r"Empty field (\d+)", "empty_value", "field"),
    (r"EInOutError: Invalid numeric input in field (\d+)", "bad_value", "field"),
    (r"Invalid axis in field (\d+)", "bad_axis", "field"),
    (r"EZeroDivide\b", "division_by_zero", None),
    (r"EInvalidOp\b", "invalid_operation", None),
    (r"EOverflow\b", "overflow", None),
    (r"Line too long: over (\d+) bytes", "too_long", ("limit",)),
)


_HINTS = (("(X and Y swapped? X is the northing)", "hint_swapped"),
          ("(PL-1992 coordinates? The index is PL-2000's)", "hint_pl1992"),
          ("(Y without its zone's digit? In PL-2000 Y begins with the zone: 6434567.89)", "hint_zone_digit"))


def _without_hint(answer):
    """The answer without the program's hint for a point outside the index, and
    the hint in the plugin's words (empty when it gave none)."""
    for hint, key in _HINTS:
        if answer.endswith(" " + hint):
            return answer[:-len(hint) - 1], tr(key)
    return answer, ""


def program_error(answer, fields=None):
    """An ERROR answer of naroze-sheets or naroze-batch in the plugin's words,
    with the hint for a point outside the index that the program gave.
    `fields` gives the record's fields as (name, text) pairs, for the answers
    that name a field by its number; without them the number is the name."""
    answer, hint = _without_hint(answer)
    if hint:
        return program_error(answer, fields) + hint
    text = answer[len("ERROR "):] if answer.startswith("ERROR ") else answer
    for pattern, key, takes in _ANSWERS:
        match = re.match(pattern, text)
        if match is None:
            continue
        if takes == "field":
            number = int(match.group(1))
            name, value = fields[number - 1] if fields and 0 < number <= len(fields) else (str(number), "")
            return tr(key).format(field=name, value=value)
        if takes:
            return tr(key).format(**dict(zip(takes, match.groups())))
        return tr(key)
    return tr("program_answer").format(answer=answer)


def part_error(part, answer):
    """The ERROR answer of naroze-sheets cross to a part's record, in the plugin's
    words, naming the vertex from 0 as QGIS and the program do (a part of two
    vertices is a segment AB to the program)."""
    answer, hint = _without_hint(answer)
    if hint:
        return part_error(part, answer) + hint
    outside = re.fullmatch(r"ERROR (?:Point (A|B)|Vertex (\d+)) outside the sheet index", answer)
    if outside:
        vertex = {"A": 0, "B": 1}[outside.group(1)] if outside.group(1) else int(outside.group(2))
        return tr("vertex_failed").format(part=part, vertex=vertex, why=tr("vertex_outside"))
    zones = re.fullmatch(r"ERROR (?:A and B|Vertices 0 and (\d+)) in different zones \((\d+) and (\d+)\)", answer)
    if zones:
        second = int(zones.group(1)) if zones.group(1) else 1
        return tr("vertices_zones").format(part=part, first=0, second=second, zone_first=zones.group(2),
                                           zone_second=zones.group(3))
    return tr("part_failed").format(part=part, why=program_error(answer))


# The faults of a part that the program names as the plugin's own checks do.
_PART_FAULTS = (
    (r"ERROR Part (\d+) has one vertex: a line needs two", "short_part"),
    (r"ERROR Part (\d+) has no length: all its vertices are one point", "no_length"),
    (r"ERROR invalid WKB: an ordinate that is not a finite number at part (\d+), vertex \d+ in field \d+",
     "not_finite"),
)


def wkt_error(answer):
    """The ERROR row of naroze-sheets --wkt or --wkb in the plugin's words where
    it knows them (a part's vertex outside the index, a part it cannot walk),
    else the program's own."""
    for pattern, key in _PART_FAULTS:
        fault = re.fullmatch(pattern, answer)
        if fault:
            return tr(key).format(part=int(fault.group(1)))
    vertex = re.fullmatch(r"ERROR Part (\d+), v(ertex \d+ .*)", answer)
    if vertex:
        return part_error(int(vertex.group(1)), "ERROR V" + vertex.group(2))
    known = program_error(answer)
    return answer[len("ERROR "):] if known == tr("program_answer").format(answer=answer) else known


_MESSAGES = (  # (the start of a program's message on its standard error, key of the text)
    ("the rectangle must lie within one zone", "rectangle_zone"),
    ("an empty rectangle", "rectangle_empty"),
)


def program_message(message):
    """What a program wrote on its standard error before it failed, in the plugin's
    words where the plugin knows it; else its first line, the program's name and
    the pointer to its help left out."""
    lines = [line.split(": ", 1)[-1] for line in message.splitlines() if line.strip()]
    if not lines:
        return ""
    for start, key in _MESSAGES:
        if lines[0].startswith(start):
            return tr(key)
    return lines[0]
