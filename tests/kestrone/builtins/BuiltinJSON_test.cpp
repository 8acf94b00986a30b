#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class BuiltinJSON : public KestroneTest::ScriptExecution {
};

// Syntax errors are told apart by message, so rewording one in the parser means changing its case
// here. The Symbol case fails earlier, while the argument is turned into text, and is therefore a
// TypeError. JSON.parse() parses the text "undefined", which is not a JSON value.
TEST_F(BuiltinJSON, ParseValuesAndErrors)
{
    // 17976931348623157 with 292 zeros has 309 digits and is the largest finite double, while 1
    // with 400 zeros overflows. 2147483648 and -2147483649 lie just outside the 32-bit integer
    // range. Dividing 1 by the result shows the sign of -0. A repeated key keeps its first
    // position and takes the last value, giving "a,b:3". In the surrogate case the pair D834 DD1E
    // is 119070 and the D800 after it stays alone, so the string has 2 + 1 + 1 = 4 units. The
    // 300-key case adds 0 to 299 twice: 2 * 44850 = 89700.
    static const Case cases[] = {
        { "JSON.parse()", "SyntaxError: Invalid value." },
        { "JSON.parse('')", "SyntaxError: The document is empty." },
        { "JSON.parse(' \\t\\n')", "SyntaxError: The document is empty." },
        { "JSON.parse('\\u0000')", "SyntaxError: The document is empty." },
        { "JSON.parse('1 2')", "SyntaxError: The document root must not follow by other values." },
        // Only the real end ends the text.
        { "JSON.parse('1\\u00002')", "SyntaxError: The document root must not follow by other values." },
        { "JSON.parse('[1\\u0000]')", "SyntaxError: Missing a comma or ']' after an array element." },
        { "JSON.parse('[1,]')", "SyntaxError: Invalid value." },
        { "JSON.parse('{\"a\":1,}')", "SyntaxError: Missing a name for object member." },
        { "JSON.parse('{\"a\" 1}')", "SyntaxError: Missing a colon after a name of object member." },
        { "JSON.parse('{\"a\":1 \"b\"}')", "SyntaxError: Missing a comma or '}' after an object member." },
        { "JSON.parse('\"\\\\u12g4\"')", "SyntaxError: Incorrect hex digit after \\u escape in string." },
        { "JSON.parse('\"\\\\q\"')", "SyntaxError: Invalid escape character in string." },
        { "JSON.parse('\"\\u0001\"')", "SyntaxError: Invalid escape character in string." },
        { "JSON.parse('\"abc')", "SyntaxError: Missing a closing quotation mark in string." },
        { "JSON.parse('1.')", "SyntaxError: Miss fraction part in number." },
        { "JSON.parse('1e')", "SyntaxError: Miss exponent in number." },
        { "JSON.parse('NaN')", "SyntaxError: Invalid value." },
        { "JSON.parse(Symbol())", "TypeError: Cannot convert a Symbol value to a string" },
        // Numbers have no range: overflow gives the infinities, underflow zero.
        { "[JSON.parse('1e400'), JSON.parse('-1e400'), JSON.parse('1e-400'), JSON.parse('[1e309, 5, \"1e999\"]')].join()",
          "Infinity,-Infinity,0,Infinity,5,1e999" },
        { "JSON.parse('1' + '0'.repeat(400)) + ',' + JSON.parse('17976931348623157' + '0'.repeat(292))",
          "Infinity,1.7976931348623157e+308" },
        { "1 / JSON.parse('-0') + ',' + 1 / JSON.parse('[-0]')[0] + ',' + JSON.parse('2147483648') + ',' + JSON.parse('-2147483649')",
          "-Infinity,-Infinity,2147483648,-2147483649" },
        { "JSON.parse('0.1') + ',' + JSON.parse('1E2') + ',' + JSON.parse('123456789012345678901')",
          "0.1,100,123456789012345680000" },
        { "var o = JSON.parse('{\"a\":1,\"b\":2,\"a\":3}'); Object.keys(o) + ':' + o.a", "a,b:3" },
        { "JSON.parse('\"\\\\udc00\"').charCodeAt(0) + ',' + JSON.parse('\"\\ud800\"').length", "56320,1" },
        // JSON text may escape any unit: a high surrogate escape that no low
        // one follows is kept, in strings and keys, beside pairs, large
        // numbers and the noncharacters the reader's stand-in could take.
        { "var v = JSON.parse('[\"\\\\ud800x\\\\udbff\", {\"\\\\udaaa\": \"\\\\ud834\\\\udd1e\\\\ud800\\\\u0041\"}, 1e400]');"
          "[v[0].length, v[0].charCodeAt(0), v[0].charCodeAt(2), Object.keys(v[1])[0].charCodeAt(0),"
          " v[1]['\\udaaa'].length, v[1]['\\udaaa'].codePointAt(0), v[1]['\\udaaa'].charCodeAt(2), v[2]].join()",
            "3,55296,56319,55978,4,119070,55296,Infinity" },
        { "var v = JSON.parse('\"\\\\ufdd0\\ufdd1\\\\ud800\\\\ud801\\\\udc00\"');"
          "[v.length, v.charCodeAt(0), v.charCodeAt(1), v.charCodeAt(2), v.codePointAt(3)].join()",
            "5,64976,64977,55296,66560" },
        { "JSON.parse('\"\\\\ud800')", "SyntaxError: Missing a closing quotation mark in string." },
        { "JSON.parse('[true,false,null,\"\\\\u00e9\\\\ud83d\\\\ude00\"]').join()", "true,false,,\u00e9\U0001F600" },
        { "var o = JSON.parse('{\"__proto__\":1}'); Object.keys(o) + typeof Object.getPrototypeOf(o)", "__proto__object" },
        // 8-bit text is read in place: units above 0x7f are the Latin-1
        // characters, in strings and keys; large numbers in both widths.
        { "var o = JSON.parse('{\"\\u00e9\":[\"\\u00ff\\u0080\", 1e400, -0.5e1]}');"
          "Object.keys(o)[0].charCodeAt(0) + ':' + o['\\u00e9'][0].charCodeAt(0) + ':' + o['\\u00e9'][0].charCodeAt(1) + ':' + o['\\u00e9'].slice(1)",
            "233:255:128:Infinity,-5" },
        { "JSON.parse('[\"\\u0100\", 1' + '0'.repeat(400) + ', 2e-400]').join()", "\u0100,Infinity,0" },
        // Repeated keys: the same names in any order, index keys, long keys,
        // and more keys than the parser remembers.
        { "var long = 'k'.repeat(70); var a = JSON.parse(JSON.stringify([{ x: 1, y: 2 }, { y: 3, x: 4 }, { 0: 5, 10: 6 },"
          " { [long]: 7, [long + 'z']: 8 }]));"
          "[Object.keys(a[1]), a[1].x, Object.keys(a[2]), a[2][10], a[3][long], a[3][long + 'z'], Object.keys(a[3]).length].join('|')",
            "y,x|4|0,10|6|7|8|2" },
        { "var o = {}; for (var i = 0; i < 300; i++) o['k' + i] = i; var p = JSON.parse(JSON.stringify([o, o]));"
          "var s = 0; for (var i = 0; i < 300; i++) s += p[0]['k' + i] + p[1]['k' + i]; s + ':' + Object.keys(p[1]).length",
            "89700:300" },
    };
    expectAll(cases, std::size(cases));
}

// The reviver sees a value after everything inside it. For {"b":1,"1":[5,6]} the integer key "1"
// is walked first: its elements 0 and 1, then "1" itself, then b, and last the root under the
// empty key, which gives "0,1,1,b,".
TEST_F(BuiltinJSON, ParseWithReviver)
{
    // The root sits in a holder object whose single key is '', which the function case reads
    // through `this`; an arrow function could not see it. Returning undefined removes a member. A
    // second argument that cannot be called is ignored, so both parses with 5 and {} succeed and
    // add up to 3.
    static const Case cases[] = {
        // Integer keys first (own-keys order), every level before its holder.
        { "var ks = []; JSON.parse('{\"b\":1,\"1\":[5,6]}', (k, v) => (ks.push(k), v)); ks.join()", "0,1,1,b," },
        { "JSON.stringify(JSON.parse('{\"x\":1,\"y\":2}', (k, v) => k === 'x' ? undefined : v))", "{\"y\":2}" },
        { "var last; JSON.parse('7', function(k, v) { last = [k === '', Object.keys(this).length, this[''] ]; return v }); "
          "last.join()",
          "true,1,7" },
        { "JSON.parse('[1,2]', (k, v) => typeof v === 'number' ? v * 10 : v).join()", "10,20" },
        { "JSON.parse('1', 5) + JSON.parse('2', {})", "3" },
        { "JSON.parse('[1]', () => { throw new RangeError('stop') })", "RangeError: stop" },
    };
    expectAll(cases, std::size(cases));
}

// What cannot be written depends on where it stands. undefined, functions and symbols give
// undefined at the top, which join shows as nothing, are left out of objects and become null in
// arrays, where dropping them would shift the later elements. A BigInt throws unless a toJSON
// turns it into something else. A structure is cyclic only when an object contains itself, so the
// same object twice side by side is written twice.
TEST_F(BuiltinJSON, StringifyValues)
{
    // The length 308 is made of [" (2), 300 characters, "," (3), the euro sign (1) and "] (2).
    // Index 2 is then the first é, 233, and index 305 the euro sign, 8364, which shows that the
    // Latin-1 part survives the wider character after it. An array of 2 ** 28 holes would need
    // "null" and a separator for each, about 1.3 billion characters, and fails as a string length,
    // while 2 ** 31 elements are refused by count. toJSON receives its key as a string, even for
    // an array index.
    static const Case cases[] = {
        { "[JSON.stringify(undefined), JSON.stringify(() => 1), JSON.stringify(Symbol())].join('|')", "||" },
        { "JSON.stringify({ a: undefined, b: () => 1, c: Symbol(), d: 1 })", "{\"d\":1}" },
        { "JSON.stringify([undefined, () => 1, Symbol(), NaN, Infinity, -0])", "[null,null,null,null,null,0]" },
        { "JSON.stringify([new Number(3), new String('s'), new Boolean(false), Object(1n).constructor === BigInt])",
          "[3,\"s\",false,true]" },
        { "JSON.stringify(1n)", "TypeError: Could not serialize a BigInt" },
        { "JSON.stringify({ x: Object(1n) })", "TypeError: Could not serialize a BigInt" },
        { "BigInt.prototype.toJSON = function() { return this + 'n' }; JSON.stringify([2n])", "[\"2n\"]" },
        { "var a = []; a.push(a); JSON.stringify(a)", "TypeError: JSON.stringify: cannot serialize a cyclic structure" },
        { "var o = {}; o.o = [o]; JSON.stringify(o)", "TypeError: JSON.stringify: cannot serialize a cyclic structure" },
        { "var s = { v: 1 }; JSON.stringify([s, s])", "[{\"v\":1},{\"v\":1}]" },
        { "var a = []; a.length = 2 ** 31; JSON.stringify(a)", "RangeError: JSON.stringify: array too long to serialize" },
        { "JSON.stringify(new Array(2 ** 28))", "RangeError: Invalid string length" },
        { "JSON.stringify('\\u0001\\u001f\\b\\t\\n\\f\\r\"\\\\/')", "\"\\u0001\\u001f\\b\\t\\n\\f\\r\\\"\\\\/\"" },
        // Lone surrogates are escaped, pairs and U+2028 written as they are.
        { "JSON.stringify('\\ud800|\\udfff|\\udbff\\udfff|\\u2028|\\udc00\\ud800')",
          "\"\\ud800|\\udfff|\U0010FFFF|\u2028|\\udc00\\ud800\"" },
        { "JSON.stringify({ 2: 1, b: 1, 1: 1, a: 1 })", "{\"1\":1,\"2\":1,\"b\":1,\"a\":1}" },
        { "JSON.stringify({ toJSON(k) { return 'key:' + k } })", "\"key:\"" },
        { "JSON.stringify({ a: { toJSON(k) { return k } } })", "{\"a\":\"a\"}" },
        { "JSON.stringify([{ toJSON(k) { return typeof k + k } }])", "[\"string0\"]" },
        { "JSON.stringify({ get a() { throw new EvalError('getter') } })", "EvalError: getter" },
        // Latin-1 text, then a unit above it part way (the text so far is
        // kept), then a member that writes nothing (its key taken back out).
        { "JSON.stringify({ a: '\\u00e9', b: 'x\\u0100y', c: undefined, d: [-2147483648, 2147483647, -7, 0.5, -1e21] })",
          "{\"a\":\"\u00e9\",\"b\":\"x\u0100y\",\"d\":[-2147483648,2147483647,-7,0.5,-1e+21]}" },
        { "var t = JSON.stringify(['\\u00e9'.repeat(300), '\\u20ac']); [t.length, t.charCodeAt(2), t.charCodeAt(305)].join()",
          "308,233,8364" },
        { "JSON.stringify({ '\\u0101': 1, b: undefined }, null, '\\u0101')", "{\n\u0101\"\u0101\": 1\n}" },
    };
    expectAll(cases, std::size(cases));
}

// Members of a plain object are listed when its walk starts and each is
// read when its turn comes: a toJSON or getter that changes the object
// between members is seen by the members after it, and so is a toJSON it
// gives a prototype.
TEST_F(BuiltinJSON, StringifyReadsEachMemberInItsTurn)
{
    // In the first case a's toJSON runs before b, c and d are reached. b is read afterwards and
    // shows its new value, the deleted c reads as undefined and is left out, and d was not there
    // when the members were listed. In the 'late' case the root and a have already passed their
    // toJSON lookup, b finds the new method, and c is a plain number, for which none is looked up.
    // [4] gives 'arr' and not 'obj' because Array.prototype comes first on its prototype chain.
    static const Case cases[] = {
        { "var o = { a: { toJSON() { o.b = 'changed'; delete o.c; o.d = 4; return 1 } }, b: 2, c: 3 };"
          "JSON.stringify(o)",
            "{\"a\":1,\"b\":\"changed\"}" },
        { "var o = { a: 1, get b() { o.c = 30; return 2 }, c: 3 }; JSON.stringify(o)", "{\"a\":1,\"b\":2,\"c\":30}" },
        { "var o = { a: 1, b: 2 }; Object.defineProperty(o, 'h', { value: 5, enumerable: false }); o.c = 0.1 + 0.2;"
          "JSON.stringify(o)",
            "{\"a\":1,\"b\":2,\"c\":0.30000000000000004}" },
        { "function P() { this.z = 1; this[3] = 'i'; this.y = -0; this[1] = 1.5e300 } JSON.stringify(new P())",
          "{\"1\":1.5e+300,\"3\":\"i\",\"z\":1,\"y\":0}" },
        { "var p = { toJSON() { return 'p' } }; var o = Object.create(p); o.a = 1; JSON.stringify([o, Object.create(null)])",
          "[\"p\",{}]" },
        { "var o = { a: { toJSON() { Object.prototype.toJSON = () => 'late'; return 1 } }, b: {}, c: 2 };"
          "var t = JSON.stringify(o); delete Object.prototype.toJSON; t",
            "{\"a\":1,\"b\":\"late\",\"c\":2}" },
        // A toJSON added to a prototype, or a new prototype, after objects
        // and arrays of the same shapes were written without one.
        { "var o = [{ x: 1 }, [1], { get y() { Array.prototype.toJSON = () => 'arr';"
          "Object.prototype.toJSON = function () { return 'obj' }; return 2 } }, { z: 3 }, [4]];"
          "var t = JSON.stringify(o); delete Array.prototype.toJSON; delete Object.prototype.toJSON; t",
            "[{\"x\":1},[1],{\"y\":2},\"obj\",\"arr\"]" },
        { "var a = { x: 1 }, b = { x: 2 };"
          "JSON.stringify([a, { get s() { Object.setPrototypeOf(b, { toJSON() { return 'b' } }); return 0 } }, b])",
            "[{\"x\":1},{\"s\":0},\"b\"]" },
    };
    expectAll(cases, std::size(cases));
}

// An array replacer both selects the members and sets their order: ['b', 'a', 'b', 2] drops the
// second b and writes 2 last, although an object lists its integer keys first. Strings, numbers
// and their wrapper objects count as names and other entries are skipped. [true] therefore leaves
// an empty list, which lets no member through, and that differs from having no replacer.
TEST_F(BuiltinJSON, StringifyReplacerAndSpace)
{
    // A number as space is cut to a whole number and to at most 10, so 20 gives ten spaces and the
    // 1, length 11, and 3.7 gives three and the 1, length 4. A string is cut to its first ten
    // characters. Numbers below 1 and values of other types give no line breaks at all. An object
    // whose members are all left out is written {} even with indentation. A function replacer is
    // first called for the root, with the holder object as `this` and an empty key.
    static const Case cases[] = {
        { "JSON.stringify({ b: 1, 2: 1, a: 1 }, ['b', 'a', 'b', 2])", "{\"b\":1,\"a\":1,\"2\":1}" },
        { "JSON.stringify({ a: 1, 1: 2 }, [true, false, null, {}, new String('a'), new Number(1)])", "{\"a\":1,\"1\":2}" },
        { "JSON.stringify({ a: { a: 1, b: 2 } }, [true])", "{}" },
        { "var calls = []; JSON.stringify({ a: [1] }, function(k, v) { calls.push(typeof this + ':' + k); return v }); "
          "calls.join()",
          "object:,object:a,object:0" },
        { "JSON.stringify({ a: 1, b: 'x' }, (k, v) => typeof v === 'number' ? v + 1 : v)", "{\"a\":2,\"b\":\"x\"}" },
        { "JSON.stringify([1], null, 20).split('\\n')[1].length", "11" },
        { "JSON.stringify([1], null, 3.7).split('\\n')[1].length", "4" },
        { "[0, -1, NaN, true, null, {}].map(s => JSON.stringify([1], null, s)).join()", "[1],[1],[1],[1],[1],[1]" },
        { "JSON.stringify([1], null, 'abcdefghijklmnop').split('\\n')[1]", "abcdefghij1" },
        { "JSON.stringify([1], null, new Number(3)).split('\\n')[1]", "   1" },
        { "JSON.stringify([[], {}, { a: undefined }], null, 2)", "[\n  [],\n  {},\n  {}\n]" },
        { "JSON.stringify({ a: [1, 2] }, null, 2)", "{\n  \"a\": [\n    1,\n    2\n  ]\n}" },
        { "JSON.stringify({ a: 1, b: undefined, c: 2 }, null, '-')", "{\n-\"a\": 1,\n-\"c\": 2\n}" },
        // A hole of a replacer array reads through the prototype chain.
        { "Array.prototype[1] = 'b'; var r = ['a']; r.length = 2; var t = JSON.stringify({ a: 1, b: 2, c: 3 }, r); "
          "delete Array.prototype[1]; t",
          "{\"a\":1,\"b\":2}" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
