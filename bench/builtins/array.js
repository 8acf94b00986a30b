// Array builtins on a million elements: sort (default order and with a
// comparison function), join over alternating undefined, and a proxy "get"
// trap against a plain property read.

var COUNT = 1000000;

function pseudoRandomNumbers(count) {
    var values = [];
    var seed = 12345;
    for (var i = 0; i < count; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        values.push(seed % 1000000);
    }
    return values;
}

benchCase('sort-default-1e6', function () {
    return pseudoRandomNumbers(COUNT);
}, function (values) {
    values.sort();
    return values[0];
});

benchCase('sort-comparator-1e6', function () {
    return pseudoRandomNumbers(COUNT);
}, function (values) {
    values.sort(function (a, b) { return a - b; });
    return values[0];
});

benchCase('join-undefined-1e6', function () {
    var values = [];
    for (var i = 0; i < COUNT; i++)
        values.push(i & 1 ? undefined : 'x');
    return values;
}, function (values) {
    return values.join(',').length;
});

benchCase('proxy-get-1e6', function () {
    if (typeof Proxy !== 'function')
        return null;
    return new Proxy({ x: 1 }, { get: function (target, key) { return target[key]; } });
}, function (proxy) {
    if (!proxy)
        return benchUnsupported;
    var sum = 0;
    for (var i = 0; i < COUNT; i++)
        sum += proxy.x;
    return sum;
});

benchCase('plain-get-1e6', function () {
    return { x: 1 };
}, function (object) {
    var sum = 0;
    for (var i = 0; i < COUNT; i++)
        sum += object.x;
    return sum;
});
