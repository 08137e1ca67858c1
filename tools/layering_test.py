#!/usr/bin/env python3
"""tools/layering on small made-up trees: each case plants one include and expects its report."""

import importlib.machinery
import os
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
loader = importlib.machinery.SourceFileLoader("layering", os.path.join(HERE, "layering"))
layering = types.ModuleType(loader.name)
loader.exec_module(layering)

# Headers the cases include; each includes nothing unless listed.
TREE = {
    "common/text.h": "",
    "driveaccess/device.h": '#include "common/text.h"\n',
    "driveaccess/win32/drive_bus.h": '#include "driveaccess/device.h"\n',
    "driveaccess/posix/drive_bus.h": '#include "driveaccess/device.h"\n',
    "accounting/savings.h": "",
    "discovery/drive_list.h": "",
    "presentation/display_rules.h": '#include "accounting/savings.h"\n',
    "presentation/win32/window.h": "",
    "ctl/ctl.h": "",
    "res/resource.h": "",
    "testing/test_folder.h": "",
    "testing/store_cases.h": '#include "accounting/savings.h"\n',
    "testing/fake_drive_list.h": '#include "discovery/drive_list.h"\n',
    "testing/simulated_drives.h": '#include "testing/fake_drive_list.h"\n',
    "testing/win32/desktop.h": '#include "testing/test_folder.h"\n',
}

# (file, what it includes, the report on its line 3, or None when the include is allowed)
CASES = [
    ("driveaccess/drive_queries.cpp", "common/text.h", None),
    ("presentation/display_rules.cpp", "driveaccess/device.h", None),
    ("ctl/ctl.cpp", "discovery/drive_list.h", None),
    ("ctl/win32/main.cpp", "presentation/win32/window.h", None),
    ("ctl/posix/main.cpp", "driveaccess/posix/drive_bus.h", None),
    ("app/program.cpp", "res/resource.h", None),
    ("app/panel_test.cpp", "testing/win32/desktop.h", None),
    ("accounting/savings_test.cpp", "testing/store_cases.h", None),
    ("discovery/drive_scanner_test.cpp", "testing/simulated_drives.h", None),
    ("testing/win32/probe.cpp", "discovery/drive_list.h", None),
    ("fuzz/scan_fuzz.cpp", "testing/simulated_drives.h", None),
    ("bench/win32/bench.cpp", "res/resource.h", None),
    ("installer/setup_test.cpp", "testing/win32/desktop.h", None),
    ("res/resources_test.cpp", "presentation/win32/window.h", None),
    ("common/text.cpp", "driveaccess/device.h", "layer common may not use layer driveaccess"),
    ("accounting/savings.cpp", "discovery/drive_list.h",
     "layer accounting may not use layer discovery"),
    ("presentation/display_rules.cpp", "discovery/drive_list.h",
     "layer presentation may not use layer discovery"),
    ("discovery/drive_scanner.cpp", "presentation/display_rules.h",
     "layer discovery may not use layer presentation"),
    ("ctl/ctl.cpp", "res/resource.h", "layer ctl may not use layer res"),
    ("res/resource.h", "discovery/drive_list.h", "layer res may not use layer discovery"),
    ("testing/helper.h", "ctl/ctl.h", "layer testing may not use layer ctl"),
    ("app/program.cpp", "testing/test_folder.h",
     "layer app may not use layer testing outside its tests"),
    ("driveaccess/posix/drive_bus_test.cpp", "discovery/drive_list.h",
     "layer driveaccess may not use layer discovery"),
    ("driveaccess/drive_queries_test.cpp", "testing/simulated_drives.h",
     "layer driveaccess may not use layer discovery, through discovery/drive_list.h"),
    ("discovery/drive_scanner.cpp", "driveaccess/win32/drive_bus.h",
     "portable code may not use win32 code"),
    ("discovery/win32/scan.cpp", "driveaccess/posix/drive_bus.h",
     "win32 code may not use posix code"),
    ("app/program.cpp", "driveaccess/posix/drive_bus.h", "win32 code may not use posix code"),
    ("fuzz/desktop_fuzz.cpp", "testing/win32/desktop.h", "portable code may not use win32 code"),
    ("discovery/drive_scanner.cpp", "drive_list.h",
     "not a file of the project, named from its root"),
]


class LayeringTest(unittest.TestCase):
    def problems(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**TREE, **files}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                    out.write(text)
            return layering.check(root)

    def test_the_tree_itself_is_clean(self):
        self.assertEqual(self.problems({}), [])

    def test_each_include_is_allowed_or_reported_on_its_line(self):
        for path, include, reason in CASES:
            with self.subTest(path=path, include=include):
                text = f'// one\n#include <string>\n#include "{include}"\n'
                expected = [] if reason is None else [f"{path}:3: includes {include} ({reason})"]
                self.assertEqual(self.problems({path: text}), expected)

    def test_angle_brackets_and_spaces_do_not_hide_an_include(self):
        for line in ("#include <driveaccess/device.h>", "  #  include \"driveaccess/device.h\""):
            with self.subTest(line=line):
                self.assertEqual(
                    self.problems({"common/text.cpp": line + "\n"}),
                    ["common/text.cpp:1: includes driveaccess/device.h "
                     "(layer common may not use layer driveaccess)"])

    def test_a_folder_without_a_layer_is_reported(self):
        self.assertEqual(self.problems({"tools/helper.cpp": ""}),
                         ["tools/helper.cpp:1: folder tools/ has no layer in tools/layering"])


if __name__ == "__main__":
    unittest.main()
