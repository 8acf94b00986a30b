// Functions made by indirect eval (how generated code is often loaded) that
// read the typed arrays and counters it declares.
var load = eval;
load("var HEAP = new Int32Array(4096); var total = 0;" +
     "function fill(n) { for (var i = 0; i < n; i++) HEAP[i & 4095] = (HEAP[(i * 7) & 4095] + i) | 0; }" +
     "function sum(n) { var s = 0; for (var i = 0; i < n; i++) s = (s + HEAP[i & 4095]) | 0; total = s; return s; }");
fill(2000000);
print(sum(2000000));
