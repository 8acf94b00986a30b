// The page side of the DOM benchmark runner (run-dromaeo.py), in place of
// the suite's own htmlrunner.js, which runs each test once without timing.
//
// startTest(name) opens a page's run, prep(fn) runs a set-up step in its
// place among the tests, test(name, fn) runs fn once to warm up and then
// again and again until at least the time asked for has passed (the
// "time" query parameter, in milliseconds, 100 by default), and
// endTest() writes one line per test into a <pre id="dromaeo-results">
// after the body, so that a DOM dump of the loaded page carries them:
//
//   DROMAEO-RESULT <test>|<runs per second>|<runs>|<milliseconds>
//   DROMAEO-ERROR <test>|<message>
//   DROMAEO-END <page>
//
// Test names hold no "|". Everything runs inside the page's load handler,
// so the results are in the document before the load ends.
(function () {
    var match = /[?&]time=(\d+)/.exec(location.search);
    var minimum = match ? Number(match[1]) : 100;
    var lines = [];
    var page = "";
    var now = typeof performance !== "undefined" && performance.now
        ? function () { return performance.now(); }
        : function () { return Date.now(); };

    function clean(text) {
        return String(text).replace(/[|\n\r]/g, " ");
    }

    window.startTest = function (name) {
        page = name;
        lines = [];
    };

    window.prep = function (fn) {
        try {
            fn();
        } catch (error) {
            lines.push("DROMAEO-ERROR prep|" + clean(error && error.message ? error.message : error));
        }
    };

    window.test = function (name, fn) {
        try {
            fn();
            var runs = 0;
            var start = now();
            var elapsed = 0;
            do {
                fn();
                ++runs;
                elapsed = now() - start;
            } while (elapsed < minimum);
            var perSecond = runs * 1000 / Math.max(elapsed, 0.001);
            lines.push("DROMAEO-RESULT " + clean(name) + "|" + perSecond.toFixed(3) + "|" + runs + "|"
                + elapsed.toFixed(3));
        } catch (error) {
            lines.push("DROMAEO-ERROR " + clean(name) + "|" + clean(error && error.message ? error.message : error));
        }
    };

    window.endTest = function () {
        lines.push("DROMAEO-END " + clean(page));
        var pre = document.createElement("pre");
        pre.id = "dromaeo-results";
        pre.appendChild(document.createTextNode("\n" + lines.join("\n") + "\n"));
        document.documentElement.appendChild(pre);
    };
})();
