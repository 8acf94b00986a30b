var print = function () {};
var a = new Array(2000000); for (var i = 0; i < a.length; i++) a[i] = i; print(a[1999999]);
