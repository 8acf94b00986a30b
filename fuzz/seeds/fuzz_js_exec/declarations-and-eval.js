var print = function () {};
try { throw 0; } catch (e) { eval("var e;"); } print("ok");
var f = (p = eval("var arguments = 'param'"), q = () => arguments) => { var arguments = "local"; return q(); }; print(f());
try { (function () { "use strict"; undeclared = (globalThis.undeclared = 5); })(); } catch (e) { print(e.name); }
function h(p = eval("var zz = 1"), q = () => zz) { var zz; var r = [zz]; zz = 2; r.push(q()); return r; } print(h());
function k(a, b = 1) { var a = 5; function g() { return a; } return g(); } print(k(3));
