// JSON.parse and JSON.stringify of a 5 MB document (records of strings,
// numbers, booleans and nested arrays), once with 8-bit text and once with
// text that needs 16-bit units; and, for Kestrone alone (duk has no
// Promise), 10^5 chained promise reactions against 10^5 plain calls doing
// the same work.

var MB = 1 << 20;

function makeDocument(wide, total) {
    var mark = wide ? '\u20ac' : 'e';
    var records = [];
    var size = 0;
    for (var i = 0; size < total; i++) {
        var record = {
            id: i,
            name: 'name ' + mark + ' ' + i,
            price: i * 1.25 + 0.5,
            active: i % 3 === 0,
            tags: ['alpha' + mark, 'beta', 'gamma' + (i % 10)],
            position: { x: i % 640, y: -(i % 480), label: 'p' + mark + i }
        };
        records.push(record);
        size += JSON.stringify(record).length + 1;
    }
    return records;
}

benchCase('parse-5mb-8bit', function () {
    return JSON.stringify(makeDocument(false, 5 * MB));
}, function (text) {
    return JSON.parse(text).length;
});

benchCase('parse-5mb-16bit', function () {
    return JSON.stringify(makeDocument(true, 5 * MB));
}, function (text) {
    return JSON.parse(text).length;
});

benchCase('stringify-5mb-8bit', function () {
    return makeDocument(false, 5 * MB);
}, function (document) {
    return JSON.stringify(document).length;
});

benchCase('stringify-5mb-16bit', function () {
    return makeDocument(true, 5 * MB);
}, function (document) {
    return JSON.stringify(document).length;
});

var REACTIONS = 100000;

benchAsyncCase('promise-chain-1e5', null, function (input, done) {
    if (typeof Promise !== 'function')
        return benchUnsupported;
    var p = Promise.resolve(0);
    for (var i = 0; i < REACTIONS; i++)
        p = p.then(function (v) { return v + 1; });
    p.then(function (v) {
        if (v !== REACTIONS)
            throw new Error('chain ended at ' + v);
        done();
    });
});

benchCase('plain-calls-1e5', null, function () {
    if (typeof Promise !== 'function')
        return benchUnsupported;
    var f = function (v) { return v + 1; };
    var v = 0;
    for (var i = 0; i < REACTIONS; i++)
        v = f(v);
    return v;
});
