var print = function () {};
var t; print([0, ...(t = [1, 2])].length);
var C = 0, p; var K = class C extends (p = () => C, Object) {}; print(p() === K);
