#!/usr/bin/env python3
"""DOM benchmark: the Dromaeo DOM and library pages (../shared/bench/dromaeo)
in vexa-snapshot and, side by side, in headless Chromium.

A server on 127.0.0.1 serves the suite's pages with this folder's timing
htmlrunner.js in place of the suite's, Debian's jQuery (libjs-jquery) and
Prototype (libjs-prototype) in place of the CDN addresses the pages name,
and a 404 for the images and the remote icon the pages show. Each page is
loaded in the engine (vexa-snapshot --dump-dom) and in the browser
(chromium --headless --dump-dom); the timing runner repeats each test until
--time milliseconds have passed and writes runs per second into the page,
which both DOM dumps carry. With --runs N the two programs take turns N
times and each test keeps its best figure per program.

Printed per test: runs per second in the engine and in the browser and the
ratio engine / browser; per page and per group (the DOM core pages, the
jQuery pages, the Prototype pages) the geometric means; and the load
average, since the figures are wall times on a shared machine.

With --scaling it instead runs a generated page of tree mutations at
10,000, 20,000 and 40,000 nodes (appendChild, innerHTML into a connected
element, textContent = '', removeChild of every child, one fragment of that
many children, and appendChild of every child again once they are laid
out) in both programs and prints the milliseconds and the growth
per doubling.

    bench/dom/run-dromaeo.py [--snapshot build/tools/vexa-snapshot] [--chromium /usr/bin/chromium]
        [--pages dom-attr,jslib-attr-jquery] [--time 100] [--runs 1] [--no-browser]
    bench/dom/run-dromaeo.py --scaling [--sizes 10000,20000,40000]
"""
import argparse
import html
import http.server
import math
import os
import pathlib
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
SUITE = HERE.parent.parent.parent / "shared" / "bench" / "dromaeo"
LIBRARIES = {
    "jquery": ("/usr/share/javascript/jquery/jquery.min.js", "libjs-jquery"),
    "prototype": ("/usr/share/javascript/prototype/prototype.js", "libjs-prototype"),
}
CDN = re.compile(r'https://ajax\.googleapis\.com/ajax/libs/(jquery|prototype)/[^"]*')
ICON = "http://www.w3.org/Icons/w3c_home"
RESULT = re.compile(r"DROMAEO-RESULT ([^|\n]*)\|([0-9.]+)\|(\d+)\|([0-9.]+)")
ERROR = re.compile(r"DROMAEO-ERROR ([^|\n]*)\|([^\n]*)")
BROWSER_FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync"]


def library_version(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        head = source.read(4096)
    match = re.search(r"(?:jQuery v|jQuery JavaScript Library v|Version: ')([0-9][0-9.]*)", head)
    return match.group(1) if match else "unknown version"


class Handler(http.server.BaseHTTPRequestHandler):
    suite = SUITE
    scaling_page = ""

    def log_message(self, *args):
        pass

    def send(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/htmlrunner.js":
            self.send((HERE / "htmlrunner.js").read_bytes(), "text/javascript")
        elif path == "/scaling.html":
            self.send(self.scaling_page.encode(), "text/html; charset=utf-8")
        elif path.startswith("/lib/") and path[5:-3] in LIBRARIES and path.endswith(".js"):
            self.send(pathlib.Path(LIBRARIES[path[5:-3]][0]).read_bytes(), "text/javascript")
        elif re.fullmatch(r"/tests/[a-z0-9.-]+\.html", path) and (self.suite / path[1:]).is_file():
            text = (self.suite / path[1:]).read_text(encoding="utf-8", errors="replace")
            text = CDN.sub(lambda match: "/lib/" + match.group(1) + ".js", text)
            text = text.replace(ICON, "/missing-image")
            self.send(text.encode("utf-8"), "text/html; charset=utf-8")
        else:
            self.send_error(404)


def start_server():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run_program(command, timeout):
    """Runs command; returns (stdout text, wall s, CPU s of it and its
    waited-for descendants)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout,
                              start_new_session=True)
        output = done.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired as expired:
        output = (expired.stdout or b"").decode("utf-8", "replace")
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return output, wall, cpu


def engine_command(options, url):
    return [options.snapshot, "--timeout", "600000", "--width", "1024", "--height", "768", "--dump-dom", url]


def browser_command(options, url, profile):
    command = [options.chromium] + BROWSER_FLAGS + [f"--user-data-dir={profile}", "--window-size=1024,768"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command + ["--dump-dom", url]


def parse_results(output):
    results, errors = {}, {}
    for match in RESULT.finditer(output):
        results[html.unescape(match.group(1)).strip()] = float(match.group(2))
    for match in ERROR.finditer(output):
        errors[html.unescape(match.group(1)).strip()] = html.unescape(match.group(2)).strip()
    return results, errors


def geometric_mean(values):
    values = [value for value in values if value and value > 0]
    return math.exp(sum(math.log(value) for value in values) / len(values)) if values else float("nan")


def load_average():
    try:
        return " ".join(f"{value:.2f}" for value in os.getloadavg())
    except OSError:
        return "unknown"


def measure(options, url, use_browser):
    """Both programs on url, --runs times in turns: per program the best
    figure per test, the errors of the first run, and the CPU seconds."""
    best = {"engine": {}, "browser": {}}
    errors = {"engine": {}, "browser": {}}
    cpu = {"engine": 0.0, "browser": 0.0}
    for run in range(options.runs):
        programs = ["engine", "browser"] if use_browser else ["engine"]
        if run % 2:
            programs.reverse()
        for program in programs:
            if program == "engine":
                output, _, seconds = run_program(engine_command(options, url), options.timeout)
            else:
                with tempfile.TemporaryDirectory(prefix="dromaeo-browser-") as profile:
                    output, _, seconds = run_program(browser_command(options, url, profile), options.timeout)
            cpu[program] += seconds
            results, failures = parse_results(output)
            for name, value in results.items():
                best[program][name] = max(best[program].get(name, 0.0), value)
            if run == 0:
                errors[program] = failures
                if not results and not failures:
                    errors[program] = {"(page)": "no results (the page did not finish)"}
    return best, errors, cpu


def run_suite(options, server):
    base = f"http://127.0.0.1:{server.server_address[1]}"
    pages = sorted(path.stem for path in (SUITE / "tests").glob("*.html"))
    if options.pages:
        wanted = [name.strip() for name in options.pages.split(",") if name.strip()]
        pages = [page for page in pages if page in wanted]
    use_browser = not options.no_browser and shutil.which(options.chromium) is not None
    missing = [package for name, (path, package) in LIBRARIES.items()
               if not os.path.exists(path) and any(name in page for page in pages)]
    if missing:
        print(f"missing library packages: {' '.join(missing)} (apt-get install {' '.join(missing)});"
              " their pages are skipped")
        pages = [page for page in pages
                 if not any(name in page and not os.path.exists(LIBRARIES[name][0]) for name in LIBRARIES)]
    for name, (path, package) in LIBRARIES.items():
        if os.path.exists(path):
            print(f"{name}: {path} ({package}, {library_version(path)})")
    if not use_browser:
        print(f"browser: not run ({options.chromium} {'not found' if not options.no_browser else 'left out'})")
    print(f"load average before: {load_average()}")
    groups = {"DOM core": [], "jQuery": [], "Prototype": []}
    lowest = {}
    cpu_totals = {"engine": 0.0, "browser": 0.0}
    for page in pages:
        url = f"{base}/tests/{page}.html?time={options.time}"
        best, errors, cpu = measure(options, url, use_browser)
        for program in cpu:
            cpu_totals[program] += cpu[program]
        engine, browser = best["engine"], best["browser"]
        names = list(engine) + [name for name in browser if name not in engine]
        print(f"\n{page}  (CPU s: engine {cpu['engine']:.1f}" + (f", browser {cpu['browser']:.1f})" if use_browser else ")"))
        print(f"  {'test':<44}{'engine/s':>12}{'browser/s':>12}{'ratio':>8}")
        ratios = []
        for name in names:
            ours, theirs = engine.get(name), browser.get(name)
            ratio = ours / theirs if ours and theirs else None
            if ratio:
                ratios.append(ratio)
            print(f"  {name[:43]:<44}{(f'{ours:.1f}' if ours else '-'):>12}"
                  f"{(f'{theirs:.1f}' if theirs else '-'):>12}{(f'{ratio:.3f}' if ratio else '-'):>8}")
        for program, failures in errors.items():
            for name, message in failures.items():
                print(f"  {program} error in {name}: {message[:100]}")
        mean_ours = geometric_mean(engine.values())
        mean_theirs = geometric_mean(browser.values())
        mean_ratio = geometric_mean(ratios)
        print(f"  {'geometric mean':<44}{mean_ours:>12.1f}{mean_theirs:>12.1f}"
              f"{(f'{mean_ratio:.3f}' if ratios else '-'):>8}")
        group = "DOM core" if page.startswith("dom-") else "jQuery" if "jquery" in page else "Prototype"
        groups[group].extend(ratios)
        if ratios:
            lowest[group] = min(lowest.get(group, float("inf")), min(ratios))
    if use_browser:
        print("\nengine / browser, geometric means of the per-test ratios:")
        for group, ratios in groups.items():
            if ratios:
                print(f"  {group:<10} {geometric_mean(ratios):.3f} over {len(ratios)} tests, lowest {lowest[group]:.3f}")
        print(f"CPU seconds of all page runs: engine {cpu_totals['engine']:.1f}, browser {cpu_totals['browser']:.1f}")
    print(f"load average after: {load_average()}")


SCALING_PAGE = """<!DOCTYPE html><html><body><div id=target></div><script>
var sizes = [%s], lines = [];
function now() { return performance.now(); }
function time(name, size, body) {
    var start = now();
    body(size);
    lines.push("SCALING " + name + "|" + size + "|" + (now() - start).toFixed(3));
}
var target = document.getElementById("target");
sizes.forEach(function (size) {
    var markup = new Array(size + 1).join("<i></i>");
    time("appendChild", size, function (n) {
        for (var i = 0; i < n; i++) target.appendChild(document.createElement("b"));
    });
    time("textContent = ''", size, function () { target.textContent = ""; });
    time("innerHTML (connected)", size, function () { target.innerHTML = markup; });
    time("removeChild", size, function () { while (target.firstChild) target.removeChild(target.firstChild); });
    time("fragment", size, function (n) {
        var fragment = document.createDocumentFragment();
        for (var i = 0; i < n; i++) fragment.appendChild(document.createElement("b"));
        target.appendChild(fragment);
    });
    // Every child moved to the end again once it is shown (laid out).
    for (var i = 0; i < size; i++) target.appendChild(document.createElement("div"));
    document.body.offsetHeight;
    var shown = Array.prototype.slice.call(target.childNodes);
    time("appendChild (shown)", size, function () {
        for (var i = 0; i < shown.length; i++) target.appendChild(shown[i]);
    });
    target.textContent = "";
});
var pre = document.createElement("pre");
pre.textContent = "\\n" + lines.join("\\n") + "\\n";
document.documentElement.appendChild(pre);
</script></body></html>
"""
SCALING = re.compile(r"SCALING ([^|\n]*)\|(\d+)\|([0-9.]+)")


def run_scaling(options, server):
    sizes = [int(text) for text in options.sizes.split(",") if text.strip()]
    Handler.scaling_page = SCALING_PAGE % ",".join(str(size) for size in sizes)
    url = f"http://127.0.0.1:{server.server_address[1]}/scaling.html"
    use_browser = not options.no_browser and shutil.which(options.chromium) is not None
    print(f"load average before: {load_average()}")
    figures = {}
    for program in ["engine", "browser"] if use_browser else ["engine"]:
        for _ in range(options.runs):
            if program == "engine":
                output, _, _ = run_program(engine_command(options, url), options.timeout)
            else:
                with tempfile.TemporaryDirectory(prefix="dromaeo-browser-") as profile:
                    output, _, _ = run_program(browser_command(options, url, profile), options.timeout)
            for match in SCALING.finditer(output):
                key = (program, html.unescape(match.group(1)), int(match.group(2)))
                value = float(match.group(3))
                figures[key] = min(figures.get(key, value), value)
    operations = []
    for program, name, _ in figures:
        if name not in operations:
            operations.append(name)
    header = f"{'operation':<24}" + "".join(f"{size:>10}" for size in sizes) + f"{'growth':>16}"
    for program in ["engine", "browser"] if use_browser else ["engine"]:
        print(f"\n{program} (milliseconds; growth per doubling)")
        print(header)
        for name in operations:
            values = [figures.get((program, name, size)) for size in sizes]
            growth = [b / a for a, b in zip(values, values[1:]) if a and b and a > 0]
            print(f"{name:<24}" + "".join(f"{value:>10.1f}" if value is not None else f"{'-':>10}" for value in values)
                  + f"{' '.join(f'{g:.2f}' for g in growth):>16}")
    print(f"\nload average after: {load_average()}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--snapshot", default="build/tools/vexa-snapshot")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--pages", default="", help="comma-separated page names (default: every page)")
    parser.add_argument("--time", type=int, default=100, help="milliseconds each test repeats for")
    parser.add_argument("--runs", type=int, default=1, help="turns per program; the best figure counts")
    parser.add_argument("--timeout", type=int, default=600, help="seconds one page may take")
    parser.add_argument("--no-browser", action="store_true", help="run the engine only")
    parser.add_argument("--scaling", action="store_true", help="the tree-mutation scaling page instead")
    parser.add_argument("--sizes", default="10000,20000,40000")
    options = parser.parse_args()
    if not SUITE.is_dir():
        sys.exit(f"no Dromaeo suite at {SUITE}")
    server = start_server()
    try:
        if options.scaling:
            run_scaling(options, server)
        else:
            run_suite(options, server)
    finally:
        server.shutdown()


if __name__ == "__main__":
    main()
