#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into OUT/<target>/.

Every target has a small folder of seeds in the checkout, fuzz/seeds/<target>
(one seed a file, as the target reads it), so that a clone fuzzes every
target from its own files. The image decoder's seeds are also the decoder
tests' encoded images (tests/platform/canvas/images). When the conformance
suites are beside the checkout (../shared/conformance), more seeds are read
in place from them: for the HTML targets the inputs of the html5lib tokenizer
and tree-construction tests, for the JavaScript lexer and parser a bounded
sample of test262's language tests, for the regular-expression syntax target
the literals of test262's RegExp tests, and for the script-running target a
sample of test262's language and built-ins tests that need no harness file
but the default ones, each led by a small stand-in for that harness.

With --drop-slow FUZZER CORPUS, runs the built target once over every seed
in CORPUS and deletes (with a log line) each seed that runs longer than one
second, so that the target's time goes to fuzzing rather than to its seeds.

    fuzz_seeds.py CHECKOUT OUT
    fuzz_seeds.py --drop-slow FUZZER CORPUS
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile


def write(directory, data):
    os.makedirs(directory, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def tree_inputs(suite):
    """The #data sections of the tree-construction cases, with their
    #document-fragment context when they have one."""
    tree = os.path.join(suite, "tree-construction")
    if not os.path.isdir(tree):
        return
    for name in sorted(os.listdir(tree)):
        if not name.endswith(".dat"):
            continue
        with open(os.path.join(tree, name), "rb") as f:
            blocks = f.read().split(b"\n\n#data\n")
        for block in blocks:
            if block.startswith(b"#data\n"):
                block = block[len(b"#data\n"):]
            data = block.split(b"\n#errors", 1)[0]
            context = b""
            if b"\n#document-fragment\n" in block:
                context = block.split(b"\n#document-fragment\n", 1)[1].split(b"\n", 1)[0]
            yield data, context


def html_inputs(suite):
    tokenizer = os.path.join(suite, "tokenizer")
    if os.path.isdir(tokenizer):
        for name in sorted(os.listdir(tokenizer)):
            if not name.endswith(".test"):
                continue
            with open(os.path.join(tokenizer, name), encoding="utf-8") as f:
                tests = json.load(f).get("tests", [])
            for test in tests:
                text = test.get("input", "")
                if test.get("doubleEscaped"):
                    continue
                yield text.encode("utf-8", "surrogatepass")
    tree = os.path.join(suite, "tree-construction")
    if os.path.isdir(tree):
        for name in sorted(os.listdir(tree)):
            if not name.endswith(".dat"):
                continue
            with open(os.path.join(tree, name), "rb") as f:
                blocks = f.read().split(b"\n\n#data\n")
            for block in blocks:
                data = block.split(b"\n#errors", 1)[0]
                if data.startswith(b"#data\n"):
                    data = data[len(b"#data\n"):]
                yield data


def small_tests(root):
    """The texts of the test files under ROOT up to 4 KiB, fixtures left
    out, in sorted walk order."""
    for directory, folders, files in os.walk(root):
        folders.sort()
        for name in sorted(files):
            if not name.endswith(".js") or "_FIXTURE" in name:
                continue
            path = os.path.join(directory, name)
            if os.path.getsize(path) > 4096:
                continue
            with open(path, "rb") as f:
                yield f.read()


def js_inputs(suite, limit):
    for count, text in enumerate(small_tests(os.path.join(suite, "test", "language"))):
        if count >= limit:
            return
        yield text


# What test262's default harness offers, in a few lines, so that seeds run
# past their first assertion.
MINI_HARNESS = (b"function Test262Error(m){this.message=m}"
                b"function assert(c,m){if(c!==true)throw new Test262Error(m)}"
                b"assert.sameValue=function(a,b,m){if(a!==b&&(a===a||b===b))throw new Test262Error(m)};"
                b"assert.notSameValue=function(a,b,m){if(a===b)throw new Test262Error(m)};"
                b"assert.throws=function(C,f,m){try{f()}catch(e){return}throw new Test262Error(m)};\n")


def exec_inputs(suite, per_folder_limit):
    """Tests of test262's language/ and built-ins/ that include no harness
    file and are plain sloppy-or-strict scripts, without their comments'
    front matter, at most `per_folder_limit` from each top folder."""
    for top in ("language", "built-ins"):
        root = os.path.join(suite, "test", top)
        if not os.path.isdir(root):
            continue
        for area in sorted(os.listdir(root)):
            count = 0
            for text in small_tests(os.path.join(root, area)):
                if count >= per_folder_limit:
                    break
                if b"includes:" in text or b"negative:" in text or re.search(rb"flags:.*(module|async|raw)", text):
                    continue
                body = text.split(b"---*/", 1)[-1].strip()
                if body:
                    yield MINI_HARNESS + body + b"\n"
                    count += 1


# A regular-expression literal on one line: its body and its flags.
REGEXP_LITERAL = re.compile(rb"(?<![\w)\]])/((?:\\.|\[(?:\\.|[^\]\\\n])*\]|[^/\\\[\n*])(?:\\.|\[(?:\\.|[^\]\\\n])*\]|[^/\\\[\n])*)/([a-z]*)")


def regexp_inputs(suite, limit):
    """Seeds of the regular-expression syntax target from the literals of
    test262's RegExp tests: byte 0 is the mode (0 none, 1 u, 2 v) with bit 7
    set for a 16-bit pattern, then the body's units."""
    count = 0
    for folder in (("language", "literals", "regexp"), ("built-ins", "RegExp")):
        for text in small_tests(os.path.join(suite, "test", *folder)):
            body = text.split(b"---*/", 1)[-1]
            for match in REGEXP_LITERAL.finditer(body):
                pattern, flags = match.group(1), match.group(2)
                mode = 1 if b"u" in flags else 2 if b"v" in flags else 0
                try:
                    units = pattern.decode("utf-8")
                except UnicodeDecodeError:
                    continue
                if all(ord(c) < 256 for c in units):
                    yield bytes([mode]) + units.encode("latin-1")
                else:
                    yield bytes([0x80 | mode]) + units.encode("utf-16-le")
                count += 1
                if count >= limit:
                    return


SLOW_SEED_SECONDS = 1


def drop_slow_seeds(fuzzer, corpus):
    """Runs FUZZER over the seeds of CORPUS, given as files, which libFuzzer
    runs one after another, printing "Running: NAME" before and "Executed
    NAME in N ms" after each. Its -timeout ends the process on a seed that
    runs too long; the run then goes on from the next seed. A seed that
    crashes stays, for the fuzzing run to report."""
    names = sorted(os.listdir(corpus))
    dropped = 0
    # Stack traces of the seeds that end a run are of no use here.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "symbolize=0"]))
    with tempfile.TemporaryDirectory() as scratch:
        while names:
            paths = [os.path.join(corpus, name) for name in names]
            run = subprocess.run([fuzzer, f"-timeout={SLOW_SEED_SECONDS}", "-rss_limit_mb=4096",
                                  f"-artifact_prefix={scratch}/"] + paths,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 stdin=subprocess.DEVNULL, env=env)
            log = run.stderr.decode("utf-8", "replace")
            finished = {}
            running = None
            for line in log.splitlines():
                match = re.match(r"Running: (.*)$", line)
                if match:
                    running = os.path.basename(match.group(1))
                    continue
                match = re.match(r"Executed (.*) in (\d+) ms$", line)
                if match:
                    finished[os.path.basename(match.group(1))] = int(match.group(2))
                    running = None
            for name, milliseconds in finished.items():
                if milliseconds > SLOW_SEED_SECONDS * 1000:
                    print(f"fuzz: seed {name} of {os.path.basename(fuzzer)} dropped: ran {milliseconds} ms")
                    os.remove(os.path.join(corpus, name))
                    dropped += 1
            if run.returncode == 0 or running is None:
                break
            # The process ended on the seed it was running: too slow, or a
            # crash that the fuzzing run reports again.
            if "libFuzzer: timeout" in log:
                print(f"fuzz: seed {running} of {os.path.basename(fuzzer)} dropped: "
                      f"ran longer than {SLOW_SEED_SECONDS} s")
                os.remove(os.path.join(corpus, running))
                dropped += 1
            names = names[names.index(running) + 1:]
    return dropped


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--drop-slow":
        drop_slow_seeds(sys.argv[2], sys.argv[3])
        return
    if len(sys.argv) != 3:
        sys.exit("usage: fuzz_seeds.py CHECKOUT OUT | fuzz_seeds.py --drop-slow FUZZER CORPUS")
    checkout, out = sys.argv[1], sys.argv[2]
    seeds = os.path.join(checkout, "fuzz", "seeds")
    for target in sorted(os.listdir(seeds)):
        for name in sorted(os.listdir(os.path.join(seeds, target))):
            with open(os.path.join(seeds, target, name), "rb") as f:
                write(os.path.join(out, target), f.read())
    images = os.path.join(checkout, "tests", "platform", "canvas", "images")
    for name in sorted(os.listdir(images)):
        with open(os.path.join(images, name), "rb") as f:
            write(os.path.join(out, "fuzz_image_decoder"), f.read())

    conformance = os.path.join(checkout, "..", "shared", "conformance")
    if not os.path.isdir(conformance):
        return
    html = os.path.join(conformance, "html5lib-tests")
    for index, text in enumerate(html_inputs(html)):
        # The first byte picks the initial state and the piece size.
        write(os.path.join(out, "fuzz_html_tokenizer"), bytes([index % 256]) + text)
    # Byte 0 of a tree seed picks the fragment context (0: a document), in
    # the order of the target's context list.
    contexts = [b"", b"div", b"td", b"tr", b"tbody", b"table", b"caption", b"colgroup", b"select",
                b"template", b"title", b"textarea", b"script", b"style", b"plaintext", b"noscript",
                b"iframe", b"xmp", b"html", b"head", b"body", b"frameset", b"p", b"ul", b"svg", b"math"]
    for data, context in tree_inputs(html):
        name = context.split(b" ")[-1]
        selector = contexts.index(name) if name in contexts else (1 if context else 0)
        write(os.path.join(out, "fuzz_html_tree"), bytes([selector]) + data)
    test262 = os.path.join(conformance, "test262")
    for text in js_inputs(test262, 2000):
        write(os.path.join(out, "fuzz_js_lexer"), text)
        write(os.path.join(out, "fuzz_js_parser"), text)
    for data in regexp_inputs(test262, 3000):
        write(os.path.join(out, "fuzz_regexp_syntax"), data)
    for text in exec_inputs(test262, 40):
        write(os.path.join(out, "fuzz_js_exec"), text)


if __name__ == "__main__":
    main()
