// Generators and async functions: a million values taken from a generator
// against the same values from a hand-written next() object (both engines),
// a hundred thousand awaits in one async function, and a hundred thousand
// next() requests queued on an async generator at once. The syntax is made
// through the Function constructor, so that an engine without it reports
// the case as unsupported instead of failing to parse the file.

var VALUES = 1000000;
var AWAITS = 100000;
var REQUESTS = 100000;

function make(text) {
    try {
        return Function(text)();
    } catch (e) {
        return null;
    }
}

benchCase('generator-values-1e6', function () {
    return make('return function* (n) { for (var i = 0; i < n; i++) yield i; }');
}, function (generator) {
    if (!generator)
        return benchUnsupported;
    var it = generator(VALUES);
    var sum = 0;
    for (var step = it.next(); !step.done; step = it.next())
        sum += step.value;
    return sum;
});

benchCase('next-object-1e6', null, function () {
    var it = {
        i: 0,
        next: function () {
            if (this.i < VALUES)
                return { value: this.i++, done: false };
            return { value: undefined, done: true };
        }
    };
    var sum = 0;
    for (var step = it.next(); !step.done; step = it.next())
        sum += step.value;
    return sum;
});

benchAsyncCase('await-1e5', function () {
    return make('return async function (n) { var s = 0; for (var i = 0; i < n; i++) s += await i; return s; }');
}, function (awaiting, done) {
    if (!awaiting)
        return benchUnsupported;
    awaiting(AWAITS).then(function () { done(); });
});

benchAsyncCase('async-generator-requests-1e5', function () {
    return make('return async function* () { var i = 0; for (;;) yield i++; }');
}, function (generator, done) {
    if (!generator)
        return benchUnsupported;
    var it = generator();
    var last;
    for (var i = 0; i < REQUESTS; i++)
        last = it.next();
    last.then(function () { done(); });
});
