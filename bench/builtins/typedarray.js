// Typed arrays: element loops over a million Uint8Array and Float64Array
// elements against the same loop over a dense Array, a set() of 10 MB, a
// hundred thousand live subarrays of one buffer, and copyWithin of 10 MB
// (compare its time with a memcpy of the same size, about a millisecond).

var ELEMENTS = 1000000;
var MEGABYTES = 10 * 1024 * 1024;

function sumLoop(array) {
    for (var i = 0; i < array.length; i++)
        array[i] = i & 127;
    var sum = 0;
    for (var round = 0; round < 4; round++) {
        for (var i = 0; i < array.length; i++)
            sum += array[i];
    }
    return sum;
}

function typed(constructorName, length) {
    return typeof this[constructorName] === 'function' ? new this[constructorName](length) : null;
}

benchCase('loop-dense-array-1e6', function () {
    var array = [];
    for (var i = 0; i < ELEMENTS; i++)
        array.push(0);
    return array;
}, sumLoop);

benchCase('loop-uint8array-1e6', function () { return typed('Uint8Array', ELEMENTS); }, function (array) {
    return array ? sumLoop(array) : benchUnsupported;
});

benchCase('loop-float64array-1e6', function () { return typed('Float64Array', ELEMENTS); }, function (array) {
    return array ? sumLoop(array) : benchUnsupported;
});

benchCase('set-10mb', function () {
    var source = typed('Uint8Array', MEGABYTES);
    return source && { source: source, target: new Uint8Array(MEGABYTES) };
}, function (input) {
    if (!input)
        return benchUnsupported;
    for (var i = 0; i < 10; i++)
        input.target.set(input.source);
    return input.target.length;
});

benchCase('subarrays-1e5-live', function () { return typed('Uint8Array', 1024); }, function (array) {
    if (!array)
        return benchUnsupported;
    var views = [];
    for (var i = 0; i < 100000; i++)
        views.push(array.subarray(i & 1023));
    return views.length;
});

benchCase('copywithin-10mb', function () { return typed('Uint8Array', MEGABYTES); }, function (array) {
    if (!array || typeof array.copyWithin !== 'function')
        return benchUnsupported;
    for (var i = 0; i < 10; i++)
        array.copyWithin(0, 1);
    return array.length;
});
