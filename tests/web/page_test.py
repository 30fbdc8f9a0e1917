#!/usr/bin/python3
"""The page in headless Chromium, driven by Selenium: the dialogue's cases typed
answer by answer, opened from disk and from a local web server; the sketch; the
list panel through its controls; window.naroze.runBatch beside the native batch
tool; the sheets panel and window.naroze.runSheets beside the native sheets program.

  page_test.py --page build/wasm/naroze.html [--native-batch build/release/naroze-batch]
               [--native-sheets build/release/naroze-sheets] [--screenshot docs/page-phone.png]
               [unittest options]
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, "..", "e2e")
sys.path.insert(0, E2E)
import batch_vs_dialogue  # noqa: E402  (the seeded records)
from run_cases import expand, stderr_pattern  # noqa: E402

ARGS = None
# The page with the sheets stays within 170 KB (the dialogue's page alone: at most
# 250 KB). The sheets brought it to 158 KB, the integer routes of the
# conversions to 167 KB; the minified script to 148 KB; quoted fields, every
# field echoed as written (a failed record's too, the list panel's cells split
# as the programs write them) and the hints for separators and zones, in Polish
# too, to 169 KB, and leaving out what the page never runs (the long-line route
# of cross --scale, the progress line of a terminal) to 165.1 KB; a line of many
# vertices and WKT pasted from QGIS in the sheets panel to 169.2 KB; the long
# record read a piece at a time left out of it (its records are in memory): 169.9 KB.
PAGE_LIMIT_BYTES = 170 * 1000
TYPEABLE = re.compile(r"[\x20-\x7e]*")
# A program's message left in English, or naming a command-line option.
ENGLISH = re.compile(r"\b(field|fields|expected|record|Invalid|Missing|Extra|Empty|Floating|Point|Vertex|outside|"
                     r"index|and|or|use|the|axis|known|zones?|sheet)\b|--")


def seeded_segments(count):
    """Segments in zone 6 at 1:500 to 1:10 000 sizes, some through nodes, along
    frame lines or missing a node by a unit in the last place."""
    import random
    import struct
    r = random.Random(20261217)
    def ulp_off(v):
        bits = struct.unpack("<q", struct.pack("<d", v))[0] + r.choice((-1, 1))
        return struct.unpack("<d", struct.pack("<q", bits))[0]
    for _ in range(count):
        x, y = r.randrange(5410000, 6190000) * 1.0, r.randrange(6340000, 6660000) * 1.0
        kind = r.randrange(4)
        if kind == 0:
            length = r.uniform(1, 3000)
            dx, dy = r.uniform(-length, length), r.uniform(-length, length)
            yield repr(x + r.random()), repr(y + r.random()), repr(x + dx), repr(y + dy)
        elif kind == 1:  # through the node (x, y) of every grid, or beside it
            p, q = r.randrange(1, 999) / 8, r.randrange(1, 999) / 8
            xb = x + p if r.random() < 0.5 else ulp_off(x + p)
            yield repr(x - p), repr(y - q), repr(xb), repr(y + q)
        elif kind == 2:  # along a frame line
            yield repr(x), repr(y), repr(x), repr(y + r.uniform(-3000, 3000))
        else:
            yield repr(x), repr(y), repr(x), repr(y)


def seeded_lines(count, vertices):
    """Lines of many vertices in zone 6, steps of up to 2 km: vertices of 17 digits, on a node of the
    1:500 grid or a frame line, and segments of no length."""
    import random
    r = random.Random(20270102)
    for _ in range(count):
        x, y = r.randrange(5420000, 6180000) * 1.0, r.randrange(6400000, 6600000) * 1.0
        line = []
        for _ in range(vertices):
            kind = r.randrange(5)
            if kind == 0:
                x, y = round(x / 250) * 250.0, round(y / 400) * 400.0
            elif kind == 1:
                y += r.uniform(-2000, 2000)
            elif kind != 2:
                x, y = x + r.uniform(-2000, 2000), y + r.uniform(-2000, 2000)
            line.append((repr(x), repr(y)))
        yield line


# Rows copied by QGIS's "Copy features" (its header, then the WKT and the fields; GIS order, the
# easting first): a road of 17 digits with Z, a parcel with a hole whose exterior begins on a frame
# line, two lines, and two parcels, the second's ring left open and an M ordinate to it.
QGIS_CLIPBOARD = (
    "wkt_geom\tfid\tname\n"
    "LineStringZ (6431000.123456789 5817000.987654321 101.5, 6433000 5818000 102, 6434000.5 5818500.25 0)"
    "\t1\tdroga\n"
    "Polygon ((6434500 5817000, 6436000 5816000, 6436000 5818000, 6434000 5818000, 6434500 5817000),"
    "(6434600 5816600, 6435400 5816600, 6435400 5817400, 6434600 5816600))\t2\tdziałka 7/3\n"
    "\n"
    "MultiLineString ((6440000 5816999.5, 6440000 5817000.5),(6440100.25 5816000, 6444100.75 5819000))\t3\trowy\n"
    "MultiPolygonM (((6431000 5816000 1, 6431500 5816000 2, 6431500 5816700 3, 6431000 5816000 1)),"
    "((6432000 5816000 0, 6433000 5816000 0, 6433000 5817000 0)))\t4\tpola\n")


def new_driver(download_dir):
    options = Options()
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--allow-file-access-from-files", f"--user-data-dir={tempfile.mkdtemp(prefix='naroze-chromium-')}"):
        options.add_argument(flag)
    options.binary_location = "/usr/bin/chromium"
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    options.add_experimental_option("prefs", {"download.default_directory": download_dir,
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": download_dir})
    return driver


def wait_for(condition, what, timeout=10.0):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.005)


def typed_lines(case):
    """The answers of a case that a user can type, or why it cannot be typed."""
    if "platforms" in case or "stdin_mode" in case or "stdout_mode" in case:
        return None, "needs a terminal, a pipe or a system error"
    if case.get("needs_end_of_input"):
        return None, "needs the end of the input"
    stdin = case.get("stdin", "")
    if not stdin.endswith("\r\n"):
        return None, "needs the end of the input"
    lines = stdin[:-2].split("\r\n")
    if not all(TYPEABLE.fullmatch(line) for line in lines):
        return None, "has bytes that cannot be typed"
    return lines, None


class Page:
    """The opened page and what a user does with it."""

    def __init__(self, driver, url):
        self.driver = driver
        self.url = url

    def open(self):
        self.driver.get(self.url)
        wait_for(lambda: self.js("return !!(window.naroze && naroze.waiting())"), "the first prompt")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def by_id(self, name):
        return self.driver.find_element("id", name)

    def type_answers(self, lines):
        """Each answer after the dialogue waits for it; an ended dialogue takes no more."""
        box = self.by_id("answer")
        for line in lines:
            wait_for(lambda: self.js("return naroze.waiting() || naroze.status() !== null"), "a prompt")
            if self.js("return naroze.status()") is not None:
                break
            box.send_keys(line + Keys.ENTER)
        wait_for(lambda: self.js("return naroze.status() !== null"), "the end of the dialogue")

    def results(self):
        return self.js("return [naroze.output(), naroze.report(), naroze.status()]")

    def severe_logs(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.page_file = os.path.abspath(ARGS.page)
        # Alone in a folder of its own: anything it fetched beside itself would be missing.
        cls.alone = tempfile.mkdtemp(prefix="naroze-page-")
        shutil.copy(cls.page_file, cls.alone)
        cls.downloads = tempfile.mkdtemp(prefix="naroze-downloads-")
        cls.server_log = tempfile.TemporaryFile(mode="w+")
        cls.server = subprocess.Popen(
            ["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "0", "--directory", cls.alone],
            stdout=subprocess.PIPE, stderr=cls.server_log, text=True)
        port = re.search(r"port (\d+)", cls.server.stdout.readline()).group(1)
        cls.urls = {"file": "file://" + os.path.join(cls.alone, os.path.basename(cls.page_file)),
                    "http": f"http://127.0.0.1:{port}/{os.path.basename(cls.page_file)}"}
        cls.driver = new_driver(cls.downloads)
        cls.page = Page(cls.driver, cls.urls["file"])
        with open(os.path.join(E2E, "dialogue_cases.json"), encoding="utf-8") as f:
            cls.dialogue = json.load(f)
        with open(os.path.join(E2E, "batch_cases.json"), encoding="utf-8") as f:
            cls.batch_cases = json.load(f)["cases"]

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.terminate()
        cls.server.wait()

    def case(self, name):
        return next(c for c in self.dialogue["cases"] if c["name"] == name)

    def check_dialogue(self, page, case):
        output, report, status = page.results()
        fragments = self.dialogue["fragments"]
        self.assertEqual(output, expand(case["stdout"], fragments))
        expected_report = expand(case.get("stderr", []), fragments)
        self.assertIsNotNone(stderr_pattern(expected_report, "naroze", {}).fullmatch(report), report)
        self.assertEqual(status, case["status"])

    def test_dialogue_cases_typed_answer_by_answer(self):
        skipped = {}
        typed = 0
        for origin, url in self.urls.items():
            page = Page(self.driver, url)
            for case in self.dialogue["cases"]:
                lines, why = typed_lines(case)
                if lines is None:
                    skipped[why] = skipped.get(why, 0) + 1
                    continue
                with self.subTest(origin=origin, case=case["name"]):
                    page.open()
                    page.type_answers(lines)
                    self.check_dialogue(page, case)
                    self.assertEqual(page.severe_logs(), [])
                typed += 1
        self.server_log.seek(0)
        fetched = set(re.findall(r'"GET (\S+) ', self.server_log.read()))
        self.assertEqual(fetched, {"/" + os.path.basename(self.page_file)})
        print(f"\ndialogue cases typed: {typed} ({typed // 2} cases, from file:// and http://); skipped, by reason,"
              f" per origin: " + ", ".join(f"{why}: {n // 2}" for why, n in sorted(skipped.items())), flush=True)
        self.assertGreater(typed, 40)

    def test_report_is_set_off_with_the_programs_module(self):
        self.page.open()
        self.page.type_answers(["12,5"])
        shown = self.page.by_id("console").find_element("class name", "report")
        self.assertTrue(shown.text.startswith("Exception EInOutError in module naroze at "), shown.text)
        self.assertNotEqual(shown.value_of_css_property("border-left-style"), "none")

    def test_new_run_starts_afresh(self):
        self.page.open()
        self.page.type_answers(["100", "200", "100", "600", "X", "200"])  # a zero divide
        self.assertEqual(self.page.results()[2], 1)
        self.assertFalse(self.page.by_id("answer").is_enabled())
        self.page.by_id("again").click()
        wait_for(lambda: self.page.js("return naroze.waiting()"), "the first prompt again")
        self.assertEqual(self.page.results(), [self.dialogue["fragments"]["first_prompt"], "", None])
        case = self.case("typical_known_y")
        self.page.type_answers(typed_lines(case)[0])
        self.check_dialogue(self.page, case)

    def test_answers_typed_ahead_wait_for_their_reads(self):
        self.page.open()
        box = self.page.by_id("answer")
        for line in ["100", "200", "300", "600", "X", "200", ""]:
            box.send_keys(line + Keys.ENTER)
        wait_for(lambda: self.page.js("return naroze.status() !== null"), "the end")
        self.check_dialogue(self.page, self.case("typical_known_x"))

    def test_sketch_shows_what_was_computed(self):
        # (answers, frame line along, B right of A, B above A, P outside AB)
        table = [
            (["100", "200", "300", "600", "X", "200"], "horizontal", True, True, False),
            (["100", "200", "300", "600", "Y", "400"], "vertical", True, True, False),
            (["100", "200", "300", "600", "X", "500"], "horizontal", True, True, True),
            (["300", "200", "100", "600", "Y", "100"], "vertical", True, False, True),
        ]
        for answers, frame, east, north, outside in table:
            with self.subTest(answers=answers):
                self.page.open()
                self.assertFalse(self.page.by_id("sketch-figure").is_displayed())
                self.page.type_answers(answers + [""])
                self.assertEqual(self.page.results()[2], 0)
                shapes = self.page.js("""
                    const s = document.getElementById('sketch');
                    const c = [...s.querySelectorAll('circle')].map(e => [+e.getAttribute('cx'), +e.getAttribute('cy')]);
                    const f = s.querySelector('line.frame');
                    return {points: c, frame: ['x1','y1','x2','y2'].map(a => +f.getAttribute(a)),
                            dashed: s.querySelectorAll('line.extension').length, outside: s.dataset.outside,
                            labels: [...s.querySelectorAll('text')].map(t => t.textContent)};""")
                (ax, ay), (bx, by), (px, py) = shapes["points"]
                x1, y1, x2, y2 = shapes["frame"]
                if frame == "horizontal":
                    self.assertEqual((y1, y2), (py, py))
                else:
                    self.assertEqual((x1, x2), (px, px))
                self.assertEqual(bx > ax, east)
                self.assertEqual(by < ay, north)  # north up: a larger X is higher
                self.assertEqual(shapes["dashed"], 1 if outside else 0)
                self.assertEqual(shapes["outside"], "yes" if outside else "no")
                self.assertTrue({"A", "B", "P"} <= set(shapes["labels"]))
                self.assertTrue(self.page.by_id("sketch-figure").is_displayed())

    def test_no_sketch_after_a_failure_or_beyond_a_pictures_range(self):
        for answers in (["100", "200", "100", "600", "X", "200"], ["0", "0", "1", "1e308", "X", "-1", ""]):
            with self.subTest(answers=answers):
                self.page.open()
                self.page.type_answers(answers)
                self.assertFalse(self.page.by_id("sketch-figure").is_displayed())

    def test_answer_keyboard_offers_a_decimal_point(self):
        # A decimal keypad may offer only a comma in a Polish locale, and the axis
        # answer needs letters: the full keyboard, which always has a point.
        self.page.open()
        box = self.page.by_id("answer")
        self.assertEqual(box.get_attribute("type"), "text")
        self.assertEqual(box.get_attribute("inputmode"), "text")
        self.assertEqual(box.get_dom_attribute("autocapitalize"), "off")  # "x" must stay lower case
        self.page.type_answers(["0", "0", "3", "1", "x", "1.01", ""])
        self.assertIn("X=  3.03m\r\nY=  1.01m\r\n", self.page.results()[0])

    def phone(self, width, height=740):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})

    def test_phone_width(self):
        try:
            for width in (360, 320):
                self.phone(width)
                self.page.open()
                self.page.type_answers(["100", "200", "300", "600", "X", "200", ""])
                # The viewport's own width: a headless window is never narrower than 500 px,
                # and innerWidth grows with a page that overflows.
                layout = self.page.js("""
                    const box = e => e.getBoundingClientRect();
                    const controls = ['answer', 'send', 'compute', 'save', 'records-file', 'delimiter', 'decimals',
                                      'columns', 'sheet-xa', 'sheet-ya', 'sheet-xb', 'sheet-yb', 'sheet-scale',
                                      'sheets-compute']
                        .map(id => document.getElementById(id))
                        .concat(['header', 'decimal-comma', 'echo', 'sheet-comma']
                                .map(id => document.getElementById(id).closest('label')));
                    return {scroll: document.documentElement.scrollWidth,
                            width: document.documentElement.clientWidth,
                            targets: controls.map(e => [e.id || e.textContent.trim(), box(e).height, box(e).right]),
                            font: parseFloat(getComputedStyle(document.getElementById('console')).fontSize),
                            listScrolls: getComputedStyle(document.querySelector('.wrap')).overflowY};""")
                self.assertEqual(layout["width"], width)
                self.assertLessEqual(layout["scroll"], layout["width"])
                for name, height, right in layout["targets"]:
                    self.assertGreaterEqual(height, 44, name)
                    self.assertLessEqual(right, width, name)
                self.assertGreaterEqual(layout["font"], 14)
                self.assertEqual(layout["listScrolls"], "auto")
                # The sheets panel's crossings, ids and both coordinates, within the screen.
                shown = self.use_sheets_panel(("5816000.25", "6434499.5", "5816900.75", "6436900.25"), "1:500")
                self.assertIn(["Przecięcie", "5816112.96", "6434800.00"], shown["rows"])
                cells = self.page.js("""return [...document.querySelectorAll('#sheets-results td')].map(c => {
                    const b = c.getBoundingClientRect(); return [c.textContent, b.right]; });""")
                for text, right in cells:
                    self.assertLessEqual(right, width, text)
            if ARGS.screenshot:  # the whole page at this width
                height = self.page.js("return document.documentElement.scrollHeight")
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                            {"width": 320, "height": height, "deviceScaleFactor": 2, "mobile": True})
                self.driver.save_screenshot(ARGS.screenshot)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def paste_records(self, text):
        self.page.js("const r = document.getElementById('records'); r.value = arguments[0];"
                     "r.dispatchEvent(new Event('input'));", text)
        self.page.by_id("compute").click()

    def cell_boxes(self):
        return self.page.js("""return [...document.querySelectorAll('#results tr')].map(r => [...r.cells].map(c => {
            const b = c.getBoundingClientRect(); return [c.textContent, b.left, b.right, b.top]; }));""")

    # Every result readable at a phone's width: long cells wrap, x and y side by side.
    def test_list_panel_results_fit_a_phone(self):
        try:
            self.phone(320)
            self.page.open()
            Select(self.page.by_id("delimiter")).select_by_value(";")
            self.paste_records("0;0;1;1;X;0,015\n0;0;1;1;X;2\n")
            rows = self.cell_boxes()
            self.assertTrue(rows[0][1][0].startswith("B\u0141\u0104D: EInOutError: b\u0142\u0119dna liczba w polu 6"))
            self.assertIn("Przecinek dziesi\u0119tny", rows[0][1][0])
            self.assertEqual([c[0] for c in rows[1][1:]], ["2.00", "2.00"])
            for row in rows:
                for text, left, right, top in row:
                    self.assertLessEqual(right, 320, text)
            self.assertEqual(rows[1][1][3], rows[1][2][3])  # x and y on one line
            self.page.by_id("header").click()
            self.paste_records("Wsch\u00f3d A;Wsch\u00f3d B;xB;yB;os;znana\n0;0;1;1;X;2\n")
            rows = self.cell_boxes()
            self.assertEqual([c[0] for c in rows[1][1:]], ["2.00", "2.00"])
            for row in rows:
                for text, left, right, top in row:
                    self.assertLessEqual(right, 320, text)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    # Pasted text is text: letters of U+0080 to U+00FF go as UTF-8 like any other.
    def test_pasted_text_goes_as_utf8(self):
        self.page.open()
        Select(self.page.by_id("delimiter")).select_by_value(";")
        self.page.by_id("header").click()
        self.page.by_id("echo").click()
        for header in ("Wsch\u00f3d A;Wsch\u00f3d B;xB;yB;os;znana", "Wsch\u00f3d A;P\u00f3\u0142noc A;xB;yB;o\u015b;znana"):
            with self.subTest(header=header):
                records = header + "\n0;0;1;1;X;2\n"
                self.paste_records(records)
                self.assertEqual(self.page.js("""return [...document.querySelectorAll('#results th')].slice(1)
                                                 .map(c => c.textContent).join(';')"""), header + ";x;y")
                expected = (header + ";x;y\n0;0;1;1;X;2;2.00;2.00\n").encode("utf-8")
                if ARGS.native_batch:
                    native = subprocess.run([ARGS.native_batch, "-d", ";", "--header", "--echo"],
                                            input=records.encode("utf-8"), capture_output=True)
                    self.assertEqual(native.stdout, expected)
                self.assertEqual(self.saved_file(), expected)

    # A paste of several lines into the answer field: several answers, in order.
    def test_pasted_lines_are_answers_in_turn(self):
        self.page.open()
        self.page.js("""const box = document.getElementById('answer');
            const data = new DataTransfer(); data.setData('text/plain', '100\\n200\\r\\n300\\n600\\nX\\n2');
            box.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));""")
        self.assertEqual(self.page.by_id("answer").get_attribute("value"), "2")  # the last line, not yet sent
        self.page.type_answers(["00", ""])
        self.check_dialogue(self.page, self.case("typical_known_x"))

    # The list panel, through its controls: the batch cases that its options can express.
    def panel_setting(self, case):
        args = list(case.get("args", []))
        setting = {"delimiter": "", "header": False, "decimal_comma": False, "decimals": "2", "echo": False,
                   "columns": ""}
        files = []
        while args:
            a = args.pop(0)
            if a in ("-d", "--delimiter"):
                value = args.pop(0)
                setting["delimiter"] = {"\\t": "tab", "tab": "tab"}.get(value, value)
                if setting["delimiter"] not in ("", ",", ";", "tab"):
                    return None
            elif a == "--header":
                setting["header"] = True
            elif a == "--decimal-comma":
                setting["decimal_comma"] = True
            elif a.startswith("--decimals"):
                setting["decimals"] = a.split("=", 1)[1] if "=" in a else args.pop(0)
            elif a == "--echo":
                setting["echo"] = True
            elif a.startswith("--columns"):
                setting["columns"] = a.split("=", 1)[1] if "=" in a else args.pop(0)
            elif a.startswith("-") and a != "-":
                return None
            else:
                files.append(a)
        if "platforms" in case or len(files) > 1 or (files and files[0] not in case.get("files", {})):
            return None
        if files and "stdin" in case:
            return None
        setting["file"] = files[0] if files else None
        return setting

    def use_panel(self, page, setting, case, folder):
        page.open()
        if setting["file"]:
            path = os.path.join(folder, setting["file"])
            with open(path, "wb") as f:
                f.write(case["files"][setting["file"]].encode("latin-1"))
        Select(page.by_id("delimiter")).select_by_value(setting["delimiter"])
        for name, key in (("header", "header"), ("decimal-comma", "decimal_comma"), ("echo", "echo")):
            if page.by_id(name).is_selected() != setting[key]:
                page.by_id(name).click()
        for name in ("decimals", "columns"):
            page.by_id(name).clear()
            page.by_id(name).send_keys(setting[name])
        if setting["file"]:
            page.by_id("records-file").send_keys(path)  # picking it computes at once
            wait_for(lambda: page.by_id("list-status").get_attribute("data-status"), "the results")
        else:
            # As pasted: the text arrives at once, tabs and line ends included.
            page.js("const r = document.getElementById('records'); r.value = arguments[0];"
                    "r.dispatchEvent(new Event('input'));", case["stdin"].encode("latin-1").decode("utf-8"))
            page.by_id("compute").click()

    def test_list_panel_cases(self):
        used = 0
        folder = tempfile.mkdtemp(prefix="naroze-records-")
        for case in self.batch_cases:
            setting = self.panel_setting(case)
            if setting is None:
                continue
            with self.subTest(case=case["name"]):
                self.use_panel(self.page, setting, case, folder)
                status = self.page.by_id("list-status").get_attribute("data-status")
                self.assertEqual(int(status), case["status"])
                separator = {"": " ", "tab": "\t"}.get(setting["delimiter"], setting["delimiter"])
                rows = self.page.js("""return [...document.querySelectorAll('#results tr')].map(
                    r => [...r.cells].slice(1).map(c => c.textContent));""")
                # The table shows the text without a byte order mark; a failed record's cause in Polish,
                # naming the page's boxes, not the command line's options.
                # With --echo, a failed record's fields as written before its error, one cell each.
                expected = case["stdout"].encode("latin-1").decode("utf-8").removeprefix("\ufeff").split("\n")[:-1]
                errors = ["ERROR " + e.split(": ERROR ", 1)[1] for e in
                          case.get("stderr", "").encode("latin-1").decode("utf-8").splitlines() if ": ERROR " in e]
                self.assertEqual(len(rows), len(expected))
                for cells, line in zip(rows, expected):
                    error = next((e for e in errors if line == e or line.endswith(separator + e)), None)
                    if error is not None:
                        self.assertEqual("".join(c + separator for c in cells[:-1]), line[:len(line) - len(error)])
                        self.assertTrue(cells[-1].startswith("B\u0141\u0104D: "), cells[-1])
                        self.assertIsNone(ENGLISH.search(cells[-1]), cells[-1])
                    else:
                        self.assertEqual(separator.join(cells), line)
                status_text = self.page.by_id("list-status").text
                self.assertIsNone(ENGLISH.search(status_text), status_text)
                if case["stdout"]:
                    self.assertEqual(self.saved_file(), case["stdout"].encode("latin-1"))
                used += 1
        print(f"\nlist panel cases through the controls: {used} of {len(self.batch_cases)}", flush=True)
        self.assertGreaterEqual(used, 10)

    def saved_file(self):
        target = os.path.join(self.downloads, "naroze-wyniki.txt")
        if os.path.exists(target):
            os.remove(target)
        self.page.by_id("save").click()
        wait_for(lambda: os.path.exists(target) and not os.path.exists(target + ".crdownload"), "the saved file")
        time.sleep(0.05)
        with open(target, "rb") as f:
            return f.read()

    def test_run_batch_gives_the_batch_tools_output(self):
        self.page.open()
        table = [  # (records, options, output, status)
            ("100 200 300 600 X 200\n", {}, "200.00 400.00\n", 0),
            ("0;0;1;1;X;0,015\n", {"delimiter": ";", "decimalComma": True}, "0,02;0,02\n", 0),
            ("0\t0\t1\t1\tX\t2.5\n", {"delimiter": "tab", "decimals": 0, "echo": True},
             "0\t0\t1\t1\tX\t2.5\t3\t3\n", 0),
            ("xA yA xB yB axis known\n0 0 1 1 Y 1\n", {"header": True}, "x y\n1.00 1.00\n", 0),
            ("1 1 1 1 Y 1\n", {}, "ERROR EInvalidOp: Invalid floating point operation\n", 1),
            ("0 0 1 1 X 1\n", {"delimiter": ",", "decimalComma": True}, "", 2),
            ("0 0 1 1 X 1\n", {"decimals": 18}, "", 2),
            # Text beyond character code 255 goes as UTF-8, however long.
            ("# \u0142uk\n" + "0 0 1 1 X 1\n" * 20000, {}, "# \xc5\x82uk\n" + "1.00 1.00\n" * 20000, 0),
            # Quoted fields as a spreadsheet writes them: echoed as written, read without their quotes.
            ('"1";"opis; z \u015brednikiem";"0";"0";"1";"1";"X";"2";\n', {"delimiter": ";", "columns": "3-8", "echo": True},
             '"1";"opis; z \xc5\x9brednikiem";"0";"0";"1";"1";"X";"2";;2.00;2.00\n', 0),
            ('1;"opis;0;0;1;1;X;2\n', {"delimiter": ";", "columns": "3-8", "echo": True},
             '1;"opis;0;0;1;1;X;2;ERROR Unclosed quote in field 2\n', 1),
        ]
        for records, options, output, status in table:
            with self.subTest(records=records[:40], options=options):
                result = self.page.js("return naroze.runBatch(arguments[0], arguments[1])", records, options)
                self.assertEqual((result["output"], result["status"]), (output, status))
        for case in self.batch_cases:
            if "args" not in case and "platforms" not in case:
                with self.subTest(case=case["name"]):
                    result = self.page.js("return naroze.runBatch(arguments[0])", case["stdin"])
                    self.assertEqual((result["output"], result["errors"], result["status"]),
                                     (case["stdout"], case["stderr"], case["status"]))

    def test_run_batch_while_the_dialogue_waits(self):
        self.page.open()
        box = self.page.by_id("answer")
        for line in ["100", "200", "300"]:
            box.send_keys(line + Keys.ENTER)
        wait_for(lambda: self.page.js("return naroze.waiting()") and
                 self.page.js("return naroze.output().includes('B: \\r\\nPodaj wspolrzedna Y punktu B')"), "a prompt")
        result = self.page.js("return naroze.runBatch('0 0 3 1 X 3.015\\n'.repeat(5000))")
        self.assertEqual(result["output"], "3.02 1.01\n" * 5000)
        self.page.type_answers(["600", "X", "200", ""])
        self.check_dialogue(self.page, self.case("typical_known_x"))

    def test_run_batch_digits_equal_the_native_batch_tool(self):
        if not ARGS.native_batch:
            self.skipTest("no native batch tool given")
        records = "".join(" ".join(r) + "\n" for r in batch_vs_dialogue.records(20000))
        self.page.open()
        for options, flags in (({}, []), ({"decimals": 17, "echo": True}, ["--decimals", "17", "--echo"])):
            with self.subTest(options=options):
                native = subprocess.run([ARGS.native_batch, *flags], input=records.encode(), capture_output=True)
                result = self.page.js("return naroze.runBatch(arguments[0], arguments[1])", records, options)
                self.assertEqual(result["output"].encode("latin-1"), native.stdout)
                self.assertEqual(result["status"], native.returncode)

    def test_run_sheets_gives_the_sheets_programs_output(self):
        self.page.open()
        table = [  # (records, options, output, status)
            ("5816000 6434000 5818000 6438000\n", {"scale": "1:2000"},
             "6.179.12.19 5816200.00 6434400.00 6.179.12.20 5817000.00 6436000.00 6.179.13.11 5817800.00 "
             "6437600.00 6.179.13.12\n", 0),
            ("5816999;6435000;5817001;6435000,25\n", {"scale": "2000", "delimiter": ";", "decimalComma": True,
                                                      "decimals": 3, "echo": True},
             "5816999;6435000;5817001;6435000,25;6.179.12.20;5817000,000;6435000,125;6.179.12.15\n", 0),
            ("5815000 6434000 5818000 6438000\n5810000 6434000 5810000 6434001\n", {"sheet": "6.179.12.20"},
             "5816000.00 6435333.33 5816500.00 6436000.00\nOUTSIDE\n", 0),
            ("xA yA xB yB\n5816500 6667999 5816500 7400000\n", {"scale": "1:500", "header": True},
             "sheets\nERROR A and B in different zones (6 and 7)\n", 1),
            # A road of many vertices; a point list's chosen columns.
            ("5816000.3 6429000.7 5817500 6430000.25 5818600.1 6433100.9\n", {"scale": "1:5000"},
             "6.179.12.3 5817500.00 6430000.25 6.179.12.1 5818209.50 6432000.00 6.179.12.2\n", 0),
            ("road;5816500;6435000;5817500;6435000\n", {"scale": "1:2000", "delimiter": ";", "columns": "2-"},
             "6.179.12.20;5817000.00;6435000.00;6.179.12.15\n", 0),
            ('7;"ul. Polna; odcinek";"5816500";"6435000";"5817500";"6435000"\n',
             {"scale": "1:2000", "delimiter": ";", "columns": "3-"}, "6.179.12.20;5817000.00;6435000.00;6.179.12.15\n", 0),
            ("5816500 6435000 5816600 6435100\n", {"scale": "1:250"}, "", 2),
            ("5816500 6435000 5816600 6435100\n", {"sheet": "6.179.12.26"}, "", 2),
        ]
        for records, options, output, status in table:
            with self.subTest(records=records[:40], options=options):
                result = self.page.js("return naroze.runSheets(arguments[0], arguments[1])", records, options)
                self.assertEqual((result["output"], result["status"]), (output, status))
        result = self.page.js("return naroze.runSheets('1 2 3 4\\n', {scale: '1:500'})")
        self.assertEqual(result["errors"], "naroze-sheets: (standard input):1: ERROR Point A outside the sheet index\n")

    def test_run_sheets_digits_equal_the_native_sheets_program(self):
        if not ARGS.native_sheets:
            self.skipTest("no native sheets program given")
        records = "".join(" ".join(s) + "\n" for s in seeded_segments(20000))
        self.page.open()
        for options, flags in (({"scale": "1:500"}, ["--scale", "1:500"]),
                               ({"scale": "1:2000", "decimals": 17}, ["--scale", "1:2000", "--decimals", "17"]),
                               ({"sheet": "6.179.12.20"}, ["--sheet", "6.179.12.20"])):
            with self.subTest(options=options):
                native = subprocess.run([ARGS.native_sheets, "cross", *flags], input=records.encode(),
                                        capture_output=True)
                result = self.page.js("return naroze.runSheets(arguments[0], arguments[1])", records, options)
                self.assertEqual(result["output"].encode("latin-1"), native.stdout)
                self.assertEqual(result["status"], native.returncode)

    def use_sheets_panel(self, a_and_b, scale, sheet="", comma=False, enter=False):
        """The panel filled in and run with its button, or with Enter in its last field."""
        Select(self.page.by_id("sheet-scale")).select_by_value(scale)
        if self.page.by_id("sheet-comma").is_selected() != comma:
            self.page.by_id("sheet-comma").click()
        boxes = ["sheet-xa", "sheet-ya", "sheet-xb", "sheet-yb"] + (["sheet-id"] if scale == "" else [])
        for box, value in zip(boxes, list(a_and_b) + [sheet]):
            self.page.by_id(box).clear()
            self.page.by_id(box).send_keys(value)
        if enter:
            self.page.by_id(boxes[-1]).send_keys(Keys.ENTER)
        else:
            self.page.by_id("sheets-compute").click()
        return self.page.js("""
            const svg = document.getElementById('sheets-sketch');
            const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
            const at = e => [+e.getAttribute('cx'), +e.getAttribute('cy')];
            return {status: document.getElementById('sheets-status').textContent,
                    rows: [...document.querySelectorAll('#sheets-results tr')].map(
                        r => [...r.children].map(c => c.textContent)),
                    shown: !document.getElementById('sheets-figure').hidden,
                    sheets: [...svg.querySelectorAll('rect.sheet')].map(r => [r.dataset.id, box(r)]),
                    crossings: [...svg.querySelectorAll('circle.crossing')].map(box),
                    given: [...svg.querySelectorAll('circle.given')].map(box),
                    crossings_at: [...svg.querySelectorAll('circle.crossing')].map(at),
                    labels: [...svg.querySelectorAll('text')].map(t => [t.textContent, box(t)]),
                    given_at: [...svg.querySelectorAll('circle.given')].map(at)};""")

    def assert_dots_at(self, shown, a, b, points):
        """Each dot of the answer's points (x, y) where the dots of A and B place it: north up, one scale on
        both axes."""
        (ua, va), (ub, vb) = shown["given_at"]
        scale = (ub - ua) / (b[1] - a[1])
        self.assertGreater(scale, 0)
        self.assertAlmostEqual((va - vb) / (b[0] - a[0]), scale, delta=1e-9)
        self.assertEqual(len(shown["crossings_at"]), len(points))
        for (x, y), (u, v) in zip(points, shown["crossings_at"]):
            with self.subTest(point=(x, y)):
                self.assertAlmostEqual(u, ua + (y - a[1]) * scale, delta=1e-6)
                self.assertAlmostEqual(v, va - (x - a[0]) * scale, delta=1e-6)

    def test_sheets_panel_table_and_sketch(self):
        self.page.open()
        shown = self.use_sheets_panel(("5816000", "6434000", "5818000", "6438000"), "1:2000")
        self.assertEqual(shown["rows"], [["", "X", "Y"],
                                         ["Arkusz", "6.179.12.19"], ["Przecięcie", "5816200.00", "6434400.00"],
                                         ["Arkusz", "6.179.12.20"], ["Przecięcie", "5817000.00", "6436000.00"],
                                         ["Arkusz", "6.179.13.11"], ["Przecięcie", "5817800.00", "6437600.00"],
                                         ["Arkusz", "6.179.13.12"]])
        self.assertTrue(shown["shown"])
        frames = dict(shown["sheets"])
        self.assertEqual(sorted(frames), ["6.179.12.19", "6.179.12.20", "6.179.13.11", "6.179.13.12"])
        # North up and east to the right: 12.20 lies east of 12.19, 13.11 north of 12.20 and east of it.
        self.assertAlmostEqual(frames["6.179.12.20"][0], frames["6.179.12.19"][2], delta=0.5)
        self.assertAlmostEqual(frames["6.179.13.11"][3], frames["6.179.12.20"][1], delta=0.5)
        self.assertLess(frames["6.179.13.11"][1], frames["6.179.12.20"][1])
        # A (south-west) is drawn below and left of B; the crossings lie between them, in order.
        a, b = shown["given"]
        self.assertLess(a[0], b[0])
        self.assertGreater(a[1], b[1])
        centres = [((c[0] + c[2]) / 2, (c[1] + c[3]) / 2) for c in shown["crossings"]]
        self.assertEqual(len(centres), 3)
        self.assertEqual(centres, sorted(centres, key=lambda c: c[0]))
        self.assertEqual(centres, sorted(centres, key=lambda c: -c[1]))
        # The node lies on the corner of the frames of 12.20 and 13.11.
        self.assertAlmostEqual(centres[1][0], frames["6.179.12.20"][2], delta=0.5)
        self.assertAlmostEqual(centres[1][1], frames["6.179.12.20"][1], delta=0.5)
        self.assert_dots_at(shown, (5816000, 6434000), (5818000, 6438000),
                            [(5816200, 6434400), (5817000, 6436000), (5817800, 6437600)])

        shown = self.use_sheets_panel(("5815000", "6434000", "5818000", "6438000"), "", "6.179.12.20")
        self.assertEqual(shown["rows"], [["", "X", "Y"], ["Od", "5816000.00", "6435333.33"],
                                         ["Do", "5816500.00", "6436000.00"]])
        self.assertEqual([s[0] for s in shown["sheets"]], ["6.179.12.20"])
        self.assert_dots_at(shown, (5815000, 6434000), (5818000, 6438000), [(5816000, 6435333.33), (5816500, 6436000)])

        shown = self.use_sheets_panel(("5816500", "6667999", "5816500", "7400000"), "1:500")
        self.assertEqual(shown["status"], "B\u0141\u0104D: A i B w r\u00f3\u017cnych strefach (6 i 7)")
        self.assertFalse(shown["shown"])
        self.assertEqual(self.page.severe_logs(), [])

    def test_sheets_panel_says_what_to_type_and_runs_on_enter(self):
        self.page.open()
        table = [  # (A and B, scale, sheet id, the status begins with)
            (("", "", "", ""), "1:1000", "", "Wpisz xA, yA, xB, yB: "),
            (("5816000", "", "5818000", " "), "1:1000", "", "Wpisz yA, yB: "),
            (("5816000", "6434000", "5818000", "6438000"), "", "", "Wpisz godło arkusza"),
        ]
        for a_and_b, scale, sheet, status in table:
            with self.subTest(a_and_b=a_and_b, sheet=sheet):
                shown = self.use_sheets_panel(a_and_b, scale, sheet, enter=True)
                self.assertTrue(shown["status"].startswith(status), shown["status"])
                self.assertEqual((shown["rows"], shown["shown"]), ([], False))
        shown = self.use_sheets_panel(("5816000", "6434000", "5818000", "6438000"), "1:2000", enter=True)
        self.assertEqual(shown["status"], "Arkusze: 4, przecięcia ramek: 3.")

    def test_sheets_panel_decimal_comma_and_errors_in_polish(self):
        self.page.open()
        shown = self.use_sheets_panel(("5816999,5", "6435000", "5817000,5", "6435000,25"), "1:2000", comma=True)
        self.assertEqual(shown["rows"][1:], [["Arkusz", "6.179.12.20"], ["Przecięcie", "5817000,00", "6435000,13"],
                                             ["Arkusz", "6.179.12.15"]])
        self.assert_dots_at(shown, (5816999.5, 6435000), (5817000.5, 6435000.25), [(5817000, 6435000.13)])
        table = [  # (A and B, scale, sheet id, decimal comma, the status)
            (("5816999,5", "6435000", "5817000", "6435000"), "1:2000", "", False,
             "BŁĄD: EInOutError: błędna liczba w polu xA (przecinek dziesiętny: wpisz kropkę albo zaznacz "
             "„Przecinek dziesiętny”)"),
            # Thousands set apart, or two numbers in a field: never read as a line of more vertices.
            (("5 816 000,5", "6435000", "5817000,5 6435000", "6435000,25"), "1:2000", "", True,
             "W polu xA, xB jedna liczba, bez odstępów, np. 5816000,25."),
            (("6434000", "5816000", "6438000", "5818000"), "1:2000", "", False,
             "BŁĄD: punkt A poza podziałem na arkusze (zamienione X i Y? X to współrzędna północna)"),
            (("5816000", "6434000", "5818000", "6438000"), "", "6.179.12.26", False,
             "BŁĄD: błędne godło arkusza (\"6.179.12.26\")"),
            (("5816000", "7434000", "5818000", "7438000"), "", "6.179.12.20", False,
             "BŁĄD: A i B w strefie 7, arkusz w strefie 6"),
        ]
        for a_and_b, scale, sheet, comma, status in table:
            with self.subTest(a_and_b=a_and_b, sheet=sheet):
                shown = self.use_sheets_panel(a_and_b, scale, sheet, comma)
                self.assertEqual(shown["status"], status)


    def use_line_box(self, text, scale, comma=False):
        """The box of a line's vertices (or of WKT pasted) filled in and run; the table and the sketch."""
        self.page.js("document.getElementById('sheet-vertices').value = arguments[0];", text)
        Select(self.page.by_id("sheet-scale")).select_by_value(scale)
        if self.page.by_id("sheet-comma").is_selected() != comma:
            self.page.by_id("sheet-comma").click()
        self.page.by_id("sheets-compute").click()
        return self.page.js("""
            const svg = document.getElementById('sheets-sketch');
            return {status: document.getElementById('sheets-status').textContent,
                    rows: [...document.querySelectorAll('#sheets-results tr')].map(
                        r => [r.cells[0].className, ...[...r.cells].map(c => c.textContent)]),
                    shown: !document.getElementById('sheets-figure').hidden,
                    lines: [...svg.querySelectorAll('polyline')].map(p => p.getAttribute('points').split(' ').length),
                    sheets: [...svg.querySelectorAll('rect.sheet')].map(r => r.dataset.id),
                    crossings: svg.querySelectorAll('circle.crossing').length};""")

    @staticmethod
    def crossing_rows(shown):
        return [row[1:] for row in shown["rows"][1:] if row[0] == ""]

    def test_sheets_panel_line_of_many_vertices_equals_the_native_program(self):
        if not ARGS.native_sheets:
            self.skipTest("no native sheets program given")
        self.page.open()
        lines = list(seeded_lines(12, 14))
        for n, line in enumerate(lines):
            scale, comma = ("1:500", "1:1000", "1:2000", "1:5000", "1:10000")[n % 5], n % 3 == 0
            record = " ".join(x + " " + y for x, y in line)
            box = "\n".join(("  " if k % 4 == 0 else "") + x + " " + y + ("\n\n" if k == 5 else "") for k, (x, y) in
                            enumerate(line))
            if comma:
                record, box = record.replace(".", ","), box.replace(".", ",")
            with self.subTest(line=n, scale=scale, comma=comma):
                native = subprocess.run([ARGS.native_sheets, "cross", "--scale", scale, "--vertex-numbers"] +
                                        (["--decimal-comma"] if comma else []), input=(record + "\n").encode(),
                                        capture_output=True, check=True).stdout.decode().split()
                expected = [["0", *native[i:i + 1], native[i - 1], native[i + 3], *native[i + 1:i + 3]]
                            for i in range(1, len(native), 4)]
                shown = self.use_line_box(box + "\n", scale, comma)
                self.assertEqual(self.crossing_rows(shown), expected)
                self.assertEqual(shown["status"], f"Arkusze: {len(set(native[::4]))}, przecięcia ramek: "
                                                  f"{len(expected)}.")
                self.assertEqual((shown["lines"], shown["crossings"]), ([len(line)], len(expected)))
                self.assertEqual(sorted(shown["sheets"]), sorted(set(native[::4])))
        self.assertGreater(sum(len(self.crossing_rows(self.use_line_box("\n".join(x + " " + y for x, y in line),
                                                                       "1:500"))) for line in lines[:2]), 20)

    def test_sheets_panel_takes_wkt_copied_from_qgis(self):
        if not ARGS.native_sheets:
            self.skipTest("no native sheets program given")
        self.page.open()
        for scale, comma in (("1:2000", False), ("1:500", True), ("1:10000", False)):
            with self.subTest(scale=scale, comma=comma):
                native = subprocess.run([ARGS.native_sheets, "cross", "--scale", scale, "--wkt", "1", "-d", "\t",
                                         "--header"] + (["--decimal-comma"] if comma else []),
                                        input=QGIS_CLIPBOARD.encode(), capture_output=True, check=True).stdout
                rows = [r.split("\t") for r in native.decode().splitlines()[1:] if r]  # the blank line copied
                shown = self.use_line_box(QGIS_CLIPBOARD, scale, comma)
                self.assertEqual(self.crossing_rows(shown), [r[2:8] for r in rows])
                # Each feature's rows under its line and fields; the parts walked, each ring closed.
                self.assertEqual([r[1] for r in shown["rows"] if r[0] == "given"],
                                 ["wiersz 2: 1 droga", "wiersz 3: 2 działka 7/3", "wiersz 5: 3 rowy",
                                  "wiersz 6: 4 pola"])
                self.assertEqual(shown["lines"], [3, 5, 4, 2, 2, 4, 4])
                self.assertEqual(shown["crossings"], len(rows))
                if scale == "1:2000":  # the hole crossed
                    self.assertIn(["2", "1", "s1"], [[r[0], r[2], r[3]] for r in rows])
        self.assertEqual(self.page.severe_logs(), [])

    def test_sheets_panel_line_errors_in_polish(self):
        self.page.open()
        table = [  # (the box, scale, the status, the error rows)
            ("POINT (6434000 5816000)\t1\n", "1:1000", "Arkusze: 0, przecięcia ramek: 0. Z błędem: 1.",
             ["BŁĄD: POINT: linie i wieloboki tylko jako LINESTRING, MULTILINESTRING, POLYGON, MULTIPOLYGON"]),
            ("wkt_geom\tfid\nCircularString (6434000 5816000, 6435000 5817000, 6436000 5816000)\t1\n"
             "LineString EMPTY\t2\nMultiPolygon (((6434000 5816000, 6435000 5817000, 6436000 5816000)),EMPTY)\t3\n"
             "LineString (6434000 5816000, 6435000 5817000)\t4\n"
             "LineString ((6434000 5816000, 6435000 5817000))\t5\nLineString (6434000 5816000, 6435000)\t6\n"
             "MultiLineString ((6434000 5816000, 6435000 5817000),(6434000 5816000, 7435000 5817000))\t7\n"
             "LineString (6434000 5816000, 6435000 5817000x)\t8\n", "1:1000",
             "Arkusze: 3, przecięcia ramek: 4. Z błędem: 7.",
             ["BŁĄD: CIRCULARSTRING: linie i wieloboki tylko jako LINESTRING, MULTILINESTRING, POLYGON, MULTIPOLYGON",
              "BŁĄD: LINESTRING EMPTY: brak wierzchołków", "BŁĄD: MULTIPOLYGON z częścią EMPTY: brak wierzchołków",
              "BŁĄD: błędny zapis LINESTRING", "BŁĄD: część 0, wierzchołek 1: „6435000”, oczekiwano 2 do 4 liczb",
              "BŁĄD: część 1: A i B w różnych strefach (6 i 7)",
              "BŁĄD: część 0: EInOutError: błędna liczba w wierzchołku 1 (X)"]),
            ("5816000 6434000\n5817000,5 6435000\n", "1:1000",
             "BŁĄD: EInOutError: błędna liczba w wierzchołku 1 (X) (przecinek dziesiętny: wpisz kropkę albo zaznacz "
             "„Przecinek dziesiętny”)", []),
            ("5816000 6434000\n5816500 6434000\n6435000 5817000\n", "1:1000",
             "BŁĄD: wierzchołek 2 poza podziałem na arkusze (zamienione X i Y? X to współrzędna północna)", []),
            ("5816000 6434000\n5817000;6435000\n", "1:1000", "W wierszu 2 wierzchołka dwie liczby, X Y, np. "
             "5816000 6434000.", []),
            ("\n5816000 6434000\n\n", "1:1000", "Wpisz co najmniej dwa wierzchołki, jeden w wierszu: X Y.", []),
            ("wkt_geom\tfid\n\n", "1:1000", "Wklej pod nagłówkiem wkt_geom wiersze obiektów.", []),
            ("5816000 6434000\n5817000 6435000\n", "", "Linię wielu wierzchołków pokazuję w skali: wybierz ją.", []),
        ]
        for box, scale, status, errors in table:
            with self.subTest(box=box[:50]):
                shown = self.use_line_box(box, scale)
                self.assertEqual(shown["status"], status)
                self.assertEqual([r[1] for r in shown["rows"] if r[0] == "error"], errors)
                for text in [status] + errors:
                    self.assertIsNone(ENGLISH.search(text.replace("EInOutError", "")), text)
        # A and B answered again once the box is empty.
        self.use_line_box("", "1:1000")
        shown = self.use_sheets_panel(("5816000", "6434000", "5818000", "6438000"), "1:2000")
        self.assertEqual(shown["status"], "Arkusze: 4, przecięcia ramek: 3.")

    def test_sheets_panel_crossings_of_a_line_fit_a_phone(self):
        try:
            self.phone(320)
            self.page.open()
            shown = self.use_line_box(QGIS_CLIPBOARD, "1:500")
            self.assertTrue(shown["shown"])
            layout = self.page.js("""
                const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.right, r.top]; };
                const wrap = document.querySelector('.sheets-wrap');
                return {scroll: document.documentElement.scrollWidth, wrap: [wrap.scrollWidth, wrap.clientWidth],
                        box: box(document.getElementById('sheet-vertices')),
                        rows: [...document.querySelectorAll('#sheets-results tr')].map(
                            r => [...r.cells].map(c => [c.textContent, ...box(c)]))};""")
            self.assertLessEqual(layout["scroll"], 320)
            self.assertLessEqual(layout["wrap"][0], layout["wrap"][1])
            self.assertLessEqual(layout["box"][1], 320)
            header = layout["rows"][0]
            data = [r for r in layout["rows"] if len(r) == 6][1:]
            self.assertGreater(len(data), 20)
            for row in data:
                for (text, left, right, top), head in zip(row, header):
                    self.assertLessEqual(right, 320, text)
                    self.assertEqual(left, head[1], (text, head[0]))  # under its heading
                    self.assertEqual(top - row[0][3], head[3] - header[0][3], (text, head[0]))
            picture = os.path.join(self.downloads, "sheets-phone.png")
            height = self.page.js("return document.documentElement.scrollHeight")
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                        {"width": 320, "height": height, "deviceScaleFactor": 1, "mobile": True})
            self.driver.save_screenshot(picture)
            with open(picture, "rb") as f:
                self.assertEqual(int.from_bytes(f.read(24)[16:20], "big"), 320)  # the PNG's width
            print(f"\nsheets panel at 320 px: {picture}", flush=True)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_list_panel_columns_and_their_hint(self):
        self.page.open()
        Select(self.page.by_id("delimiter")).select_by_value(";")
        if not self.page.by_id("header").is_selected():
            self.page.by_id("header").click()
        records = "Nr;XA;YA;XB;YB;oś;znana;opis\n7;0;0;1;1;X;2;słup\n"
        self.paste_records(records)
        status = self.page.by_id("list-status").text
        self.assertIn("Kolumny", status)
        self.assertIn("2-7", status)
        self.page.by_id("columns").send_keys("2-7" + Keys.ENTER)
        self.assertEqual(self.page.by_id("list-status").text, "Wszystkie rekordy policzone.")
        self.assertEqual(self.saved_file(), b"x;y\n2.00;2.00\n")
        self.page.by_id("columns").clear()

    def test_list_panel_keeps_x_and_y_under_their_header(self):
        """Echoed records of more or fewer fields than the header (a description holding the
        separator, one left out): x and y stay under x and y; the file saved is the batch tool's."""
        self.page.open()
        Select(self.page.by_id("delimiter")).select_by_value(";")
        for box in ("header", "echo"):
            if not self.page.by_id(box).is_selected():
                self.page.by_id(box).click()
        self.page.by_id("columns").send_keys("2-7")
        records = "Nr;XA;YA;XB;YB;oś;znana;opis\n1;0;0;1;1;X;0.5;róg; działki\n2;0;0;1;1;Y;0.25\n"
        self.paste_records(records)
        rows = self.page.js("return [...document.querySelectorAll('#results tr')].map("
                            "r => [...r.cells].map(c => c.textContent))")
        self.assertEqual(rows, [["", "Nr", "XA", "YA", "XB", "YB", "oś", "znana", "opis", "x", "y"],
                                ["2", "1", "0", "0", "1", "1", "X", "0.5", "róg;działki", "0.50", "0.50"],
                                ["3", "2", "0", "0", "1", "1", "Y", "0.25", "", "0.25", "0.25"]])
        self.assertEqual(self.saved_file(), "Nr;XA;YA;XB;YB;oś;znana;opis;x;y\n"
                         "1;0;0;1;1;X;0.5;róg;działki;0.50;0.50\n2;0;0;1;1;Y;0.25;0.25;0.25\n".encode())
        self.page.by_id("columns").clear()

    def test_list_panel_cells_are_the_fields_as_the_program_writes_them(self):
        """A quoted field one cell, the delimiter in it included; a failed record's fields, then its
        error in Polish; a row of delimiters only copied as it is; a quote that cannot be read
        leaves the rest of its record one cell, as the batch tool echoes it."""
        self.page.open()
        Select(self.page.by_id("delimiter")).select_by_value(";")
        for box in ("header", "echo"):
            if not self.page.by_id(box).is_selected():
                self.page.by_id(box).click()
        self.page.by_id("columns").send_keys("3-8")
        self.paste_records('Nr;opis;xA;yA;xB;yB;oś;znana\n1;"pikieta; z komentarzem";0;0;1;1;X;0.5\n'
                           '2;opis;0;0;1;1;Q;0.5\n;;;;;;;\n3;"niedomknięty;0;0;1;1;X;0.5\n4;"a"b;0;0;1;1;X;0.5\n')
        rows = self.page.js("return [...document.querySelectorAll('#results tr')].map("
                            "r => [...r.cells].map(c => c.textContent))")
        self.assertEqual(rows, [
            ["", "Nr", "opis", "xA", "yA", "xB", "yB", "oś", "znana", "x", "y"],
            ["2", "1", '"pikieta; z komentarzem"', "0", "0", "1", "1", "X", "0.5", "0.50", "0.50"],
            ["3", "2", "opis", "0", "0", "1", "1", "Q", "0.5", 'BŁĄD: błędna oś w polu 7 ("Q"): oczekiwano X albo Y'],
            ["4", ";;;;;;;"],
            ["5", "3", '"niedomknięty;0;0;1;1;X;0.5', "BŁĄD: niezamknięty cudzysłów w polu 2"],
            ["6", "4", '"a"b;0;0;1;1;X;0.5', "BŁĄD: tekst po cudzysłowie zamykającym w polu 2"]])
        self.assertEqual(self.page.by_id("list-status").text, "Rekordy z błędem: 3.")
        self.page.by_id("columns").clear()

    def test_list_panel_with_its_fields_fits_a_phone(self):
        try:
            self.phone(320)
            self.page.open()
            for box in ("header", "echo"):
                self.page.by_id(box).click()
            self.paste_records("xA yA xB yB axis known\n5816000.25 6434000.75 5818000.5 6438000.25 X 5817000.125\n"
                               "1 1 1 1 Y 1\n")
            layout = self.page.js("""const wrap = document.querySelector('.wrap');
                return {scroll: wrap.scrollWidth, width: wrap.clientWidth,
                        cells: [...document.querySelectorAll('#results tr')].map(r => r.cells.length)};""")
            self.assertLessEqual(layout["scroll"], layout["width"])
            # The header a cell a field, as a record; a failed record its fields, then its error.
            self.assertEqual(layout["cells"], [9, 9, 8])
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_sketches_labels_apart_and_drawn_with_the_result(self):
        self.page.open()
        # (A and B, the ids drawn): beside A's and B's labels; across a node; frames a little wider than an id.
        for a_and_b, ids in ((("5817400", "6435500", "5817600", "6436500"), 2),
                             (("5816980", "6435950", "5817020", "6436050"), 2),
                             (("5817100", "6434500", "5817300", "6436700"), 0)):
            with self.subTest(a_and_b=a_and_b):
                shown = self.use_sheets_panel(a_and_b, "1:1000")
                self.assertTrue(shown["shown"])
                boxes = shown["labels"]
                self.assertEqual(len(boxes), 4 + ids)  # the axes, A and B, and the ids
                for i, (text, (l1, t1, r1, b1)) in enumerate(boxes):
                    for other, (l2, t2, r2, b2) in boxes[i + 1:]:
                        self.assertFalse(l1 < r2 and l2 < r1 and t1 < b2 and t2 < b1, (text, other))
        # The dialogue's sketch beside its result, while it waits for the last Enter.
        self.page.open()
        for line in ["100", "200", "300", "600", "X", "200"]:
            self.page.by_id("answer").send_keys(line + Keys.ENTER)
        wait_for(lambda: self.page.by_id("sketch-figure").is_displayed(), "the sketch")
        self.assertIsNone(self.page.results()[2])

    def test_page_is_one_file_within_its_size(self):
        size = os.path.getsize(self.page_file)
        print(f"\npage size: {size} bytes", flush=True)
        self.assertLessEqual(size, PAGE_LIMIT_BYTES)
        with open(self.page_file, encoding="utf-8") as f:
            html = f.read()
        self.assertIsNone(re.search(r"""<(script|link|img|iframe)\b[^>]*\b(src|href)\s*=\s*"(?!data:)""", html))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--native-batch")
    parser.add_argument("--native-sheets")
    parser.add_argument("--screenshot")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
