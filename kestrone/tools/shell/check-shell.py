#!/usr/bin/env python3
"""Checks the kestrone shell from the outside: -e texts and files in one
realm, print, load, the exit status and "Name: message" of an uncaught error,
--dump-bytecode, and module files with their imports."""

import os
import subprocess
import sys
import tempfile

shell = sys.argv[1]
# The lexer/parser checker, when given: it refuses what it cannot read alike.
tokens = sys.argv[2] if len(sys.argv) > 2 else None
failures = []


def check(arguments, stdout=None, stderr=None, status=0, contains=None, timeout=60):
    completed = subprocess.run([shell] + arguments, capture_output=True, text=True, timeout=timeout)
    problems = []
    if completed.returncode != status:
        problems.append("status %d, expected %d" % (completed.returncode, status))
    if stdout is not None and completed.stdout != stdout:
        problems.append("stdout %r, expected %r" % (completed.stdout, stdout))
    # A tuple of texts accepts any one of them.
    if stderr is not None and completed.stderr not in (stderr if isinstance(stderr, tuple) else (stderr,)):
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
      contains=["JumpIfNotRelation target=@168 left=r4 right=r7", "JumpIfRelation target=@80 left=r4 right=r7", "Add left=r5 right=r4 dst=r0"])
# print writes its lines straight to standard output: in the order of the
# calls, after the byte-code dump flushed before the script ran, and whole
# when a line is longer than the pipe holds at once.
check(["--dump-bytecode", "-e", "print('one')", "-e", "print('two', 'x'.repeat(200000).length); print('x'.repeat(300000))"],
      contains=["== <command line>\n", "one\n== <command line>\n", "two 200000\n" + "x" * 300000 + "\n"])

# The libraries the shell opens while a script runs: ICU for locale-aware
# case mapping and formatting, the math library for Math's functions.
check(["-e", "print('i'.toLocaleUpperCase('tr') === '\\u0130', new Intl.NumberFormat('en').format(1234.5), "
      "Math.round(Math.cbrt(27) * Math.exp(0)), Math.atan2(0, -1) === Math.PI)"],
      stdout="true 1,234.5 3 true\n")

# Blocks, loops, switch and try, each probe a process of its own.
for source, stdout, stderr, status in [
    ("(function(){ { let f = () => x; f(); let x = 1 } })()", "",
     "ReferenceError: Cannot access 'x' before initialization\n", 1),
    ("(function(){ { const c = 1; (() => { c = 2 })() } })()", "", "TypeError: Assignment to constant variable 'c'\n", 1),
    ("let f = () => ''; for (let i = 0; i < 3; i = i + 1) { const g = f; f = () => g() + i; continue } print(f())",
     "012\n", "", 0),
    # apply: holes read through the prototype, redefined and mapped arguments.
    ("function f() { return Array.prototype.join.call(arguments, '|') } "
     "Object.defineProperty(Array.prototype, 1, { get: function () { return 'p' }, configurable: true }); "
     "print(f.apply(null, [0, , 2])); delete Array.prototype[1]; "
     "function g(a) { a = 9; return f.apply(null, arguments) } "
     "function h(a) { Object.defineProperty(arguments, 0, { get: function () { return 'got' } }); return f.apply(null, arguments) } "
     "print(g(1, 2), h(1, 2), f.apply(null, { length: 2, 0: 'x', 1: 'y' }))", "0|p|2\n9|2 got|2 x|y\n", "", 0),
    ("print((function(){ try { throw 1 } finally { return 2 } })())", "2\n", "", 0),
    ("try { throw 7 } catch (e) { print(e * 2) }", "14\n", "", 0),
    ("let n = 0; o: for (let i = 0; i < 2; i = i + 1) for (;;) try { break o } finally { n = n + 1 } print(n)", "1\n", "", 0),
    ("function s(x){ let r = ''; switch (x) { case 1: r = r + 'a'; default: r = r + 'd'; case 2: r = r + 'b' } return r } "
     "print(s(1), s(2), s(5))", "adb b db\n", "", 0),
    ("function t(){ 'use strict'; return (() => this)() } print(t())", "undefined\n", "", 0),
    ("with ([1, 2, 3]) print(length)", "3\n", "", 0),
    ("with (null) {}", "", "TypeError: cannot convert null into object\n", 1),
    ("var e = eval; e('var v = 1'); print(v)", "1\n", "", 0),
    ("var e = eval; e('\"use strict\"; var q = 1'); q", "", "ReferenceError: q is not defined\n", 1),
    ("var e = eval; print(e('for (var j = 0; j < 2; j = j + 1) j;'), e('L: while (true) { 5; break L }'), "
     "e('switch (3) { case 1: 7 }'))", "1 5 undefined\n", "", 0),
    ("for (let i = 0, f = () => i; i < 3; i++) print(f(), i)", "0 0\n0 1\n0 2\n", "", 0),
    ("let g; for (let i = 0; i < 3; i++, g = () => i) print(i); print(g())", "0\n1\n2\n3\n", "", 0),
]:
    check(["-e", source], stdout=stdout, stderr=stderr, status=status)

# BigInt operators, builtins and their errors.
for source, stdout, stderr, status in [
    ("print(7n / -2n, 7n % -2n, -7n % 2n, -5n >> 1n, 1n << -1n, ~5n, 5n >> 1n, -1n >> 5n)", "-3 1 -1 -3 0 -6 2 -1\n", "", 0),
    ("print(BigInt(2**63), BigInt.asIntN(8, 255n), BigInt.asUintN(64, 2n**64n + 3n), (255n).toString(16), "
     "(2n**10000n).toString().length, (2n**6400n + 1n) * (2n**6400n - 1n) === 2n**12800n - 1n)",
     "9223372036854775808 -1 3 ff 3011 true\n", "", 0),
    ("print(BigInt.asUintN(2**40, 1n))", "1\n", "", 0),
    ("1n + 1", "", "TypeError: Cannot mix BigInt and other types, use explicit conversions\n", 1),
    ("2n ** -1n", "", "RangeError: Exponent must be positive\n", 1),
    ("1n % 0n", "", "RangeError: Division by zero\n", 1),
    ("BigInt(1.5)", "", "RangeError: The value you input to BigInt constructor is not integer\n", 1),
    ("BigInt('1.5')", "", "SyntaxError: Cannot parse String as BigInt\n", 1),
    ("1n << 2n**40n", "", "RangeError: out of memory\n", 1),
]:
    check(["-e", source], stdout=stdout, stderr=stderr, status=status)

# Regular-expression literals are checked when the script is read: the
# message of the first fault, or none. Large bodies are built with join so
# that only the literal itself is long.
def literal_probe(literal):
    return "try { eval('0 && ' + %s); print('valid') } catch (e) { print(e.message) }" % literal


prefix = "Line 1: Invalid regular expression: "
for literal, expected in [
    ("'/(/'", prefix + "missing )"),
    ("'/a{2,1}/'", prefix + "numbers out of order in {} quantifier"),
    ("'/(?:a)\\\\1/u'", prefix + "invalid backreference for Unicode pattern"),
    ("'/\\\\p{Greek}/u'", prefix + "invalid property expression"),
    ("'/\\\\P{RGI_Emoji}/v'", prefix + "negated class set may contain strings"),
    ("'/[a-z&&b]/v'", prefix + "invalid operation in class set"),
    ("'/[a-]/v'", prefix + "invalid class set character"),
    ("'/a/gg'", prefix + "invalid flags"),
    ("'/\\\\k<a>/'", "valid"),
    ("'/(?<\\u2160\\u00b7>x)/'", "valid"),
    ("'/a{9007199254740991}/u'", "valid"),
    ("'/' + Array(100001).join('(') + Array(100001).join(')') + '/'", "valid"),
    ("'/' + Array(50001).join('(?<a>') + '/'", prefix + "duplicate group specifier name"),
    ("(function () { var s = '/'; for (var i = 0; i < 50000; i++) s += '(?<a' + i + '>'; "
     "return s + Array(50001).join(')') + '/' })()", "valid"),
    ("'/' + Array(17825793).join('a') + '/'", "valid"),
    ("'/' + Array(17825794).join('a') + '/'", prefix + "regular expression too large"),
]:
    check(["-e", literal_probe(literal)], stdout=expected + "\n", stderr="")

# RegExp objects: flags, source, exec results, lastIndex, recompiling, and
# matches that run away (each a RangeError, never a silent miss).
for source, stdout, stderr, status in [
    ('new RegExp("a", "gg")', "", "SyntaxError: RegExp has multiple 'g' flags\n", 1),
    ('print(RegExp("a", "yig").flags, RegExp.prototype.toString(), Object.getOwnPropertyNames(/a/).join())',
     "giy /(?:)/ lastIndex\n", "", 0),
    ('var m = /(a|ab)*c/.exec("abac"); print(m.index, m[1], /(z)((a+)?(b+)?(c))*/.exec("zaacbbbcac").join("|"), '
     '/(?<=(a)b)c/d.exec("abc").indices[1].join(), /(?:(?<n>a)|(?<n>b))*/.exec("ab").groups.n)',
     "0 a zaacbbbcac|z|ac|a||c 0,1 b\n", "", 0),
    ('var r = /a/g; r.lastIndex = 5; var u = /./ug; u.exec("\\u{1D306}"); print(r.test("a"), r.lastIndex, '
     'u.lastIndex, /\\udf06/u.exec("\\ud834\\udf06"), /.*foo.*/y.test("xfoo"))',
     "false 0 2 null true\n", "", 0),
    ('print(new RegExp("a\\r\\u2028\\n").source, new RegExp("\\\\\\n").source, '
     'RegExp.prototype.toString.call({ source: "a" }))',
     "a\\r\\u2028\\n \\n /a/undefined\n", "", 0),
    ('var r = /a/; Object.defineProperty(r, "lastIndex", { value: 45, writable: false }); '
     'try { r.compile("b", "i") } catch (e) { print(e.name) } print(r.lastIndex, r.test("b"))',
     "TypeError\n45 true\n", "", 0),
    ('print(/^(a)*$/.test("a".repeat(1e6)))', "true\n", "", 0),
    # A subject without the y that every match needs fails at once.
    ('print(/x*x*x*x*x*y/.test("x".repeat(5000)), /a*b/.test("a".repeat(100000)))', "false false\n", "", 0),
    # The backtracking stack is bounded: its limit ends the match, or on a
    # loaded machine the time bound of one match may come first. (The c at
    # the end lets the match past the check for the unit it needs.)
    ('/(a|b)*c/.test("ab".repeat(2 ** 25) + "dc")', "",
     ("RangeError: out of memory\n", "RangeError: regular expression too complex\n"), 1),
    ('var g = /a/g; g.lastIndex = 10; Object.defineProperty(g, "lastIndex", { writable: false }); '
     'try { g.exec("abc") } catch (e) { print(e.message) } print(g.lastIndex)',
     "Cannot modify non-writable property 'lastIndex'\n10\n", "", 0),
    ('var r = /a/g; print(RegExp(r) === r, new RegExp(r) === r, new RegExp(r, "i").flags, /a/.compile(/b/g).flags, '
     '/[/]\\//.source, new RegExp("/").source, RegExp.prototype.global, RegExp.prototype.source)',
     "true false i g [\\/]\\/ \\/ undefined (?:)\n", "", 0),
    ('class R extends RegExp {} var r = new R("b"); print(r instanceof R, r.exec("abc").index, '
     'Object.defineProperty(/a/, "global", { value: true }).flags)', "true 1 g\n", "", 0),
]:
    check(["-e", source], stdout=stdout, stderr=stderr, status=status)

# String methods through the RegExp protocol and the legacy statics: the
# native replace and split paths, flags and species a script changed, empty
# matches under u and v, and results that would outgrow a string.
for source, stdout, stderr, status in [
    ("print('a1b2c'.split(/(\\d)/).join(), 'aaa'.replace(/a/g, (m, i) => i), 'abc'.replace(/(b)/g, '[$1$2$01$10]'), "
     "''.split(/(?:)/).length, 'a.b'.search('.'), 'xy'.replace(/(?<n>y)/, '[$<n>]'), 'xax'.replaceAll(/x/g, '$&$&'))",
     "a,1,b,2,c 012 a[b$2bb0]c 0 0 x[y] xxaxx\n", "", 0),
    ("var s = '\\u{1F600}'; print(s.split(/(?:)/u).length, s.split(/(?:)/v).length, s.replace(/(?:)/gv, '-').length, "
     "s.match(/(?:)/gv).length, [...(s + 'a').matchAll(/(?:)/gv)].length)",
     "1 1 4 2 3\n", "", 0),
    ("var r = /a/y, g = /a/g; r.lastIndex = 1; Object.defineProperty(g, 'flags', { value: '' }); "
     "print('a,b'.split(/,/y).length, 'ba'.replace(r, 'x'), r.lastIndex, 'aaa'.replace(g, 'x'))",
     "2 bx 2 xaa\n", "", 0),
    ("var k = 0, re = /x/; re.constructor = { [Symbol.species]: function () { return { set lastIndex(v) {}, "
     "get lastIndex() { return 2 * ++k }, exec: () => ({ index: 0, length: 1 }) } } }; "
     "print(re[Symbol.split]('abcdef').join('|'))",
     "|||\n", "", 0),
    ("var seen, re = /a/g; re.constructor = { [Symbol.species]: function () { return { exec() { seen = this.lastIndex; "
     "return null } } } }; re.lastIndex = 1; re[Symbol.matchAll]('a').next(); print(seen)",
     "1\n", "", 0),
    ("/(b)(c)?/.exec('abd'); print(RegExp.leftContext, RegExp.$1, RegExp.lastParen === '')", "a b true\n", "", 0),
    ("new (class extends RegExp {})('a').exec('a'); /(b)/.exec('abc'); print(RegExp.$1)", "b\n", "", 0),
    ("('a'.repeat(40) + 'cb').replace(/(a*)*b/, '')", "", "RangeError: regular expression too complex\n", 1),
]:
    # The runaway match ends after ten seconds of the shell's processor time,
    # which a machine busy with the other tests may give it over minutes.
    check(["-e", source], stdout=stdout, stderr=stderr, status=status, timeout=300)

# Promises and jobs: the jobs run after each script, oldest first, until
# none is left; a job that ends in an error reports it and the next one runs.
for source, stdout, stderr, status in [
    ("let s = ''; const p = Promise.resolve(); p.then(() => { s += 'a'; Promise.resolve().then(() => { s += 'c' }) }); "
     "p.then(() => { s += 'b' }); new Promise(r => r({ then(f) { s += 't'; f() } })).then(() => { s += 'd'; print(s) })",
     "abtcd\n", "", 0),
    ("Promise()", "", "TypeError: Promise: Promise constructor should be called with new Promise()\n", 1),
    ("Promise.prototype.then.call({})", "", "TypeError: Promise.then: not a Promise object\n", 1),
    ("Promise.allSettled([Promise.resolve(1), Promise.reject(2)]).then(r => print(JSON.stringify(r)))",
     '[{"status":"fulfilled","value":1},{"status":"rejected","reason":2}]\n', "", 0),
    ("Promise.any([Promise.reject(1), Promise.reject(2)]).catch(e => print(e.message, e.errors.join()))",
     "Got AggregateError on processing Promise.any 1,2\n", "", 0),
    ("var r, p = new Promise(x => r = x); r(p); p.catch(e => print(e.message))", "Self resolution error\n", "", 0),
    ("Promise.resolve().then(() => { throw new RangeError('first') }, null); "
     "Promise.reject(5).catch(() => { null.x }); Promise.resolve().then(() => print('third'))",
     "third\n", "", 0),
    ("Promise.resolve(1).then(v => { print(v); throw new TypeError('job') }).then(null, e => print(e.message))",
     "1\njob\n", "", 0),
    ("print(JSON.stringify('\\u0001\\u001f'), JSON.stringify([undefined, NaN, -0]), "
     "JSON.stringify({ b: 1, 2: 1, a: 1 }, ['b', 'a', 'b', 2]), JSON.stringify({ a: [1] }, null, 2).split('\\n').length)",
     '"\\u0001\\u001f" [null,null,0] {"b":1,"a":1,"2":1} 5\n', "", 0),
    ("JSON.parse('[1,]')", "", "SyntaxError: Invalid value.\n", 1),
    ("JSON.parse('1\\u00002')", "", "SyntaxError: The document root must not follow by other values.\n", 1),
    ("print(JSON.parse('1e400'), JSON.parse('-1e400'), JSON.stringify('\\uD800'))", 'Infinity -Infinity "\\ud800"\n', "", 0),
    ("var ks = []; JSON.parse('{\"b\":1,\"1\":[5,6]}', (k, v) => (ks.push(k), v)); print(ks.join())", "0,1,1,b,\n", "", 0),
    ("JSON.stringify(new Array(2 ** 28))", "", "RangeError: Invalid string length\n", 1),
]:
    check(["-e", source], stdout=stdout, stderr=stderr, status=status)

# A rejected promise that no handler takes is not an error of the run.
check(["-e", "Promise.resolve().then(() => { throw new RangeError('in a job') }); "
       "Promise.resolve().then(() => print('next job'))", "-e", "print('next script')"],
      stdout="next job\nnext script\n", stderr="")


def four_mib_stack():
    import resource
    resource.setrlimit(resource.RLIMIT_STACK, (4 << 20, 4 << 20))


# Nesting deeper than the stack allows: the stack RangeError, never a crash.
for source in [
    "JSON.parse('['.repeat(1e6) + ']'.repeat(1e6))",
    "let a = []; for (let i = 0; i < 1e6; i++) a = [a]; JSON.stringify(a)",
    "let o = {}; for (let i = 0; i < 1e6; i++) o = { o }; JSON.stringify(o)",
    "JSON.parse('{\"a\":'.repeat(1e5) + '1' + '}'.repeat(1e5), (k, v) => v)",
]:
    completed = subprocess.run([shell, "-e", source], capture_output=True, text=True, timeout=120,
                               preexec_fn=four_mib_stack)
    if completed.returncode != 1 or completed.stderr != "RangeError: Maximum call stack size exceeded\n":
        failures.append("%s on a 4 MiB stack: status %d, stderr %r" % (source[:40], completed.returncode, completed.stderr))

def small_address_space():
    import resource
    resource.setrlimit(resource.RLIMIT_AS, (300 << 20, 300 << 20))


# A heap that cannot grow: a RangeError the script may catch and go on
# after, and uncaught a clean end with status 1, never an abort. A shell
# built with AddressSanitizer cannot start under an address-space limit (its
# shadow memory is reserved at start-up): its build sets
# KESTRONE_CHECK_NO_ADDRESS_LIMIT and these cases are left out.
address_limit_cases = [] if os.environ.get("KESTRONE_CHECK_NO_ADDRESS_LIMIT") else [
    ("var a = []; try { for (;;) a.push(new Array(10000).fill(0.5)) } catch (e) { print(e.name, e.message) } "
     "a = null; var b = []; for (var i = 0; i < 1000; i++) b.push({}); print(b.length)",
     "RangeError out of memory\n1000\n"),
    ("var a = []; for (;;) a.push({ x: [1, 2, 3, 4, 5, 6, 7, 8] })", ""),
]
for source, stdout in address_limit_cases:
    completed = subprocess.run([shell, "-e", source], capture_output=True, text=True, timeout=120,
                               preexec_fn=small_address_space)
    status = 0 if stdout else 1
    if (completed.returncode != status or completed.stdout != stdout
            or not completed.stderr.endswith("out of memory\n" if status else "")):
        failures.append("%s in 300 MiB: status %d, stdout %r, stderr %r"
                        % (source[:40], completed.returncode, completed.stdout, completed.stderr[-200:]))

# The collector starts on a heap that holds the builtins: a script that
# allocates little runs no collection (the collector's statistics, asked for
# in its environment, report each one it starts).
completed = subprocess.run([shell, "-e", "print(1)"], capture_output=True, text=True, timeout=60,
                           env=dict(os.environ, GC_PRINT_STATS="1"))
if completed.stdout != "1\n" or "collection" in completed.stderr:
    failures.append("a small script with the collector's statistics: stdout %r, stderr %r"
                    % (completed.stdout, completed.stderr[-300:]))

with tempfile.TemporaryDirectory() as directory:
    library = os.path.join(directory, "library.js")
    with open(library, "w") as file:
        file.write("var loaded = 5; print('loading');")
    main = os.path.join(directory, "main.js")
    with open(main, "w") as file:
        file.write("print(loaded + 1);")
    check(["-e", "load(%r)" % library, main], stdout="loading\n6\n")
    # read gives the text without running it.
    check(["-e", "print(read(%r).length, typeof loaded)" % library], stdout="33 undefined\n")
    # A directory opens but cannot be read: it is refused, never run as an
    # empty script.
    check([directory], stdout="", stderr="kestrone: cannot read %s\n" % directory, status=2)
    check(["-e", "try { load(%r) } catch (e) { print(e.message) } print('after')" % directory],
          stdout="cannot read the file %s\nafter\n" % directory, stderr="")
    check(["-e", "read(%r)" % os.path.join(directory, "missing.js")], stdout="",
          stderr="Error: cannot read the file %s\n" % os.path.join(directory, "missing.js"), status=1)
    check(["-e", "load(%r)" % os.path.join(directory, "missing.js")], stdout="",
          stderr="Error: cannot read the file %s\n" % os.path.join(directory, "missing.js"), status=1)
    if tokens:
        completed = subprocess.run([tokens, directory], capture_output=True, text=True, timeout=60)
        if completed.returncode != 2 or completed.stdout or completed.stderr != "kestrone-tokens: cannot read %s\n" % directory:
            failures.append("kestrone-tokens %s: status %d, stdout %r, stderr %r"
                            % (directory, completed.returncode, completed.stdout, completed.stderr))

# Modules: *.mjs files (or any file after --module) with imports read beside
# the importing file; evaluation errors reach every importer, the later
# failure of an asynchronous module is reported once it settles.
modules = {
    "m.mjs": "export let x = 1; export function inc() { x++ }",
    "main.mjs": "import * as ns from './m.mjs'; ns.inc(); print(ns.x, Object.keys(ns))",
    "t.mjs": "throw undefined",
    "u.mjs": "import './t.mjs'",
    "a.mjs": "await 0; throw 1",
    "b.mjs": "import './a.mjs'",
    "c.mjs": "import './a.mjs'",
    "m2.mjs": "import './b.mjs'; import './c.mjs'",
    "p.mjs": "import './n\u00f3%s.mjs'",
    "cycle1.mjs": "import { b } from './cycle2.mjs'; export function a() { return 'a' } print(b())",
    "cycle2.mjs": "import { a } from './cycle1.mjs'; export function b() { return 'b' + a() }",
    "tdz1.mjs": "import './tdz2.mjs'; export let early = 1",
    "tdz2.mjs": "import { early } from './tdz1.mjs'; early",
    "slow.mjs": "print('slow'); await 0; await 0; print('slow done'); export const v = 2",
    "quick.mjs": "print('quick'); await 0; print('quick done'); export const w = 1",
    "waits.mjs": "import { v } from './slow.mjs'; import { w } from './quick.mjs'; print('both', v + w)",
    "defaults.mjs": "export default function () {} export * from './m.mjs'",
    "import-defaults.mjs": "import f, { x } from './defaults.mjs'; print(f.name, x)",
    "star-default.mjs": "import d from './star.mjs'",
    "star.mjs": "export * from './defaults.mjs'",
    "data.json": '{"list": [1, 2]}',
    "bad.json": "{bad",
    "json.mjs": "import d from './data.json' with { type: 'json' }; print(d.list[1]); "
                "import('./bad.json', { assert: { type: 'json' } }).catch(e => print(e.name)); "
                "import('./data.json', { with: { type: 'css' } }).catch(e => print(e.name, e.message))",
    "meta.mjs": "print(import.meta.url.endsWith('meta.mjs'), import.meta === import.meta, this)",
    "plain.js": "export const fromPlain = 1; print('as module')",
    "late.mjs": "await 0; print('late')",
    "late-p.mjs": "import './late.mjs'; print('p')",
    "late-x.mjs": "import './late-p.mjs'; print('x')",
    "late-q.mjs": "import './late.mjs'; print('q')",
    "late-r.mjs": "import './late-p.mjs'; print('r')",
    "late-main.mjs": "import './late-x.mjs'; import './late-q.mjs'; import './late-r.mjs'; print('main')",
    "starred.mjs": "var a = 'the star'; export { a as '*' }; export var b = 2",
    "restar.mjs": "export { '*' as s } from './starred.mjs'; export * as all from './starred.mjs'",
    "star-name.mjs": "import { '*' as y } from './starred.mjs'; import * as ns from './starred.mjs';"
                     " import { s, all } from './restar.mjs'; print(y, ns['*'], ns.b, s, all.b, Object.keys(all))",
    "namespace.mjs": "import * as ns from './m.mjs'; print(Reflect.defineProperty(ns, 'x', { value: 2 }), "
                     "Reflect.defineProperty(ns, 'x', { value: 1 }), Reflect.deleteProperty(ns, 'x'), delete ns.nope, "
                     "Reflect.set(ns, 'x', 3), Object.isExtensible(ns), Reflect.setPrototypeOf(ns, {}), "
                     "JSON.stringify(Object.getOwnPropertyDescriptor(ns, 'x')), ns[Symbol.toStringTag], Reflect.ownKeys(ns).length)",
}
with tempfile.TemporaryDirectory() as directory:
    for name, text in modules.items():
        with open(os.path.join(directory, name), "w", encoding="utf-8") as file:
            file.write(text)

    def module_check(arguments, **expected):
        check([os.path.join(directory, argument) if argument.endswith(("js", ".json")) else argument
               for argument in arguments], **expected)

    # A module runs once, however often it is named.
    module_check(["main.mjs", "main.mjs"], stdout="2 inc,x\n", stderr="")
    # An error thrown as undefined is an error all the same.
    module_check(["t.mjs", "u.mjs"], stderr="undefined\nundefined\n", status=1)
    # The rejection after an await settles every waiting module and import.
    module_check(["m2.mjs", "-e", "import('%s').catch(e => print('c', e))" % os.path.join(directory, "c.mjs")],
                 stdout="c 1\n", stderr="1\n", status=1)
    # The loader's message is text, never a template.
    module_check(["p.mjs"], stderr="Error: cannot read the file ./n\u00f3%s.mjs\n", status=1)
    module_check(["cycle1.mjs"], stdout="ba\n", stderr="")
    module_check(["tdz1.mjs"], stderr="ReferenceError: Cannot access 'early' before initialization\n", status=1)
    module_check(["waits.mjs"], stdout="slow\nquick\nquick done\nslow done\nboth 3\n", stderr="")
    module_check(["import-defaults.mjs"], stdout="default 1\n", stderr="")
    module_check(["star-default.mjs"],
                 stderr="SyntaxError: The module '%s' does not provide an export named 'default'\n"
                 % os.path.join(directory, "star.mjs"), status=1)
    module_check(["json.mjs"], stdout="2\nRangeError unsupported import assertion type: css\nSyntaxError\n", stderr="")
    module_check(["meta.mjs"], stdout="true true undefined\n", stderr="")
    module_check(["namespace.mjs"], stdout='false true false true false false false '
                 '{"value":1,"writable":true,"enumerable":true,"configurable":false} Module 3\n', stderr="")
    # The modules an asynchronous module's end makes ready run in the order
    # they were found to wait (q before r), not parent after parent.
    module_check(["late-main.mjs"], stdout="late\np\nx\nq\nr\nmain\n", stderr="")
    # An export named "*" is a name like any other: it is not the namespace.
    module_check(["star-name.mjs"], stdout="the star the star 2 the star 2 *,b\n", stderr="")
    module_check(["--module", "plain.js"], stdout="as module\n", stderr="")
    module_check(["plain.js"], stderr="SyntaxError: Unexpected token export\n", status=1)

for failure in failures:
    print("FAIL " + failure)
sys.exit(1 if failures else 0)
