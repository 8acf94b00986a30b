#!/usr/bin/env python3
"""The layout comparison script, run as a user runs it."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "compare-layout.py")

DUMP = """FrameDocument #document 0 0 800 600
  FrameBlockBox html establishesBlockFormattingContext establishesStackingContext 0 0 800 56
    FrameBlockBox body 8 8 784 40
      FrameBlockBox div#main 8 8 784 40
        FrameBlockBox anonymous 8 8 784 20
          LineBox 8 8 784 20
            InlineNonReplacedBox span#s 700 8 92 20
              InlineTextBox #text "ab 1 2 3 4" 700 8 92 20
          LineBox 8 28 784 20
            InlineNonReplacedBox span#s 8 28 40.5 20
        FrameBlockBox div#empty 8 48 784 0
        FrameInline span#plain
          FrameText #text "1 2 3 4"
        FrameBlockBox div#tiny 10.015625 -0.5 33554431.984375 0
"""


class CompareLayoutTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dump = self.write("page.dump", DUMP)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        return path

    def run_script(self, *arguments):
        done = subprocess.run([sys.executable, SCRIPT, *arguments], capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr

    def compare(self, expected, *extra):
        return self.run_script(self.dump, self.write("expected.json", json.dumps(expected)), *extra)

    def test_tolerance_and_reports(self):
        main = {"x": 8, "y": 8, "width": 784, "height": 40}
        cases = [
            ("exact", {"main": main}, [], 0, ""),
            ("1 px off passes", {"main": dict(main, x=9, height=39)}, [], 0, ""),
            ("1.5 px off fails", {"main": dict(main, y=9.5)}, [], 1, "main: y 8 (expected 9.5)\n"),
            ("a wider tolerance", {"main": dict(main, y=9.5)}, ["--tolerance", "2"], 0, ""),
            ("tolerance 0", {"main": dict(main, width=784.5)}, ["--tolerance", "0"], 1,
             "main: width 784 (expected 784.5)\n"),
            ("a missing id fails", {"main": main, "gone": main}, [], 1, "gone: missing from the dump\n"),
            ("ids only in the dump are ignored", {}, [], 0, ""),
            ("an inline split over lines is the union of its fragments",
             {"s": {"x": 8, "y": 8, "width": 784, "height": 40}}, [], 0, ""),
            ("an empty box keeps its position", {"empty": {"x": 8, "y": 48, "width": 784, "height": 0}}, [], 0, ""),
            ("a frame without a rectangle is not a box", {"plain": main}, [], 1,
             "plain: missing from the dump\n"),
            ("a rectangle's own tolerance", {"main": dict(main, y=8.5, tolerance=0)}, [], 1,
             "main: y 8 (expected 8.5)\n"),
            ("exact fractions and extremes",
             {"tiny": {"x": 10.015625, "y": -0.5, "width": 33554431.984375, "height": 0}},
             ["--tolerance", "0"], 0, ""),
        ]
        for what, expected, extra, status, printed in cases:
            with self.subTest(what):
                code, out, err = self.compare(expected, *extra)
                self.assertEqual((code, out), (status, printed), err)

    def test_unreadable_input_is_status_2(self):
        good = self.write("good.json", "{}")
        cases = [
            ("no dump", [os.path.join(self.folder.name, "none.dump"), good]),
            ("no expectations", [self.dump, os.path.join(self.folder.name, "none.json")]),
            ("not JSON", [self.dump, self.write("bad.json", "{main")]),
            ("not an object", [self.dump, self.write("list.json", "[1]")]),
            ("a field missing", [self.dump, self.write("short.json", '{"main": {"x": 1, "y": 2, "width": 3}}')]),
            ("a field not a number", [self.dump, self.write("text.json",
                                                            '{"main": {"x": "8", "y": 8, "width": 1, "height": 1}}')]),
            ("one file only", [self.dump]),
            ("a bad option", ["--bogus", self.dump, good]),
        ]
        for what, arguments in cases:
            with self.subTest(what):
                code, out, err = self.run_script(*arguments)
                self.assertEqual(code, 2, out + err)
                self.assertEqual(out, "")

    def test_json_prints_the_dump_as_expectations(self):
        code, out, err = self.run_script("--json", self.dump)
        self.assertEqual(code, 0, err)
        rectangles = json.loads(out)
        self.assertEqual(rectangles["main"], {"x": 8, "y": 8, "width": 784, "height": 40})
        self.assertEqual(rectangles["s"], {"x": 8, "y": 8, "width": 784, "height": 40})
        self.assertEqual(rectangles["tiny"]["width"], 33554431.984375)
        self.assertNotIn("plain", rectangles)
        # What it prints compares equal with no tolerance at all.
        expected = self.write("made.json", out)
        self.assertEqual(self.run_script(self.dump, expected, "--tolerance", "0")[0], 0)
        self.assertEqual(self.run_script("--json", os.path.join(self.folder.name, "none"))[0], 2)


if __name__ == "__main__":
    unittest.main()
