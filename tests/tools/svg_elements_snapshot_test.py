#!/usr/bin/env python3
"""SVG elements as a person sees them through vexa-snapshot: an inline SVG
script changes the page before it is dumped, an SVG style element's rule
paints a later div (and a print-only one does not), and an SVG image fires
load beside a real PNG and error for a missing one.

Usage: svg_elements_snapshot_test.py VEXA_SNAPSHOT
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import image_rendering_snapshot_test as shared  # noqa: E402

SNAPSHOT = None


def run(*arguments):
    result = subprocess.run([SNAPSHOT, "--timeout", "10000"] + list(arguments), capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0:
        raise AssertionError("vexa-snapshot failed: %s" % result.stderr[-2000:])
    return result.stdout


class SVGScriptTest(unittest.TestCase):
    def test_inline_script_changes_the_dumped_tree(self):
        dump = run("--dump-dom", "--html",
                   "<p id=a>x</p><svg><script>document.getElementById('a').textContent='y'</script></svg>")
        lines = dump.splitlines()
        paragraph = next(i for i, line in enumerate(lines) if line.lstrip("| ") == "<p>")
        self.assertIn('"y"', lines[paragraph + 2], dump)


class SVGStyleTest(unittest.TestCase):
    def pixel(self, media):
        page = ("<body style='margin:0'><svg style='position:absolute'><style%s>div{background:rgb(0,128,0)}"
                "</style></svg><div style='position:absolute;left:10px;top:20px;width:50px;height:50px'></div>"
                % media)
        with tempfile.TemporaryDirectory() as directory:
            output = os.path.join(directory, "page.png")
            run("--size", "100x100", "--html", page, "-o", output)
            return shared.read_pixels(output, [(10, 20), (59, 69)])

    def test_rule_paints_the_div(self):
        pixels = self.pixel("")
        self.assertEqual(pixels[(10, 20)][:3], (0, 128, 0))
        self.assertEqual(pixels[(59, 69)][:3], (0, 128, 0))

    def test_print_media_leaves_it_white(self):
        self.assertEqual(self.pixel(" media=print")[(10, 20)][:3], (255, 255, 255))


class SVGImageTest(unittest.TestCase):
    def dump(self, href):
        with tempfile.TemporaryDirectory() as directory:
            shared.write_png(os.path.join(directory, "two.png"), [[shared.RED, shared.GREEN], [shared.BLUE, shared.RED]])
            page = os.path.join(directory, "page.html")
            with open(page, "w") as handle:
                handle.write("<p id=a></p><svg><image href='%s' width=2 height=2"
                             " onload=\"document.getElementById('a').textContent='load'\""
                             " onerror=\"document.getElementById('a').textContent='error'\"/></svg>" % href)
            return run("--dump-dom", page)

    def test_load(self):
        self.assertIn('"load"', self.dump("two.png"))

    def test_error(self):
        self.assertIn('"error"', self.dump("missing.png"))


if __name__ == "__main__":
    SNAPSHOT = sys.argv.pop(1)
    unittest.main()
