// String builtins on 1 MB of text. Each case builds its input in `setup`
// (not timed) and then runs the measured work.

function repeatText(piece, total) {
    var parts = [];
    var size = 0;
    while (size < total) {
        parts.push(piece);
        size += piece.length;
    }
    return parts.join('');
}

var MB = 1 << 20;
var words = 'lorem ipsum dolor sit amet consectetur adipiscing elit sed do ';

// 1 KiB pieces: with 16-unit pieces duk, which copies the whole string on
// every +=, takes minutes.
benchCase('concat-1mb', function () {
    return repeatText('abcdefghijklmnop', 1024);
}, function (piece) {
    var s = '';
    for (var i = 0; i < MB / piece.length; i++)
        s += piece;
    return s.charCodeAt(s.length - 1) + s.length;
});

benchCase('indexOf-missing-plain', function () {
    return repeatText(words, MB);
}, function (text) {
    var found = 0;
    for (var i = 0; i < 20; i++)
        found += text.indexOf('zebra crossing');
    return found;
});

benchCase('indexOf-missing-aab', function () {
    return { hay: repeatText('aaaaaaaaaaaaaaaa', MB), needle: repeatText('a', 100) + 'b' };
}, function (input) {
    return input.hay.indexOf(input.needle);
});

benchCase('split-comma', function () {
    return repeatText('alpha,beta,gamma,delta,', MB);
}, function (text) {
    return text.split(',').length;
});

benchCase('replaceAll-comma', function () {
    return repeatText('alpha,beta,gamma,delta,', MB);
}, function (text) {
    if (typeof text.replaceAll !== 'function')
        return benchUnsupported;
    return text.replaceAll(',', ';').length;
});

benchCase('toLowerCase-latin1', function () {
    return repeatText('LOREM IPSUM DOLOR \u00C9T \u00C0 SIT AMET ', MB);
}, function (text) {
    var total = 0;
    for (var i = 0; i < 10; i++)
        total += text.toLowerCase().length;
    return total;
});

benchCase('toLowerCase-utf16', function () {
    return repeatText('LOREM IPSUM DOLOR \u0100T \u0391 SIT AMET ', MB);
}, function (text) {
    var total = 0;
    for (var i = 0; i < 10; i++)
        total += text.toLowerCase().length;
    return total;
});
