#!/usr/bin/env python3
"""Runs the Octane benchmarks in Kestrone and duk, side by side.

For each benchmark it prints the score and the peak resident memory (KiB, from
/usr/bin/time) of each engine and the ratio kestrone/duk. The suite is read in
place from ../shared/bench/octane (relative to the source tree); when it or duk
is absent the script says so and exits 0. Not a CTest test: run it by hand on an
optimized build (scripts/build.sh builds RelWithDebInfo by default).

usage: bench/octane/run-octane.py [--kestrone PATH] [--duk PATH] [--runs N] [NAME...]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_BENCHMARKS = ["richards", "deltablue", "navier-stokes", "box2d",
                      "crypto", "raytrace", "splay", "earley-boyer", "regexp",
                      "pdfjs", "gbemu", "code-load", "zlib", "typescript", "mandreel"]
# Benchmarks whose source is split over several files, loaded in this order
# (the order of the suite's own run.js).
SOURCES = {
    "gbemu": ["gbemu-part1.js", "gbemu-part2.js"],
    "zlib": ["zlib.js", "zlib-data.js"],
    "typescript": ["typescript.js", "typescript-input.js", "typescript-compiler.js"],
}

TAIL = """BenchmarkSuite.RunSuites({
  NotifyResult: function (name, result) { print('RESULT ' + name + ' ' + result); },
  NotifyError: function (name, error) { print('ERROR ' + name + ' ' + error); },
  NotifyScore: function (score) { print('SCORE ' + score); }
});
"""


def run(command, timeout):
    """Runs command under /usr/bin/time; returns (score or None, peak KiB, error text)."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".time") as timing:
        try:
            done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", timing.name] + command,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, None, "timeout"
        memory = None
        lines = [line for line in timing.read().splitlines() if line.strip()]
        if lines and lines[-1].strip().isdigit():
            memory = int(lines[-1])
    output = done.stdout
    error = re.search(r"^ERROR (.*)$", output, re.M)
    result = re.search(r"^RESULT \S+ ([0-9.]+)$", output, re.M)
    if error or not result:
        text = error.group(1) if error else (done.stderr.strip().splitlines() or ["no result"])[-1]
        return None, memory, text[:70]
    return float(result.group(1)), memory, ""


def summary(records):
    """The median score of the runs that gave one, the largest peak memory and
    the first error."""
    scores = sorted(record[0] for record in records if record[0] is not None)
    memories = [record[1] for record in records if record[1]]
    errors = [record[2] for record in records if record[2]]
    score = scores[len(scores) // 2] if scores else None
    return (score, max(memories) if memories else None, errors[0] if errors else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrone", default=os.path.join(ROOT, "build", "tools", "kestrone"))
    parser.add_argument("--duk", default=shutil.which("duk") or "/usr/bin/duk")
    parser.add_argument("--suite", default=os.path.join(ROOT, "..", "shared", "bench", "octane"))
    parser.add_argument("--runs", type=int, default=1, help="runs per engine; the median score is kept")
    parser.add_argument("--timeout", type=int, default=300)
    parser.add_argument("names", nargs="*", default=DEFAULT_BENCHMARKS)
    args = parser.parse_args()

    if not os.path.isfile(os.path.join(args.suite, "base.js")):
        print("octane suite not found at %s: skipped" % args.suite)
        return 0
    if not os.access(args.kestrone, os.X_OK):
        print("kestrone shell not found at %s: build it first (kestrone-shell target)" % args.kestrone)
        return 1
    have_duk = os.access(args.duk, os.X_OK)
    if not have_duk:
        print("duk not found: only kestrone is run")

    with tempfile.TemporaryDirectory() as scratch:
        tail = os.path.join(scratch, "tail.js")
        with open(tail, "w") as f:
            f.write(TAIL)
        base = os.path.join(args.suite, "base.js")

        print("%-14s %10s %10s %7s %12s %12s %7s" % ("benchmark", "kestrone", "duk", "ratio",
                                                    "kes KiB", "duk KiB", "mem"))
        for name in args.names:
            sources = [os.path.join(args.suite, f) for f in SOURCES.get(name, [name + ".js"])]
            if not all(os.path.isfile(source) for source in sources):
                print("%-14s missing" % name)
                continue
            # The engines take turns, run after run, so that a change in the
            # machine's load falls on both; each keeps its median score and
            # its largest peak memory.
            runs = {"kestrone": [], "duk": []}
            commands = (("kestrone", [args.kestrone, base] + sources + [tail]),
                        ("duk", [args.duk, base] + sources + [tail] if have_duk else None))
            for _ in range(args.runs):
                for engine, command in commands:
                    if command is not None:
                        runs[engine].append(run(command, args.timeout))
            best = {engine: summary(records) for engine, records in runs.items() if records}
            k = best.get("kestrone", (None, None, "not run"))
            d = best.get("duk", (None, None, "not run"))

            def cell(value, fmt):
                return fmt % value if value is not None else "-"
            ratio = cell(k[0] / d[0], "%.2f") if k[0] and d[0] else "-"
            memratio = cell(k[1] / d[1], "%.2f") if k[1] and d[1] else "-"
            print("%-14s %10s %10s %7s %12s %12s %7s" % (
                name, cell(k[0], "%.0f"), cell(d[0], "%.0f"), ratio,
                cell(k[1], "%d"), cell(d[1], "%d"), memratio))
            for engine, record in (("kestrone", k), ("duk", d)):
                if record[2]:
                    print("    %s: %s" % (engine, record[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
