// Patterns that backtrack hard, run out of steps or memory, and the results
// and lastIndex writes of exec and test.
var out = [];
for (var p of [/(a*)*b/, /(a|b)*c/, /x*x*x*x*x*y/, /(?<n>a)|(?<n>b)/d, /(?<=(a)b)c/g, /./uy]) {
  try {
    p.lastIndex = 1;
    var m = p.exec("aab".repeat(20) + "abc\ud834\udf06");
    out.push(m && m.index, p.test("x".repeat(200)), p.lastIndex, String(p), p.flags);
  } catch (e) {
    out.push(e.name);
  }
}
try { new RegExp("(", "g") } catch (e) { out.push(e.message) }
out.push(new RegExp("a\n/\\\r").source, /a/.compile("b", "y").sticky);
