#!/usr/bin/env python3
"""Writes the kestrone shell's code-ordering list (kestrone/tools/shell/text-order.txt).

The shell is linked (by lld, each function of the engine in a section of its
own) with its functions in the order of this list, so that the code a run
executes sits together: the kernel maps a program's code in 64 KiB
runs around each page it touches, and with the functions of a start-up spread
over the whole 1.6 MiB of code nearly all of it became resident even for an
empty script. The list names the functions that runs of the shell execute,
found with valgrind's callgrind: first those of an empty script, most executed
first, then those of the Octane benchmarks given (the suite is read in place):
each benchmark in turn adds those it runs that are not listed yet, those that
more of the benchmarks run first and those the same benchmarks run together.
A benchmark thus finds the code it runs in few 64 KiB runs (the start-up
code, the earlier benchmarks' code it shares, its own), where listing the
benchmarks' code by heat alone spread each one over all of it: the small
benchmarks, whose peak memory is most their code, come first. Before the
benchmarks come the short standalone scripts of --scripts (by default the
micro suite, bench/js-suites/micro): the interpreter's core and the builtins
such scripts share then follow the start-up code, instead of lying where the
first benchmark that ran each happened to put it; the script whose code not
listed yet is smallest goes first, and so on. Functions that
are gone since the list was made are ignored by the linker; re-run this
script when the engine's code has changed much.

With --keep-order the current list is refreshed rather than made anew: the
empty script's functions move to the front (those already listed in their
listed order, then the new ones), the rest keeps its order, and functions the
benchmarks run that the list lacks are added at its end, hottest first. That
gathers code renamed or added since the list was made without reshuffling the
hot code of the benchmarks, whose pages a new order may spread.

usage: make-text-order.py SHELL [--suite DIR] [--scripts DIR] [--jobs N] [--keep-order] [NAME...]
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
DEFAULT_BENCHMARKS = ["richards", "crypto", "raytrace", "navier-stokes", "regexp", "deltablue", "box2d",
                      "earley-boyer", "splay", "gbemu", "code-load", "pdfjs"]
# The C runtime's entry point and the start and exit code of its first object
# (frame_dummy shares that object's one code section with the exit's
# __do_global_dtors_aux): they run in every start, but the profiles do not
# name them.
ENTRY = ["_start", "frame_dummy"]


def executed_functions(profile, binary):
    """The functions of `binary` that ran in a callgrind profile, with the
    instructions each executed itself."""
    objects, names, current, name, costs = {}, {}, None, None, {}
    after_call = False
    with open(profile) as f:
        for line in f:
            line = line.rstrip("\n")
            match = re.match(r"^(ob|cob)=\((\d+)\)(?: (.*))?$", line)
            if match:
                if match.group(3):
                    objects[match.group(2)] = match.group(3)
                if match.group(1) == "ob":
                    current = objects.get(match.group(2))
                continue
            # A name is given where its number first appears, which may be a
            # call's target (cfn=).
            match = re.match(r"^(fn|cfn)=\((\d+)\)(?: (.*))?$", line)
            if match:
                if match.group(3):
                    names[match.group(2)] = match.group(3)
                if match.group(1) == "fn":
                    # Recursion levels are listed apart as name'N.
                    name = names.get(match.group(2), "").split("'")[0]
                    if not (current and os.path.realpath(current) == binary and name
                            and not name.startswith("0x")):
                        name = None
                    elif name not in costs:
                        costs[name] = 0
                continue
            if line.startswith("calls="):
                after_call = True
                continue
            match = re.match(r"^[+-]?\d+ (\d+)$", line)
            if match:
                # The line after calls= is the call's inclusive cost.
                if name and not after_call:
                    costs[name] += int(match.group(1))
                after_call = False
    return costs


def profile(shell, arguments, scratch, label):
    out = os.path.join(scratch, label + ".callgrind")
    subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out, shell]
                   + arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return executed_functions(out, os.path.realpath(shell))


def code_sizes(binary):
    """The size in bytes of each function of `binary`, by its symbol name."""
    listing = subprocess.run(["nm", "-S", "--defined-only", binary], stdout=subprocess.PIPE,
                             universal_newlines=True, check=True).stdout
    sizes = {}
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in "tTwW":
            sizes.setdefault(fields[3], int(fields[1], 16))
    return sizes


def is_empty_script(path):
    """Whether a script holds nothing but comments and blank lines (the
    empty script's profile covers it)."""
    with open(path) as f:
        return all(not line.strip() or line.strip().startswith("//") for line in f)


def is_listed(name):
    """Whether a function goes on the list: not the cold parts split off a
    function, which a run seldom reaches."""
    return not (name.endswith(".cold") or ".cold." in name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("shell")
    parser.add_argument("--suite", default=os.path.join(ROOT, "..", "shared", "bench", "octane"))
    parser.add_argument("--scripts", default=os.path.join(ROOT, "bench", "js-suites", "micro"),
                        help="a directory of standalone scripts profiled before the benchmarks ('' for none)")
    parser.add_argument("--output", default=os.path.join(HERE, "text-order.txt"))
    parser.add_argument("--keep-order", action="store_true",
                        help="refresh the current list instead of making a new one")
    parser.add_argument("--jobs", type=int, default=4, help="profiles run at once")
    parser.add_argument("names", nargs="*", default=DEFAULT_BENCHMARKS)
    args = parser.parse_args()

    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.join(ROOT, "bench", "octane"))
    octane = __import__("run-octane")
    with tempfile.TemporaryDirectory() as scratch:
        empty = os.path.join(scratch, "empty.js")
        tail = os.path.join(scratch, "tail.js")
        # Like bench/js-suites/micro/startup.js: a comment line only.
        with open(empty, "w") as f:
            f.write("// Nothing: the time and memory of a start.\n")
        with open(tail, "w") as f:
            # Scores print through toFixed above 100 and toPrecision below:
            # under valgrind they come out small, natively large, so the
            # profiles take both paths.
            f.write(octane.TAIL + "BenchmarkSuite.FormatScore(1000);\nBenchmarkSuite.FormatScore(10);\n")
        # The empty script's functions first, the most executed first, so
        # that the hottest code shares the fewest pages and cache sets; then
        # the benchmarks' others.
        first = profile(args.shell, [empty], scratch, "empty")
        runs = []
        if args.scripts:
            for script in sorted(os.listdir(args.scripts)):
                path = os.path.join(args.scripts, script)
                if script.endswith(".js") and os.path.getsize(path) and not is_empty_script(path):
                    runs.append((script[:-3], [path]))
        scripts = len(runs)
        for name in args.names:
            sources = [os.path.join(args.suite, f) for f in octane.SOURCES.get(name, [name + ".js"])]
            missing = [source for source in sources if not os.path.isfile(source)]
            if missing:
                print("%s: not found, skipped" % missing[0])
                continue
            runs.append((name, [os.path.join(args.suite, "base.js")] + sources + [tail]))
        if len(runs) == scripts:
            # An order of the empty script alone would push every benchmark's
            # code out of the start group: refuse rather than write it.
            sys.exit("no benchmark found in %s: give --suite DIR" % args.suite)
        # Each profile is one process under valgrind: they run side by side.
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            profiles = dict(zip([name for name, _ in runs], pool.map(
                lambda run: profile(args.shell, run[1], scratch, run[0]), runs)))
        heat, users = {}, {}
        for position, name in enumerate(profiles):
            costs = profiles[name]
            total = sum(costs.values()) or 1
            for function, cost in costs.items():
                heat[function] = heat.get(function, 0.0) + cost / total
                users.setdefault(function, []).append(position)
        def hottest_first(functions):
            return sorted(functions, key=lambda function: (-heat.get(function, 0.0), function))
        # The C runtime's code follows the start-up code: left out of the
        # list, it sat alone in a 64 KiB run of its own.
        if args.keep_order:
            with open(args.output) as f:
                current = [line.strip() for line in f if line.strip() and line.strip() not in ENTRY]
            listed = set(current)
            order = [function for function in current if function in first]
            order += hottest_first(set(first) - listed) + ENTRY
            order += [function for function in current if function not in first]
            order += hottest_first(set(heat) - listed - set(first))
        else:
            # Each benchmark in turn adds the functions it runs that are not
            # listed yet: those more benchmarks run first, those the same
            # benchmarks run together, the hottest first.
            def by_users(function):
                return (-len(users[function]), users[function], -heat[function], function)
            order = hottest_first(first) + ENTRY
            listed = set(order)
            def add(name):
                added = sorted(set(profiles[name]) - listed, key=by_users)
                order.extend(added)
                listed.update(added)
            # The scripts take their turns by the code they add: next the one
            # whose functions not listed yet take the fewest bytes, so that
            # the smallest scripts find theirs in the fewest 64 KiB runs
            # after the start-up code (in the scripts' alphabetical order,
            # local-arithmetic.js, the smallest, came eighth, its code spread
            # over four runs more than its size takes).
            sizes = code_sizes(os.path.realpath(args.shell))
            def unlisted_bytes(name):
                return sum(sizes.get(function, 0) for function in set(profiles[name]) - listed)
            names = list(profiles)
            pending = names[:scripts]
            while pending:
                name = min(pending, key=unlisted_bytes)
                pending.remove(name)
                add(name)
            for name in names[scripts:]:
                add(name)

    with open(args.output, "w") as f:
        for function in order:
            if is_listed(function):
                f.write(function + "\n")
    print("%d functions written to %s" % (len(order), args.output))
    return 0


if __name__ == "__main__":
    sys.exit(main())
