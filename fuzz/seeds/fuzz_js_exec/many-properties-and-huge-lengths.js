var o = {}; for (var i = 0; i < 150000; i++) o["k" + i] = i;
var a = []; for (var j = 150000; j > 0; j--) a[j] = j;
Array.prototype.fill.call({ length: 2 ** 53 - 1 }, 0);
[].includes.call({ length: 2 ** 40 }, 1);
