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

    bench/page/run-snapshot-load.py [--snapshot build/tools/vexa-snapshot] [--runs 5] [--text-sizes 1,10,50]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--snapshot", default="build/tools/vexa-snapshot")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--text-sizes", default="", help="sizes in MB of the text pages, e.g. 1,10,50")
    options = parser.parse_args()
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


if __name__ == "__main__":
    main()
