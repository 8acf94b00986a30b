/*
 * Runs short scripts in the engine and compares the text of their results with what the standard
 * String constructor, prototype methods and string iterator should give. Most tests fill a static
 * table of script and expected-text pairs and hand it to expectAll with its length; a script
 * expected to throw lists the error name and message as its text. One test calls run directly
 * because its single script depends on the state of the global object. Another calls evaluate,
 * since it checks how the result is stored, which the text can't show. Scripts that patch a shared
 * prototype undo the patch before they end.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "runtime/String.h"

namespace {

using KestroneTest::Case;

// The body is empty, so set-up comes from the base class and this type just gives the tests their
// group name. GoogleTest builds a new fixture object for each TEST_F, so nothing kept in fixture
// members passes from one test to the next.
class BuiltinString : public KestroneTest::ScriptExecution {
};

TEST_F(BuiltinString, ConstructorAndStatics)
{
    // Scripts of the form "check && value" yield the value when the check holds and "false"
    // otherwise, so one expected text covers both halves. String.raw puts a substitution between
    // two pieces, so 'xyz' has two gaps and the third argument, 3, is dropped. The doubled
    // backslash in the tagged template reaches the script as a single one, and raw text keeps
    // backslash and n as two characters.
    static const Case cases[] = {
        { "String() === '' && String(undefined)", "undefined" },
        { "String(Symbol('x'))", "Symbol(x)" },
        { "new String(Symbol('x'))", "TypeError: Cannot convert a Symbol value to a string" },
        { "var s = new String('ab'); typeof s + s.length + s[1] + (s instanceof String)", "object2btrue" },
        { "class S extends String {} var s = new S('q'); (Object.getPrototypeOf(s) === S.prototype) + s.toString()",
          "trueq" },
        { "String.fromCharCode(65.9, 0x10041) + String.fromCharCode().length + String.fromCharCode(-1).charCodeAt(0)",
          "AA065535" },
        { "var p = String.fromCodePoint(0x1F600); p.length + ',' + p.charCodeAt(0) + ',' + p.charCodeAt(1)",
          "2,55357,56832" },
        { "String.fromCharCode(0x41, 0x42) + String.fromCharCode(0x263A).charCodeAt(0) + ','"
          " + (String.fromCharCode(0x100, 66, 0x263A) === '\\u0100B\\u263A')",
          "AB9786,true" },
        { "String.fromCodePoint(-0).charCodeAt(0)", "0" },
        { "String.fromCodePoint(1.5)", "RangeError: invalid code point" },
        { "String.fromCodePoint(0x110000)", "RangeError: invalid code point" },
        { "String.fromCodePoint(NaN)", "RangeError: invalid code point" },
        // Arguments after a failing one are not converted.
        { "var n = 0; try { String.fromCodePoint(-1, { valueOf() { n++; return 65 } }) } catch (e) {} n", "0" },
        { "String.raw({ raw: ['a', 'b', 'c'] }, 1)", "a1bc" },
        { "String.raw({ raw: { length: 0 } }) === '' && String.raw({ raw: 'xyz' }, 1, 2, 3)", "x1y2z" },
        { "String.raw`a\\n${1}b`", "a\\n1b" },
        { "String.raw()", "TypeError: cannot convert undefined into object" },
    };
    // std::size takes the count from the array type, so a new row needs no second edit; it would
    // not compile if cases became a plain pointer.
    expectAll(cases, std::size(cases));
}

// Out-of-range reads differ by method: charAt gives an empty string, charCodeAt gives NaN, and
// codePointAt and at give undefined. at counts negative indexes from the end, while charAt(-1) is
// simply out of range. Receivers may be numbers or booleans, which are converted to text, but
// undefined and null throw an error that names the method.
TEST_F(BuiltinString, CharacterAccessAndReceivers)
{
    // In the slice row, long has 80 units and v holds 67 of them from offset 3, so v.charAt(66)
    // reads long[69], "j", and index 67 is past the end. The wide string has one extra unit in
    // front, so w starts at long[1]; w.charCodeAt(57) reads long[58], "i", which is 105, and 58
    // gives NaN.
    static const Case cases[] = {
        { "'abc'.charAt(-1) + '|' + 'abc'.charAt(3) + '|' + 'abc'.charAt() + '|' + 'abc'.charAt(1.9)", "||a|b" },
        { "'abc'.charCodeAt(3) + ',' + 'abc'.charCodeAt(0)", "NaN,97" },
        // Long slices read through to the string they view, 8- and 16-bit.
        { "var long = 'abcdefghij'.repeat(8), v = long.slice(3, 70), w = ('\\u0100' + long).slice(2, 60);"
          " [v.charAt(0), v.charAt(66), v.charAt(67), v.charCodeAt(1), w.charAt(1), w.charCodeAt(57), w.charCodeAt(58),"
          " v.charAt(-0), v.charAt(2.5), v[4]].join()",
          "d,j,,101,c,105,NaN,d,f,h" },
        { "String.prototype.charCodeAt.call(undefined)",
          "TypeError: String.prototype.charCodeAt: this value is undefined or null" },
        { "'abc'.codePointAt(3) + ',' + '\\uD83D\\uDE00'.codePointAt(0) + ',' + '\\uD83D\\uDE00'.codePointAt(1)",
          "undefined,128512,56832" },
        { "'a\\uD83D'.codePointAt(1)", "55357" },
        { "'abc'.at(-1) + 'abc'.at(0) + 'abc'.at(-4) + 'abc'.at(3)", "caundefinedundefined" },
        { "String.prototype.at.call(null)", "TypeError: String.prototype.at: this value is undefined or null" },
        { "String.prototype.bold.call(undefined)", "TypeError: String.prototype.bold: this value is undefined or null" },
        { "String.prototype[Symbol.iterator].call(null)",
          "TypeError: String.prototype.iterator: this value is undefined or null" },
        { "String.prototype.toString.call(new String('x')) + String.prototype.valueOf.call('y')", "xy" },
        { "String.prototype.valueOf.call({})",
          "TypeError: String.prototype.valueOf: this value is not String nor String object" },
        { "String.prototype.charAt.call(12345, 2) + String.prototype.slice.call(true, 1)", "3rue" },
        // The receiver is converted once, before the arguments.
        { "var log = ''; String.prototype.charAt.call({ toString() { log += 'r'; return 'x' } },"
          " { valueOf() { log += 'a'; return 0 } }); log",
          "ra" },
    };
    expectAll(cases, std::size(cases));
}

// A fresh realm whose script never reads the global String: a primitive
// lookup installs the builtin, and the global a script deleted stays deleted.
TEST_F(BuiltinString, PrimitiveLookupInstallsTheBuiltin)
{
    // The delete has to come first in the same script, so that toUpperCase must find its prototype
    // without the global property. "ABC" shows that the lookup worked, and the trailing
    // "undefined" shows that it did not put the global back.
    EXPECT_EQ(run("delete globalThis.String; 'abc'.toUpperCase() + typeof globalThis.String"), "ABCundefined");
}

// Pins what scripts can observe about the properties: count, order, attributes, aliases, and the
// name and length of functions. Adding or removing a string-keyed prototype property changes the
// 52; symbol keys such as Symbol.iterator are not in that count, because getOwnPropertyNames
// leaves them out.
TEST_F(BuiltinString, PropertyTable)
{
    // Several expected texts are values run together: "[Symbol.iterator]12" is the iterator's
    // name, then padEnd.length 1 and slice.length 2. trimRight.name is "trimEnd" because the old
    // name refers to the same function object and has no name of its own.
    static const Case cases[] = {
        { "Object.getOwnPropertyNames(String.prototype).length", "52" },
        { "var n = Object.getOwnPropertyNames(String.prototype); [n[0], n[1], n[2], n[3], n[4], n[5]].join()",
          "length,constructor,toString,concat,indexOf,lastIndexOf" },
        { "String.prototype.trimLeft === String.prototype.trimStart && String.prototype.trimRight.name", "trimEnd" },
        { "String.prototype[Symbol.iterator].name + String.prototype.padEnd.length + String.prototype.slice.length",
          "[Symbol.iterator]12" },
        { "var d = Object.getOwnPropertyDescriptor(String.prototype, 'split');"
          " '' + d.writable + d.enumerable + d.configurable",
          "truefalsetrue" },
        { "Object.getPrototypeOf(String.prototype) === Object.prototype && String.prototype.length", "0" },
        { "var d = Object.getOwnPropertyDescriptor(globalThis, 'String'); '' + d.writable + d.enumerable",
          "truefalse" },
        { "String.length + String.name + String.raw.length + String.fromCodePoint.name", "1String1fromCodePoint" },
    };
    expectAll(cases, std::size(cases));
}

// Iteration goes by code point, so a surrogate pair comes out as one string of length 2 and a lone
// surrogate as one of length 1. Once finished, an iterator keeps reporting done with the value
// undefined.
TEST_F(BuiltinString, Iteration)
{
    // In the replaced next, done is computed before value and n++ compares the old n: the calls
    // see 0, 1 and 2, so values 1 and 2 are produced and the third call ends the spread. Where the
    // spread is expected to throw, the method is put back in a finally block, which restores it
    // while the TypeError still reaches the test.
    static const Case cases[] = {
        { "[...'a\\uD83D\\uDE00b\\uD83D'].map(c => c.length).join()", "1,2,1,1" },
        { "var it = 'a'[Symbol.iterator]();"
          " Object.getPrototypeOf(Object.getPrototypeOf(it)) === Object.getPrototypeOf(Object.getPrototypeOf([].values()))"
          " && String(it)",
          "[object String Iterator]" },
        { "var it = 'a'[Symbol.iterator](); it.next(); var r = it.next(); it.next().done + ',' + r.value + r.done",
          "true,undefinedtrue" },
        { "Object.getPrototypeOf(''[Symbol.iterator]()).next.call({})",
          "TypeError: StringIterator.prototype.next: called on incompatible receiver" },
        { "var out = ''; for (var c of 'h\\u00E9\\uD83D\\uDE00') out += c.length; out", "112" },
        // A replaced iterator method or next is what for-of and spread use
        // (each case puts the original back).
        { "var f = String.prototype[Symbol.iterator];"
          " String.prototype[Symbol.iterator] = function () { return [1, 2][Symbol.iterator]() };"
          " var r = [...'abc'].join(); String.prototype[Symbol.iterator] = f; r",
          "1,2" },
        { "var p = Object.getPrototypeOf(''[Symbol.iterator]()); var next = p.next; var n = 0;"
          " p.next = function () { return { done: n++ > 1, value: n } }; var r = [...'xyz'].join(); p.next = next; r",
          "1,2" },
        { "var f = String.prototype[Symbol.iterator]; delete String.prototype[Symbol.iterator];"
          " try { [...'ab'] } finally { String.prototype[Symbol.iterator] = f }",
          "TypeError: ab is not iterable" },
        { "[...'xyz'].join()", "x,y,z" },
    };
    expectAll(cases, std::size(cases));
}

// Start positions are clamped to the string, so an empty needle sought from 10 or Infinity in
// "abc" is found at 3. For lastIndexOf the position is the highest allowed start: "bc" occurs in
// "abcabc" at 1 and 4, and a limit of 3 gives 1. A NaN limit means the whole string. A missing
// needle is searched for as the text "undefined", which explains the 5.
TEST_F(BuiltinString, SearchNatives)
{
    // startsWith, endsWith and includes judge a RegExp by whether Symbol.match is truthy: true and
    // 1 are refused, while false lets the object be searched for as "[object Object]". The second
    // argument of endsWith is where the text is taken to end, so "abc" cut at 1 ends with "a". A
    // protocol method receives the original receiver, so the number 5 arrives unconverted.
    static const Case cases[] = {
        { "['abc'.indexOf('', 10), 'abc'.indexOf('', Infinity), 'abc'.indexOf('c', -5), 'abc'.indexOf('bd')].join()",
          "3,3,2,-1" },
        { "['abc'.lastIndexOf('a', -1), 'abc'.lastIndexOf('c', NaN), 'abcabc'.lastIndexOf('bc', 3),"
          " 'abc'.lastIndexOf('c', undefined), 'abc'.lastIndexOf('')].join()",
          "0,2,1,2,3" },
        { "'null undefined'.indexOf(null) + ',' + 'null undefined'.indexOf()", "0,5" },
        { "'abc'.startsWith('', 3) + ',' + 'abc'.endsWith('a', 1) + ',' + 'abc'.endsWith('abcd') + ','"
          " + 'abc'.startsWith('bc', 1) + ',' + 'abc'.includes('c', 3)",
          "true,true,false,true,false" },
        { "'a\\u0100b'.includes('\\u0100b') + ',' + 'ab'.endsWith('b', undefined)", "true,true" },
        { "'abc'.startsWith({ [Symbol.match]: true })", "TypeError: can't use RegExp with startsWith" },
        { "'abc'.includes({ [Symbol.match]: 1 })", "TypeError: can't use RegExp with includes" },
        { "'[object Object]'.endsWith({ [Symbol.match]: false })", "true" },
        // Protocol methods of the argument take over.
        { "'abc'.search({ [Symbol.search]: s => s + '!' }) + 'abc'.match({ [Symbol.match]: s => 7 })", "abc!7" },
        { "String.prototype.match.call(5, { [Symbol.match](s) { return typeof s } })", "number" },
        { "'abc'.search({ [Symbol.search]: 1 })", "TypeError: Symbol(Symbol.search) is not a function" },
        // Any other argument becomes a pattern.
        { "'abc'.match('b').index + ',' + 'abc'.search('c')", "1,2" },
        { "'abc'.matchAll({ [Symbol.matchAll]: () => 'm' })", "m" },
    };
    expectAll(cases, std::size(cases));
}

// A string pattern has no captures, so $1 and $<x> stay literal, while $$, $&, $' and $` are
// expanded: replacing "b" in "abc" with $' inserts the text after the match and gives "acc".
// replaceAll continues after the end of each match, so "aa" in "aaaa" matches at 0 and 2; an empty
// pattern matches before each unit and at the end.
TEST_F(BuiltinString, ReplaceAndSplit)
{
    // Splitting an empty string gives no pieces with an empty separator but one empty piece with
    // ",". The limit drops later pieces instead of joining them: "abcabc" split on "b" with limit
    // 2 gives "a" and "ca". The log "ls" fixes the order, limit before separator, and shows that
    // the separator is converted even when the limit is 0.
    static const Case cases[] = {
        { "'aXbX'.replace('X', '$&$&') + ',' + 'abc'.replace('b', \"$'\") + ',' + 'abc'.replace('b', '$`')",
          "aXXbX,acc,aac" },
        { "'abc'.replace('b', '$$-$1-$<x>-$') + ',' + 'abc'.replace('z', 'q')", "a$-$1-$<x>-$c,abc" },
        { "'abcb'.replace('b', (m, i, s) => '[' + m + i + s + ']')", "a[b1abcb]cb" },
        { "'abc'.replace({ [Symbol.replace]: (s, r) => s + r }, '!')", "abc!" },
        // The replacement is converted before the search, also when nothing matches.
        { "var n = 0; ''.replace('a', { toString() { n++; return 'b' } }); n", "1" },
        { "'a-b-c'.replaceAll('-', '+') + ',' + 'aaa'.replaceAll('', '_') + ',' + 'aaaa'.replaceAll('aa', 'b$&')",
          "a+b+c,_a_a_a_,baabaa" },
        // Latin-1 text with a plain template is written in one pass; wide text and $-templates take pieces.
        { "['a\\u00E9a'.replaceAll('a', '\\u00FF') === '\\u00FF\\u00E9\\u00FF', 'aaa'.replaceAll('a', '') === '',"
          " 'xax'.replaceAll('', '-'), '\\u0100a\\u0100'.replaceAll('a', 'b') === '\\u0100b\\u0100',"
          " 'a\\u0100'.replaceAll('a', '$&$&') === 'aa\\u0100', 'abc'.replaceAll('abc', 'xyz')].join()",
          "true,true,-x-a-x-,true,true,xyz" },
        { "var seen = []; 'xax'.replaceAll('x', (m, p) => { seen.push(p); return p }); seen.join()", "0,2" },
        { "'x'.replaceAll({ [Symbol.match]: true, flags: 'i' }, 'y')",
          "TypeError: String.prototype.replaceAll: illegal first argument" },
        { "'x'.replaceAll({ [Symbol.match]: true, flags: 'g', [Symbol.replace]: () => 'ok' }, 'y')", "ok" },
        { "'a,b,,c'.split(',').join('|') + ':' + 'a,b,,c'.split(',').length", "a|b||c:4" },
        { "''.split('').length + ',' + ''.split(',').length + ',' + 'abc'.split('').join('|')", "0,1,a|b|c" },
        { "'abc'.split(undefined)[0] + ',' + 'abc'.split('', 0).length + ',' + 'abcabc'.split('b', 2).join('|')",
          "abc,0,a|ca" },
        { "'a\\u0100b'.split('').length + ',' + 'xyx'.split('xyx').length", "3,2" },
        { "var log = ''; 'ab'.split({ toString() { log += 's'; return '' } }, { valueOf() { log += 'l'; return 0 } });"
          " log",
          "ls" },
        { "'a1b'.split({ [Symbol.split]: (s, l) => s + l }, 3)", "a1b3" },
    };
    expectAll(cases, std::size(cases));
}

// A primitive search value's RegExp protocol method is looked up from its
// prototype with the primitive itself as receiver (its wrapper would have no
// symbol-keyed property of its own).
TEST_F(BuiltinString, APrimitiveSearchValuesProtocolMethodComesFromItsPrototype)
{
    // The 'use strict' directives matter: a sloppy function would get a wrapper as this, and
    // typeof would report "object". Getters that return undefined let the ordinary string
    // operation go on, and the log "get" shows a single lookup. They are defined as configurable
    // so that the delete at the end of the script can remove them. The last search gives 0 because
    // "." becomes a pattern matching any character there, whereas split takes it literally.
    static const Case cases[] = {
        { "var seen; Object.defineProperty(String.prototype, Symbol.split, { get() { 'use strict'; seen = typeof this },"
          " configurable: true }); var r = 'a.b'.split('.'); delete String.prototype[Symbol.split]; seen + ':' + r.join('|')",
            "string:a|b" },
        { "Number.prototype[Symbol.split] = function (s, l) { 'use strict'; return [typeof this, s, l] };"
          " var r = 'a1b'.split(1, 3); delete Number.prototype[Symbol.split]; r.join()",
            "number,a1b,3" },
        { "Boolean.prototype[Symbol.replace] = function (s, r) { return s + r + this };"
          " var r = 'xtruey'.replace(true, '-'); delete Boolean.prototype[Symbol.replace]; r",
            "xtruey-true" },
        { "var log = []; Object.defineProperty(String.prototype, Symbol.replace, { get() { log.push('get') },"
          " configurable: true }); var r = 'aXb'.replace('X', '-'); delete String.prototype[Symbol.replace];"
          " r + ':' + log.join()",
            "a-b:get" },
        { "String.prototype[Symbol.match] = 5; try { 'x'.match('y') } finally { delete String.prototype[Symbol.match] }",
            "TypeError: Symbol(Symbol.match) is not a function" },
        { "Symbol.prototype[Symbol.iterator] = function* () { 'use strict'; yield typeof this };"
          " var r = [...Symbol()]; delete Symbol.prototype[Symbol.iterator]; r.join()",
            "symbol" },
        { "'abc'.match('b').index + ':' + 'a,b'.split(',').length + ':' + [...'ab'].join('|') + ':' + 'a.b'.search('.')",
            "1:2:a|b:0" },
        { "[...null]", "TypeError: null is not iterable" },
    };
    expectAll(cases, std::size(cases));
}

// The three substring methods treat odd arguments differently: slice counts negatives from the end
// and gives an empty string when the ends cross, substring swaps crossed ends and takes NaN as 0,
// and substr takes a start and a length.
TEST_F(BuiltinString, Transforms)
{
    // repeat checks the resulting length as well as the count: "ab" repeated 2 ** 28 + 1 times
    // would need 536870914 units and throws, while an empty string repeated 1e10 times is still
    // empty. Padding cuts the filler to fit, so "abc" padded to 6 with "12" gets "121"; an empty
    // filler leaves the text alone. U+180E is not white space, so trim leaves all 3 units.
    static const Case cases[] = {
        { "['abc'.slice(-2), 'abc'.slice(2, 1), 'abc'.substring(2, 0), 'abc'.substring(NaN, 1),"
          " 'abc'.substr(-2, 1), 'abc'.substr(1), 'abc'.substr(0, -1)].join('|')",
          "bc||ab|a|b|bc|" },
        { "'abc'.concat(1, null, [2]) + ''.concat()", "abc1null2" },
        { "['ab'.repeat(0), ''.repeat(5), 'x'.repeat(NaN), 'ab'.repeat(3), ''.repeat(1e10)].join('|')", "|||ababab|" },
        { "'ab'.repeat(2 ** 28 + 1)", "RangeError: invalid count number of String repeat method" },
        { "'ab'.repeat(-1)", "RangeError: invalid count number of String repeat method" },
        { "'a'.repeat(Infinity)", "RangeError: invalid count number of String repeat method" },
        { "'\\u0100x'.repeat(3) === '\\u0100x\\u0100x\\u0100x'", "true" },
        { "['abc'.padStart(6, '12'), 'abc'.padEnd(5) + '|', 'abc'.padStart(10, ''), 'abc'.padStart(2),"
          " 'abc'.padEnd(7, '\\u0100z') === 'abc\\u0100z\\u0100z'].join(',')",
          "121abc,abc  |,abc,abc,true" },
        { "'a'.padEnd(2 ** 30)", "RangeError: Invalid string length" },
        { "'a'.padStart(-Infinity, 'x') + 'a'.padStart(NaN, 'x')", "aa" },
        { "'\\u00A0\\uFEFF x \\u2028'.trim() + '|' + '\\u180E x'.trim().length + '|' + ' x '.trimStart() + '|'"
          " + ' x '.trimEnd() + '|'",
          "x|3|x | x|" },
    };
    expectAll(cases, std::size(cases));
}

// Case mapping can change the length, so a result can't be assumed to fit the size of its source:
// U+00DF becomes "SS", U+0390 grows to three units in upper case and U+0130 to two in lower case.
TEST_F(BuiltinString, CaseMappingAndUnicode)
{
    // The view lengths follow from the sources: 61 units less 2 is 59, and three copies make 177;
    // 80 less 1 is 79, and its 20 sharp s characters each add a unit, giving 99. Turkish maps "I"
    // to 305 and "i" to 304, unlike the default. Normalization form names are case-sensitive and
    // are checked even for an empty string.
    static const Case cases[] = {
        { "'stra\\u00DFe'.toUpperCase() + ',' + ('\\u00C9T\\u00C9'.toLowerCase() === '\\u00E9t\\u00E9') + ','"
          " + 'Hello'.toUpperCase() + 'Hello'.toLowerCase()",
          "STRASSE,true,HELLOhello" },
        { "'\\u00B5'.toUpperCase() === '\\u039C' && '\\u00FF'.toUpperCase() === '\\u0178'", "true" },
        { "'\\u0390'.toUpperCase().length + ',' + '\\u0130'.toLowerCase().length", "3,2" },
        { "'\\u0391\\u0392'.toLowerCase() === '\\u03B1\\u03B2' && 'ab\\u0100'.toUpperCase() === 'AB\\u0100'",
          "true" },
        // Receivers converted from objects to views of longer strings (run
        // under the collector stress mode too).
        { "var o = { toString() { return ('ab'.repeat(30) + '\\u0391').slice(2) } };"
          " String.prototype.toLowerCase.call(o).length + ',' + String.prototype.repeat.call(o, 3).length + ','"
          " + String.prototype.toUpperCase.call({ toString() { return 'abc\\u00DF'.repeat(20).slice(1) } }).length",
          "59,177,99" },
        { "'I'.toLocaleLowerCase('tr').charCodeAt(0) + ',' + 'i'.toLocaleUpperCase(['tr-TR']).charCodeAt(0) + ','"
          " + 'I'.toLocaleLowerCase('en').charCodeAt(0) + ',' + 'I'.toLocaleLowerCase().charCodeAt(0)",
          "305,304,105,105" },
        { "'a'.toLocaleUpperCase('x')", "RangeError: got Invalid locale" },
        { "'a'.toLocaleUpperCase([1])", "TypeError: Type of element of locales must be String or Object" },
        { "['a'.localeCompare('b'), 'b'.localeCompare('a'), 'a'.localeCompare('a'), '\\u00E9'.localeCompare('f')].join()",
          "-1,1,0,-1" },
        // Canonically equivalent forms compare equal.
        { "'\\u00E4\\u0323'.localeCompare('a\\u0323\\u0308') + ',' + 'A\\u030A'.localeCompare('\\u00C5')", "0,0" },
        { "'\\u0041\\u030A'.normalize() === '\\u00C5' && '\\u00C5'.normalize('NFD').length", "2" },
        { "'\\uFB01'.normalize('NFKC') + ''.normalize() + 'abc'.normalize('NFKD')", "fiabc" },
        { "'x'.normalize('nfc')", "RangeError: invalid normalization form" },
        { "''.normalize('bogus')", "RangeError: invalid normalization form" },
        { "'ab\\uD800'.isWellFormed() + ',' + 'ab\\uD800'.toWellFormed().charCodeAt(2) + ',' + 'ab'.isWellFormed()",
          "false,65533,true" },
        { "'x'.anchor('\"') + 'x'.big() + 'x'.fixed() + 'x'.link('u') + 'x'.fontsize(7) + 'x'.sub()",
          "<a name=\"&quot;\">x</a><big>x</big><tt>x</tt><a href=\"u\">x</a><font size=\"7\">x</font><sub>x</sub>" },
    };
    expectAll(cases, std::size(cases));
}

// Latin-1 text stays 8-bit through the table-driven case mapping; only
// units whose upper case leaves Latin-1 go to 16 bits.
TEST_F(BuiltinString, Latin1CaseMappingKeepsTheNarrowWidth)
{
    // Pairs a script with the storage width of its result. The text alone would compare equal at
    // either width, so the usual script and expected-text pair could not catch a change here.
    struct WidthCase {
        const char* source;
        // True when the result should have 8-bit content. U+00DF maps to two ASCII letters and
        // U+00E9 to U+00C9, both within Latin-1, while U+00B5 maps to U+039C, which is above 0xFF
        // and needs 16 bits.
        bool narrow;
    };
    static const WidthCase cases[] = {
        { "'stra\\u00DFe \\u00E9t\\u00E9'.toUpperCase()", true },
        { "'ABC \\u00C9'.toLowerCase()", true },
        { "'\\u00B5'.toUpperCase()", false },
    };
    for (const WidthCase& test : cases) {
        Kestrone::Value value = evaluate(test.source);
        // A failed ASSERT leaves the test at once, so asString is not reached for a value that
        // isn't a string, and the remaining rows are skipped.
        ASSERT_TRUE(value.isString()) << test.source;
        // EXPECT lets the loop go on after a wrong width, and the streamed source tells which row
        // failed.
        EXPECT_EQ(value.asString()->has8BitContent(), test.narrow) << test.source;
    }
}

} // namespace
