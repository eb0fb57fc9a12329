#!/usr/bin/env python3
"""The include check on small source trees: what it lets through and what it names."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

README = """# Fixture

## Module map

| module | what it does | test binary |
|---|---|---|
| `kz/text` | texts | |
| `kz/py` (`py/`), `kz/sym` (`sym/`) | one unit | |
| `kz/figkit` (`figkit/`) | kit | |
| `ctrl/lib` (`lib/`) | framework | |
| `kestro/process` (`record/process.cpp`) | child processes | |
| `kestro/record` (`record/`) | recording | |

## Layout
"""

BASE = {
    "kz-engine/include/kz/text.h": "",
    "kz-engine/include/kz/py.h": '#include "kz/text.h"\n#include "kz/sym.h"\n',
    "kz-engine/include/kz/sym.h": '#include "kz/py.h"\n',
    "kz-engine/src/py/internal.h": '#include "kz/py.h"\n',
    "kz-engine/include/kz/figkit.h": '#include "kz/py/internal.h"\n',
    "control-systems/include/ctrl/lib.h": '#include "kz/figkit.h"\n',
    "desktop/include/kestro/process.h": "",
    "desktop/include/kestro/record.h": '#include "kestro/process.h"\n',
    "desktop/src/record/process.cpp": '#include "kestro/process.h"\n',
}


def run_check(extra):
    with tempfile.TemporaryDirectory() as root:
        files = dict(BASE)
        files.update(extra)
        files["README.md"] = README
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayersTest(unittest.TestCase):
    def test_downward_includes_and_one_units_cycle_pass(self):
        status, out = run_check({})
        self.assertEqual(status, 0, out)

    def test_faults_are_named_with_file_line_and_include(self):
        cases = [
            # an include up the map, also through a module's own folder
            ({"kz-engine/include/kz/text.h": '\n#include "kz/figkit.h"\n'},
             'kz-engine/include/kz/text.h:2: #include "kz/figkit.h" points up the module map'),
            ({"kz-engine/src/py/ops.cpp": '#include "kz/figkit.h"\n'},
             'kz-engine/src/py/ops.cpp:1: #include "kz/figkit.h" points up'),
            # across libraries: the engine under the control model
            ({"kz-engine/src/figkit/kit.cpp": '#include "ctrl/lib.h"\n'}, "kz/figkit includes ctrl/lib"),
            # a file named in a row's parentheses belongs to that row, not its folder's module
            ({"desktop/src/record/process.cpp": '#include "kestro/record.h"\n'},
             "kestro/process includes kestro/record"),
            # modules the map does not list
            ({"kz-engine/src/extra.cpp": ""}, "belongs to the module kz/extra, which the README"),
            ({"kz-engine/src/figkit/read.cpp": '#include "../py/internal.h"\n'},
             'kz-engine/src/figkit/read.cpp:1: #include "../py/internal.h" reaches a header outside its folder'),
            ({"kz-engine/include/kz/figkit.h": '#include "kz/missing.h"\n'}, "names the module kz/missing"),
        ]
        for files, expected in cases:
            with self.subTest(expected=expected):
                status, out = run_check(files)
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
