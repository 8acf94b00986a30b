var print = function () {};
var f = function () { return typeof f; }, g = f; f = 1; print(g());
(function () { var h = function () { return 1; }; print({ h: function () { return h(); } }.h()); })();
var o = { ["k"]: function F() {}, ["c"]: class C {} }; print(o.k.name, o.c.name);
print(Object.getPrototypeOf({ __proto__: function () {} }).name === "");
class Fields { f = class {}; } print({ id: class {} }.id.name + "/" + new Fields().f.name);
