#!/usr/bin/python3
"""Builds Help\\help.mht, the help page, as one MHTML web archive.

    make_help.py PAGE BITMAPS MODEL_TABLE PANEL_LAYOUT OUTPUT

PAGE is the page's HTML source (UTF-8). Each picture it shows is named like "stage01.png" and is
the panel's own picture of the 200 % set, BITMAPS/stage01@192.png, shown at the size of the 100 %
set, BITMAPS/stage01.bmp, so that the page keeps its layout and is sharp on a high-DPI screen; the
transparency key around the panel, as PANEL_LAYOUT (res/panel_layout.h) gives it, becomes
transparent. A picture that stands beside PAGE instead (a screenshot, such as history.png) goes in
as it is, at its own size. The comment <!-- supported models --> is replaced by a table of the list
labels and product identifications read from MODEL_TABLE, the model table's source. The archive is
multipart/related: the page in UTF-8 first, then one part per picture, named by its Content-ID.
"""

import html
import re
import struct
import sys
import zlib
from email.charset import QP, Charset
from email.mime.image import MIMEImage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.policy import SMTP
from pathlib import Path

KEY_COLOUR = re.compile(r"inline constexpr Colour kTransparencyKey\s*\{\s*(\d+),\s*(\d+),\s*(\d+)\};")
PICTURE = re.compile(r'src="([a-z0-9_]+)\.png"')
MODEL_ROW = re.compile(r'\{"([^"]+)", \d+, \d+, L"([^"]+)"\}')
MODELS_MARK = "<!-- supported models -->"


def read_bmp(path):
    """Rows of (r, g, b) from an uncompressed 24-bit BMP, top row first."""
    data = Path(path).read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0:
        raise ValueError(f"{path}: not an uncompressed 24-bit bitmap")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        row = data[start:start + width * 3]
        rows.append([(row[x + 2], row[x + 1], row[x]) for x in range(0, width * 3, 3)])
    if height > 0:
        rows.reverse()
    return rows


def bmp_size(path):
    width, height = struct.unpack_from("<ii", Path(path).read_bytes(), 18)
    return width, abs(height)


def transparency_key(layout):
    """The panel's transparency key (r, g, b) from res/panel_layout.h."""
    return tuple(int(v) for v in KEY_COLOUR.search(Path(layout).read_text()).groups())


def keyed_png(path, key):
    """The 24-bit PNG at path with the key colour made transparent: a tRNS chunk naming it, so
    that the pixels stay those that res/art/draw.py wrote."""
    data = Path(path).read_bytes()
    ihdr_end = 8 + 8 + 13 + 4
    bits, colour_type = data[24], data[25]
    if data[12:16] != b"IHDR" or bits != 8 or colour_type != 2 or b"tRNS" in data:
        raise ValueError(f"{path}: not an 8-bit RGB PNG without transparency")
    body = struct.pack(">3H", *key)
    trns = struct.pack(">I", len(body)) + b"tRNS" + body + struct.pack(">I", zlib.crc32(b"tRNS" + body))
    return data[:ihdr_end] + trns + data[ihdr_end:]


def own_picture(page, name):
    """The picture beside the page of that name, or None for one of the panel's."""
    path = Path(page).parent / f"{name}.png"
    return path if path.exists() else None


def sized(text, page, bitmaps):
    """Gives each picture's tag the width and height of the 100 % set, or a picture of the page's
    own its own."""
    def size(tag):
        name = PICTURE.search(tag.group(0)).group(1)
        own = own_picture(page, name)
        if own:
            width, height = struct.unpack(">II", own.read_bytes()[16:24])
        else:
            width, height = bmp_size(Path(bitmaps) / f"{name}.bmp")
        return tag.group(0)[:-1] + f' width="{width}" height="{height}">'
    return re.sub(r'<img [^>]*src="[a-z0-9_]+\.png"[^>]*>', size, text)


def model_table(source):
    """The model table's rows as (product identification, list label), in table order."""
    rows = MODEL_ROW.findall(Path(source).read_text(encoding="utf-8"))
    if not rows:
        raise ValueError(f"{source}: no model rows found")
    return rows


def models_html(rows):
    by_label = {}
    for product, label in rows:
        by_label.setdefault(label, []).append(product)
    lines = ['<table class="models">', "<tr><th>Shown as</th><th>Product identifications</th></tr>"]
    for label, products in by_label.items():
        names = ", ".join(f"<code>{html.escape(p).replace(' ', '&nbsp;')}</code>" for p in products)
        lines.append(f"<tr><td>{html.escape(label)}</td><td>{names}</td></tr>")
    lines.append("</table>")
    return "\n".join(lines)


def main(page, bitmaps, models, layout, output):
    text = Path(page).read_text(encoding="utf-8")
    if MODELS_MARK not in text:
        raise ValueError(f"{page}: no {MODELS_MARK}")
    text = text.replace(MODELS_MARK, models_html(model_table(models)))
    # The source's own notes are no part of the page.
    text = re.sub(r"<!--.*?-->\n?", "", text, flags=re.S)
    names = list(dict.fromkeys(PICTURE.findall(text)))
    text = sized(text, page, bitmaps)
    text = PICTURE.sub(r'src="cid:\1.png"', text)

    archive = MIMEMultipart("related", type="text/html", boundary="=_fennow_help_part")
    archive["Subject"] = "KIVO Fennow Help"
    # Quoted-printable keeps the page readable in the archive.
    utf8 = Charset("utf-8")
    utf8.body_encoding = QP
    root = MIMEText(text, "html", utf8)
    del root["MIME-Version"]
    root["Content-Location"] = "help.html"
    archive.attach(root)
    key = transparency_key(layout)
    for name in names:
        own = own_picture(page, name)
        png = own.read_bytes() if own else keyed_png(Path(bitmaps) / f"{name}@192.png", key)
        picture = MIMEImage(png, "png")
        del picture["MIME-Version"]
        picture["Content-ID"] = f"<{name}.png>"
        picture["Content-Location"] = f"{name}.png"
        archive.attach(picture)
    Path(output).write_bytes(archive.as_bytes(policy=SMTP))


if __name__ == "__main__":
    main(*sys.argv[1:])
