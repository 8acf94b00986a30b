// String methods with regular expressions: counting and replacing over a
// long sequence, anchored checks of many short strings, a word list cleaned
// with callbacks and split, a packed script expanded word by word, and the
// native replace and split paths against the same work through RegExpExec
// (a RegExp with its own exec, which the native paths do not take).

function sequence(size) {
    var letters = 'acgtACGTnNBDHKMRSVWY';
    var seed = 42;
    var parts = [];
    for (var i = 0; i < size; i++) {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        parts.push(letters.charAt((seed >> 8) % (i % 61 ? 8 : letters.length)));
    }
    return parts.join('');
}

function commaText(size) {
    var parts = [];
    for (var length = 0; length < size; length += 12)
        parts.push('item' + (length % 977) + ',val');
    return parts.join(',');
}

benchCase('regexp-alternation-count-and-chained-replace-500kb', function () {
    return sequence(500000);
}, function (text) {
    var variants = [/agggtaaa|tttaccct/ig, /[cgt]gggtaaa|tttaccc[acg]/ig, /a[act]ggtaaa|tttacc[agt]t/ig,
        /ag[act]gtaaa|tttac[agt]ct/ig, /agg[act]taaa|ttta[agt]cct/ig, /aggg[acg]aaa|ttt[cgt]ccct/ig,
        /agggt[cgt]aa|tt[acg]accct/ig, /agggta[cgt]a|t[acg]taccct/ig, /agggtaa[cgt]|[acg]ttaccct/ig];
    var total = 0;
    for (var i = 0; i < variants.length; i++) {
        var found = text.match(variants[i]);
        total += found ? found.length : 0;
    }
    var codes = [[/B/g, '(c|g|t)'], [/D/g, '(a|g|t)'], [/H/g, '(a|c|t)'], [/K/g, '(g|t)'], [/M/g, '(a|c)'],
        [/N/g, '(a|c|g|t)'], [/R/g, '(a|g)'], [/S/g, '(c|g)'], [/V/g, '(a|c|g)'], [/W/g, '(a|t)'], [/Y/g, '(c|t)']];
    for (var j = 0; j < codes.length; j++)
        text = text.replace(codes[j][0], codes[j][1]);
    return total + text.length;
});

benchCase('regexp-anchored-checks-100k', function () {
    var strings = [];
    for (var i = 0; i < 100000; i++)
        strings.push(i % 3 ? 'name' + i : (i % 5 ? 'Id_' : '9x') + i);
    return strings;
}, function (strings) {
    var identifier = /^[a-z_$][a-z0-9_$]*$/i;
    var numbered = /^[a-z]+\d+$/;
    var hits = 0;
    for (var round = 0; round < 4; round++) {
        for (var i = 0; i < strings.length; i++) {
            if (identifier.test(strings[i]))
                hits++;
            if (numbered.test(strings[i]))
                hits++;
        }
    }
    return hits;
});

benchCase('regexp-clean-word-list-with-callbacks', function () {
    var words = ['  Alpha', 'beta!!', 'GAMMA ', 'delta-epsilon', 'zeta_eta', '  theta  ', 'Iota?', 'kappa.lambda'];
    var parts = [];
    for (var i = 0; i < 40000; i++)
        parts.push(words[i % words.length] + (i % 7));
    return parts.join(';');
}, function (text) {
    var cleaned = text.replace(/[A-Z]+/g, function (m) { return m.toLowerCase(); })
        .replace(/[!?.]+/g, function () { return ''; })
        .replace(/\s+/g, function (m, offset) { return offset ? ' ' : ''; })
        .replace(/[-_](\w)/g, function (m, c) { return c.toUpperCase(); });
    return cleaned.split(/\s*;\s*/).length;
});

benchCase('regexp-expand-packed-script', function () {
    var keywords = 'var|function|return|this|length|for|if|else|push|document|window|value|index|result|node'.split('|');
    var parts = [];
    for (var i = 0; i < 60000; i++)
        parts.push((i % 15).toString(36) + '(' + ((i * 7) % 15).toString(36) + '.' + (i % 11).toString(36) + ');');
    return { packed: parts.join(' '), keywords: keywords };
}, function (input) {
    var keywords = input.keywords;
    var expanded = input.packed.replace(/\b\w+\b/g, function (word) {
        return keywords[parseInt(word, 36)] || word;
    });
    return expanded.length;
});

benchCase('regexp-replace-native-1mb', function () {
    return commaText(1 << 20);
}, function (text) {
    return text.replace(/,/g, ';').length + text.replace(/(\d+),/g, '[$1]').length;
});

benchCase('regexp-replace-protocol-1mb', function () {
    return commaText(1 << 20);
}, function (text) {
    var a = /,/g, b = /(\d+),/g;
    a.exec = RegExp.prototype.exec;
    b.exec = RegExp.prototype.exec;
    return text.replace(a, ';').length + text.replace(b, '[$1]').length;
});

benchCase('regexp-split-native-1mb', function () {
    return commaText(1 << 20);
}, function (text) {
    return text.split(/,/).length + text.split(/(\d),/).length;
});

benchCase('regexp-split-protocol-1mb', function () {
    return commaText(1 << 20);
}, function (text) {
    var a = /,/, b = /(\d),/;
    a.exec = RegExp.prototype.exec;
    b.exec = RegExp.prototype.exec;
    return text.split(a).length + text.split(b).length;
});
