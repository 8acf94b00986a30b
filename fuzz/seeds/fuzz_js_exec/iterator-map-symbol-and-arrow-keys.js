var print = function () {};
var c = 0, it = { __proto__: Iterator.prototype, get next() { throw 0; }, return() { c++; return {}; } }; try { it.map(); } catch (e) { print(e.name, c); }
var s = Object.getOwnPropertySymbols(Math)[0]; print(s.description); Symbol; print(s.description);
(function (k = class { [_ => 1]() {} }) {})(); (function () { var o = { [_ => 1]() {} }; })();
