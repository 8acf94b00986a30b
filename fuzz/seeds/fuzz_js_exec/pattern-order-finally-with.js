var print = function () {};
var l = []; ({ [{ toString() { l.push("key"); return "p"; } }]: (l.push("target"), {}).q } = { get p() { l.push("get"); } }); print(l);
print(eval("99; do { -99; try { 39 } finally { 42; break; } } while (false);"));
var n = 0, a, b, v = true; with (a = { x: 7 }) with (b = { x: 4, get [Symbol.unscopables]() { n++; return { x: v = !v }; } }) x++; print(n, a.x, b.x);
