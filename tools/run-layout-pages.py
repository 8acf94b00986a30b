#!/usr/bin/env python3
"""Lays out every page of a folder and compares the boxes with its JSON.

    run-layout-pages.py --snapshot PATH --pages DIR [--expectations FILE]
                        [--write-expectations FILE] [--jobs N] [PAGE ...]

Each DIR/NAME.html is dumped with `vexa-snapshot --dump-layout --size
800x600` and compared with DIR/NAME.json by compare-layout.py (beside this
script; default tolerance 1 px). PAGE arguments choose pages by name.

The expectations file lists the pages known to fail, one a line as
"NAME.html: reason" ('#' starts a comment). A page that fails and is not
listed is a regression and fails the run; a listed page that passes is
reported with the command that refreshes the list, and does not fail it.
--write-expectations FILE writes the list of this run's failures, keeping
the reasons of pages already listed.

Exit status: 0 without regressions, 1 with some, 2 when the pages or the
program cannot be used.
"""

import argparse
import concurrent.futures
import importlib.util
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def load_comparer():
    spec = importlib.util.spec_from_file_location("compare_layout", os.path.join(HERE, "compare-layout.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


compare_layout = load_comparer()


def read_expectations(path):
    """Maps each listed page to its reason."""
    listed = {}
    if not path:
        return listed
    with open(path, encoding="utf-8") as file:
        for line in file:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, reason = line.partition(":")
            listed[name.strip()] = reason.strip()
    return listed


def write_expectations(path, failures, listed):
    with open(path, "w", encoding="utf-8") as file:
        file.write("# Layout pages known to fail, one a line: NAME.html: reason.\n"
                   "# Remade by tools/run-layout-pages.py --write-expectations.\n")
        for name in sorted(failures):
            file.write("%s: %s\n" % (name, listed.get(name) or failures[name]))


def check_page(snapshot, folder, name, timeout_ms):
    """None when the page matches, else a one-line reason."""
    page = os.path.join(folder, name)
    try:
        expected = compare_layout.read_expected(page[: -len(".html")] + ".json")
    except compare_layout.InputError as error:
        return str(error)
    command = [snapshot, "--dump-layout", "--size", "800x600", "--timeout", str(timeout_ms), page]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout_ms / 1000 * 3)
    except subprocess.TimeoutExpired:
        return "vexa-snapshot did not finish"
    if done.returncode != 0:
        lines = done.stderr.strip().splitlines()
        return "vexa-snapshot failed (%d): %s" % (done.returncode, lines[-1] if lines else "")
    report = compare_layout.compare(compare_layout.rectangles_of(done.stdout), expected, 1.0)
    if report:
        more = " (and %d more)" % (len(report) - 1) if len(report) > 1 else ""
        return report[0] + more
    return None


def main(argv):
    parser = argparse.ArgumentParser(description="Compares the layout of test pages with their expected boxes.")
    parser.add_argument("--snapshot", required=True, help="the vexa-snapshot program")
    parser.add_argument("--pages", required=True, help="the folder of NAME.html and NAME.json pages")
    parser.add_argument("--expectations", help="the list of pages known to fail")
    parser.add_argument("--write-expectations", metavar="FILE", help="write this run's failures to FILE")
    parser.add_argument("--jobs", type=int, default=2, help="pages laid out at once (default 2)")
    parser.add_argument("--timeout", type=int, default=20000, help="milliseconds per page (default 20000)")
    parser.add_argument("--verbose", action="store_true", help="name every page with its result")
    parser.add_argument("chosen", nargs="*", metavar="PAGE", help="only these pages (NAME or NAME.html)")
    options = parser.parse_args(argv)

    if not os.access(options.snapshot, os.X_OK):
        print("run-layout-pages: cannot run %s" % options.snapshot, file=sys.stderr)
        return 2
    try:
        names = sorted(n for n in os.listdir(options.pages) if n.endswith(".html"))
        listed = read_expectations(options.expectations)
    except OSError as error:
        print("run-layout-pages: %s" % error, file=sys.stderr)
        return 2
    if options.chosen:
        wanted = {c if c.endswith(".html") else c + ".html" for c in options.chosen}
        names = [n for n in names if n in wanted]
    if not names:
        print("run-layout-pages: no pages in %s" % options.pages, file=sys.stderr)
        return 2

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        results = dict(zip(names, pool.map(
            lambda name: check_page(options.snapshot, options.pages, name, options.timeout), names)))

    failures = {name: reason for name, reason in results.items() if reason is not None}
    regressions = [name for name in names if name in failures and name not in listed]
    new_passes = [name for name in names if name not in failures and name in listed]
    for name in names:
        if name in regressions:
            print("FAIL %s: %s" % (name, failures[name]))
        elif name in new_passes:
            print("NEW PASS %s (listed as: %s)" % (name, listed[name]))
        elif options.verbose:
            print("%s %s%s" % ("known failure" if name in failures else "pass", name,
                               ": " + failures[name] if name in failures else ""))
    if not options.chosen:
        for name in sorted(set(listed) - set(names)):
            print("note: %s is listed but is not a page" % name)
    print("layout pages: %d of %d pass, %d known failures, %d regressions"
          % (len(names) - len(failures), len(names), len(failures) - len(regressions), len(regressions)))
    if new_passes or (regressions and options.expectations):
        print("refresh the list with: %s %s --snapshot %s --pages %s --write-expectations %s"
              % (sys.executable, os.path.abspath(__file__), options.snapshot, options.pages,
                 options.expectations or "FILE"))
    if options.write_expectations:
        # Pages this run did not lay out keep their entries.
        kept = {name: reason for name, reason in listed.items() if name not in results}
        write_expectations(options.write_expectations, dict(kept, **failures), listed)
    return 1 if regressions else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
