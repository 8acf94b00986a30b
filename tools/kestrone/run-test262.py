#!/usr/bin/env python3
"""Runs test262 files in the kestrone shell and compares with an expectations file.

Each test's metadata block (/*--- ... ---*/) decides how it runs: its
includes (after assert.js and sta.js, plus doneprintHandle.js for async
tests), its flags (onlyStrict and noStrict pick one mode, raw runs the text
alone, module and async as their names say; other tests run both sloppy and
strict), and a negative phase and type (the run must fail with an uncaught
error of that type, which the shell prints as "Type: message"). Results are
printed by folder. The expectations file lists known failures, one
"path  reason" per line ('#' starts a comment); only a failure not listed
there is a regression and makes the exit status 1.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

METADATA = re.compile(r"/\*---(.*?)---\*/", re.S)


def parse_list(value):
    value = value.strip()
    if value.startswith("[") and value.endswith("]"):
        return [item.strip() for item in value[1:-1].split(",") if item.strip()]
    return [value] if value else []


def read_metadata(text):
    """The keys the runner needs from the YAML-like block: includes, flags,
    features (flow or block lists) and negative {phase, type}."""
    meta = {"includes": [], "flags": [], "features": [], "negative": None}
    match = METADATA.search(text)
    if not match:
        return meta
    current = None
    for line in match.group(1).splitlines():
        if not line.strip():
            continue
        indented = line[0] in " \t"
        stripped = line.strip()
        if not indented:
            key, _, value = stripped.partition(":")
            current = key.strip()
            if current in ("includes", "flags", "features"):
                meta[current] = parse_list(value)
            elif current == "negative":
                meta["negative"] = {}
            continue
        if stripped.startswith("- ") and current in ("includes", "flags", "features"):
            meta[current].append(stripped[2:].strip())
        elif current == "negative":
            key, _, value = stripped.partition(":")
            meta["negative"][key.strip()] = value.strip()
    return meta


def modes_of(flags):
    if "raw" in flags or "module" in flags:
        return ["raw"]
    if "onlyStrict" in flags:
        return ["strict"]
    if "noStrict" in flags:
        return ["sloppy"]
    return ["sloppy", "strict"]


def run_one(shell, harness, path, text, meta, mode, timeout):
    """(passed, detail) of one run of one test."""
    if "module" in meta["flags"]:
        return False, "modules are not run by the shell yet"
    parts = []
    if mode != "raw":
        names = ["assert.js", "sta.js"]
        if "async" in meta["flags"]:
            names.append("doneprintHandle.js")
        names += [name for name in meta["includes"] if name not in names]
        for name in names:
            with open(os.path.join(harness, name), encoding="utf-8") as file:
                parts.append(file.read())
    body = "\n".join(parts + [text])
    if mode == "strict":
        body = '"use strict";\n' + body
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False, encoding="utf-8") as file:
        file.write(body)
        script = file.name
    try:
        completed = subprocess.run([shell, script], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return False, "timed out"
    finally:
        os.unlink(script)
    errors = completed.stderr.strip().splitlines()
    first_error = errors[-1] if errors else ""
    negative = meta["negative"]
    if negative:
        expected = negative.get("type", "")
        if completed.returncode == 1 and first_error.startswith(expected + ":"):
            return True, ""
        return False, "expected %s (%s), got status %d %s" % (
            expected, negative.get("phase", "?"), completed.returncode, first_error)
    if completed.returncode != 0:
        return False, first_error or "status %d" % completed.returncode
    if "async" in meta["flags"] and "Test262:AsyncTestComplete" not in completed.stdout:
        return False, "async test did not complete"
    return True, ""


def read_expectations(path):
    expected = {}
    if not path:
        return expected
    with open(path, encoding="utf-8") as file:
        for line in file:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, reason = line.partition(" ")
            expected[name] = reason.strip()
    return expected


def collect(root, paths):
    files = []
    for path in paths:
        full = os.path.join(root, path)
        if os.path.isfile(full):
            files.append(path)
            continue
        for directory, _, names in os.walk(full):
            for name in names:
                if name.endswith(".js") and "_FIXTURE" not in name:
                    files.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shell", required=True)
    parser.add_argument("--suite", required=True, help="folder with harness/ and test/")
    parser.add_argument("--expectations")
    parser.add_argument("--timeout", type=float, default=10)
    parser.add_argument("paths", nargs="*", default=["."], help="files or folders under test/")
    options = parser.parse_args()

    tests_root = os.path.join(options.suite, "test")
    harness = os.path.join(options.suite, "harness")
    if not os.path.isdir(tests_root):
        print("conformance suite not found: %s" % options.suite)
        return 0
    expectations = read_expectations(options.expectations)
    by_folder = {}
    regressions = []
    fixed = []
    for relative in collect(tests_root, options.paths):
        with open(os.path.join(tests_root, relative), encoding="utf-8") as file:
            text = file.read()
        meta = read_metadata(text)
        details = []
        for mode in modes_of(meta["flags"]):
            passed, detail = run_one(options.shell, harness, relative, text, meta, mode, options.timeout)
            if not passed:
                details.append("%s: %s" % (mode, detail))
        folder = os.path.dirname(relative) or "."
        counts = by_folder.setdefault(folder, [0, 0])
        if details:
            counts[1] += 1
            if relative not in expectations:
                regressions.append((relative, "; ".join(details)))
        else:
            counts[0] += 1
            if relative in expectations:
                fixed.append(relative)
    total_pass = sum(c[0] for c in by_folder.values())
    total_fail = sum(c[1] for c in by_folder.values())
    for folder in sorted(by_folder):
        passed, failed = by_folder[folder]
        print("%-60s pass %5d  fail %5d" % (folder, passed, failed))
    print("total: pass %d, fail %d (%d expected)" % (total_pass, total_fail, total_fail - len(regressions)))
    for relative in fixed:
        print("now passes (remove from the expectations): %s" % relative)
    for relative, detail in regressions:
        print("REGRESSION %s: %s" % (relative, detail))
    return 1 if regressions else 0


if __name__ == "__main__":
    sys.exit(main())
