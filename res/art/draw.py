#!/usr/bin/python3
"""Draws the panel's pictures and the program icon into res/bitmaps/ and res/fennow.ico.

Run by hand after changing the artwork (needs Pillow: apt-get install python3-pil), then commit the
regenerated files; the build only embeds them:

    res/art/draw.py                 # writes the .bmp, .png and .ico files
    res/art/draw.py --preview DIR   # also writes enlarged PNG copies and a mock-up of the panel

Every picture is drawn for each DPI of the layout's kPictureDpis (100 %, 150 % and 200 %), not
stretched, as NAME@DPI.png, which the program embeds (PNG keeps it under its size budget); the set
at 100 % also as NAME.bmp, which the setup's scripts read. A picture's size at a scale is that of its panel rectangle scaled edge by
edge, as the program scales the rectangle. Shapes are drawn four times larger and scaled down for
smooth edges; text is drawn at its final size so that FreeType's hinting keeps small letters
crisp. The card's outline against the transparency key is hard-edged: a blended edge pixel would
show as a grey fringe around the panel.

The pictures carry no words of any language: the program draws the title, headings, labels and
the logo's sentences in the user's language over the built-in background and logo (their places
are the layout's), and none over pictures a skin replaces. Only the units (Wh, g) and the word
mark stay, the same in every language.
"""

import argparse
import math
import random
import re
import struct
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

RES = Path(__file__).resolve().parent.parent
OUT = RES / "bitmaps"


def read_layout(path):
    """The panel's rectangles (left, top, right, bottom; right and bottom exclusive) by name, as
    the program's own table res/panel_layout.h gives them."""
    rects = {}
    for line in path.read_text().splitlines():
        m = re.match(r"inline constexpr Rect k(\w+)\s*\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\};", line)
        if m:
            rects[m.group(1)] = tuple(int(v) for v in m.groups()[1:])
    return rects


def read_colour(path, name):
    """A colour (red, green, blue) of the program's table res/panel_layout.h."""
    m = re.search(rf"inline constexpr Colour k{name}\s*\{{\s*(\d+),\s*(\d+),\s*(\d+)\}};", path.read_text())
    return tuple(int(v) for v in m.groups())


LAYOUT = read_layout(RES / "panel_layout.h")
SCALES = tuple(int(v) for v in re.search(r"kPictureDpis\[\] = \{([\d, ]+)\}",
                                         (RES / "panel_layout.h").read_text()).group(1).split(","))


BASE_DPI = 96
DPI = BASE_DPI  # the set being drawn


def px(v):
    """A panel coordinate in pixels of the set being drawn, rounded as the program rounds it."""
    return (v * DPI + BASE_DPI // 2) // BASE_DPI


def size(name):
    left, top, right, bottom = LAYOUT[name]
    return px(right) - px(left), px(bottom) - px(top)


def at(name):
    return LAYOUT[name][:2]


def scale():
    return DPI / BASE_DPI

KEY = read_colour(RES / "panel_layout.h", "TransparencyKey")
CARD = read_colour(RES / "panel_layout.h", "Card")  # the ground of every picture laid on the card
RIM = (255, 255, 255)
BOTTOM_LINE = (120, 124, 124)  # the background's last row, below the window
INK = read_colour(RES / "panel_layout.h", "LabelInk")  # units, in the labels' colour
HEADING_BAND = read_colour(RES / "panel_layout.h", "HeadingBand")
FIELD = (240, 247, 214)  # light stroke under each figure
FIELD_EDGE = (208, 226, 140)
FIGURE_BLUE = (0, 0, 255)  # only for the preview mock-up

SS = 4  # supersampling factor for shapes

FONT_DIR = Path("/usr/share/fonts/truetype")
SANS = FONT_DIR / "liberation2/LiberationSans-Regular.ttf"
SANS_BOLD = FONT_DIR / "liberation2/LiberationSans-Bold.ttf"
WORDMARK = FONT_DIR / "dejavu/DejaVuSans-Bold.ttf"


def font(path, size):
    return ImageFont.truetype(str(path), px(size))


# ---------------------------------------------------------------------------------------------
# Drawing helpers


class Canvas:
    """A supersampled RGB drawing surface of width x height final pixels; coordinates are given
    in pixels at 100 %."""

    def __init__(self, width, height, ground):
        self.width, self.height = width, height
        self.k = SS * scale()
        self.image = Image.new("RGB", (width * SS, height * SS), ground)
        self.draw = ImageDraw.Draw(self.image)

    def _box(self, box):
        return [round(v * self.k) for v in box]

    def ellipse(self, box, fill):
        self.draw.ellipse(self._box(box), fill=fill)

    def circle(self, cx, cy, r, fill):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill)

    def rounded(self, box, radius, fill):
        self.draw.rounded_rectangle(self._box(box), radius=radius * self.k, fill=fill)

    def polygon(self, points, fill):
        self.draw.polygon([(x * self.k, y * self.k) for x, y in points], fill=fill)

    def line(self, points, fill, width):
        self.draw.line([(x * self.k, y * self.k) for x, y in points], fill=fill,
                       width=round(width * self.k), joint="curve")

    def result(self):
        return self.image.resize((self.width, self.height), Image.BOX)


def text(image, xy, parts, fill):
    """Draws a run of (string, font, baseline shift) parts on the baseline from xy on; returns the
    end x. xy and the end are in pixels at 100 %."""
    draw = ImageDraw.Draw(image)
    x, y = (v * scale() for v in xy)
    for s, f, shift in parts:
        draw.text((x, y + shift * scale()), s, font=f, fill=fill, anchor="ls")
        x += draw.textlength(s, font=f)
    return x / scale()


# ---------------------------------------------------------------------------------------------
# Growth stages: a tree on the card above a mound of soil. The background carries the same mound
# at the growth picture's place, so the panel shows bare soil while the picture is hidden.

GROUND_Y = 66  # top of the soil at the trunk
SOIL = (126, 88, 50)
SOIL_DARK = (98, 66, 36)
SOIL_LIGHT = (150, 110, 66)
GRASS = (104, 156, 40)
TRUNK = (104, 70, 38)
TRUNK_LIGHT = (136, 96, 56)
LEAF = (58, 128, 36)
LEAF_DARK = (36, 96, 28)
LEAF_LIGHT = (104, 170, 56)


def draw_soil(c, ox=0, oy=0):
    c.ellipse((ox + 8, oy + GROUND_Y - 4, ox + 84, oy + 82), SOIL_DARK)
    c.ellipse((ox + 10, oy + GROUND_Y - 5, ox + 82, oy + 80), SOIL)
    c.ellipse((ox + 22, oy + GROUND_Y - 4, ox + 60, oy + GROUND_Y + 4), SOIL_LIGHT)
    rng = random.Random(7)
    for _ in range(26):
        x = ox + rng.uniform(16, 76)
        y = oy + rng.uniform(GROUND_Y + 1, 75)
        c.circle(x, y, rng.uniform(0.5, 1.0), rng.choice((SOIL_DARK, SOIL_LIGHT)))
    for gx in (14, 20, 71, 77):
        x = ox + gx
        base = oy + GROUND_Y + (1 if gx in (14, 77) else -1)
        for dx, h in ((-1.5, 4), (0, 6), (1.5, 4)):
            c.line([(x, base), (x + dx, base - h)], GRASS, 1.0)


def leaf_outline(x, y, angle, length, width):
    """A pointed leaf whose stalk end is at (x, y), pointing at angle (degrees, 0 = right)."""
    a = math.radians(angle)
    ux, uy = math.cos(a), -math.sin(a)
    steps = 40
    half = [width / 2 * math.sin(math.pi * i / steps) ** 0.8 for i in range(steps + 1)]
    along = [(x + ux * length * i / steps, y + uy * length * i / steps) for i in range(steps + 1)]
    upper = [(ax - uy * w, ay + ux * w) for (ax, ay), w in zip(along, half)]
    lower = [(ax + uy * w, ay - ux * w) for (ax, ay), w in zip(along, half)]
    return upper + lower[-2:0:-1]


def leaf(c, x, y, angle, length, width, fill, vein=None):
    c.polygon(leaf_outline(x, y, angle, length, width), fill)
    if vein:
        a = math.radians(angle)
        tip = (x + math.cos(a) * length * 0.8, y - math.sin(a) * length * 0.8)
        c.line([(x, y), tip], vein, 0.6)


def trunk(c, x, top, base_w, top_w):
    """A tapering trunk from the soil up to top, lit on its left, with a root flare."""
    y0 = GROUND_Y + 1
    left, right = x - base_w / 2, x + base_w / 2
    c.polygon([(left, y0), (x - top_w / 2, top), (x + top_w / 2, top), (right, y0)], TRUNK)
    c.polygon([(left + 0.6, y0), (x - top_w / 2 + 0.3, top), (x - top_w / 6, top),
               (x - base_w / 6, y0)], TRUNK_LIGHT)
    c.polygon([(left - 2, y0 + 1), (left, y0 - 3), (left + 1, y0 + 1)], TRUNK)
    c.polygon([(right + 2, y0 + 1), (right, y0 - 3), (right - 1, y0 + 1)], TRUNK)


def branch(c, x0, y0, x1, y1, width):
    c.line([(x0, y0), (x1, y1)], TRUNK, width)


def crown(c, cx, cy, rx, ry, blobs, seed, base=LEAF, dark=LEAF_DARK, light=LEAF_LIGHT):
    """A crown of overlapping leaf clusters filling an ellipse, lit from the upper left."""
    rng = random.Random(seed)
    rb = min(rx, ry) * 0.42
    # an outer ring of clusters gives a full, scalloped outline; the rest fill the middle
    ring = max(6, blobs // 2)
    clusters = []
    for i in range(ring):
        a = 2 * math.pi * (i + rng.uniform(-0.2, 0.2)) / ring
        r = rb * rng.uniform(0.85, 1.05)
        clusters.append((cx + math.cos(a) * (rx - r), cy + math.sin(a) * (ry - r), r))
    while len(clusters) < blobs:
        dx, dy = rng.uniform(-1, 1), rng.uniform(-1, 1)
        if dx * dx + dy * dy <= 0.5:
            r = rb * rng.uniform(0.8, 1.1)
            clusters.append((cx + dx * (rx - r), cy + dy * (ry - r), r))
    c.ellipse((cx - rx + rb, cy - ry + rb, cx + rx - rb, cy + ry - rb), dark)
    for x, y, r in clusters:
        c.circle(x, y, r, dark)
    for x, y, r in clusters:
        c.circle(x - r * 0.12, y - r * 0.16, r * 0.84, base)
    # small tufts of light leaves towards the light, dark gaps away from it
    for _ in range(blobs * 6):
        dx, dy = rng.uniform(-1, 1), rng.uniform(-1, 1)
        if dx * dx + dy * dy > 0.7:
            continue
        x, y = cx + dx * (rx - 3), cy + dy * (ry - 3)
        lit = dx + dy * 1.3 < rng.uniform(-0.6, 0.4)
        if lit:
            c.circle(x, y, rng.uniform(1.2, 2.4), light)
        elif dx + dy > rng.uniform(-0.2, 0.8):
            c.circle(x, y, rng.uniform(0.5, 1.0), dark)


def sapling(c, height, twigs, seed):
    """A thin stem with leafy twigs; twigs is a list of (height fraction, side, length)."""
    x = 46
    top = GROUND_Y - height
    c.line([(x, GROUND_Y + 1), (x + 0.5, top + 2)], TRUNK, 1.6 if height < 30 else 2.2)
    rng = random.Random(seed)
    for frac, side, length in twigs:
        y = GROUND_Y - height * frac
        ex, ey = x + side * length, y - length * 0.55
        c.line([(x, y), (ex, ey)], TRUNK, 1.1)
        for k in range(3):
            t = 0.45 + k * 0.27
            lx, ly = x + side * length * t, y - length * 0.55 * t
            ang = (50 if side > 0 else 130) + rng.uniform(-15, 15)
            leaf(c, lx, ly, ang + side * 25, 7, 3.6, LEAF, LEAF_DARK)
            leaf(c, lx, ly, ang - side * 45, 6, 3.2, LEAF_LIGHT if k == 2 else LEAF, LEAF_DARK)
    leaf(c, x + 0.5, top + 2, 80, 8, 4, LEAF_LIGHT, LEAF_DARK)
    leaf(c, x + 0.5, top + 3, 35, 7, 3.6, LEAF, LEAF_DARK)
    leaf(c, x + 0.5, top + 3, 145, 7, 3.6, LEAF, LEAF_DARK)


def stage(n):
    c = Canvas(*size("GrowthPicture"), CARD)
    draw_soil(c)
    x = 46
    if n == 1:  # seedling with two small leaves
        c.line([(x, GROUND_Y + 1), (x, GROUND_Y - 11)], (92, 140, 40), 1.5)
        leaf(c, x, GROUND_Y - 11, 25, 11, 6, LEAF_LIGHT, LEAF)
        leaf(c, x, GROUND_Y - 11, 155, 11, 6, LEAF_LIGHT, LEAF)
    elif n == 2:  # seedling with four leaves
        c.line([(x, GROUND_Y + 1), (x, GROUND_Y - 19)], (92, 140, 40), 1.6)
        leaf(c, x, GROUND_Y - 9, 20, 12, 6, LEAF, LEAF_DARK)
        leaf(c, x, GROUND_Y - 9, 160, 12, 6, LEAF, LEAF_DARK)
        leaf(c, x, GROUND_Y - 19, 40, 11, 6, LEAF_LIGHT, LEAF)
        leaf(c, x, GROUND_Y - 19, 140, 11, 6, LEAF_LIGHT, LEAF)
    elif n == 3:  # small sapling with a few leafy twigs
        sapling(c, 30, [(0.35, 1, 10), (0.55, -1, 10), (0.78, 1, 8)], 3)
    elif n == 4:  # taller sapling with more leaves
        sapling(c, 44, [(0.25, -1, 11), (0.4, 1, 13), (0.55, -1, 12), (0.7, 1, 10),
                        (0.84, -1, 8)], 4)
    elif n == 5:  # young tree with a sparse crown
        trunk(c, x, 30, 4, 2.4)
        branch(c, x, 40, x - 10, 30, 1.6)
        branch(c, x, 36, x + 11, 27, 1.6)
        rng = random.Random(5)
        for cx, cy, r in ((x - 11, 27, 7), (x + 12, 24, 7), (x, 20, 9), (x - 4, 31, 5),
                          (x + 6, 32, 5)):
            crown(c, cx, cy, r, r * 0.9, 4, rng.randint(0, 999))
    elif n in (6, 7, 8, 9):
        # round crowns that grow denser, larger and then wider
        rx, ry, blobs, trunk_w = {6: (17, 16, 12, 5), 7: (20, 19, 18, 6), 8: (25, 23, 26, 7),
                                  9: (36, 25, 36, 8)}[n]
        cy = max(GROUND_Y - 15 - ry, ry + 2)
        trunk(c, x, cy + ry * 0.4, trunk_w, trunk_w * 0.55)
        branch(c, x, cy + ry * 0.6, x - rx * 0.45, cy + ry * 0.15, trunk_w * 0.35)
        branch(c, x, cy + ry * 0.55, x + rx * 0.45, cy + ry * 0.1, trunk_w * 0.35)
        crown(c, x, cy, rx, ry, blobs, n)
    else:  # a broad old tree with a lighter crown
        rx, ry = 43, 26
        cy = ry + 2
        trunk(c, x, cy + ry * 0.3, 10, 6)
        branch(c, x - 1, cy + ry * 0.55, x - 22, cy + ry * 0.2, 3.2)
        branch(c, x + 1, cy + ry * 0.5, x + 24, cy + ry * 0.15, 3.2)
        crown(c, x, cy, rx, ry, 44, 10, base=(100, 164, 52), dark=(64, 128, 40),
              light=(146, 198, 86))
    return c.result()


# ---------------------------------------------------------------------------------------------
# Round buttons (16 x 16 on the card)

assert size("MinimizeButton") == size("CloseButton") == (16, 16), "the buttons are drawn for 16 x 16"


def round_button(face, rim, shine, mark, symbol):
    c = Canvas(*size("MinimizeButton"), CARD)
    c.circle(8, 8, 7.6, rim)
    c.circle(8, 8, 6.6, face)
    c.ellipse((3.2, 2.2, 12.8, 8.4), shine)
    c.ellipse((3.0, 3.4, 13.0, 13.6), face)
    if symbol == "minus":
        c.rounded((4.4, 7.0, 11.6, 9.2), 1.0, mark)
    else:
        c.line([(5.2, 5.2), (10.8, 10.8)], mark, 1.9)
        c.line([(10.8, 5.2), (5.2, 10.8)], mark, 1.9)
    return c.result()


def minimize_button(hot):
    if hot:
        return round_button((250, 236, 196), (176, 146, 84), (255, 250, 232), (70, 52, 20), "minus")
    return round_button((226, 206, 160), (150, 122, 70), (240, 226, 194), (62, 46, 20), "minus")


def close_button(hot):
    if hot:
        return round_button((214, 48, 40), (128, 20, 16), (236, 110, 96), (236, 236, 236), "cross")
    return round_button((150, 26, 24), (96, 14, 12), (178, 64, 56), (196, 196, 196), "cross")


# ---------------------------------------------------------------------------------------------
# Logo (131 x 69 on the card): the word mark, above the place of the program's two sentences
# about CO2.

LOGO_INK = read_colour(RES / "panel_layout.h", "LogoInk")
LOGO_RED = (176, 28, 24)


def logo():
    image = Image.new("RGB", size("Logo"), CARD)
    mark = font(WORDMARK, 15)
    name = font(SANS_BOLD, 17)
    end = text(image, (2, 17), [("KIVO", mark, 0)], LOGO_RED)
    draw = ImageDraw.Draw(image)
    k = scale()
    draw.line([((end + 4) * k, 4 * k), ((end + 4) * k, 18 * k)], fill=LOGO_INK, width=px(1))
    text(image, (end + 9, 17), [("Fennow", name, 0)], LOGO_INK)
    return image


# ---------------------------------------------------------------------------------------------
# Background (256 x 432): the whole card, its heading bands and icons, units and figure strokes.

CARD_BOX = (1, 1, 254, 429)  # inclusive pixel bounds
CARD_RADIUS = 16
RIM_WIDTH = 3
# figure fields (left, top, right, bottom): the program draws right-aligned blue numbers in them
FIELDS = {
    "PowerSaving": LAYOUT["PowerSaving"],
    "ReduceCO2": LAYOUT["ReduceCo2"],
    "AccPowerSaving": LAYOUT["AccPowerSaving"],
    "AccReduceCO2": LAYOUT["AccReduceCo2"],
}
FIGURE_BASELINE = 18  # Arial at cell height 22 puts its baseline 18 pixels below the field top


def card_mask():
    """The card's pixels: a pixel belongs to it when its centre lies inside the rounded box."""
    k = scale()
    left, top, right, bottom = (v * k for v in CARD_BOX)
    r = CARD_RADIUS * k
    one = k  # the box's pixel bounds are inclusive
    mask = Image.new("1", size("Background"), 0)
    pixels = mask.load()
    for y in range(math.floor(top), math.ceil(bottom + one)):
        for x in range(math.floor(left), math.ceil(right + one)):
            cx = min(max(x + 0.5, left + r), right + one - r)
            cy = min(max(y + 0.5, top + r), bottom + one - r)
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                pixels[x, y] = 1
    return mask


HEADINGS = (136, 282)  # top of each heading band


def heading_band(c, y):
    c.rounded((10, y, 245, y + 20), 10, HEADING_BAND)


def paste_icon(image, c, cx, cy):
    image.paste(c.result(), (px(cx - 8), px(cy - 8)))


def drive_icon(image, cx, cy):
    c = Canvas(px(16), px(16), HEADING_BAND)
    c.circle(8, 8, 6.5, (255, 255, 255))
    c.circle(8, 8, 2.2, HEADING_BAND)
    c.circle(8, 8, 1.0, (255, 255, 255))
    paste_icon(image, c, cx, cy)


def sum_icon(image, cx, cy):
    c = Canvas(px(16), px(16), HEADING_BAND)
    for i, h in enumerate((4, 7, 10)):
        x = 3.2 + i * 3.6
        c.rounded((x, 13 - h, x + 2.6, 13), 0.8, (255, 255, 255))
    paste_icon(image, c, cx, cy)


def badge(c, cx, cy, symbol):
    """A round badge beside a current figure: a lightning bolt for power, a leaf for CO2."""
    c.circle(cx, cy, 11, HEADING_BAND)
    if symbol == "bolt":
        c.polygon([(cx + 2.0, cy - 7.5), (cx - 4.5, cy + 1.0), (cx - 0.3, cy + 1.0),
                   (cx - 2.0, cy + 7.5), (cx + 4.5, cy - 1.0), (cx + 0.3, cy - 1.0)], RIM)
    else:
        leaf(c, cx - 5, cy + 5, 45, 13, 8, RIM)
        c.line([(cx - 5, cy + 5), (cx + 2.5, cy - 2.5)], HEADING_BAND, 1.0)


def field_stroke(c, box):
    left, top, right, bottom = box
    c.rounded((left - 6, top + 1, right + 4, bottom - 1), 6, FIELD_EDGE)
    c.rounded((left - 5, top + 2, right + 3, bottom - 2), 5, FIELD)


def background():
    mask = card_mask()
    # the supersampled card: rim everywhere, so the outer edge blends white into white only
    width, height = size("Background")
    c = Canvas(width, height, RIM)
    left, top, right, bottom = CARD_BOX
    w = RIM_WIDTH
    c.rounded((left + w, top + w, right + 1 - w, bottom + 1 - w), CARD_RADIUS - w, CARD)
    # at the growth picture's rounded place, so that its soil meets the picture's own exactly
    draw_soil(c, *(px(v) / scale() for v in at("GrowthPicture")))
    for box in FIELDS.values():
        field_stroke(c, box)
    for y in HEADINGS:
        heading_band(c, y)
    for name, symbol in (("PowerSaving", "bolt"), ("ReduceCO2", "leaf")):
        top, bottom = FIELDS[name][1], FIELDS[name][3]
        badge(c, 62, (top + bottom) / 2, symbol)
    image = c.result()

    unit = font(SANS_BOLD, 13)
    for y, icon in zip(HEADINGS, (drive_icon, sum_icon)):
        icon(image, 24, y + 10)
    units = {"PowerSaving": "Wh", "ReduceCO2": "g", "AccPowerSaving": "Wh", "AccReduceCO2": "g"}
    for name, (fl, ft, fr, fb) in FIELDS.items():
        text(image, (fr + 7, ft + FIGURE_BASELINE), [(units[name], unit, 0)], INK)

    # surround and the line below the window
    keyed = Image.new("RGB", (width, height), KEY)
    keyed.paste(image, (0, 0), mask)
    ImageDraw.Draw(keyed).line([(0, height - 1), (width - 1, height - 1)], fill=BOTTOM_LINE)
    return keyed, mask


# ---------------------------------------------------------------------------------------------
# Program icon: a green disc with a white leaf, 32-bit with alpha: the notification area's sizes
# at 100 %, 125 %, 150 % and 200 % (16, 20, 24, 32), the window's 48 and the about box's 64 at 200 %.

ICON_SIZES = (16, 20, 24, 32, 48, 64)


def icon_image(size):
    big = size * 8  # drawn 8 times larger; strokes keep at least one final pixel
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    s = big / 48
    px = 8
    ring = max(2 * s, 1.3 * px)
    dark = (48, 110, 30, 255)
    d.ellipse([1 * s, 1 * s, 47 * s, 47 * s], fill=dark)
    d.ellipse([1 * s + ring, 1 * s + ring, 47 * s - ring, 47 * s - ring], fill=CARD + (255,))

    def leaf_shape(x, y, length, width):
        return [(px * s, py * s) for px, py in leaf_outline(x, y, 45, length, width)]

    if size < 24:  # a one-pixel vein on a slimmer leaf keeps the shape readable
        d.polygon(leaf_shape(11, 37, 32, 17), fill=(255, 255, 255, 255))
        d.line([(14 * s, 34 * s), (30 * s, 18 * s)], fill=dark, width=px)
    else:
        d.polygon(leaf_shape(12, 36, 32, 20), fill=(255, 255, 255, 255))
        d.line([(13 * s, 35 * s), (31 * s, 17 * s)], fill=dark, width=round(2.2 * s))
        stalk = [(8 * s, 40 * s), (14 * s, 34 * s)]
        d.line(stalk, fill=(255, 255, 255, 255), width=round(2.6 * s))
    return img.resize((size, size), Image.BOX)


def write_ico(path, images):
    """Writes classic DIB icon entries (BGRA colour plus AND mask) for the widest compatibility."""
    entries, blobs = [], []
    for img in images:
        w, h = img.size
        px = img.load()
        xor = bytearray()
        for y in range(h - 1, -1, -1):
            for x in range(w):
                r, g, b, a = px[x, y]
                xor += bytes((b, g, r, a))
        stride = ((w + 31) // 32) * 4
        andmask = bytearray()
        for y in range(h - 1, -1, -1):
            row = bytearray(stride)
            for x in range(w):
                if px[x, y][3] < 128:
                    row[x // 8] |= 0x80 >> (x % 8)
            andmask += row
        header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0,
                             0, 0)
        blobs.append(header + xor + andmask)
        entries.append((w, h))
    offset = 6 + 16 * len(images)
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    for (w, h), blob in zip(entries, blobs):
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    path.write_bytes(bytes(out))


# ---------------------------------------------------------------------------------------------


def check_colours(name, image, allow_key=False):
    colours = {rgb for _, rgb in image.getcolors(image.width * image.height)}
    if (255, 0, 255) in colours:
        raise SystemExit(f"{name}: contains the buttons' transparent colour")
    if not allow_key and KEY in colours:
        raise SystemExit(f"{name}: contains the transparency key")


def preview(outdir, pictures, panel):
    outdir.mkdir(parents=True, exist_ok=True)
    for name, image in pictures.items():
        scale = 8 if image.width <= 16 else 3
        image.resize((image.width * scale, image.height * scale), Image.NEAREST).save(
            outdir / f"{name}.png")
    panel.resize((panel.width * 2, panel.height * 2), Image.NEAREST).save(outdir / "panel-x2.png")
    panel.save(outdir / "panel.png")
    stage_w, stage_h = size("GrowthPicture")
    strip = Image.new("RGB", (stage_w * 5 + 24, stage_h * 2 + 6), (255, 255, 255))
    for i in range(10):
        at = ((i % 5) * (stage_w + 6), (i // 5) * (stage_h + 6))
        strip.paste(pictures[f"stage{i + 1:02d}"], at)
    strip.resize((strip.width * 2, strip.height * 2), Image.NEAREST).save(outdir / "stages-x2.png")


def mock_panel(pictures, figures):
    """The panel as the program composes it, with sample figures, for judging the artwork."""
    panel = pictures["background"].copy()
    panel.paste(pictures["logo"], at("Logo"))
    panel.paste(pictures["stage07"], at("GrowthPicture"))
    panel.paste(pictures["minimize"], at("MinimizeButton"))
    panel.paste(pictures["close"], at("CloseButton"))
    d = ImageDraw.Draw(panel)
    left, top, right, bottom = LAYOUT["DriveList"]
    d.rectangle([left, top, right - 1, bottom - 1], fill=(255, 255, 255), outline=(122, 122, 122))
    d.rectangle([right - 17, top + 1, right - 2, bottom - 2], fill=(220, 220, 220))
    d.polygon([(right - 13, top + 7), (right - 5, top + 7), (right - 9, top + 12)], fill=(0, 0, 0))
    d.text((left + 3, top + 4), "E: KIVO", font=font(SANS, 11), fill=(0, 0, 0))
    figure = font(SANS_BOLD, 20)
    for box, value in zip(FIELDS.values(), figures):
        d.text((box[2], box[1] + FIGURE_BASELINE), value, font=figure, fill=FIGURE_BLUE,
               anchor="rs")
    return panel.crop(LAYOUT["Window"])


def pictures_at(dpi):
    """Every picture of the panel drawn for dpi, by name, checked against the transparency key."""
    global DPI
    DPI = dpi
    pictures = {}
    pictures["background"], mask = background()
    for n in range(1, 11):
        pictures[f"stage{n:02d}"] = stage(n)
    pictures["minimize"] = minimize_button(False)
    pictures["minimize_hot"] = minimize_button(True)
    pictures["close"] = close_button(False)
    pictures["close_hot"] = close_button(True)
    pictures["logo"] = logo()

    for name, image in pictures.items():
        check_colours(f"{name} at {dpi} DPI", image, allow_key=name == "background")
    bg = pictures["background"].load()
    inside = mask.load()
    width, height = size("Background")
    for y in range(height - 1):
        for x in range(width):
            if (bg[x, y] == KEY) != (not inside[x, y]):
                raise SystemExit(f"background at {dpi} DPI: key colour must be exactly the surround"
                                 f" ({x}, {y})")
    return pictures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", type=Path, help="also write PNG previews into this folder")
    args = parser.parse_args()

    OUT.mkdir(exist_ok=True)
    for dpi in reversed(SCALES):  # the set at 100 % last, for the preview
        pictures = pictures_at(dpi)
        for name, image in pictures.items():
            image.save(OUT / f"{name}@{dpi}.png", optimize=True)
            if dpi == BASE_DPI:
                image.save(OUT / f"{name}.bmp")
    icons = [icon_image(s) for s in ICON_SIZES]
    write_ico(RES / "fennow.ico", icons)

    if args.preview:
        for img in icons:
            pictures[f"icon{img.width}"] = img
        preview(args.preview, pictures,
                mock_panel(pictures, ["12.34", "7.59", "1234.56", "759.33"]))


if __name__ == "__main__":
    main()
