#!/usr/bin/python3
"""Writes a UTF-8 text file as UTF-16LE with a byte-order mark and CRLF line ends.

    to_utf16.py SOURCE TARGET

The profile reader takes a file with that mark as Unicode; an ANSI file it would read in the
system code page.
"""

import sys
from pathlib import Path


def main(source, target):
    text = Path(source).read_text(encoding="utf-8").replace("\r\n", "\n")
    Path(target).write_bytes(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))


if __name__ == "__main__":
    main(*sys.argv[1:])
