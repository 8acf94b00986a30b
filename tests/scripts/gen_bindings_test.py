#!/usr/bin/env python3
"""Self-test of scripts/gen_bindings.py: the checked-in list and dialect
files generate; a list or dialect file with a fault stops the generator
with a message naming the file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "scripts", "gen_bindings.py")
LIST = os.path.join(ROOT, "src", "binding", "WebInterfaces.txt")
IDL = os.path.join(ROOT, "src", "binding", "idl")


class GenBindingsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="gen-bindings-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.idl = os.path.join(self.folder, "idl")
        shutil.copytree(IDL, self.idl)
        with open(LIST, encoding="ascii") as handle:
            self.rows = handle.read().splitlines(True)

    def run_generator(self, rows=None):
        path = os.path.join(self.folder, "WebInterfaces.txt")
        with open(path, "w", encoding="ascii") as handle:
            handle.writelines(rows if rows is not None else self.rows)
        result = subprocess.run([sys.executable, SCRIPT, path, self.idl, os.path.join(self.folder, "out")],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
        return result.returncode, result.stdout, path

    def row_index(self, number):
        return next(i for i, row in enumerate(self.rows) if row.startswith("%d " % number))

    def plant(self, name, text):
        with open(os.path.join(self.idl, name), "w", encoding="utf-8") as handle:
            handle.write(text)

    def test_checked_in_files_generate(self):
        code, output, _ = self.run_generator()
        self.assertEqual(code, 0, output)
        with open(os.path.join(self.folder, "out", "binding", "WebInterfaceBrandChecks.h")) as handle:
            checks = [line for line in handle if line.startswith("virtual bool")]
        # The brand checks keep their order: slot 233 stays unnamed.
        self.assertEqual(checks[-1].split()[2], "isUnnamedInterface233()")
        self.assertEqual(checks[223].split()[2], "isWindow()")

    def test_an_enumeration_may_list_the_empty_string(self):
        self.plant("ScrollSetting.idl", 'enum ScrollSetting { "", "auto" };\n')
        code, output, _ = self.run_generator()
        self.assertEqual(code, 0, output)
        path = os.path.join(self.folder, "out", "binding", "generated", "ScrollSettingBinding.cpp")
        with open(path, encoding="utf-8") as handle:
            body = handle.read()
        self.assertIn('if (text->equals(""))\n        return ScrollSetting::Empty;', body)

    def test_faults_of_the_list_name_their_line(self):
        index = self.row_index(12)
        duplicate = list(self.rows)
        duplicate[index + 1] = "12 Twelve\n"
        missing = list(self.rows)
        del missing[index]
        unknown_flag = list(self.rows)
        unknown_flag[index] = "12 DOMQuad sometimes\n"
        unmatched = list(self.rows)
        unmatched[self.row_index(228)] = "228 Unlisted\n"
        cases = [
            (duplicate, "WebInterfaces.txt:%d: number 12 is already used on line %d" % (index + 2, index + 1)),
            (missing, "WebInterfaces.txt:%d: number 12 is missing before this row" % (index + 1)),
            (unknown_flag, "WebInterfaces.txt:%d: unknown flag sometimes" % (index + 1)),
            (unmatched, "row 228 (Unlisted) has no dialect file Unlisted.idl"),
        ]
        for rows, message in cases:
            with self.subTest(message=message):
                code, output, _ = self.run_generator(rows)
                self.assertNotEqual(code, 0)
                self.assertIn(message, output)

    def test_faults_of_a_dialect_file_name_their_line(self):
        cases = [
            ("Stray.idl", "[Stub] interface Stray {};\n", "Stray.idl:1: interface Stray has no row in the list"),
            ("Broken.idl", "dictionary Broken {\n    boolean a = false\n};\n", "Broken.idl:3: expected ;, found }"),
            ("Orphan.idl", "dictionary Orphan : Nowhere {};\n", "Orphan.idl:1: unknown parent Nowhere"),
        ]
        for name, text, message in cases:
            with self.subTest(message=message):
                self.plant(name, text)
                code, output, _ = self.run_generator()
                os.remove(os.path.join(self.idl, name))
                self.assertNotEqual(code, 0)
                self.assertIn(message, output)


if __name__ == "__main__":
    unittest.main()
