#!/usr/bin/env python3
"""Runs the builtin benchmarks (bench/builtins/*.js) on Kestrone and duk side by side.

Each case runs in a process of its own, so that the peak resident memory
(KiB, from /usr/bin/time) belongs to that case alone. For each case the table
gives the time in milliseconds of each engine (the best of --runs), the ratio
kestrone/duk (below 1: Kestrone is faster), both peak memories and their
ratio. The file format is in README.md beside this script. When duk is absent
only Kestrone runs. Not a CTest test: run it by hand on an optimized build
(scripts/build.sh builds RelWithDebInfo by default).

usage: bench/builtins/run-builtins.py [--kestrone PATH] [--duk PATH] [--runs N] [FILE-OR-CASE...]
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# What every benchmark file can use: benchCase, benchAsyncCase, benchNow and the
# benchUnsupported marker. The runner sets benchList and benchOnly.
PRELUDE = """var benchList = %(list)s;
var benchOnly = %(only)s;
var benchUnsupported = { unsupported: true };
function benchNow() {
    if (typeof now === 'function')
        return now();
    return Date.now();
}
function benchCase(name, setup, run) {
    if (benchList) {
        print('CASE ' + name);
        return;
    }
    if (benchOnly !== null && name !== benchOnly)
        return;
    var input = setup ? setup() : undefined;
    var start = benchNow();
    var result = run(input);
    var elapsed = benchNow() - start;
    if (result === benchUnsupported)
        print(name + ' unsupported');
    else
        print(name + ' ' + elapsed.toFixed(1));
}
function benchAsyncCase(name, setup, run) {
    if (benchList) {
        print('CASE ' + name);
        return;
    }
    if (benchOnly !== null && name !== benchOnly)
        return;
    var input = setup ? setup() : undefined;
    var start = benchNow();
    var result = run(input, function () {
        print(name + ' ' + (benchNow() - start).toFixed(1));
    });
    if (result === benchUnsupported)
        print(name + ' unsupported');
}
"""

LINE = re.compile(r"^(\S+) ([0-9.]+|unsupported)$")


def run(command, timeout):
    """Runs command under /usr/bin/time; returns ({case: ms or None}, peak KiB, error text)."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".time") as timing:
        try:
            done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", timing.name] + command,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return {}, None, "timeout"
        memory = None
        lines = [line for line in timing.read().splitlines() if line.strip()]
        if lines and lines[-1].strip().isdigit():
            memory = int(lines[-1])
    results = {}
    for line in done.stdout.splitlines():
        match = LINE.match(line.strip())
        if match:
            value = match.group(2)
            results[match.group(1)] = None if value == "unsupported" else float(value)
    error = ""
    if done.returncode != 0:
        error = (done.stderr.strip().splitlines() or done.stdout.strip().splitlines() or ["exit %d" % done.returncode])[-1]
    return results, memory, error[:90]


def write_prelude(path, list_mode, only):
    with open(path, "w") as f:
        f.write(PRELUDE % {"list": "true" if list_mode else "false",
                           "only": "null" if only is None else "'%s'" % only})


def cases_of(engine, prelude, source, timeout):
    done = subprocess.run([engine, prelude, source], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=timeout)
    return [line[5:].strip() for line in done.stdout.splitlines() if line.startswith("CASE ")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrone", default=os.path.join(ROOT, "build", "tools", "kestrone"))
    parser.add_argument("--duk", default=shutil.which("duk") or "/usr/bin/duk")
    parser.add_argument("--runs", type=int, default=3, help="runs per engine and case; the best time is kept")
    parser.add_argument("--timeout", type=int, default=120, help="seconds per run")
    parser.add_argument("names", nargs="*",
                        help="benchmark files (string.js) or case names; all files by default")
    args = parser.parse_args()

    if not os.access(args.kestrone, os.X_OK):
        print("kestrone shell not found at %s: build it first (kestrone-shell target)" % args.kestrone)
        return 1
    have_duk = os.access(args.duk, os.X_OK)
    if not have_duk:
        print("duk not found: only kestrone is run")

    files = sorted(glob.glob(os.path.join(HERE, "*.js")))
    wanted_files = [n for n in args.names if n.endswith(".js")]
    wanted_cases = [n for n in args.names if not n.endswith(".js")]
    if wanted_files:
        files = [f for f in files if os.path.basename(f) in wanted_files]

    with tempfile.TemporaryDirectory() as scratch:
        prelude = os.path.join(scratch, "prelude.js")
        print("%-24s %10s %10s %7s %12s %12s %7s" % ("case", "kes ms", "duk ms", "ratio",
                                                    "kes KiB", "duk KiB", "mem"))
        for source in files:
            write_prelude(prelude, True, None)
            names = cases_of(args.kestrone, prelude, source, args.timeout)
            if wanted_cases:
                names = [n for n in names if n in wanted_cases]
            if not names:
                continue
            print("%s" % os.path.basename(source), flush=True)
            for name in names:
                write_prelude(prelude, False, name)
                best = {}
                for engine, binary in (("kestrone", args.kestrone), ("duk", args.duk if have_duk else None)):
                    if binary is None:
                        continue
                    for _ in range(args.runs):
                        results, memory, error = run([binary, prelude, source], args.timeout)
                        time = results.get(name)
                        if name in results and time is None:
                            error = "unsupported"
                        elif name not in results and not error:
                            error = "no result"
                        previous = best.get(engine)
                        if previous is None or (time is not None and (previous[0] is None or time < previous[0])):
                            best[engine] = (time, memory, error)
                k = best.get("kestrone", (None, None, "not run"))
                d = best.get("duk", (None, None, "not run"))

                def cell(value, fmt):
                    return fmt % value if value is not None else "-"
                ratio = cell(k[0] / d[0], "%.2f") if k[0] is not None and d[0] else "-"
                memratio = cell(k[1] / d[1], "%.2f") if k[1] and d[1] else "-"
                print("  %-22s %10s %10s %7s %12s %12s %7s" % (
                    name, cell(k[0], "%.1f"), cell(d[0], "%.1f"), ratio,
                    cell(k[1], "%d"), cell(d[1], "%d"), memratio), flush=True)
                for engine, record in (("kestrone", k), ("duk", d)):
                    if record[0] is None and record[2]:
                        print("      %s: %s" % (engine, record[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
