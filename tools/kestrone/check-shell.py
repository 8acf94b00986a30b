#!/usr/bin/env python3
"""Checks the kestrone shell from the outside: -e texts and files in one
realm, print, load, the exit status and "Name: message" of an uncaught error,
and --dump-bytecode."""

import os
import subprocess
import sys
import tempfile

shell = sys.argv[1]
failures = []


def check(arguments, stdout=None, stderr=None, status=0, contains=None):
    completed = subprocess.run([shell] + arguments, capture_output=True, text=True, timeout=60)
    problems = []
    if completed.returncode != status:
        problems.append("status %d, expected %d" % (completed.returncode, status))
    if stdout is not None and completed.stdout != stdout:
        problems.append("stdout %r, expected %r" % (completed.stdout, stdout))
    if stderr is not None and completed.stderr != stderr:
        problems.append("stderr %r, expected %r" % (completed.stderr, stderr))
    for piece in contains or []:
        if piece not in completed.stdout:
            problems.append("stdout lacks %r:\n%s" % (piece, completed.stdout))
    if problems:
        failures.append("%s: %s" % (" ".join(arguments), "; ".join(problems)))


check(["-e", "print(1+2)"], stdout="3\n")
check(["-e", 'print(2147483647 + 1, 65536 * 65536, 1 / (0 * -5), 10 / 2, parseInt("0x1f"), parseFloat("1e999"))'],
      stdout="2147483648 4294967296 -Infinity 5 31 Infinity\n")
check(["-e", "let x;", "-e", "var x;"], stderr="SyntaxError: Identifier 'x' has already been declared\n", status=1)
check(["-e", "print(y); let y"], stderr="ReferenceError: Cannot access 'y' before initialization\n", status=1)
check(["-e", "const c = 1; c = 2"], stderr="TypeError: Assignment to constant variable 'c'\n", status=1)
check(["-e", "print(1); throw 2; print(3)", "-e", "print(4)"], stdout="1\n4\n", stderr="2\n", status=1)
check(["-e", "function f(n){return n<2?n:f(n-1)+f(n-2)} print(f(20))"], stdout="6765\n")
check(["-e", "function r(){ r() } r()", "-e", "print('next')"],
      stdout="next\n", stderr="RangeError: Maximum call stack size exceeded\n", status=1)
check(["-e", "1 +"], stderr="SyntaxError: Unexpected end of input \n", status=1)
check(["/nonexistent/script.js"], status=2)
check(["--dump-bytecode", "-e", "var a = 1, b = a + 2"],
      contains=["StoreGlobal source=r5", "LoadGlobal dst=r2", "Add left=r2 right=r6 dst=r1", "StoreGlobal source=r1",
                "Return value=r0"])
check(["--dump-bytecode", "-e", "{ let i = 0, s = 0; while (i < 10) { s = s + i; i = i + 1 } }"],
      contains=["JumpIfNotRelation target=@160 left=r4 right=r7", "Add left=r5 right=r4 dst=r0"])

with tempfile.TemporaryDirectory() as directory:
    library = os.path.join(directory, "library.js")
    with open(library, "w") as file:
        file.write("var loaded = 5; print('loading');")
    main = os.path.join(directory, "main.js")
    with open(main, "w") as file:
        file.write("print(loaded + 1);")
    check(["-e", "load(%r)" % library, main], stdout="loading\n6\n")

for failure in failures:
    print("FAIL " + failure)
sys.exit(1 if failures else 0)
