#!/usr/bin/env python3
"""Holds the architecture page's word on page-script bindings to the
interface files:
every web interface named in a sentence saying interfaces "are bound for page
scripts" must have an interface file that is not a stub, and every one named
in a sentence saying they "are not bound for page scripts" must still be a
stub (when its binding lands, the page is to say so)."""

import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def interface_names():
    names = set()
    with open(os.path.join(ROOT, "src", "binding", "WebInterfaces.txt"), encoding="utf-8") as listing:
        for line in listing:
            fields = line.split()
            if len(fields) >= 2 and not line.startswith("#") and fields[1] != "-":
                names.add(fields[1])
    return names


def is_stub(name):
    path = os.path.join(ROOT, "src", "binding", "idl", name + ".idl")
    with open(path, encoding="utf-8") as idl:
        text = idl.read()
    # Comments first, then the interface's own extended attributes.
    lines = [line for line in text.splitlines() if not line.lstrip().startswith("//")]
    return bool(re.match(r"\s*\[([^\]]*\b)?Stub\b", "\n".join(lines)))


def named_interfaces(sentence, names):
    return sorted({word for word in re.findall(r"\b[A-Z][A-Za-z0-9]+\b", sentence) if word in names})


PAGE = os.path.join(ROOT, "docs", "architecture.md")


def page_claims():
    with open(PAGE, encoding="utf-8") as page:
        text = " ".join(page.read().split())
    names = interface_names()
    bound, unbound = [], []
    # A claim runs from the last sentence or clause break before it.
    for match in re.finditer(r"([^.;]*?) are (not )?bound for page scripts", text):
        listed = named_interfaces(match.group(1), names)
        (unbound if match.group(2) else bound).extend(listed)
    return bound, unbound


class DocsBindingsTest(unittest.TestCase):
    def test_the_page_names_bindings_as_they_are(self):
        bound, unbound = page_claims()
        self.assertTrue(bound, "no sentence of docs/architecture.md says which interfaces are bound for page scripts")
        for name in bound:
            self.assertFalse(is_stub(name), f"docs/architecture.md says {name} is bound for page scripts; its interface file is a stub")
        for name in unbound:
            self.assertTrue(is_stub(name), f"{name} is bound now: say so in docs/architecture.md")


if __name__ == "__main__":
    sys.exit(unittest.main())
