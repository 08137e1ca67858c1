#!/usr/bin/python3
"""What the setup packs, checked on Linux: the files it installs (as 7-Zip reads the setup),
language.ini, the help page (also as headless Chromium shows it), the start-at-logon task and the
setup's languages.

    setup_files_test.py BUILD_DIR SCREENSHOT_DIR

BUILD_DIR is the Windows build (build/windows); the help page's picture goes to SCREENSHOT_DIR.
"""

import email
import html
import email.policy
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else ROOT / "build/windows"
SCREENSHOTS = Path(sys.argv[2]) if len(sys.argv) > 2 else BUILD / "screenshots"
NSIS_LANGUAGES = Path("/usr/share/nsis/Contrib/Language files")

LANGUAGES = {"1033", "1031", "1036", "3082", "1041", "1042", "1028", "2052"}
MENU_KEYS = ("A002", "A003", "A008", "A018")


def read_language_ini():
    """The installed language.ini's sections as {section: {key: text}}, in file order."""
    data = (BUILD / "installer/language.ini").read_bytes()
    text = data[2:].decode("utf-16-le")
    sections, current = {}, None
    for line in text.split("\r\n"):
        if line.startswith(";") or not line.strip():
            continue
        if line.startswith("["):
            current = sections.setdefault(line.strip("[]"), {})
        else:
            key, _, value = line.partition("=")
            current[key] = value
    return data, text, sections


def english_keys():
    """The keys of the English section of res/language.ini, in order: every language has them all."""
    keys, english = [], False
    for line in (ROOT / "res/language.ini").read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            english = line == "[1033]"
        elif english and re.match(r"A\d{3}=", line):
            keys.append(line.partition("=")[0])
    return keys


KEYS = english_keys()


def built_in_defaults():
    """The defaults of presentation/localization.h by key; a text may be split into adjacent literals."""
    header = (ROOT / "presentation/localization.h").read_text(encoding="utf-8")
    return {key: "".join(re.findall(r'L"([^"\n]*)"', literals))
            for literals, key in re.findall(r'=\s*((?:L"[^"\n]*"\s*)+);\s*// (A\d{3})', header)}


def nsis_language_id(name):
    lines = (NSIS_LANGUAGES / f"{name}.nlf").read_text(encoding="utf-8", errors="replace").splitlines()
    return lines[lines.index("# Language ID") + 1].strip()


def rgb(path):
    """(width, height, the pixels as RGB bytes, top row first) of a picture file."""
    size = subprocess.run(["/usr/bin/convert", str(path), "-format", "%w %h", "info:"], capture_output=True,
                          text=True, check=True).stdout
    width, height = (int(v) for v in size.split())
    pixels = subprocess.run(["/usr/bin/convert", str(path), "rgb:-"], capture_output=True, check=True).stdout
    return width, height, pixels


def find_picture(page, picture):
    """The (x, y) where picture appears unchanged within page, both as rgb() gives them, or None."""
    page_width, _, page_pixels = page
    width, height, pixels = picture
    stride = width * 3
    middle = height // 2
    start = 0
    while (hit := page_pixels.find(pixels[middle * stride:(middle + 1) * stride], start)) >= 0:
        start = hit + 1
        x, y = hit // 3 % page_width, hit // 3 // page_width - middle
        if hit % 3 or x + width > page_width or y < 0:
            continue
        rows = (((y + r) * page_width + x) * 3 for r in range(height))
        if all(page_pixels[at:at + stride] == pixels[r * stride:(r + 1) * stride] for r, at in enumerate(rows)):
            return x, y
    return None


class PackedFiles(unittest.TestCase):
    def test_installs_the_built_programs_language_file_and_help_page_as_they_are(self):
        built = {
            "Fennow.exe": BUILD / "bin/Fennow.exe",
            "fennowctl.exe": BUILD / "bin/fennowctl.exe",
            "language.ini": BUILD / "installer/language.ini",
            "Help/help.mht": BUILD / "installer/help.mht",
        }
        setup = BUILD / "bin/FennowSetup.exe"
        listing = subprocess.run(["7zz", "l", "-ba", "-slt", str(setup)], capture_output=True,
                                 text=True, check=True).stdout
        names = set(re.findall(r"^Path = (.+)$", listing, re.M))
        installed = {n for n in names if not n.startswith("$PLUGINSDIR/")}
        self.assertEqual(installed, set(built) | {"uninstall.exe"})
        with tempfile.TemporaryDirectory() as out:
            subprocess.run(["7zz", "x", "-y", f"-o{out}", str(setup), *built], capture_output=True,
                           check=True)
            for name, path in built.items():
                with self.subTest(file=name):
                    self.assertEqual((Path(out) / name).read_bytes(), path.read_bytes())


class LanguageFile(unittest.TestCase):
    def test_is_utf16le_with_a_byte_order_mark_and_crlf_lines(self):
        data, text, _ = read_language_ini()
        self.assertEqual(data[:2], b"\xff\xfe")
        self.assertNotIn("\ufeff", text, "a second mark")
        self.assertNotIn("\n", text.replace("\r\n", ""), "a bare line feed")

    def test_every_language_has_every_text(self):
        _, _, sections = read_language_ini()
        self.assertLessEqual(LANGUAGES, set(sections))
        for language, texts in sections.items():
            for key in KEYS:
                with self.subTest(language=language, key=key):
                    self.assertTrue(texts.get(key, "").strip(), "missing or empty")

    def test_english_equals_the_built_in_defaults(self):
        _, _, sections = read_language_ini()
        defaults = built_in_defaults()
        self.assertEqual(sorted(defaults), KEYS)
        self.assertEqual({k: sections["1033"][k] for k in KEYS}, defaults)

    def test_menu_texts_write_an_ampersand_as_two(self):
        _, _, sections = read_language_ini()
        for language, texts in sections.items():
            for key in MENU_KEYS:
                with self.subTest(language=language, key=key):
                    self.assertNotIn("&", texts[key].replace("&&", ""))

    def test_the_setup_offers_exactly_these_languages(self):
        script = (ROOT / "installer/fennow.nsi").read_text(encoding="utf-8")
        names = re.findall(r'^!insertmacro MUI_LANGUAGE "(\w+)"', script, re.M)
        _, _, sections = read_language_ini()
        self.assertEqual(sorted(nsis_language_id(n) for n in names), sorted(sections))


class HelpPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.archive = email.message_from_bytes((BUILD / "installer/help.mht").read_bytes(), policy=email.policy.default)
        cls.parts = list(cls.archive.iter_parts())
        cls.page = cls.parts[0].get_payload(decode=True).decode("utf-8")

    def test_is_a_related_archive_with_the_page_in_utf8_first(self):
        self.assertEqual(self.archive.get_content_type(), "multipart/related")
        self.assertEqual(self.archive.get_param("type"), "text/html")
        self.assertEqual(self.parts[0].get_content_type(), "text/html")
        self.assertEqual(self.parts[0].get_content_charset(), "utf-8")

    def test_every_picture_it_shows_is_inside_as_the_panels_bitmap_or_its_own_screenshot(self):
        pictures = {p["Content-ID"].strip("<>"): p for p in self.parts[1:]}
        shown = set(re.findall(r'src="cid:([^"]+)"', self.page))
        self.assertNotIn("src=\"", re.sub(r'src="cid:[^"]+"', "", self.page), "a picture outside")
        self.assertEqual(shown, set(pictures))
        self.assertLessEqual({f"stage{n:02d}.png" for n in range(1, 11)} | {"background.png", "history.png"},
                             shown)
        tags = re.findall(r'<img [^>]*src="cid:([^"]+)"[^>]*>', self.page)
        self.assertEqual(len(tags), self.page.count("<img "), "a picture without its source")
        for name, part in pictures.items():
            with self.subTest(picture=name):
                self.assertEqual(part.get_content_type(), "image/png")
                png = part.get_payload(decode=True)
                self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
                own = ROOT / "res/help" / name
                if own.exists():  # a screenshot beside the page, as it is
                    self.assertEqual(png, own.read_bytes())
                    width, height = struct.unpack(">II", png[16:24])
                    self.assertIn(f'width="{width}" height="{height}"',
                                  re.search(rf'<img [^>]*src="cid:{re.escape(name)}"[^>]*>', self.page).group(0))
                    continue
                bmp = (ROOT / "res/bitmaps" / name.replace(".png", ".bmp")).read_bytes()
                width, height = struct.unpack("<ii", bmp[18:26])
                self.assertEqual(struct.unpack(">II", png[16:24]), (2 * width, 2 * height), "not the 2x art")
                for tag in re.findall(rf'<img [^>]*src="cid:{re.escape(name)}"[^>]*>', self.page):
                    self.assertIn(f'width="{width}" height="{height}"', tag, "not at its 1x size")

    def test_explains_the_figures_and_lists_every_supported_model(self):
        text = " ".join(re.sub(r"<[^>]+>", "", self.page).split())
        for fact in ("615 g", "13.9 kg", "30 minutes", "Fennow.ini", "Start at logon",
                     "Also remove my savings totals", "KIVO Fennow"):
            with self.subTest(fact=fact):
                self.assertTrue(fact in text, f"no {fact!r}")
        table = (ROOT / "discovery/model_table.cpp").read_text(encoding="utf-8")
        rows = re.findall(r'\{"([^"]+)", \d+, \d+, L"([^"]+)"\}', table)
        self.assertEqual(len(rows), 117)
        for product, label in rows:
            with self.subTest(product=product):
                self.assertIn(product.replace(" ", "&nbsp;"), self.page)
                self.assertIn(f"<td>{label}</td>", self.page)

    @staticmethod
    def chromium(*flags):
        """Headless Chromium's output for the archive, with flags such as --dump-dom."""
        with tempfile.TemporaryDirectory() as profile:
            common = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                      "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"]
            if os.geteuid() == 0:
                common.append("--no-sandbox")
            return subprocess.run(["chromium", *common, *flags, (BUILD / "installer/help.mht").as_uri()],
                                  capture_output=True, text=True, timeout=120, check=True).stdout

    def test_says_what_the_program_does_as_chromium_shows_it(self):
        dom = self.chromium("--dump-dom")
        text = " ".join(html.unescape(re.sub(r"<[^>]+>", " ", re.sub(r"(?s)<style.*?</style>", "", dom))).split())
        text = re.sub(r" ([.,;:)])", r"\1", text)
        said = [
            "a drive attached while Fennow runs shows in the list at once",
            "the panel then shows an empty drive list and 0.00 in all four figures",
            "If the last save failed, Exit first tries one more save; if that fails too, it asks whether to exit "
            "anyway, naming the file and the minutes that would be lost",
            "a balloon at the tray icon says so once, with the reason",
            "untick Read-only",
            "fennowctl status lists the KIVO drives it finds",
            "fennowctl watch counts the savings where no panel runs",
            "ends with exit code 3",
            "No drive is found",
            "The counter read fails",
            "the next reading that succeeds counts every minute since the last one that did",
            "The file is read-only, access to it is denied, the disk is full, or another program holds Fennow.ini",
            "it saves nothing until it can read the file again, and then saves everything counted meanwhile",
            "A Fennow.ini that holds no totals at all is kept as Fennow.ini.unreadable before it is replaced",
        ]
        for sentence in said:
            with self.subTest(said=sentence):
                self.assertIn(sentence, text)
        for wrong in ("shows after the next start", "shows no figures", "so nothing is lost."):
            with self.subTest(wrong=wrong):
                self.assertNotIn(wrong, text)

    def test_the_sample_panels_figures_and_tree_belong_to_its_drive(self):
        panel = re.search(r'<div class="panel">(.*?)</div>\s*<ol class="legend">', self.page, re.S).group(1)
        label = re.search(r'<div class="list">(\w+) \([D-Z]:\)</div>', panel).group(1)
        figures = [float(f) for f in re.findall(r'<span class="figure"[^>]*>([\d.]+)</span>', panel)]
        stage = int(re.search(r'src="cid:stage(\d\d)\.png"', panel).group(1))
        caption = " ".join(re.search(r'<p class="sample">(.*?)</p>', self.page, re.S).group(1).split())
        product = re.search(r"<code>([^<]+)</code> drive", caption).group(1)
        hours = int(re.search(r"after (\d+) hours", caption).group(1))

        table = (ROOT / "discovery/model_table.cpp").read_text(encoding="utf-8")
        code, shown = next((int(c), l) for p, c, l in re.findall(r'\{"([^"]+)", (\d+), \d+, L"([^"]+)"\}', table)
                           if p == product)
        savings = (ROOT / "accounting/savings.cpp").read_text(encoding="utf-8")
        rates = {name: float.fromhex(value) for name, value in
                 re.findall(r"constexpr double (kRate\w+) = (0x[0-9a-fp.+-]+);", savings)}
        watts = next(rates[name] for first, last, name in re.findall(r"\{(\d+), (\d+), (kRate\w+)\}", savings)
                     if int(first) <= code <= int(last))
        rules = (ROOT / "presentation/display_rules.h").read_text(encoding="utf-8")
        ends = [int(n) for n in
                re.search(r"kGrowthStageEnds\[\] = \{([^}]*)\}", rules, re.S).group(1).split(",")]

        self.assertEqual(label, shown)
        self.assertAlmostEqual(figures[2], hours * watts, delta=0.01, msg="accumulated Wh")
        self.assertAlmostEqual(figures[3], figures[2] * 615 / 1000, delta=0.01, msg="accumulated g")
        self.assertAlmostEqual(figures[1], figures[0] * 615 / 1000, delta=0.01, msg="current g")
        self.assertLessEqual(figures[0], figures[2])
        self.assertEqual(stage, sum(1 for end in ends if hours * 60 > end), "the tree's stage")

    def test_chromium_shows_the_page_with_its_pictures(self):
        SCREENSHOTS.mkdir(parents=True, exist_ok=True)
        shot = SCREENSHOTS / "help-page.png"
        shot.unlink(missing_ok=True)
        self.chromium("--window-size=1000,1400", f"--screenshot={shot}")
        # The card's green comes only from the panel's pictures inside the archive: the whole card
        # and the ground of the logo and the ten trees.
        histogram = subprocess.run(["/usr/bin/convert", str(shot), "-format", "%c", "histogram:info:-"],
                                   capture_output=True, text=True, check=True).stdout
        counts = {colour: int(count) for count, colour in re.findall(r"(\d+):.*?#([0-9A-F]{6})", histogram)}
        self.assertGreater(counts.get("ABC837", 0), 50000)
        self.assertGreater(counts.get("5C8A1E", 0), 10000, "no page header")

    def test_chromium_shows_the_history_windows_picture_as_it_is(self):
        with tempfile.TemporaryDirectory() as folder:
            shot = Path(folder) / "help-page-long.png"
            self.chromium("--window-size=1000,4000", f"--screenshot={shot}")
            self.assertIsNotNone(find_picture(rgb(shot), rgb(ROOT / "res/help/history.png")))

    def test_chromium_at_200_percent_shows_the_2x_art_pixel_for_pixel(self):
        SCREENSHOTS.mkdir(parents=True, exist_ok=True)
        shot = SCREENSHOTS / "help-page-200.png"
        shot.unlink(missing_ok=True)
        self.chromium("--force-device-scale-factor=2", "--window-size=1000,2600", f"--screenshot={shot}")
        page = rgb(shot)
        # These lie whole on the card or on the page, nothing drawn over them.
        for name in ["logo", "minimize", "close"] + [f"stage{n:02d}" for n in range(1, 11)]:
            with self.subTest(picture=name):
                self.assertIsNotNone(find_picture(page, rgb(ROOT / f"res/bitmaps/{name}@192.png")),
                                     "not shown pixel for pixel")


class StartAtLogonTask(unittest.TestCase):
    def test_runs_at_logon_after_30_seconds_elevated_in_the_install_folder_without_limits(self):
        ns = {"t": "http://schemas.microsoft.com/windows/2004/02/mit/task"}
        task = ET.parse(ROOT / "installer/fennow_task.xml").getroot()
        expected = {
            "t:Triggers/t:LogonTrigger/t:Enabled": "true",
            "t:Triggers/t:LogonTrigger/t:Delay": "PT30S",
            "t:Principals/t:Principal/t:RunLevel": "HighestAvailable",
            "t:Settings/t:ExecutionTimeLimit": "PT0S",
            "t:Settings/t:DisallowStartIfOnBatteries": "false",
            "t:Settings/t:StopIfGoingOnBatteries": "false",
            "t:Settings/t:MultipleInstancesPolicy": "IgnoreNew",
            "t:Settings/t:Enabled": "true",
            "t:Actions/t:Exec/t:Command": "@INSTDIR@\\Fennow.exe",
            "t:Actions/t:Exec/t:WorkingDirectory": "@INSTDIR@",
        }
        for path, value in expected.items():
            with self.subTest(path=path):
                self.assertEqual(task.findtext(path, namespaces=ns), value)
        self.assertEqual(len(task.findall("t:Triggers/*", ns)), 1, "only the logon trigger")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
