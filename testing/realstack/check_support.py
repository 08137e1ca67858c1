"""What the real-stack checks of every program share: the drives' models, the run a check
verifies, the check itself and the helpers of the verifications."""

import configparser
import dataclasses
from typing import Callable

F3_REFUSED = "52000"  # ILLEGAL REQUEST, invalid command operation code: QEMU's own answer


@dataclasses.dataclass(frozen=True)
class Model:
    product: str  # as the drive reports it, without the blanks that pad it to 16
    label: str
    code: int
    # (figures, ini record) after the readings 5000 (the baseline), 5090 and 5200
    after_5090: tuple
    after_5200: tuple
    record_5200: dict


PLAIN = Model("MTX-51N4R", "MTX", 7, (), (), {})  # E:
ZERO_RECORD = {"Power Saving": "0", "Reduce CO2": "0", "Day": "0", "Hour": "0", "Minute": "0"}


@dataclasses.dataclass
class Run:
    model: Model
    results: str  # folder of the guest's results
    install: str  # Fennow's install directory, on the host
    commands: list  # what the target received, in order (dicts from its log)

    def output(self, name):
        with open(f"{self.results}/{name}.out", encoding="utf-8", errors="replace") as f:
            return f.read()


@dataclasses.dataclass(frozen=True)
class Check:
    name: str
    command: str
    f3_script: tuple
    inquiries: int  # INQUIRY commands of the program's that its command sends to D:
    verify: Callable[[Run], list]


def lines_of(text, kind):
    return [line.split(" ", 1)[1] for line in text.splitlines() if line.startswith(kind + " ")]


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: got {got!r}, wanted {wanted!r}")


def read_ini(path):
    parser = configparser.RawConfigParser()
    parser.optionxform = str
    with open(path, encoding="latin-1") as f:
        parser.read_file(f)
    return {s: dict(parser[s]) for s in parser.sections()}
