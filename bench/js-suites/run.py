#!/usr/bin/env python3
"""Runs JavaScript benchmarks on kestrone and on peer shells, side by side.

Two kinds of input, in one run:
  --octane DIR   the Octane suite (base.js and the benchmark files): each
                 benchmark's score, CPU time and peak memory on every engine;
  --dir DIR      (repeatable) a directory of standalone .js files: each file's
                 CPU time and peak memory on every engine.
The peers are duk (unless --no-duk) and each --peer command line, such as
'node --jitless' (Node.js runs the files through node-shell.js beside this
script, which loads them in one realm and defines print). Each file runs
--runs times (default 2) on each engine, the engines taking turns and the
first engine changing from run to run, so that a change in the machine's load
falls on all; the best figure of the runs is kept (highest score, least CPU
time, least peak memory). The table gives kestrone's ratios to each peer
(speed: peer CPU / kestrone CPU, or kestrone score / peer score; memory:
kestrone / peer) and their geometric means over the files both finished, with
the load average. CPU time (user + system) and peak RSS come from
/usr/bin/time, not from the scripts. Not a CTest test: run it by hand on an
optimized build (scripts/build.sh builds RelWithDebInfo by default).

usage: bench/js-suites/run.py [--kestrone PATH] [--peer COMMAND]... [--no-duk]
           [--octane DIR] [--dir DIR]... [--runs N] [--timeout S]
           [--only NAME]... [--cpus LIST]
"""
import argparse
import math
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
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
        # In a session of its own, so that a run past its time is stopped
        # whole: killing /usr/bin/time alone would leave the engine running
        # beside the runs after it.
        process = subprocess.Popen(["/usr/bin/time", "-f", "%U %S %M", "-o", timing.name] + command,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        try:
            out, err = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            return Outcome(error="timeout")
        done = subprocess.CompletedProcess(process.args, process.returncode, out, err)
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


def forget_cached_code(program):
    """Drops the page cache of an engine's program file and of the shared
    libraries it loads before a run. The kernel maps code in 64 KiB windows
    of the pages cached around each page a run touches, so the same run's
    peak memory depends on how much of the files was cached before: a shell
    just built or copied (the whole file cached) measured up to 1.2 MB more
    than the same shell read from disk. Every engine, peers included (node's
    code is in its library), then starts from its files on disk; pages that
    other processes map stay cached."""
    path = shutil.which(program) or program
    files = [path]
    try:
        listing = subprocess.run(['ldd', path], capture_output=True, text=True, timeout=10).stdout
        files += re.findall(r'=>\s+(/\S+)', listing)
    except (OSError, subprocess.SubprocessError):
        pass
    for name in files:
        try:
            descriptor = os.open(name, os.O_RDONLY)
        except OSError:
            continue
        try:
            os.posix_fadvise(descriptor, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(descriptor)


def best(outcomes):
    """The best figures of the runs that finished without error."""
    good = [o for o in outcomes if not o.error]
    if not good:
        return Outcome(error=outcomes[0].error if outcomes else "not run")
    scores = [o.score for o in good if o.score is not None]
    return Outcome(min(o.cpu for o in good), min(o.rss for o in good), max(scores) if scores else None)


class Engine:
    """A shell to run: its name in the tables and the command that runs the
    files given after it. Node.js runs them through node-shell.js, which
    loads them in one realm and defines print."""
    def __init__(self, name, command):
        self.name = name
        self.command = command

    @staticmethod
    def peer(text):
        command = shlex.split(text)
        program = shutil.which(command[0]) if command else None
        if not program:
            return None
        if os.path.basename(program) in ("node", "nodejs"):
            command = command + [os.path.join(HERE, "node-shell.js")]
        return Engine(" ".join([os.path.basename(command[0])] + [a for a in command[1:] if a.startswith("-")]),
                      [program] + command[1:])


def side_by_side(jobs, engines, runs, timeout, pin):
    """jobs: (name, arguments). Each job runs `runs` times on every engine,
    the engines taking turns and the first one changing from run to run.
    Returns [(name, [best Outcome per engine])]."""
    results = []
    for name, arguments in jobs:
        outcomes = [[] for _ in engines]
        for attempt in range(runs):
            shift = attempt % len(engines)
            for index in list(range(shift, len(engines))) + list(range(shift)):
                forget_cached_code(engines[index].command[0])
                outcomes[index].append(run(pin + engines[index].command + arguments, timeout))
        results.append((name, [best(o) for o in outcomes]))
        report_lines(results[-1], engines)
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


LINE = "%-16s %-16s %9s %8s %9s %7s %6s"
HEADER = LINE % ("file", "engine", "score", "cpu s", "peak KiB", "speed", "mem")


def speed_of(k, p):
    """Kestrone's speed relative to a peer: the score ratio when both have
    scores, otherwise the inverse CPU-time ratio."""
    if k.error or p.error:
        return None
    if k.score is not None and p.score is not None:
        return ratio(k.score, p.score)
    return ratio(p.cpu, k.cpu)


def report_lines(result, engines):
    name, outcomes = result
    k = outcomes[0]
    for index, (engine, outcome) in enumerate(zip(engines, outcomes)):
        good = not outcome.error
        print(LINE % (name[:16] if index == 0 else "", engine.name[:16], cell(outcome.score, "%.0f"),
                      cell(outcome.cpu if good else None, "%.2f"), cell(outcome.rss if good else None, "%d"),
                      cell(speed_of(k, outcome) if index else None, "%.2f"),
                      cell(ratio(k.rss, outcome.rss) if index and good and not k.error else None, "%.2f")))
        if outcome.error:
            print("    %s: %s" % (engine.name, outcome.error))
    sys.stdout.flush()


def load_average():
    return "load average %.1f %.1f %.1f" % os.getloadavg()


def summarize(title, results, engines):
    finished = sum(1 for _, outcomes in results if not outcomes[0].error)
    print("%s: kestrone finished %d of %d (%s)" % (title, finished, len(results), load_average()))
    for index in range(1, len(engines)):
        both = [(o[0], o[index]) for _, o in results if not o[0].error and not o[index].error]
        speeds = [s for s in (speed_of(k, p) for k, p in both) if s]
        memory = [ratio(k.rss, p.rss) for k, p in both]
        print("  beside %s, over the %d both finished: speed ratio geometric mean %s (least %s), "
              "memory ratio median %s, geometric mean %s; median peak KiB kestrone %s, %s %s" % (
                  engines[index].name, len(both), cell(geometric_mean(speeds), "%.2f"),
                  cell(min(speeds) if speeds else None, "%.2f"), cell(median(memory), "%.2f"),
                  cell(geometric_mean(memory), "%.2f"), cell(median([k.rss for k, _ in both]), "%d"),
                  engines[index].name, cell(median([p.rss for _, p in both]), "%d")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrone", default=os.path.join(ROOT, "build", "tools", "kestrone"))
    parser.add_argument("--peer", action="append", default=[],
                        help="another peer shell beside duk, a command line such as 'node --jitless' (repeatable)")
    parser.add_argument("--no-duk", action="store_true", help="leave out duk, the default peer")
    parser.add_argument("--octane", default=os.path.join(ROOT, "..", "shared", "bench", "octane"),
                        help="the Octane folder; 'none' skips it")
    parser.add_argument("--dir", action="append", default=[], help="a folder of standalone .js files")
    parser.add_argument("--runs", type=int, default=2)
    parser.add_argument("--timeout", type=int, default=300, help="seconds per run")
    parser.add_argument("--only", action="append", default=[], help="only these benchmarks or file names")
    parser.add_argument("--cpus", help="run every engine pinned to these processors (taskset -c LIST)")
    args = parser.parse_args()

    if not os.access(args.kestrone, os.X_OK):
        print("kestrone shell not found at %s: build it first (kestrone-shell target)" % args.kestrone)
        return 1
    engines = [Engine("kestrone", [args.kestrone])]
    for text in ([] if args.no_duk else ["duk"]) + args.peer:
        peer = Engine.peer(text)
        if not peer:
            print("peer %s not found: left out" % text)
        elif all(peer.command != e.command for e in engines):
            engines.append(peer)
    pin = ["taskset", "-c", args.cpus] if args.cpus else []
    print("kestrone: %s; peers: %s; %d runs each, best kept; timeout %d s%s; %s" % (
        args.kestrone, ", ".join(" ".join(e.command) for e in engines[1:]) or "-", args.runs, args.timeout,
        "; pinned to processors " + args.cpus if args.cpus else "", load_average()))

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
            summarize("Octane", side_by_side(jobs, engines, args.runs, args.timeout, pin), engines)
        elif args.octane != "none":
            print("octane suite not found at %s: skipped" % args.octane)

        for folder in args.dir:
            files = sorted(f for f in os.listdir(folder) if f.endswith(".js")
                           and (not args.only or f in args.only or f[:-3] in args.only))
            jobs = [(f[:-3], [os.path.join(folder, f)]) for f in files]
            print("\n%s: speed = peer CPU time / kestrone CPU time" % folder)
            print(HEADER)
            summarize(folder, side_by_side(jobs, engines, args.runs, args.timeout, pin), engines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
