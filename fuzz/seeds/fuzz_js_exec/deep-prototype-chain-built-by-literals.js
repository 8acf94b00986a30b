var it = {}; var o = it; for (var i = 0; i < 100000; i++) { o = { __proto__: o } } for (var k in o) {} Object.keys(o); Object.assign({}, o); ({...o});
