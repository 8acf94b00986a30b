#!/usr/bin/env python3
"""Self-test of scripts/check_layers.py: runs it on small trees planted in a
temporary folder, one with an upward include (it must fail and name the
line), clean ones (it must pass), and malformed layer files."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

LAYERS = """\
# lowest first
engine: kestrone common/runtime_icu_binder
low: src/low
middle: src/middle/util
high: src/middle/* src/Top.h
"""


class CheckLayersTest(unittest.TestCase):
    def plant(self, files, layers=LAYERS):
        root = tempfile.mkdtemp(prefix="check-layers-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", root], check=False))
        files = dict(files)
        files["src/LAYERS"] = layers
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as handle:
                handle.write(textwrap.dedent(text))
        return root

    def run_check(self, root):
        result = subprocess.run([sys.executable, SCRIPT, "--root", root],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
        return result.returncode, result.stdout

    def clean_files(self):
        return {
            "src/low/Low.h": '#pragma once\n#include <vector>\n#include "kestrone/Value.h"\n',
            "src/low/Low.cpp": '#include "low/Low.h"\n#include "runtime_icu_binder/ICU.h"\n#include "Beside.h"\n',
            "src/low/Beside.h": "#pragma once\n",
            "src/middle/util/Util.h": '#pragma once\n#include "low/Low.h"\n',
            "src/middle/dom/Dom.h": '#pragma once\n#include "middle/util/Util.h"\n#include "middle/page/Page.h"\n',
            "src/middle/page/Page.h": '#pragma once\n#include "middle/dom/Dom.h"\n#include "Top.h"\n',
            "src/Top.h": '#pragma once\n#include "middle/dom/Dom.h"\n',
            "kestrone/Value.h": "#pragma once\n#include \"runtime/Heap.h\"\n",
            "common/runtime_icu_binder/ICU.h": "#pragma once\n",
        }

    def test_clean_tree_passes(self):
        code, output = self.run_check(self.plant(self.clean_files()))
        self.assertEqual(code, 0, output)
        self.assertIn("no upward include", output)

    def test_upward_include_fails_with_file_and_line(self):
        files = self.clean_files()
        files["src/low/Low.cpp"] = '#include "low/Low.h"\n\n#include "middle/dom/Dom.h"\n'
        code, output = self.run_check(self.plant(files))
        self.assertEqual(code, 1, output)
        self.assertIn("src/low/Low.cpp:3: includes src/middle/dom/Dom.h", output)

    def test_upward_include_from_a_new_core_folder_fails(self):
        # A folder that appears later (middle/css) falls under the wildcard.
        files = self.clean_files()
        files["src/middle/css/Sheet.h"] = '#pragma once\n#include "middle/dom/Dom.h"\n'
        files["src/middle/util/Util.cpp"] = '#include "middle/css/Sheet.h"\n'
        code, output = self.run_check(self.plant(files))
        self.assertEqual(code, 1, output)
        self.assertIn("src/middle/util/Util.cpp:1: includes src/middle/css/Sheet.h", output)

    def test_engine_must_not_include_the_web_engine(self):
        files = self.clean_files()
        files["kestrone/Value.h"] = '#pragma once\n#include "low/Low.h"\n'
        code, output = self.run_check(self.plant(files))
        self.assertEqual(code, 1, output)
        self.assertIn("kestrone/Value.h:2: includes src/low/Low.h", output)

    def test_include_of_a_generated_header_counts_by_its_folder(self):
        files = self.clean_files()
        files["src/low/Low.cpp"] = '#include "middle/dom/GeneratedNames.h"\n'
        code, output = self.run_check(self.plant(files))
        self.assertEqual(code, 1, output)

    def test_exception_with_reason_passes_and_without_reason_is_refused(self):
        files = self.clean_files()
        files["src/low/Low.cpp"] = '#include "middle/dom/Dom.h"\n'
        with_reason = LAYERS + "allow src/low/Low.cpp -> src/middle/dom/Dom.h : planted for the test\n"
        code, output = self.run_check(self.plant(files, with_reason))
        self.assertEqual(code, 0, output)
        without_reason = LAYERS + "allow src/low/Low.cpp -> src/middle/dom/Dom.h\n"
        code, output = self.run_check(self.plant(files, without_reason))
        self.assertEqual(code, 2, output)
        self.assertIn("no reason", output)

    def test_unneeded_exception_is_reported(self):
        with_reason = LAYERS + "allow src/low/Low.cpp -> src/middle/dom/Dom.h : no longer true\n"
        code, output = self.run_check(self.plant(self.clean_files(), with_reason))
        self.assertEqual(code, 2, output)
        self.assertIn("no longer needed", output)

    def test_file_in_no_layer_is_reported(self):
        files = self.clean_files()
        files["src/Other.h"] = '#pragma once\n#include "low/Low.h"\n'
        layers = LAYERS + "other: src/Other.cpp\n"
        code, output = self.run_check(self.plant(files, layers))
        self.assertEqual(code, 0, output)
        files["src/Other.cpp"] = '#include "Other.h"\n'
        code, output = self.run_check(self.plant(files, layers))
        self.assertEqual(code, 2, output)
        self.assertIn("src/Other.cpp:1: includes src/Other.h, which is in no layer", output)


if __name__ == "__main__":
    unittest.main()
