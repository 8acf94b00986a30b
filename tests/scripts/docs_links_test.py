#!/usr/bin/env python3
"""Every relative link and image of the README and of docs/ names a file or
folder of the checkout, and every #anchor a heading of the page it points to."""

import os
import re
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")


def pages():
    yield os.path.join(ROOT, "README.md")
    docs = os.path.join(ROOT, "docs")
    for name in sorted(os.listdir(docs)):
        if name.endswith(".md"):
            yield os.path.join(docs, name)


def anchors(path):
    """GitHub's anchors: headings lower-cased, punctuation dropped, spaces as dashes."""
    with open(path, encoding="utf-8") as page:
        headings = [line.lstrip("#").strip() for line in page if line.startswith("#")]
    return {re.sub(r"[^\w\- ]", "", h.lower()).replace(" ", "-") for h in headings}


def broken_links(path):
    with open(path, encoding="utf-8") as page:
        text = page.read()
    # Code blocks and spans hold commands, not links.
    text = re.sub(r"(?s)```.*?```", "", text)
    text = re.sub(r"`[^`]*`", "", text)
    broken = []
    for target in LINK.findall(text):
        if re.match(r"[a-z]+:", target):
            continue
        file_part, _, anchor = target.partition("#")
        resolved = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
        if not os.path.exists(resolved):
            broken.append(target)
        elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
            broken.append(target)
    return broken


class DocsLinksTest(unittest.TestCase):
    def test_every_relative_link_resolves(self):
        for path in pages():
            with self.subTest(page=os.path.relpath(path, ROOT)):
                self.assertEqual(broken_links(path), [])

    def test_a_missing_file_and_a_missing_anchor_are_found(self):
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            page = os.path.join(folder, "a.md")
            with open(page, "w", encoding="utf-8") as out:
                out.write("# Top\n[ok](a.md#top) [gone](b.md) [bad](#nowhere) `[code](c.md)`\n")
            self.assertEqual(broken_links(page), ["b.md", "#nowhere"])


if __name__ == "__main__":
    unittest.main()
