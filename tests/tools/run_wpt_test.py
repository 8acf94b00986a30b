#!/usr/bin/env python3
"""The web-platform test runner over a small suite of its own: a stand-in
server module, pages that hold their results as the suite's reporter
writes them, and a stand-in snapshot program that prints what it fetched."""

import gzip
import json
import os
import stat
import subprocess
import sys
import tempfile
import unittest

RUNNER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "wpt", "run-wpt.py")

SERVER = '''import http.server
class Handler(http.server.SimpleHTTPRequestHandler):
    root = "."
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=self.root, **kwargs)
    def log_message(self, *args):
        pass
'''

# Prints the page it is given (the last argument), fetched over HTTP.
SNAPSHOT = '''#!%s
import sys, urllib.request
print(urllib.request.urlopen(sys.argv[-1]).read().decode())
''' % sys.executable


def results(tests):
    return "<pre>__WPT_BEGIN__%s__WPT_END__</pre>" % json.dumps({"status": 0, "message": None, "tests": tests})


class RunWPTTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.suite = os.path.join(self.folder.name, "suite")
        os.makedirs(os.path.join(self.suite, "f", "g"))
        with open(os.path.join(self.suite, "serve.py"), "w") as file:
            file.write(SERVER)
        # A repeated name is counted as "NAME #2"; a page without results
        # ends without them.
        self.write("f/a.html", results([["one", 0, None], ["two", 1, "bad"], ["one", 0, None], ["own", 0, None]]))
        self.write("f/g/b.html", "<p>no results")
        with open(os.path.join(self.suite, "selection.tsv"), "w") as file:
            file.write("f/a.html\tf\tshared\nf/g/b.html\tf/g\tshared\n")
        with gzip.open(os.path.join(self.suite, "chromium-passes.tsv.gz"), "wt") as file:
            file.write("path\tsubtest\nf/a.html\tone\nf/a.html\ttwo\nf/a.html\tone #2\nf/g/b.html\tx\n")
        self.snapshot = os.path.join(self.folder.name, "snapshot")
        with open(self.snapshot, "w") as file:
            file.write(SNAPSHOT)
        os.chmod(self.snapshot, stat.S_IRWXU)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.suite, name), "w") as file:
            file.write(text)

    def expectations(self, text):
        path = os.path.join(self.folder.name, "expected.txt")
        with open(path, "w") as file:
            file.write(text)
        return path

    def run_runner(self, *arguments, suite=None):
        done = subprocess.run([sys.executable, RUNNER, "--suite", suite or self.suite, "--snapshot", self.snapshot,
                               "--workers", "2", *arguments], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_listed_passes_that_fail_fail_the_run(self):
        cases = [
            ("listed passes pass", "f/a.html\n\tone\n\town\n", 0, ["1 subtests pass that are not listed"]),
            ("a listed pass fails", "# note\nf/a.html\n\tone\n\ttwo\n", 1,
             ["1 expected passes no longer pass", "f/a.html\ttwo: FAIL bad"]),
            ("a page ends without results", "f/g/b.html\n\tx\n", 1, ["f/g/b.html\tx: TIMEOUT", "timeout: f/g/b.html"]),
            ("every browser pass but one", "f/a.html\t*\n\t-two\n\t+own\n", 0, []),
            ("every browser pass", "f/a.html\t*\n", 1, ["f/a.html\ttwo: FAIL"]),
        ]
        for what, listed, status, printed in cases:
            with self.subTest(what):
                code, out = self.run_runner("--expectations", self.expectations(listed))
                self.assertEqual(code, status, out)
                for text in printed:
                    self.assertIn(text, out)
                # The browser passes 3 on f, the engine 2 of them and one more.
                self.assertRegex(out, r"\nf +2 / +3 +66.7%  \(\+1 the browser fails\)")
                self.assertRegex(out, r"\nf/g +0 / +1 ")

    def test_written_list_passes_the_next_run(self):
        written = os.path.join(self.folder.name, "written.txt")
        code, out = self.run_runner("--write-expectations", written, "--runs", "2")
        self.assertEqual(code, 0, out)
        with open(written) as file:
            lines = [line for line in file.read().splitlines() if not line.startswith("#")]
        # The shorter form: every browser pass of the page but one, and one more.
        self.assertEqual(lines, ["f/a.html\t*", "\t-two", "\t+own"])
        self.assertEqual(self.run_runner("--expectations", written)[0], 0)
        # Only the pages that hold a listed pass are loaded.
        code, out = self.run_runner("--expectations", written, "--expected-only")
        self.assertEqual(code, 0, out)
        self.assertIn("1 pages in", out)
        self.assertIn("1 pages without a listed pass were not loaded", out)

    def test_missing_suite_is_skipped(self):
        code, out = self.run_runner(suite=os.path.join(self.folder.name, "none"))
        self.assertEqual(code, 0, out)
        self.assertIn("conformance suite not found", out)


if __name__ == "__main__":
    unittest.main()
