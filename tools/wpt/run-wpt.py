#!/usr/bin/env python3
"""Runs the web-platform script tests through vexa-snapshot and checks the
passes against the checked-in list.

    run-wpt.py --suite DIR --snapshot PATH [--expectations FILE]
               [--write-expectations FILE] [--workers N] [--timeout MS]
               [--results FILE] [--expected-only] [--runs N] [--verbose] [PREFIX ...]

The suite folder (the shared wpt folder) holds the pages, the harness, its
server (serve.py), selection.tsv (page, folder, part) and
chromium-passes.tsv.gz (page, subtest: what a full browser passes). The
suite's server runs inside this process on a free loopback port; each page
is loaded by `vexa-snapshot --dump-dom` in a process of its own (with a data
directory of its own, so storage and cookies start empty) and its results
are read from the dump, where the suite's reporter writes them once the
harness completes. PREFIX arguments choose pages by the start of their path.

The expectations file lists the subtests that pass: a page's path on a
line, then each of its passing subtests on a line that starts with a tab,
or "page<TAB>*" for every subtest the browser passes there with the
exceptions listed ('#' starts a comment line; the file's head says more). A listed subtest that does not pass fails the
run; a pass not listed is counted and reported with the command that
refreshes the list. --write-expectations FILE writes this run's passes,
keeping the lines of pages this run did not load. --expected-only loads only
the pages that hold a listed pass (every page that could fail the check).
--runs N loads the pages N times and counts a subtest as passing only when
it passed every time (for --write-expectations: no subtest that passes only
now and then is listed).

Prints one line per folder: the subtests the engine passes of those the
browser passes, and the same in total; pages that ended without results are
listed. Exit status 0 without regressions, 1 with some, 2 when the suite or
the program cannot be used. A missing suite prints "conformance suite not
found" and exits 0.
"""

import argparse
import collections
import concurrent.futures
import gzip
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

RESULT = re.compile(r"__WPT_BEGIN__(.*?)__WPT_END__", re.S)
STATUS = {0: "PASS", 1: "FAIL", 2: "TIMEOUT", 3: "NOTRUN", 4: "PRECONDITION_FAILED"}
HARNESS = {0: "OK", 1: "ERROR", 2: "TIMEOUT", 3: "PRECONDITION_FAILED"}
HERE = os.path.dirname(os.path.abspath(__file__))
FONTS_CONF = os.path.join(HERE, "..", "..", "tests", "platform", "canvas", "font", "fonts.conf")


def clean_name(name):
    """A subtest name as the browser's list writes it: lone surrogates become
    U+FFFD, and tabs and line breaks spaces."""
    text = name.encode("utf-16", "surrogatepass").decode("utf-16", "replace")
    return text.replace("\t", " ").replace("\n", " ").replace("\r", " ")


def subtest_names(tests):
    """(name, status, message) per subtest; a repeated name gets " #2", " #3"."""
    out = []
    seen = set()
    for name, status, message in tests:
        name = clean_name(str(name))
        key, n = name, 2
        while key in seen:
            key = "%s #%d" % (name, n)
            n += 1
        seen.add(key)
        out.append((key, STATUS.get(status, str(status)), message or ""))
    return out


def read_selection(suite):
    pages = []
    with open(os.path.join(suite, "selection.tsv"), encoding="utf-8") as file:
        for line in file:
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= 2 and fields[0]:
                pages.append((fields[0], fields[1]))
    return pages


def read_browser_passes(path):
    """The browser's (page, subtest) passes: "page<TAB>subtest" lines after a header."""
    pairs = set()
    with gzip.open(path, "rt", encoding="utf-8") as file:
        for line in file:
            line = line.rstrip("\n")
            if "\t" not in line:
                continue
            page, subtest = line.split("\t", 1)
            if page == "path" and subtest == "subtest":
                continue
            pairs.add((page, subtest))
    return pairs


class QuietServer(http.server.ThreadingHTTPServer):
    # A page host that ends a page closes its connections, some mid-answer.
    def handle_error(self, request, client_address):
        pass


def start_server(suite, hold_ms):
    """The suite's own server (serve.py) on a free loopback port, in a thread."""
    sys.path.insert(0, suite)
    import serve  # noqa: E402 (the suite's module)
    sys.path.pop(0)
    serve.Handler.root = os.path.abspath(suite)
    # The reporter's hold on the page's load lasts as long as the page may.
    serve.Handler.hold_ms = hold_ms
    server = QuietServer(("127.0.0.1", 0), serve.Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


LONG_PAGE = re.compile(r'<meta\s+name=["\']?timeout["\']?\s+content=["\']?long|^// META:\s*timeout=long', re.M | re.I)
LONG_FACTOR = 4


def page_limit(args, page):
    """The page's limit in milliseconds: a page that declares a long timeout
    (a meta element, or a "META: timeout=long" line of a script test) gets
    LONG_FACTOR times the limit, as its own harness waits that much longer."""
    path = os.path.join(args.suite, page.split("?", 1)[0].split("#", 1)[0])
    candidates = [path]
    for wrapped in (".any.html", ".any.worker.html", ".window.html", ".worker.html"):
        if path.endswith(wrapped):
            candidates.append(path[:-len(wrapped)] + (".window.js" if wrapped == ".window.html" else ".any.js"))
    for candidate in candidates:
        try:
            with open(candidate, encoding="utf-8", errors="replace") as file:
                if LONG_PAGE.search(file.read(8192)):
                    return args.timeout * LONG_FACTOR
        except OSError:
            continue
    return args.timeout


def run_page(args, base, scratch, index, page):
    """One page in vexa-snapshot: a record with the outcome and the subtests."""
    data_dir = os.path.join(scratch, "page-%d" % index)
    os.makedirs(data_dir, exist_ok=True)
    limit = page_limit(args, page)
    command = [args.snapshot, "--dump-dom", "--size", "800x600", "--timeout", str(limit),
               "--data-dir", data_dir, base + page]
    start = time.time()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    try:
        out, err = process.communicate(timeout=limit * 3 / 1000.0 + 10)
        rc = process.returncode
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        rc = "killed"
    shutil.rmtree(data_dir, ignore_errors=True)
    record = {"path": page, "secs": round(time.time() - start, 2), "rc": rc,
              "stderr": "\n".join(err.decode("utf-8", "replace").splitlines()[-3:])[-400:]}
    match = RESULT.search(out.decode("utf-8", "replace"))
    data = None
    if match:
        try:
            data = json.loads(match.group(1))
        except ValueError:
            data = None
    if data is not None:
        record.update(outcome="complete", harness=HARNESS.get(data.get("status"), str(data.get("status"))),
                      message=data.get("message"), tests=subtest_names(data.get("tests", [])))
    else:
        if rc == "killed":
            outcome = "hang"
        elif isinstance(rc, int) and (rc < 0 or rc >= 128):
            outcome = "crash"
        else:
            outcome = "timeout" if rc == 0 or "within" in record["stderr"] else "error"
        record.update(outcome=outcome, harness=None, message=None, tests=[])
    return record


def read_expectations(path, browser_by_page):
    """(page, subtest) pairs of the expectations file. A page's line is
    followed by one line per passing subtest, each after a tab; a page line
    that ends in a tab and "*" stands for every subtest the browser passes on
    the page, and its lines then start "-" (one of them that does not pass)
    or "+" (a pass the browser does not have)."""
    pairs = set()
    if not path or not os.path.exists(path):
        return pairs
    page, every = None, False
    with open(path, encoding="utf-8") as file:
        for line in file:
            line = line.rstrip("\n")
            if line.startswith("\t"):
                if page is None:
                    continue
                name = line[1:]
                if not every:
                    pairs.add((page, name))
                elif name.startswith("-"):
                    pairs.discard((page, name[1:]))
                elif name.startswith("+"):
                    pairs.add((page, name[1:]))
            elif line and not line.startswith("#"):
                page, every = line, line.endswith("\t*")
                if every:
                    page = page[:-2]
                    pairs.update((page, name) for name in browser_by_page.get(page, ()))
    return pairs


def write_expectations(path, pairs, browser_by_page):
    """Each page in the shorter of the two forms of read_expectations."""
    by_page = collections.defaultdict(set)
    for page, subtest in pairs:
        by_page[page].add(subtest)
    with open(path, "w", encoding="utf-8") as file:
        file.write("# The web-platform script subtests that pass: a page's line, then one line\n"
                   "# per passing subtest after a tab. A page line ending in a tab and * stands\n"
                   "# for every subtest the browser passes on the page (the suite's\n"
                   "# chromium-passes.tsv.gz), less the lines \"-NAME\" and with \"+NAME\".\n"
                   "# Remade by tools/wpt/run-wpt.py --write-expectations.\n")
        for page in sorted(by_page):
            names = by_page[page]
            theirs = browser_by_page.get(page, set())
            missing = theirs - names
            extra = names - theirs
            if theirs and len(missing) + len(extra) < len(names):
                file.write(page + "\t*\n")
                for name in sorted(missing):
                    file.write("\t-" + name + "\n")
                for name in sorted(extra):
                    file.write("\t+" + name + "\n")
            else:
                file.write(page + "\n")
                for name in sorted(names):
                    file.write("\t" + name + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--suite", required=True)
    parser.add_argument("--snapshot", required=True, help="the vexa-snapshot program")
    parser.add_argument("--expectations")
    parser.add_argument("--write-expectations")
    parser.add_argument("--workers", type=int, default=min(2 * (os.cpu_count() or 1), 8))
    parser.add_argument("--timeout", type=int, default=14000, help="vexa-snapshot --timeout (ms)")
    parser.add_argument("--results", help="write one JSON line per page here")
    parser.add_argument("--expected-only", action="store_true")
    parser.add_argument("--runs", type=int, default=1, help="load the pages this many times; a subtest passes "
                        "when it passed every time")
    parser.add_argument("--retries", type=int, default=2, help="load a page whose listed passes failed again, "
                        "at most this many times")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("prefixes", nargs="*")
    args = parser.parse_args()

    suite = os.path.abspath(args.suite)
    if not os.path.isfile(os.path.join(suite, "selection.tsv")):
        print("conformance suite not found: %s" % suite)
        return 0
    if not os.access(args.snapshot, os.X_OK):
        print("run-wpt.py: cannot run %s" % args.snapshot, file=sys.stderr)
        return 2

    selection = read_selection(suite)
    folder_of = dict(selection)
    browser = read_browser_passes(os.path.join(suite, "chromium-passes.tsv.gz"))
    browser_by_page = collections.defaultdict(set)
    for page, subtest in browser:
        browser_by_page[page].add(subtest)
    expected = read_expectations(args.expectations, browser_by_page)
    expected_pages = {page for page, _ in expected}
    chosen = [page for page, _ in selection
              if not args.prefixes or any(page.startswith(p) for p in args.prefixes)]
    pages = [page for page in chosen if not args.expected_only or page in expected_pages]

    os.environ.setdefault("FONTCONFIG_FILE", os.path.abspath(FONTS_CONF))
    server, base = start_server(suite, args.timeout * LONG_FACTOR)
    scratch = tempfile.mkdtemp(prefix="vexa-wpt-")
    started = time.time()
    records = {}
    # Subtests that passed in every run (--runs): one that passes only now
    # and then is not counted.
    steady = None
    try:
        for _ in range(max(1, args.runs)):
            records = {}
            with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.workers)) as pool:
                futures = {pool.submit(run_page, args, base, scratch, i, page): page for i, page in enumerate(pages)}
                for future in concurrent.futures.as_completed(futures):
                    record = future.result()
                    records[record["path"]] = record
            passed = {(page, name) for page in pages for name, status, _ in records[page]["tests"] if status == "PASS"}
            steady = passed if steady is None else steady & passed
        # A page holding a listed pass that failed is loaded again, two at a
        # time, up to --retries times: on a busy machine a page near its limit
        # may time out once. A listed pass seen on a retry counts; nothing else
        # does, so the lists written never grow from a retry.
        for _ in range(0 if args.write_expectations else args.retries):
            failing = sorted({page for page, name in expected if page in records and (page, name) not in steady})
            if not failing:
                break
            with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(2, args.workers))) as pool:
                futures = [pool.submit(run_page, args, base, scratch, len(pages) + i, page)
                           for i, page in enumerate(failing)]
                for future in concurrent.futures.as_completed(futures):
                    record = future.result()
                    records[record["path"]] = record
                    steady |= {(record["path"], name) for name, status, _ in record["tests"]
                               if status == "PASS" and (record["path"], name) in expected}
    finally:
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)
    elapsed = time.time() - started

    if args.results:
        with open(args.results, "w", encoding="utf-8") as file:
            for page in pages:
                file.write(json.dumps(records[page]) + "\n")

    status_of = {}
    for page in pages:
        for name, status, message in records[page]["tests"]:
            status_of[(page, name)] = (status, message)
    passes = steady

    # Per folder: engine passes of the browser's passes, and passes only the
    # engine has. Pages not loaded (--expected-only) count as passing nothing.
    ran = set(pages)
    counted = set(chosen)
    counts = collections.OrderedDict()
    for page, folder in selection:
        if page in counted:
            counts.setdefault(folder, [0, 0, 0])
    for page, subtest in browser:
        if page in counted:
            entry = counts[folder_of[page]]
            entry[1] += 1
            entry[0] += (page, subtest) in passes
    for page, subtest in passes:
        if (page, subtest) not in browser:
            counts[folder_of[page]][2] += 1
    total = [sum(c[i] for c in counts.values()) for i in range(3)]
    width = max([len(f) for f in counts] + [5])
    print("%-*s  engine / browser passes" % (width, "folder"))
    for folder, (both, theirs, ours) in counts.items():
        ratio = "%5.1f%%" % (100.0 * both / theirs) if theirs else "     -"
        extra = "  (+%d the browser fails)" % ours if ours else ""
        print("%-*s  %6d / %6d  %s%s" % (width, folder, both, theirs, ratio, extra))
    ratio = "%5.1f%%" % (100.0 * total[0] / total[1]) if total[1] else "-"
    print("%-*s  %6d / %6d  %s  (+%d the browser fails)" % (width, "total", total[0], total[1], ratio, total[2]))

    unfinished = [(records[p]["outcome"], p) for p in pages if records[p]["outcome"] != "complete"]
    harness_timeouts = [p for p in pages if records[p].get("harness") == "TIMEOUT"]
    print("%d pages in %.0f s; %d ended without results, %d with the harness timed out"
          % (len(pages), elapsed, len(unfinished), len(harness_timeouts)))
    if len(pages) < len(chosen):
        print("(%d pages without a listed pass were not loaded: they count as passing nothing)"
              % (len(chosen) - len(pages)))
    for outcome, page in sorted(unfinished):
        print("  %s: %s" % (outcome, page))

    regressions = []
    for page, subtest in sorted(expected):
        if page in ran and (page, subtest) not in passes:
            status, message = status_of.get((page, subtest), (records[page]["outcome"].upper()
                                                               if records[page]["outcome"] != "complete" else "MISSING", ""))
            regressions.append((page, subtest, status, message))
    new = sorted(p for p in passes if p not in expected)

    if args.verbose:
        for page, subtest in sorted(browser):
            if page in ran and (page, subtest) not in passes:
                status, message = status_of.get((page, subtest), ("MISSING", ""))
                print("FAIL %s\t%s\t%s %s" % (page, subtest, status, (message or "")[:200].replace("\n", " ")))

    if args.write_expectations:
        kept = {pair for pair in read_expectations(args.write_expectations, browser_by_page) if pair[0] not in ran}
        write_expectations(args.write_expectations, passes | kept, browser_by_page)
        print("wrote %d passes to %s" % (len(passes | kept), args.write_expectations))

    if regressions:
        print("%d expected passes no longer pass:" % len(regressions))
        for page, subtest, status, message in regressions:
            print("  %s\t%s: %s %s" % (page, subtest, status, (message or "")[:200].replace("\n", " ")))
    if new and not args.write_expectations:
        print("%d subtests pass that are not listed; to list them:" % len(new))
        print("  %s --suite %s --snapshot %s --expectations %s --write-expectations %s %s"
              % (sys.argv[0], args.suite, args.snapshot, args.expectations, args.expectations or "FILE",
                 " ".join(args.prefixes)))
    return 1 if regressions else 0


if __name__ == "__main__":
    sys.exit(main())
