#!/usr/bin/env python3
"""Page load to PNG through vexa-snapshot: a generated page of about 100 KB
(headings, paragraphs with inline markup, lists, tables and decorated boxes)
loaded from a file and written as a PNG, several runs; prints the median
wall time and the peak RSS of the runs. The baseline of the same run is an
empty page through the same program, so the page's own cost shows as a
ratio to it.

With --text-sizes (megabytes, e.g. 1,10,50) it also loads pages of plain
text in paragraphs of 80 words, one run each, and prints for each the wall
time, the peak RSS and the peak RSS per byte of page, whole and less the
empty page's.

With --unit-sizes (megabytes, e.g. 1,5) it loads pages of one repeated unit
of three elements and three text nodes (a div holding a paragraph with a
link, then a newline) at 800x600, one run each, and prints the wall time,
the peak RSS per input byte (whole and less the empty page's) and the live
collected data per unit: the largest heap in use the collector reports
after a collection (GC_PRINT_STATS), which comes after the load, less the
empty page's. With --census it then prints, for the first of those pages,
the collected blocks still reachable after the load by kind and block size
(vexa-snapshot --heap-census: C++ classes by their virtual tables, other
blocks as scanned or pointer-free), per unit beside the totals.

With --corpus DIR it loads every .html/.htm page under DIR (a documentation
set, e.g. a Debian package's HTML manual under /usr/share/doc) to a PNG
at 800x600, --runs times each, and prints per page the median wall time,
the peak memory of the whole process tree and the peak per input byte;
then the geometric means and the style-sharing counts the engine reports
(VEXA_STYLE_SHARING_STATS). With --peer COMMAND the same pages go through a
second program, a command line whose {page} (the file's path), {url} (its
file: URL), {png}, {width} and {height} are filled in, side by side with the
ratios engine / peer, e.g. for a headless browser:

    --peer 'chromium --headless --screenshot={png} --window-size={width},{height} {url}'

Two peaks per program: the largest single process's peak RSS (exact, from
the kernel), and the whole process tree's, sampled every few milliseconds
as the sum of the resident sets of the program and all its descendants
(at least the largest process's peak). The engine is one process, so its
two are the same. (Proportional set sizes would split shared pages fairly
between a browser's processes, but they also split them with every other
program on the machine, so they change with the machine's load.)

The engine's processor time per kind of work (VEXA_PASS_TIMES: script,
HTML parsing, style, layout, painting) is printed per page in the corpus
mode, from the first run, with the totals; script time is what the page's
scripts cost apart from the passes they start. Both programs also load an
empty page, and each page's wall time less that start-up is printed beside
the whole.

With --doc-set python3 the corpus is a documentation set with its scripts:
Debian's python3-doc HTML (/usr/share/doc/python3-doc/html; each page loads
jQuery, underscore and Sphinx's scripts), the pages of DOC_SETS below; the
runner says so when the package is missing.

    bench/page/run-snapshot-load.py [--snapshot build/tools/vexa-snapshot] [--runs 5] [--text-sizes 1,10,50] [--unit-sizes 1,5] [--census]
    bench/page/run-snapshot-load.py --corpus /usr/share/doc/valgrind/html [--limit 40] [--runs 3] [--peer COMMAND]
    bench/page/run-snapshot-load.py --doc-set python3 [--runs 3] [--peer COMMAND]
"""
import argparse
import math
import os
import pathlib
import re
import shlex
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def generated_page(size=100 * 1024):
    parts = ["<!DOCTYPE html><html><head><title>Load</title></head><body>"]
    total = len(parts[0])
    i = 0
    while total < size:
        n = str(i)
        part = (
            f"<div class=a id=a{n} style='border:1px solid #888;border-radius:6px;"
            f"box-shadow:2px 2px 4px #aaa;margin:8px;padding:4px;background:#f{i % 10}f'>"
            f"<h2>Heading {n}</h2><p>Some <b>bold</b> and <i>italic</i> text with a "
            f"<a href='/l/{n}'>link</a> &amp; an entity.</p>"
            f"<ul><li>one<li>two<li>three</ul>"
            f"<table><tr><td>cell {n}<td>cell<tr><td>row<td>two</table></div>\n"
        )
        parts.append(part)
        total += len(part)
        i += 1
    parts.append("</body></html>")
    return "".join(parts)


WORDS = ("the quick brown fox jumps over a lazy dog while the engine lays out "
         "each line of this page of text in paragraphs").split()


def text_page(size):
    """Paragraphs of 80 words drawn from a short list, about size bytes."""
    parts = ["<!DOCTYPE html><html><body>"]
    total = len(parts[0])
    i = 0
    while total < size:
        words = [WORDS[(i * 7 + j * 3 + j * j) % len(WORDS)] for j in range(80)]
        part = "<p>" + " ".join(words) + "</p>\n"
        parts.append(part)
        total += len(part)
        i += 1
    parts.append("</body></html>")
    return "".join(parts)


def unit_page(size):
    """A div holding a paragraph with a link, then a newline, repeated to
    about size bytes; returns the page and its number of units."""
    parts = ["<!DOCTYPE html><html><head><title>Units</title></head><body>\n"]
    total = len(parts[0])
    units = 0
    while total < size:
        part = f'<div class="item"><p>Item {units} <a href="/x/{units}">link</a></p></div>\n'
        parts.append(part)
        total += len(part)
        units += 1
    parts.append("</body></html>\n")
    return "".join(parts), units


# Documentation sets with their scripts: (directory, Debian package, pages).
# The largest pages of the library reference and a spread of the others.
DOC_SETS = {
    "python3": ("/usr/share/doc/python3-doc/html", "python3-doc", [
        "library/stdtypes.html", "library/os.html", "library/functions.html", "library/re.html",
        "library/typing.html", "library/unittest.html", "library/argparse.html", "library/subprocess.html",
        "library/datetime.html", "library/string.html", "library/collections.html", "library/itertools.html",
        "reference/datamodel.html", "reference/expressions.html", "reference/compound_stmts.html",
        "tutorial/introduction.html", "tutorial/controlflow.html", "tutorial/datastructures.html",
        "tutorial/classes.html", "howto/logging.html", "faq/programming.html", "glossary.html",
        "whatsnew/3.11.html", "index.html", "library/index.html",
    ]),
}

PASS_TIMES = re.compile(r"pass times \(CPU ms\): script ([0-9.]+) parse ([0-9.]+) style ([0-9.]+) layout ([0-9.]+) paint ([0-9.]+)")
PASS_KINDS = ("script", "parse", "style", "layout", "paint")


def pass_times(errors):
    """The engine's pass-times line as kind -> CPU ms, or None."""
    match = PASS_TIMES.search(errors)
    return dict(zip(PASS_KINDS, (float(value) for value in match.groups()))) if match else None


IN_USE = re.compile(r"In-use heap: \d+% \((\d+) KiB pointers \+ (\d+) KiB other\)")


def run_with_heap_stats(snapshot, page, output, width, height, timeout_ms=600000):
    """One load at width x height with the collector's statistics on:
    (wall s, peak RSS MB, largest heap in use after a collection in bytes)."""
    command = [snapshot, "--timeout", str(timeout_ms), "--width", str(width), "--height", str(height),
               page, "-o", output]
    start = time.monotonic()
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=errors,
                                   env=dict(os.environ, GC_PRINT_STATS="1"))
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - start
        if status != 0:
            sys.exit(f"{snapshot} {page} failed with status {status}")
        errors.seek(0)
        text = errors.read().decode("utf-8", "replace")
    in_use = max((int(a) + int(b) for a, b in IN_USE.findall(text)), default=0) * 1024
    return wall, usage.ru_maxrss / 1024.0, in_use


def run_once(snapshot, page, output, timeout_ms=60000):
    start = time.monotonic()
    command = [snapshot, page, "-o", output]
    # A limit far above the load's own time: a busy machine does not fail
    # the run.
    command[1:1] = ["--timeout", str(timeout_ms)]
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"{snapshot} {page} failed with status {status}")
    return wall, usage.ru_maxrss / 1024.0


def measure(snapshot, page, output, runs):
    walls, peaks = [], []
    for _ in range(runs):
        wall, peak = run_once(snapshot, page, output)
        walls.append(wall)
        peaks.append(peak)
    return statistics.median(walls), max(peaks)


PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")


def process_children():
    """Parent pid -> child pids of every process now running."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    return children


def process_rss_kb(pid):
    """The resident set of one process in KB, 0 once it is gone."""
    try:
        with open(f"/proc/{pid}/statm") as statm:
            return int(statm.read().split()[1]) * PAGE_SIZE // 1024
    except OSError:
        return 0


class TreeSampler(threading.Thread):
    """Samples the summed RSS of a process and its descendants until stopped."""

    def __init__(self, root, interval=0.005):
        super().__init__(daemon=True)
        self.root = root
        self.interval = interval
        self.peak_kb = 0
        self.largest_tree = 1
        self.done = threading.Event()

    def run(self):
        while not self.done.is_set():
            children = process_children()
            tree, pending = [], [self.root]
            while pending:
                pid = pending.pop()
                tree.append(pid)
                pending.extend(children.get(pid, ()))
            self.peak_kb = max(self.peak_kb, sum(process_rss_kb(pid) for pid in tree))
            self.largest_tree = max(self.largest_tree, len(tree))
            self.done.wait(self.interval)


def run_tree(command, timeout_s, env=None):
    """Runs command; returns (ok, wall seconds, (largest process's peak RSS MB,
    the tree's peak summed RSS MB), stderr text)."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=errors, env=env,
                                   start_new_session=True)
        sampler = TreeSampler(process.pid)
        sampler.start()
        timer = threading.Timer(timeout_s, lambda: os.killpg(process.pid, 9))
        timer.start()
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - start
        timer.cancel()
        sampler.done.set()
        sampler.join()
        errors.seek(0)
        text = errors.read().decode("utf-8", "replace")
    largest = usage.ru_maxrss / 1024.0
    return status == 0, wall, (largest, max(largest, sampler.peak_kb / 1024.0)), text


def load_average():
    try:
        return " ".join(f"{value:.2f}" for value in os.getloadavg())
    except OSError:
        return "unknown"


def geometric_mean(values):
    values = [value for value in values if value > 0]
    return math.exp(sum(math.log(value) for value in values) / len(values)) if values else float("nan")


def corpus_pages(directory, limit):
    pages = sorted(path for path in pathlib.Path(directory).rglob("*")
                   if path.suffix.lower() in (".html", ".htm") and path.is_file())
    return pages[:limit] if limit else pages


def measure_corpus(command_for, pages, runs, timeout_s, env=None):
    """Per page: (median wall s, max peak RSS MB, max tree RSS MB, stderr of
    the first run) or None."""
    results = []
    for page in pages:
        walls, rss, tree, first_errors = [], [], [], ""
        for run in range(runs):
            ok, wall, peaks, errors = run_tree(command_for(page), timeout_s, env)
            if not ok:
                walls = []
                break
            walls.append(wall)
            rss.append(peaks[0])
            tree.append(peaks[1])
            if run == 0:
                first_errors = errors
        results.append((statistics.median(walls), max(rss), max(tree), first_errors) if walls else None)
    return results


def sharing_counts(errors):
    """The engine's style-sharing line as name -> count."""
    counts = {}
    for line in errors.splitlines():
        if line.startswith("style sharing:"):
            for item in line.split(":", 1)[1].split():
                name, _, value = item.partition("=")
                counts[name] = counts.get(name, 0) + int(value)
    return counts


def run_corpus(options, output):
    if options.doc_set:
        directory, package, names = DOC_SETS[options.doc_set]
        if not os.path.isdir(directory):
            sys.exit(f"the {options.doc_set} documentation set needs the Debian package {package}"
                     f" (apt-get install {package}): {directory} is missing")
        options.corpus = directory
        pages = [pathlib.Path(directory) / name for name in names if (pathlib.Path(directory) / name).is_file()]
        pages = pages[:options.limit] if options.limit else pages
    else:
        pages = corpus_pages(options.corpus, options.limit)
    if not pages:
        sys.exit(f"no .html or .htm pages under {options.corpus}")
    width, height = options.width, options.height

    def engine_command(page):
        return [options.snapshot, "--timeout", "60000", "--width", str(width), "--height", str(height),
                str(page), "-o", output]

    def peer_command(page):
        text = options.peer.format(page=shlex.quote(str(page)), url=shlex.quote(page.resolve().as_uri()),
                                   png=shlex.quote(output), width=width, height=height)
        return ["/bin/sh", "-c", text]

    env = dict(os.environ, VEXA_STYLE_SHARING_STATS="1", VEXA_PASS_TIMES="1")
    print(f"load average before: {load_average()}")
    with tempfile.TemporaryDirectory(prefix="vexa-load-empty-") as empty_directory:
        empty = pathlib.Path(empty_directory) / "empty.html"
        empty.write_text("<!DOCTYPE html><html><body></body></html>")
        engine_start = measure_corpus(engine_command, [empty], options.runs, 120, env)[0]
        peer_start = measure_corpus(peer_command, [empty], options.runs, 120)[0] if options.peer else None
    engine = measure_corpus(engine_command, pages, options.runs, 120, env)
    peer = measure_corpus(peer_command, pages, options.runs, 120) if options.peer else None
    if engine_start:
        print(f"start-up (an empty page): engine {engine_start[0] * 1000:.1f} ms, {engine_start[2]:.1f} MB"
              + (f"; peer {peer_start[0] * 1000:.1f} ms, {peer_start[2]:.1f} MB" if peer_start else ""))

    header = f"{'page':<36}{'KB':>7}{'wall ms':>9}{'less st':>8}{'RSS MB':>8}{'tree MB':>8}{'B/B':>7}"
    header += "".join(f"{kind:>8}" for kind in PASS_KINDS)
    if peer:
        header += f"{'peer ms':>9}{'less st':>8}{'RSS MB':>8}{'tree MB':>8}{'wall x':>8}{'RSS x':>7}{'tree x':>7}"
    print(header)
    pass_totals = dict.fromkeys(PASS_KINDS, 0.0)
    less_start = {"engine": [], "peer": []}
    ratios = {"wall": [], "rss": [], "tree": []}
    walls, rss_peaks, tree_peaks, per_byte = [], [], [], []
    totals = {}
    for index, page in enumerate(pages):
        name = str(page.relative_to(options.corpus))
        size = page.stat().st_size
        result = engine[index]
        if not result:
            print(f"{name[-35:]:<36}{size / 1024:>7.1f}  failed")
            continue
        wall, rss, tree, errors = result
        for key, value in sharing_counts(errors).items():
            totals[key] = totals.get(key, 0) + value
        walls.append(wall)
        rss_peaks.append(rss)
        tree_peaks.append(tree)
        per_byte.append(rss * 1048576 / max(size, 1))
        ours_less = wall - engine_start[0] if engine_start else float("nan")
        less_start["engine"].append(ours_less)
        line = (f"{name[-35:]:<36}{size / 1024:>7.1f}{wall * 1000:>9.1f}{ours_less * 1000:>8.1f}{rss:>8.1f}{tree:>8.1f}"
                f"{per_byte[-1]:>7.0f}")
        times = pass_times(errors)
        for kind in PASS_KINDS:
            line += f"{times[kind]:>8.1f}" if times else f"{'-':>8}"
            if times:
                pass_totals[kind] += times[kind]
        if peer:
            other = peer[index]
            if other:
                ratios["wall"].append(wall / other[0])
                ratios["rss"].append(rss / other[1])
                ratios["tree"].append(tree / other[2] if other[2] else float("nan"))
                theirs_less = other[0] - peer_start[0] if peer_start else float("nan")
                less_start["peer"].append(theirs_less)
                line += (f"{other[0] * 1000:>9.1f}{theirs_less * 1000:>8.1f}{other[1]:>8.1f}{other[2]:>8.1f}"
                         f"{ratios['wall'][-1]:>8.3f}{ratios['rss'][-1]:>7.3f}{ratios['tree'][-1]:>7.3f}")
            else:
                line += "  peer failed"
        print(line)
    print(f"{len(walls)} of {len(pages)} pages; geometric means: wall {geometric_mean(walls) * 1000:.1f} ms,"
          f" peak RSS {geometric_mean(rss_peaks):.1f} MB,"
          f" {geometric_mean(per_byte):.0f} bytes of peak RSS per input byte")
    print("engine CPU ms over the pages by kind of work: "
          + ", ".join(f"{kind} {pass_totals[kind]:.1f}" for kind in PASS_KINDS))
    if peer:
        print(f"ratios engine / peer over {len(ratios['wall'])} pages (geometric means): wall {geometric_mean(ratios['wall']):.3f},"
              f" largest process's peak RSS {geometric_mean(ratios['rss']):.3f}, whole tree's summed RSS {geometric_mean(ratios['tree']):.3f}")
        print(f"wall less start-up, summed over the pages: engine {sum(less_start['engine']) * 1000:.1f} ms,"
              f" peer {sum(less_start['peer']) * 1000:.1f} ms")
    print(f"load average after: {load_average()}")
    if totals:
        shared = totals.pop("shared", 0)
        text = totals.pop("text", 0)
        refused = sum(totals.values())
        print(f"style sharing (first run of each page): {shared} elements shared a sibling's style, {text} text"
              f" parents took a shared text style; {refused} refused: "
              + ", ".join(f"{name} {count}" for name, count in sorted(totals.items(), key=lambda item: -item[1])))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--snapshot", default="build/tools/vexa-snapshot")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--text-sizes", default="", help="sizes in MB of the text pages, e.g. 1,10,50")
    parser.add_argument("--unit-sizes", default="",
                        help="sizes in MB of the div/p/link pages whose live data per unit is reported, e.g. 1,5")
    parser.add_argument("--census", action="store_true",
                        help="with --unit-sizes: the reachable collected blocks by kind on the first unit page")
    parser.add_argument("--corpus", help="a directory of .html/.htm pages to load instead of the generated page")
    parser.add_argument("--limit", type=int, default=0, help="at most this many corpus pages (0: all)")
    parser.add_argument("--doc-set", choices=sorted(DOC_SETS),
                        help="a documentation set with its scripts as the corpus (see DOC_SETS)")
    parser.add_argument("--peer", help="a second program's command line for the corpus, with {page} {url} {png} {width} {height}")
    parser.add_argument("--width", type=int, default=800)
    parser.add_argument("--height", type=int, default=600)
    options = parser.parse_args()
    if options.corpus or options.doc_set:
        with tempfile.TemporaryDirectory(prefix="vexa-load-bench-") as directory:
            run_corpus(options, os.path.join(directory, "out.png"))
        return
    with tempfile.TemporaryDirectory(prefix="vexa-load-bench-") as directory:
        page = os.path.join(directory, "page.html")
        empty = os.path.join(directory, "empty.html")
        with open(page, "w") as out:
            out.write(generated_page())
        with open(empty, "w") as out:
            out.write("<!DOCTYPE html><html><body></body></html>")
        output = os.path.join(directory, "out.png")
        base_wall, base_peak = measure(options.snapshot, empty, output, options.runs)
        wall, peak = measure(options.snapshot, page, output, options.runs)
        size = os.path.getsize(page)
        print(f"{'case':<24}{'wall ms':>10}{'peak RSS MB':>14}{'wall ratio':>12}{'RSS ratio':>11}")
        print(f"{'empty page (baseline)':<24}{base_wall * 1000:>10.1f}{base_peak:>14.1f}{1.0:>12.2f}{1.0:>11.2f}")
        print(f"{f'{size // 1024} KB page':<24}{wall * 1000:>10.1f}{peak:>14.1f}"
              f"{wall / base_wall:>12.2f}{peak / base_peak:>11.2f}")
        sizes = [float(text) for text in options.text_sizes.split(",") if text.strip()]
        if sizes:
            print(f"{'text page':<24}{'wall s':>10}{'peak RSS MB':>14}{'bytes/byte':>12}{'less empty':>11}")
        for megabytes in sizes:
            text = os.path.join(directory, "text.html")
            with open(text, "w") as out:
                out.write(text_page(int(megabytes * 1024 * 1024)))
            length = os.path.getsize(text)
            wall, peak = run_once(options.snapshot, text, output, timeout_ms=600000)
            print(f"{f'{megabytes:g} MB of text':<24}{wall:>10.1f}{peak:>14.1f}"
                  f"{peak * 1048576 / length:>12.1f}{(peak - base_peak) * 1048576 / length:>11.1f}")
        sizes = [float(text) for text in options.unit_sizes.split(",") if text.strip()]
        if sizes:
            _, unit_base_peak, base_in_use = run_with_heap_stats(options.snapshot, empty, output, options.width, options.height)
            print(f"{'div/p/link page':<24}{'wall s':>10}{'peak RSS MB':>14}{'bytes/byte':>12}{'less empty':>11}"
                  f"{'units':>9}{'live B/unit':>13}")
        for megabytes in sizes:
            units_path = os.path.join(directory, "units.html")
            markup, units = unit_page(int(megabytes * 1024 * 1024))
            with open(units_path, "w") as out:
                out.write(markup)
            length = os.path.getsize(units_path)
            wall, peak, in_use = run_with_heap_stats(options.snapshot, units_path, output, options.width, options.height)
            print(f"{f'{megabytes:g} MB':<24}{wall:>10.1f}{peak:>14.1f}{peak * 1048576 / length:>12.1f}"
                  f"{(peak - unit_base_peak) * 1048576 / length:>11.1f}{units:>9}{(in_use - base_in_use) / units:>13.0f}")
        if sizes and options.census:
            print_census(options, directory, sizes[0], output)


def class_of_address(kind, names):
    """A census kind given as file+0xoffset (a first word into a loaded
    object whose symbol dladdr cannot see): the class whose virtual table
    that is, from the file's symbol table (nm), else the kind as given."""
    match = re.fullmatch(r"(/\S+)\+0x([0-9a-f]+)", kind)
    if not match:
        return kind
    path, offset = match.group(1), int(match.group(2), 16)
    if path not in names:
        names[path] = {}
        try:
            listing = subprocess.run(["nm", "-C", "--defined-only", path], check=True,
                                     capture_output=True, text=True).stdout
        except (OSError, subprocess.CalledProcessError):
            listing = ""
        for line in listing.splitlines():
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[2].startswith("vtable for "):
                # A virtual table's address point is two words into it.
                names[path][int(parts[0], 16) + 16] = parts[2][len("vtable for "):]
    return names[path].get(offset, f"{kind} (scanned)")


def print_census(options, directory, megabytes, output):
    """The reachable collected blocks by kind after loading the unit page
    of megabytes, with bytes per unit (the empty page's blocks included)."""
    units_path = os.path.join(directory, "units.html")
    markup, units = unit_page(int(megabytes * 1024 * 1024))
    with open(units_path, "w") as out:
        out.write(markup)
    command = [options.snapshot, "--timeout", "600000", "--width", str(options.width), "--height",
               str(options.height), "--heap-census", units_path, "-o", output]
    text = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    names = {}
    print(f"reachable collected blocks after loading the {megabytes:g} MB div/p/link page ({units} units)")
    print(f"{'bytes':>12}{'per unit':>10}{'blocks':>10}{'per unit':>10}{'size':>7}  kind")
    for line in text.splitlines():
        fields = line.split(None, 3)
        if len(fields) < 3 or not fields[0].isdigit():
            continue
        total, count = int(fields[0]), int(fields[1])
        size, kind = (fields[2], fields[3]) if len(fields) == 4 and fields[2].isdigit() else ("", " ".join(fields[2:]))
        kind = class_of_address(kind, names)
        print(f"{total:>12}{total / units:>10.1f}{count:>10}{count / units:>10.2f}{size:>7}  {kind}")


if __name__ == "__main__":
    main()
