#!/usr/bin/env python3
"""Runs small scripts on the kestrone shell and on duk side by side.

For each script it prints the user+system time (seconds) and the peak
resident memory (KiB, from /usr/bin/time) of each engine and the ratios
kestrone/duk. The scripts cover caught throws (a primitive, an Error, and a
primitive thrown three calls deep) and a long array filled in order against
the same array built with push. When duk is
absent the script says so and exits 0. Not a CTest test: run it by hand on an
optimized build.

usage: kestrone/bench/run-scripts-beside-duk.py [--kestrone PATH] [--duk PATH] [--runs N] [NAME...]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

SCRIPTS = {
    "throw-primitive": "for (var i = 0; i < 200000; i++) { try { throw i } catch (e) {} }",
    "throw-error": "for (var i = 0; i < 200000; i++) { try { throw new Error('x') } catch (e) {} }",
    "throw-from-calls": "function c(i) { throw i } function b(i) { c(i) } function a(i) { b(i) }"
    " for (var i = 0; i < 200000; i++) { try { a(i) } catch (e) {} }",
    "long-array-in-order": "var a = new Array(2000000); for (var i = 0; i < a.length; i++) a[i] = i; print(a[1999999])",
    "array-push": "var a = []; for (var i = 0; i < 2000000; i++) a.push(i); print(a[1999999])",
    "long-array-sieve": "var n = 2000000, s = new Array(n); for (var i = 0; i < n; i++) s[i] = true;"
    " for (var p = 2; p * p < n; p++) if (s[p]) for (var m = p * p; m < n; m += p) s[m] = false;"
    " var c = 0; for (var k = 2; k < n; k++) if (s[k]) c++; print(c)",
}


def measure(command, path, runs):
    """The best user+system time and the largest peak RSS over the runs."""
    best_time, peak = None, 0
    for _ in range(runs):
        with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
            completed = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", report.name] + command + [path],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if completed.returncode != 0:
                return None, None, completed.stderr.strip().splitlines()[-1:] or ["failed"]
            user, system, rss = report.read().split()
        seconds = float(user) + float(system)
        best_time = seconds if best_time is None else min(best_time, seconds)
        peak = max(peak, int(rss))
    return best_time, peak, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kestrone", default=os.path.join(ROOT, "build", "tools", "kestrone"))
    parser.add_argument("--duk", default=shutil.which("duk"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("names", nargs="*")
    options = parser.parse_args()
    if not options.duk:
        print("duk not found: nothing to compare with")
        return 0
    names = options.names or list(SCRIPTS)
    print("%-22s %10s %10s %7s %12s %12s %7s" % ("script", "kestrone s", "duk s", "ratio", "kestrone KiB", "duk KiB", "ratio"))
    with tempfile.TemporaryDirectory() as directory:
        for name in names:
            path = os.path.join(directory, name + ".js")
            with open(path, "w") as file:
                file.write(SCRIPTS[name] + "\n")
            ours, our_rss, failure = measure([options.kestrone], path, options.runs)
            theirs, their_rss, their_failure = measure([options.duk], path, options.runs)
            if failure or their_failure:
                print("%-22s failed: %s" % (name, (failure or their_failure)[0]))
                continue
            print("%-22s %10.2f %10.2f %7.2f %12d %12d %7.2f" % (name, ours, theirs, ours / max(theirs, 0.001),
                                                                  our_rss, their_rss, our_rss / max(their_rss, 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
