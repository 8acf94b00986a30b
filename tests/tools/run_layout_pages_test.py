#!/usr/bin/env python3
"""The layout-page runner over a folder of pages and a stand-in snapshot
program that prints a fixed dump."""

import json
import os
import stat
import subprocess
import sys
import tempfile
import unittest

RUNNER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "run-layout-pages.py")

DUMP = "FrameBlockBox div#a 0 0 100 10\nFrameBlockBox div#b 0 10 100 10\n"


class RunLayoutPagesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.pages = os.path.join(self.folder.name, "pages")
        os.mkdir(self.pages)
        self.snapshot = os.path.join(self.folder.name, "snapshot")
        with open(self.snapshot, "w") as file:
            file.write("#!/bin/sh\ncase \"$*\" in *broken*) echo 'it broke' >&2; exit 1;; esac\n"
                       "printf '%s'\n" % DUMP.replace("\n", "\\n"))
        os.chmod(self.snapshot, stat.S_IRWXU)
        # Pages whose expectations match the dump pass, the others fail.
        self.page("good", {"a": [0, 0, 100, 10]})
        self.page("off", {"b": [0, 30, 100, 10]})
        self.page("broken", {"a": [0, 0, 100, 10]})

    def tearDown(self):
        self.folder.cleanup()

    def page(self, name, rectangles):
        with open(os.path.join(self.pages, name + ".html"), "w") as file:
            file.write("<div></div>")
        with open(os.path.join(self.pages, name + ".json"), "w") as file:
            json.dump({k: dict(zip(("x", "y", "width", "height"), v)) for k, v in rectangles.items()}, file)

    def expectations(self, text):
        path = os.path.join(self.folder.name, "expected-failures.txt")
        with open(path, "w") as file:
            file.write(text)
        return path

    def run_runner(self, *arguments):
        done = subprocess.run([sys.executable, RUNNER, "--snapshot", self.snapshot, "--pages", self.pages,
                               *arguments], capture_output=True, text=True)
        return done.returncode, done.stdout

    def test_known_failures_pass_and_regressions_fail(self):
        cases = [
            ("both failures listed", "off.html: waits\nbroken.html: waits\n", 0, []),
            ("one not listed", "# a comment\noff.html: waits\n", 1,
             ["FAIL broken.html: vexa-snapshot failed (1): it broke"]),
            ("nothing listed", "", 1, ["FAIL broken.html", "FAIL off.html: b: y 10 (expected 30)"]),
            ("a listed page that passes is news, not a failure",
             "off.html: w\nbroken.html: w\ngood.html: w\n", 0, ["NEW PASS good.html", "refresh the list"]),
        ]
        for what, listed, status, printed in cases:
            with self.subTest(what):
                code, out = self.run_runner("--expectations", self.expectations(listed))
                self.assertEqual(code, status, out)
                for text in printed:
                    self.assertIn(text, out)
                self.assertIn("layout pages: 1 of 3 pass", out)

    def test_write_expectations_keeps_known_reasons(self):
        written = os.path.join(self.folder.name, "new.txt")
        code, out = self.run_runner("--expectations", self.expectations("off.html: waits for floats\n"),
                                    "--write-expectations", written)
        self.assertEqual(code, 1, out)
        with open(written) as file:
            lines = [line for line in file.read().splitlines() if not line.startswith("#")]
        self.assertEqual(lines, ["broken.html: vexa-snapshot failed (1): it broke", "off.html: waits for floats"])
        # The list it wrote makes the next run pass.
        self.assertEqual(self.run_runner("--expectations", written)[0], 0)

    def test_chosen_pages_and_unusable_input(self):
        code, out = self.run_runner("good")
        self.assertEqual(code, 0, out)
        self.assertIn("layout pages: 1 of 1 pass", out)
        self.assertEqual(self.run_runner("none")[0], 2)
        done = subprocess.run([sys.executable, RUNNER, "--snapshot", os.path.join(self.folder.name, "missing"),
                               "--pages", self.pages], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)


if __name__ == "__main__":
    unittest.main()
