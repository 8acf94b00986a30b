#!/usr/bin/env python3
"""Every fuzz target that scripts/fuzz.sh runs has seeds of its own: from a
checkout with no conformance suites beside it (a clone outside the
developers' tree), scripts/fuzz_seeds.py still gives each target the files of
its folder in fuzz/seeds, at least five seeds each."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def fuzz_targets():
    with open(os.path.join(ROOT, "scripts", "fuzz.sh"), encoding="utf-8") as script:
        match = re.search(r'TARGETS=\$\{FUZZ_TARGETS:-"([^"]*)"\}', script.read())
    return match.group(1).split()


class FuzzSeeds(unittest.TestCase):
    def test_every_target_has_its_own_seeds(self):
        targets = fuzz_targets()
        self.assertGreater(len(targets), 10)
        with tempfile.TemporaryDirectory() as scratch:
            # A checkout of the folders the script reads, with nothing beside it.
            checkout = os.path.join(scratch, "checkout")
            os.makedirs(os.path.join(checkout, "tests", "platform", "canvas"))
            os.symlink(os.path.join(ROOT, "fuzz"), os.path.join(checkout, "fuzz"))
            os.symlink(os.path.join(ROOT, "tests", "platform", "canvas", "images"),
                       os.path.join(checkout, "tests", "platform", "canvas", "images"))
            out = os.path.join(scratch, "corpus")
            subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "fuzz_seeds.py"), checkout, out],
                           check=True)
            for target in targets:
                folder = os.path.join(ROOT, "fuzz", "seeds", target)
                self.assertTrue(os.path.isdir(folder) and os.listdir(folder), target)
                self.assertGreaterEqual(len(os.listdir(os.path.join(out, target))), 5, target)
            # No folder for a target that is not run.
            self.assertEqual(sorted(os.listdir(os.path.join(ROOT, "fuzz", "seeds"))), sorted(targets))


if __name__ == "__main__":
    unittest.main()
