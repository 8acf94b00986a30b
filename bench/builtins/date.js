// Date builtins: parsing, construction, field getters and text. Prints one
// "<case name> <milliseconds>" line per case.
function measure(name, count, body) {
    var start = Date.now();
    var sink = body(count);
    var elapsed = Date.now() - start;
    print(name + ' ' + elapsed);
    return sink;
}

measure('date-parse-iso', 200000, function (n) {
    var sum = 0;
    for (var i = 0; i < n; i++)
        sum += Date.parse('2020-06-15T10:20:30.123Z');
    return sum;
});

measure('date-parse-legacy', 200000, function (n) {
    var sum = 0;
    for (var i = 0; i < n; i++)
        sum += Date.parse('Tue, 09 Nov 1999 23:12:40 GMT');
    return sum;
});

measure('date-construct-ymd', 1000000, function (n) {
    var sum = 0;
    for (var i = 0; i < n; i++)
        sum += new Date(2000 + (i & 31), i % 12, 1 + (i & 15)).getTime();
    return sum;
});

// One date read again and again: the field caches answer.
measure('date-getters-one-date', 200000, function (n) {
    var d = new Date(2020, 5, 15, 10, 20, 30);
    var sum = 0;
    for (var i = 0; i < n; i++)
        sum += d.getFullYear() + d.getMonth() + d.getDate() + d.getHours()
            + d.getUTCFullYear() + d.getUTCMonth() + d.getUTCDate() + d.getUTCHours();
    return sum;
});

// Two dates in turn: the UTC fields are computed again on every switch.
measure('date-getters-two-dates', 200000, function (n) {
    var dates = [new Date(2020, 5, 15, 10, 20, 30), new Date(1999, 11, 31, 23, 59, 59)];
    var sum = 0;
    for (var i = 0; i < n; i++) {
        var d = dates[i & 1];
        sum += d.getFullYear() + d.getMonth() + d.getDate() + d.getHours()
            + d.getUTCFullYear() + d.getUTCMonth() + d.getUTCDate() + d.getUTCHours();
    }
    return sum;
});

measure('date-tostring', 100000, function (n) {
    var d = new Date(2020, 5, 15, 10, 20, 30);
    var length = 0;
    for (var i = 0; i < n; i++)
        length += d.toString().length;
    return length;
});
