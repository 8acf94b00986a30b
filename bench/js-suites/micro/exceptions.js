// Exceptions thrown and caught: across one call (an Error object), a plain
// value across one call, a throw in the try part, and a throw through a
// finally part to the catch around it; 1.2 M throws in all.
function fail(n) { if (n >= 0) throw new Error("bad " + n); return n; }
function failPlain(n) { if (n >= 0) throw n; return n; }
var caught = 0;
for (var i = 0; i < 300000; i++) {
    try { fail(i); } catch (e) { caught++; }
    try { failPlain(i); } catch (e) { caught += e & 1; }
    try { throw i; } catch (e) { caught++; }
    try { try { failPlain(i); } finally { caught++; } } catch (e) { }
}
print(caught);
