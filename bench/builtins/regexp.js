// RegExp literals, exec and test. The literal cases make a new object per
// iteration (the parse is shared through the pattern cache) or reuse one.

var N = 1000000;

benchCase('regexp-test-literal-in-loop', null, function () {
    var hits = 0;
    for (var i = 0; i < N; i++) {
        if (/ab+c/.test('xxabbbcxx'))
            hits++;
    }
    return hits;
});

benchCase('regexp-test-hoisted', null, function () {
    var re = /ab+c/;
    var hits = 0;
    for (var i = 0; i < N; i++) {
        if (re.test('xxabbbcxx'))
            hits++;
    }
    return hits;
});

benchCase('regexp-exec-nine-groups', null, function () {
    var re = /(\d+)-(\d+)-(\d+)T(\d+):(\d+):(\d+)\.(\d+)([+-])(\d+)/;
    var total = 0;
    for (var i = 0; i < N / 4; i++)
        total += re.exec('at 2024-05-17T12:34:56.789+0200 ok')[9].length;
    return total;
});

benchCase('regexp-test-nine-groups', null, function () {
    var re = /(\d+)-(\d+)-(\d+)T(\d+):(\d+):(\d+)\.(\d+)([+-])(\d+)/;
    var hits = 0;
    for (var i = 0; i < N / 4; i++) {
        if (re.test('at 2024-05-17T12:34:56.789+0200 ok'))
            hits++;
    }
    return hits;
});

benchCase('regexp-exec-global-words-1mb', function () {
    var words = 'lorem ipsum dolor sit amet consectetur adipiscing elit sed do ';
    var parts = [];
    for (var size = 0; size < (1 << 20); size += words.length)
        parts.push(words);
    return parts.join('');
}, function (text) {
    var re = /\w+/g;
    var count = 0;
    while (re.exec(text))
        count++;
    return count;
});
