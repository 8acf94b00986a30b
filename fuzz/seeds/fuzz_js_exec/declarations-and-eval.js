var print = function () {};
try { throw 0; } catch (e) { eval("var e;"); } print("ok");
var f = (p = eval("var arguments = 'param'"), q = () => arguments) => { var arguments = "local"; return q(); }; print(f());
try { (function () { "use strict"; undeclared = (globalThis.undeclared = 5); })(); } catch (e) { print(e.name); }
