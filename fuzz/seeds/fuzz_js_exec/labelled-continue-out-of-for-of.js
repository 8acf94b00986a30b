var print = function () {};
var n = 0; L: while (n < 3) { n++; for (var x of [1]) continue L; } print("after");
var r = 0, it = { [Symbol.iterator]: () => ({ next: () => ({}), return() { r++; return {}; } }) }; L2: do { for (var x of it) { continue L2; } } while (false); print("return calls:", r);
