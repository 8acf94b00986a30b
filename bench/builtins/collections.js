// Map operations per key count: the same number of set, get and delete calls
// on maps of a thousand and of a million keys (the times should stay within
// a factor of two of each other), and a map used as a queue for ten million
// operations, whose peak memory should not grow with the operation count.

var OPERATIONS = 3000000;

function filledMap(size) {
    if (typeof Map !== 'function')
        return null;
    var map = new Map();
    for (var i = 0; i < size; i++)
        map.set(i, i);
    return map;
}

// The keys visited are (i * 7919) % size, stepped with small-integer adds:
// the remainder of a large number costs time that grows with the quotient's
// bits, so computing it each round would cost the small map more than the
// large one and hide part of the large map's time.
function churn(map, size) {
    if (!map)
        return benchUnsupported;
    var sum = 0, key = 0, step = 7919 % size;
    for (var i = 0; i < OPERATIONS / 3; i++) {
        sum += map.get(key);
        map.delete(key);
        map.set(key, i);
        key += step;
        if (key >= size)
            key -= size;
    }
    return sum;
}

benchCase('map-ops-1e3-keys', function () {
    return filledMap(1000);
}, function (map) {
    return churn(map, 1000);
});

benchCase('map-ops-1e6-keys', function () {
    return filledMap(1000000);
}, function (map) {
    return churn(map, 1000000);
});

benchCase('map-queue-1e7', function () {
    return filledMap(1000);
}, function (map) {
    if (!map)
        return benchUnsupported;
    var head = 0, tail = 1000;
    for (var i = 0; i < 5000000; i++) {
        map.delete(head++);
        map.set(tail++, i);
    }
    return map.size;
});
