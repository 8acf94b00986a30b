#!/usr/bin/env python3
"""Runs JavaScript benchmarks on kestrone and on a peer shell, side by side.

Two kinds of input, in one run:
  --octane DIR   the Octane suite (base.js and the benchmark files): each
                 benchmark's score, CPU time and peak memory on both engines;
  --dir DIR      (repeatable) a directory of standalone .js files: each file's
                 CPU time and peak memory on both engines.
Each file runs --runs times (default 2) on each engine, the engines taking
turns and the first engine changing from run to run, so that a change in the
machine's load falls on both; the best figure of the runs is kept (highest
score, least CPU time, least peak memory). The table gives the ratios
(speed: peer CPU / kestrone CPU, or kestrone score / peer score; memory:
kestrone / peer) and their geometric means over the files both finished.
CPU time and peak RSS come from /usr/bin/time, not from the scripts. Not a CTest test: run it by hand on an optimized build
(scripts/build.sh builds RelWithDebInfo by default).

usage: bench/js-suites/run.py [--kestrone PATH] [--peer PATH] [--octane DIR]
           [--dir DIR]... [--runs N] [--timeout S] [--only NAME]...
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OCTANE_BENCHMARKS = ["richards", "deltablue", "navier-stokes", "box2d", "crypto", "raytrace",
                     "splay", "earley-boyer", "regexp", "pdfjs", "gbemu", "code-load", "zlib",
                     "typescript", "mandreel"]
# Benchmarks whose source is split over several files, loaded in this order
# (the order of the suite's own run.js).
OCTANE_SOURCES = {
    "gbemu": ["gbemu-part1.js", "gbemu-part2.js"],
    "zlib": ["zlib.js", "zlib-data.js"],
    "typescript": ["typescript.js", "typescript-input.js", "typescript-compiler.js"],
}
# Shells differ in their host functions: zlib's start-up code names `read`,
# which some shells lack. The prelude defines it when missing (the benchmark
# never calls it).
PRELUDE = """if (typeof read === 'undefined')
  this.read = function () { throw new Error('read is not available'); };
"""
TAIL = """BenchmarkSuite.RunSuites({
  NotifyResult: function (name, result) { print('RESULT ' + name + ' ' + result); },
  NotifyError: function (name, error) { print('ERROR ' + name + ' ' + error); },
  NotifyScore: function (score) { print('SCORE ' + score); }
});
"""


class Outcome:
    def __init__(self, cpu=None, rss=None, score=None, error=""):
        self.cpu = cpu      # seconds of user + system time
        self.rss = rss      # peak resident set, KiB
        self.score = score  # Octane score, or None
        self.error = error


def run(command, timeout):
    """Runs command under /usr/bin/time (whose own small process is what the
    shell is started from, so the peak memory is the shell's); returns an
    Outcome with its CPU time and peak memory."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".time") as timing:
        try:
            done = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", timing.name] + command,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            return Outcome(error="timeout")
        figures = [line.split() for line in timing.read().splitlines() if len(line.split()) == 3]
    stdout = done.stdout.decode("utf-8", "replace")
    stderr = done.stderr.decode("utf-8", "replace")
    if not figures:
        return Outcome(error="no timing")
    user, system, peak = figures[-1]
    outcome = Outcome(float(user) + float(system), int(peak))
    error = re.search(r"^ERROR (.*)$", stdout, re.M)
    result = re.search(r"^RESULT \S+ ([0-9.]+)$", stdout, re.M)
    if result:
        outcome.score = float(result.group(1))
    if error:
        outcome.error = error.group(1)[:70]
    elif done.returncode != 0:
        lines = (stderr.strip() or stdout.strip()).splitlines()
        outcome.error = ("exit %d: " % done.returncode) + (lines[-1][:60] if lines else "")
    return outcome


def best(outcomes):
    """The best figures of the runs that finished without error."""
    good = [o for o in outcomes if not o.error]
    if not good:
        return Outcome(error=outcomes[0].error if outcomes else "not run")
    scores = [o.score for o in good if o.score is not None]
    return Outcome(min(o.cpu for o in good), min(o.rss for o in good), max(scores) if scores else None)


def side_by_side(jobs, kestrone, peer, runs, timeout):
    """jobs: (name, arguments). Returns [(name, kestrone Outcome, peer Outcome)]."""
    results = []
    for name, arguments in jobs:
        outcomes = {"kestrone": [], "peer": []}
        engines = [("kestrone", kestrone), ("peer", peer)]
        for attempt in range(runs):
            order = engines if attempt % 2 == 0 else engines[::-1]
            for engine, shell in order:
                if shell:
                    outcomes[engine].append(run([shell] + arguments, timeout))
        results.append((name, best(outcomes["kestrone"]),
                        best(outcomes["peer"]) if peer else Outcome(error="no peer")))
        report_line(results[-1])
    return results


def ratio(a, b):
    return a / b if a and b else None


def cell(value, fmt):
    return fmt % value if value is not None else "-"


def geometric_mean(values):
    values = [v for v in values if v]
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else None


def median(values):
    values = sorted(v for v in values if v)
    if not values:
        return None
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


HEADER = "%-22s %9s %9s %7s %8s %8s %7s %9s %9s %6s" % (
    "file", "kes", "peer", "speed", "kes s", "peer s", "cpu", "kes KiB", "peer KiB", "mem")


def speed_of(k, p):
    """Kestrone's speed relative to the peer: the score ratio when both have
    scores, otherwise the inverse CPU-time ratio."""
    if k.score is not None and p.score is not None:
        return ratio(k.score, p.score)
    return ratio(p.cpu, k.cpu) if not k.error and not p.error else None


def report_line(result):
    name, k, p = result
    speed = speed_of(k, p)
    cpu = ratio(p.cpu, k.cpu) if not k.error and not p.error else None
    print("%-22s %9s %9s %7s %8s %8s %7s %9s %9s %6s" % (
        name[:22], cell(k.score, "%.0f"), cell(p.score, "%.0f"), cell(speed, "%.2f"),
        cell(k.cpu if not k.error else None, "%.2f"), cell(p.cpu if not p.error else None, "%.2f"),
        cell(cpu, "%.2f"), cell(k.rss if not k.error else None, "%d"), cell(p.rss if not p.error else None, "%d"),
        cell(ratio(k.rss, p.rss) if not k.error and not p.error else None, "%.2f")))
    for engine, outcome in (("kestrone", k), ("peer", p)):
        if outcome.error and outcome.error != "no peer":
            print("    %s: %s" % (engine, outcome.error))
    sys.stdout.flush()


def summarize(title, results):
    both = [(k, p) for _, k, p in results if not k.error and not p.error]
    speed = geometric_mean([speed_of(k, p) for k, p in both])
    memory = [ratio(k.rss, p.rss) for k, p in both]
    finished = sum(1 for _, k, _ in results if not k.error)
    print("%s: kestrone finished %d of %d; over the %d both finished: speed ratio (geometric mean) %s, "
          "memory ratio median %s, geometric mean %s; median peak KiB kestrone %s, peer %s" % (
              title, finished, len(results), len(both), cell(speed, "%.2f"), cell(median(memory), "%.2f"),
              cell(geometric_mean(memory), "%.2f"), cell(median([k.rss for k, _ in both]), "%d"),
              cell(median([p.rss for _, p in both]), "%d")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrone", default=os.path.join(ROOT, "build", "tools", "kestrone"))
    parser.add_argument("--peer", default=shutil.which("duk"), help="the peer shell (default: duk on PATH)")
    parser.add_argument("--octane", default=os.path.join(ROOT, "..", "shared", "bench", "octane"),
                        help="the Octane folder; 'none' skips it")
    parser.add_argument("--dir", action="append", default=[], help="a folder of standalone .js files")
    parser.add_argument("--runs", type=int, default=2)
    parser.add_argument("--timeout", type=int, default=300, help="seconds per run")
    parser.add_argument("--only", action="append", default=[], help="only these benchmarks or file names")
    args = parser.parse_args()

    if not os.access(args.kestrone, os.X_OK):
        print("kestrone shell not found at %s: build it first (kestrone-shell target)" % args.kestrone)
        return 1
    if not args.peer or not os.access(args.peer, os.X_OK):
        print("no peer shell: only kestrone is run")
        args.peer = None
    print("kestrone: %s; peer: %s; %d runs each, best kept; timeout %d s" % (
        args.kestrone, args.peer or "-", args.runs, args.timeout))

    with tempfile.TemporaryDirectory() as scratch:
        if args.octane != "none" and os.path.isfile(os.path.join(args.octane, "base.js")):
            prelude = os.path.join(scratch, "prelude.js")
            tail = os.path.join(scratch, "tail.js")
            with open(prelude, "w") as f:
                f.write(PRELUDE)
            with open(tail, "w") as f:
                f.write(TAIL)
            jobs = []
            for name in OCTANE_BENCHMARKS:
                if args.only and name not in args.only:
                    continue
                sources = [os.path.join(args.octane, f) for f in OCTANE_SOURCES.get(name, [name + ".js"])]
                if all(os.path.isfile(source) for source in sources):
                    jobs.append((name, [prelude, os.path.join(args.octane, "base.js")] + sources + [tail]))
            print("\nOctane (%s): speed = score ratio" % args.octane)
            print(HEADER)
            summarize("Octane", side_by_side(jobs, args.kestrone, args.peer, args.runs, args.timeout))
        elif args.octane != "none":
            print("octane suite not found at %s: skipped" % args.octane)

        for folder in args.dir:
            files = sorted(f for f in os.listdir(folder) if f.endswith(".js")
                           and (not args.only or f in args.only or f[:-3] in args.only))
            jobs = [(f[:-3], [os.path.join(folder, f)]) for f in files]
            print("\n%s: speed = peer CPU time / kestrone CPU time" % folder)
            print(HEADER)
            summarize(folder, side_by_side(jobs, args.kestrone, args.peer, args.runs, args.timeout))
    return 0


if __name__ == "__main__":
    sys.exit(main())
