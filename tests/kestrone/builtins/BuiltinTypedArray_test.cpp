/*
 * Checks typed arrays, ArrayBuffer and DataView by running small scripts and comparing their
 * results as text, with a thrown error shown as its name and message. The groups go from storing
 * and reading elements, through numeric keys and prototype chains, to resizing and detaching
 * buffers and the members of each builtin. Many scripts pass an object whose valueOf, toString,
 * getter or species constructor resizes or transfers the buffer in the middle of an operation,
 * which shows whether lengths are checked again after script code has run. In joined results an
 * undefined value appears as empty text between commas.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class BuiltinTypedArray : public KestroneTest::ScriptExecution {
};

// Values are converted to the element type on the way in, so what is read back can differ from
// what was stored. Number arrays and BigInt arrays do not accept each other's values and raise a
// TypeError.
TEST_F(BuiltinTypedArray, ElementConversions)
{
    // Clamped bytes round ties to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and NaN
    // becomes 0. The other integer kinds wrap: 300 - 256 = 44 in a Uint8Array, 200 - 256 = -56 in
    // an Int8Array, and 2n ** 64n + 5n leaves 5. The Uint32Array values lie above the int32 range
    // and must not come back negative. Object.is is needed for -0, since === treats it as equal to
    // 0.
    static const Case cases[] = {
        { "new Uint8ClampedArray([2.5, 3.5, -0.1, 255.5, NaN, 300, -1]).join()", "2,4,0,255,0,255,0" },
        { "new Uint8Array([300, -1, 1e10, '-5', '1e10']).join()", "44,255,0,251,0" },
        { "var a = new Int8Array(1); a[0] = 200; a[0]", "-56" },
        { "new Float32Array([0.1])[0]", "0.10000000149011612" },
        { "var a = new Uint32Array([4294967295, 2147483648]); a[0] + ',' + a[1]", "4294967295,2147483648" },
        { "var a = new Float64Array([undefined, null, true]); a.join()", "NaN,0,1" },
        { "Object.is(new Float32Array([-0])[0], -0)", "true" },
        { "var a = new BigUint64Array(2); a[0] = -1n; a[1] = 2n ** 64n + 5n; a.join()", "18446744073709551615,5" },
        { "new BigInt64Array([2n ** 63n])[0]", "-9223372036854775808" },
        { "new BigInt64Array(1)[0] = 1", "TypeError: Cannot convert number to BigInt" },
        { "new Int8Array([1n])", "TypeError: Could not convert BigInt to number" },
    };
    // Each row creates its own arrays, so no row relies on elements left behind by an earlier one.
    expectAll(cases, std::size(cases));
}

// Elements read and written by an int32 key inside functions (the paths a
// loop takes), for every number kind: wrapping and clamping, values that
// need a conversion, keys below zero and past the length, a view with an
// offset, and a buffer detached after the function has run.
TEST_F(BuiltinTypedArray, ElementsByIntegerKey)
{
    // fill reads from -1 to 4 on a four-element array, so each group starts and ends with an empty
    // entry. One put or fill function serves all the listed kinds, so a single access site sees
    // many element types. Examples of wrapping: 70000 - 65536 = 4464 for 16 bits, 70000 - 273 *
    // 256 = 112 for 8 bits, and 4294967301 - 4294967296 = 5 for Uint32. 16777217 is 2 ** 24 + 1,
    // which a Float32 cannot hold, so 16777216 comes back. The subarray case writes four values
    // through a view of three; the fourth is dropped and does not reach the buffer behind it.
    static const Case cases[] = {
        { "function fill(a) { for (var i = 0; i < 4; i++) a[i] = i * 100 + 0.5; var s = [];"
          "  for (var i = -1; i <= 4; i++) s.push(a[i]); return s.join(); }"
          "[Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array, Float32Array,"
          "  Float64Array].map(function (T) { return fill(new T(4)); }).join(';')",
            ",0,100,-56,44,;,0,100,200,44,;,0,100,200,255,;,0,100,200,300,;,0,100,200,300,;,0,100,200,300,;"
            ",0,100,200,300,;,0.5,100.5,200.5,300.5,;,0.5,100.5,200.5,300.5," },
        { "function put(a, i, v) { a[i] = v; return a[i]; } [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array,"
          "  Uint16Array, Int32Array, Uint32Array, Float32Array].map(function (T) { return [put(new T(1), 0, 200),"
          "  put(new T(1), 0, -1), put(new T(1), 0, 70000), put(new T(1), 0, -2147483648)].join(' '); }).join(';')",
            "-56 -1 112 0;200 255 112 0;200 0 255 0;200 -1 4464 0;200 65535 4464 0;200 -1 70000 -2147483648;"
            "200 4294967295 70000 2147483648;200 -1 70000 -2147483648" },
        { "function put(a, i, v) { a[i] = v; return a[i]; } var a = new Int16Array(3);"
          "[put(a, 0, -40000), put(a, 1, '7'), put(a, 2, { valueOf: function () { return 9; } }), put(a, 0, true),"
          "  put(a, -1, 5), put(a, 3, 5), Object.keys(a).join('|')].join()",
            "25536,7,9,1,,,0|1|2" },
        { "function put(a, i, v) { a[i] = v; return a[i]; } var u = new Uint32Array(2);"
          "[put(u, 0, 4294967301), put(u, 1, -1), put(u, 0, NaN), put(u, 1, Infinity), put(u, 1, 1.9), put(u, 1, -1.9)].join()",
            "5,4294967295,0,0,1,4294967295" },
        { "function put(a, i, v) { a[i] = v; return a[i]; } var d = new Float64Array(2), f = new Float32Array(1);"
          "d[0] = -0; d[1] = NaN; f[0] = 0.1; f[0] = -0;"
          "[Object.is(d[0], -0), d[1], Object.is(f[0], -0), put(new Float32Array(1), 0, 16777217)].join()",
            "true,NaN,true,16777216" },
        { "var b = new Uint8Array(8), v = b.subarray(2, 5); for (var i = 0; i < 4; i++) v[i] = i + 1;"
          "b.join() + ';' + v[3] + ';' + v.length",
            "0,0,1,2,3,0,0,0;undefined;3" },
        { "function g(a, i) { return a[i]; } var t = new Int32Array([1, 2]); g(t, 0); g(t, 1); t.buffer.transfer(); t[0] = 4;"
          "[g(t, 0), t.length].join()",
            ",0" },
        { "function put(a, i, v) { a[i] = v; return a[i]; } var big = new BigInt64Array(1); big[0] = 5n;"
          "big[0] + ',' + put(new BigUint64Array(1), 0, -1n)",
            "5,18446744073709551615" },
    };
    expectAll(cases, std::size(cases));
}

// "length" read by a function that has run often enough to cache the
// prototype's getter: views that grow with their buffer or lose it, an own
// property that hides the getter, a receiver that is no typed array, and a
// getter replaced after the reads were cached.
TEST_F(BuiltinTypedArray, LengthReadsInFunctions)
{
    // warm calls len ten times and returns the result of one more call, so later reads in a script
    // go through the same a.length access after it has been used repeatedly. The text ends in a
    // closing brace, which lets a case be appended without a separator.
    static const char* const functions
        = "function len(a) { return a.length; } function warm(a) { for (var i = 0; i < 10; i++) len(a); return len(a); }";
    // In the first row the Int16Array over four bytes has length 2; after the resize to eight
    // bytes the same access must give 4, and the transferred Uint8Array must give 0. An object
    // created from Uint8Array.prototype inherits the getter but has no elements, so the getter
    // throws. The replacement getter calls the original one, which is how replaced 2 still carries
    // the true length.
    static const std::pair<const char*, const char*> cases[] = {
        { "var t = new Uint8Array(5), f = new Float64Array(2), r = new ArrayBuffer(4, { maxByteLength: 8 }),"
          "v = new Int16Array(r); var s = [warm(t), warm(f), warm(v)]; r.resize(8); s.push(len(v)); t.buffer.transfer();"
          "s.push(len(t)); s.join()",
            "5,2,2,4,0" },
        { "var o = new Int32Array(3); Object.defineProperty(o, 'length', { value: 'own' }); [warm(new Int32Array(3)), len(o)].join()",
            "3,own" },
        { "warm(new Uint8Array(1)); len(Object.create(Uint8Array.prototype))",
            "TypeError: TypedArray.prototype.get length: called on incompatible receiver" },
        { "warm(new Int8Array(2)); var T = Object.getPrototypeOf(Int8Array.prototype), g = Object.getOwnPropertyDescriptor(T, 'length');"
          "Object.defineProperty(T, 'length', { get: function () { return 'replaced ' + g.get.call(this); } });"
          "len(new Int8Array(2)) + ',' + warm(new BigInt64Array(1))",
            "replaced 2,replaced 1" },
    };
    for (const auto& test : cases) {
        // This string has to stay alive until expectAll returns, because the case built from it
        // holds only a pointer to its characters.
        std::string source = std::string(functions) + test.first;
        // Case stores plain character pointers, so the combined script cannot sit in the static
        // table and a one-row table is built on each pass.
        Case single[] = { { source.c_str(), test.second } };
        expectAll(single, 1);
    }
}

// A string key that is the exact text of a number is treated as an element key, even when no
// element can have it. Such a key does not become an ordinary property: reads give undefined and
// stores are dropped.
TEST_F(BuiltinTypedArray, IntegerIndexedKeys)
{
    // The key 1.5 is numeric but not an integer, so its store vanishes, while 01 is not how the
    // number 1 prints and becomes an ordinary property listed after the elements. The string -0
    // names no element, yet the number -0 turns into the key 0 and reads element 0. Elements
    // report configurable true although deleting one in range gives false. A stored value is
    // converted before the index is checked, so growing the buffer from 1 to 4 bytes inside
    // valueOf makes key 2 valid and the 9 is kept.
    static const Case cases[] = {
        { "var ta = new Uint8Array(4); ta['1.5'] = 7; ta['01'] = 7;"
          "[ta['-0'], ta[-0], Object.keys(ta).join('|'), '1.5' in ta, ta['1.7976931348623157e+308']].join()",
            ",0,0|1|2|3|01,false," },
        { "var ta = new Int8Array(2); [delete ta[0], delete ta[5], delete ta['-0']].join()", "false,true,true" },
        { "var ta = new Int8Array(2); [Reflect.defineProperty(ta, '0', { value: 1, enumerable: false }),"
          "Reflect.defineProperty(ta, '0', { value: 3 }), Reflect.defineProperty(ta, '2', { value: 3 }), ta[0]].join()",
            "false,true,false,3" },
        { "var ta = new Int8Array(3), o = []; ta.x = 1; for (var k in ta) o.push(k); o.join()", "0,1,2,x" },
        { "var ta = new Int8Array(1), d = Object.getOwnPropertyDescriptor(ta, '0'); [d.writable, d.enumerable, d.configurable].join()",
            "true,true,true" },
        { "var ta = new Int8Array(2); ta[5] = 1; ta['5'] = 1; ta.hasOwnProperty(5) + ',' + Object.keys(ta).length", "false,2" },
        // A conversion that detaches the buffer drops the store without an error.
        { "var ta = new Int8Array(4); ta[0] = { valueOf() { ta.buffer.transfer(); return 1 } }; ta.length + ',' + ta[0]",
            "0,undefined" },
        { "var r = new ArrayBuffer(1, { maxByteLength: 4 }), ta = new Int8Array(r);"
          "ta['2'] = { valueOf() { r.resize(4); return 9 } }; ta.join()",
            "0,0,9,0" },
        { "var p = Object.create(new Int8Array([5])); p[0] + ',' + ('0' in p)", "5,true" },
    };
    // Keys are joined with | inside the scripts, which keeps them apart from the commas between
    // results.
    expectAll(cases, std::size(cases));
}

// A typed array on a prototype chain answers every numeric key itself: the
// lookup ends there (undefined past its length, never a value from further
// up), and a store through the chain writes an element to the receiver as
// an ordinary property or, for a key it does not hold, does nothing.
TEST_F(BuiltinTypedArray, NumericKeysThroughAnotherReceiver)
{
    // The first row puts values on Object.prototype to show that the typed array stops the search
    // before reaching them; x is not numeric, so it is still found there. Reflect.set with the
    // plain receiver r puts 4 on r and leaves ta[1] at 0, whereas for key 7, which ta does not
    // hold, it reports true and creates nothing. If the receiver is another typed array, its
    // element is written. A primitive or frozen receiver cannot take the property, so the result
    // is false.
    static const Case cases[] = {
        { "Object.prototype.NaN = 1; Object.prototype[5] = 1; Object.prototype['-0'] = 1; Object.prototype['1.5'] = 1;"
          "Object.prototype.Infinity = 1; var o = Object.create(new Int8Array([7, 8]));"
          "[o.NaN, o[5], o['-0'], o['1.5'], o.Infinity, o[1], 'NaN' in o, '1' in o].join()",
            ",,,,,8,false,true" },
        { "Object.prototype.x = 3; Object.create(new Int8Array(2)).x", "3" },
        { "var ta = new Int8Array([7, 8]), o = Object.create(ta); o[0] = 9; o[5] = 9; o['1.5'] = 9; o['-0'] = 9;"
          "[ta[0], o[0], Object.keys(o).join('|')].join()",
            "7,9,0" },
        { "var ta = new Int8Array(2), r = {}; [Reflect.set(ta, 1, 4, r), r[1], ta[1], Reflect.set(ta, 7, 4, r), 7 in r].join()",
            "true,4,0,true,false" },
        { "var ta = new Int8Array(2), other = new Int8Array(2); Reflect.set(ta, 0, 5, other) + ',' + ta[0] + ',' + other[0]",
            "true,0,5" },
        { "var ta = new Int8Array(2); Reflect.set(ta, 0, 5, 1) + ',' + ta[0]", "false,0" },
        { "var ta = new Int8Array(2), r = Object.freeze({}); Reflect.set(ta, 0, 5, r)", "false" },
        { "var ta = new Int8Array([1]); Reflect.get(ta, 0, {}) + ',' + Reflect.get(ta, 3, {})", "1,undefined" },
    };
    expectAll(cases, std::size(cases));
}

// A view made without a length follows its buffer, and one made with a length keeps it. Either
// kind reads as empty once its window no longer fits, and recovers when the buffer grows back.
TEST_F(BuiltinTypedArray, ResizableBuffersKeepTheViewWindow)
{
    // With offset 4 and a buffer of 7 bytes, 3 bytes remain, which hold 1 whole Uint16 element; at
    // 16 bytes the 12 remaining hold 6. Bytes cut off by shrinking come back as zero, as 1,1,0,0
    // shows. In the slice cases the species constructor shrinks the source after the result size
    // was chosen, so the two surviving items are copied and the rest stays zero. For copyWithin,
    // the shrink to 4 leaves two elements from index 2, so 3 and 4 are copied to the front.
    static const Case cases[] = {
        { "var r = new ArrayBuffer(8, { maxByteLength: 8 }), v = new Uint8Array(r, 4, 2), w = new Uint16Array(r, 4);"
          "r.resize(3); var a = [v.length, w.length, v.byteOffset]; r.resize(8); a.concat([v.length, v.byteOffset, w.length, w.byteOffset]).join()",
            "0,0,0,2,4,2,4" },
        { "var r = new ArrayBuffer(8, { maxByteLength: 16 }), t = new Uint16Array(r, 4); r.resize(7);"
          "var a = [t.length, t.byteLength]; r.resize(16); a.concat([t.length, t.byteOffset]).join()",
            "1,2,6,4" },
        { "var r = new ArrayBuffer(8, { maxByteLength: 16 }), d = new DataView(r, 0, 8), e = new DataView(r);"
          "r.resize(16); var a = [d.byteLength, e.byteLength]; r.resize(4); try { d.byteLength } catch (x) { a.push(x.name) }"
          "r.resize(16); a.push(d.byteOffset, d.byteLength); a.join()",
            "8,16,TypeError,0,8" },
        { "var r = new ArrayBuffer(4, { maxByteLength: 8 }); new Uint8Array(r).fill(1); r.resize(2); r.resize(4); new Uint8Array(r).join()",
            "1,1,0,0" },
        { "var r = new ArrayBuffer(8, { maxByteLength: 8 }); new Uint8Array(r).fill(7);"
          "r.constructor = { [Symbol.species]: function (n) { r.resize(2); return new ArrayBuffer(n) } };"
          "new Uint8Array(r.slice(0, 8)).join()",
            "7,7,0,0,0,0,0,0" },
        // Conversions that shrink the buffer clamp copyWithin, slice and an
        // array-like set to what is left.
        { "var r = new ArrayBuffer(8, { maxByteLength: 8 }), t = new Uint8Array(r); t.set([1, 2, 3, 4, 5, 6, 7, 8]);"
          "t.copyWithin(0, { valueOf() { r.resize(4); return 2 } }); t.join()",
            "3,4,3,4" },
        { "var r = new ArrayBuffer(4, { maxByteLength: 4 }), t = new Uint8Array(r);"
          "t.set([1, { valueOf() { r.resize(1); return 2 } }, 3]); t.join()",
            "1" },
        { "var r = new ArrayBuffer(4, { maxByteLength: 4 }), t = new Uint8Array(r); t.set([1, 2, 3, 4]);"
          "t.constructor = { [Symbol.species]: function (n) { r.resize(2); return new Uint8Array(n) } }; t.slice(0, 4).join()",
            "1,2,0,0" },
    };
    expectAll(cases, std::size(cases));
}

// Transferring a buffer detaches the source: its lengths become 0, views on it become empty, and
// the bytes belong to the new buffer.
TEST_F(BuiltinTypedArray, ArrayBufferMembers)
{
    // The size limit applies to maxByteLength as well, so a buffer of length 0 with a huge maximum
    // is refused. transfer(4) keeps the first 4 bytes, and t[0] then reads undefined, which leaves
    // the gap in the expected text. A transfer without an argument keeps the buffer resizable with
    // its maximum of 16, while transferToFixedLength drops that. transfer(17) exceeds the maximum
    // and must fail before detaching, so detached stays false. A species constructor may not hand
    // back the buffer being sliced.
    static const Case cases[] = {
        { "new ArrayBuffer(210000000)", "RangeError: ArrayBuffer: ArrayBuffer buffer allocation failed" },
        { "new ArrayBuffer(0, { maxByteLength: 210000000 })", "RangeError: ArrayBuffer: ArrayBuffer buffer allocation failed" },
        { "new ArrayBuffer(-1)", "RangeError: ArrayBuffer: first argument is an invalid length value" },
        { "new ArrayBuffer(8, { maxByteLength: 4 })", "RangeError: ArrayBuffer: first argument is an invalid length value" },
        { "ArrayBuffer(8)", "TypeError: Constructor requires 'new'" },
        { "[new ArrayBuffer().byteLength, new ArrayBuffer(1.9).byteLength, new ArrayBuffer(0).detached].join()", "0,1,false" },
        { "var b = new ArrayBuffer(8), t = new Uint8Array(b); t[0] = 5; var c = b.transfer(4);"
          "[b.byteLength, b.maxByteLength, b.resizable, b.detached, t.length, t[0], c.byteLength, new Uint8Array(c)[0]].join()",
            "0,0,false,true,0,,4,5" },
        { "var b = new ArrayBuffer(2, { maxByteLength: 16 }), c = b.transfer(); [c.resizable, c.maxByteLength].join() +"
          "',' + new ArrayBuffer(2, { maxByteLength: 16 }).transferToFixedLength().resizable",
            "true,16,false" },
        { "var b = new ArrayBuffer(8, { maxByteLength: 16 }); try { b.transfer(17) } catch (e) { e.name + ',' + b.detached }",
            "RangeError,false" },
        { "new ArrayBuffer(8).resize(4)", "TypeError: ArrayBuffer.prototype.resize: called on incompatible receiver" },
        { "var b = new ArrayBuffer(8); b.transfer(); b.slice(0)",
            "TypeError: TypedArray.prototype.constructor: Detached buffer cannot be used here" },
        { "var b = new ArrayBuffer(8); b.constructor = { [Symbol.species]: function () { return b } }; b.slice(0)",
            "TypeError: ArrayBuffer.prototype.slice: return value of constructor ArrayBuffer is not valid ArrayBuffer" },
        { "[ArrayBuffer.isView(new DataView(new ArrayBuffer(1))), ArrayBuffer.isView(DataView.prototype),"
          "ArrayBuffer.isView(new ArrayBuffer(1)), ArrayBuffer.isView()].join()",
            "true,true,false,false" },
    };
    // Scripts that end in a try statement give the value of whichever block finished, so a catch
    // block can supply the compared text.
    expectAll(cases, std::size(cases));
}

// DataView reads and writes big-endian unless the last argument is true, whatever the byte order
// of the machine. Offsets are cut to integers and checked against the view on each access.
TEST_F(BuiltinTypedArray, DataViewAccessors)
{
    // The bytes 0x12 0x34 read as 4660 in big-endian order and as 0x3412 = 13330 in little-endian
    // order. An Int16 at offset 7 of 8 bytes would need a ninth byte, hence the RangeError. The
    // constructor target is a bound function because that has no prototype property of its own, so
    // a getter can be defined for it. That getter shrinks the buffer to 4 bytes, and the requested
    // window, 2 + 4 = 6, no longer fits. setInt8 converts its value first and must then notice
    // that the buffer was detached.
    static const Case cases[] = {
        { "var d = new DataView(new ArrayBuffer(4)); d.setUint16(0, 0x1234); var a = [d.getUint16(0), d.getUint16(0, true)];"
          "d.setFloat32(0, 1.5); a.join() + ' ' + new Uint8Array(d.buffer).join()",
            "4660,13330 63,192,0,0" },
        { "var d = new DataView(new ArrayBuffer(8)); d.setBigUint64(0, -1n);"
          "[d.getBigInt64(0), d.getUint32(4), d.getFloat64(0), d.getInt8(1.7)].join()",
            "-1,4294967295,NaN,-1" },
        { "new DataView(new ArrayBuffer(8)).getInt16(7)", "RangeError: DataView: invalid range" },
        { "new DataView(new ArrayBuffer(8), 4, 5)",
            "RangeError: DataView: ArrayBuffer length minus the byteOffset is not a multiple of the element size" },
        { "new DataView({})", "TypeError: DataView: this value is not an ArrayBuffer object" },
        { "DataView.prototype.getInt8(0)", "TypeError: DataView: Detached buffer cannot be used here" },
        { "DataView.prototype.byteLength", "TypeError: get DataView.prototype.byteLength called on incompatible receiver" },
        // A prototype lookup that shrinks the buffer is checked again.
        { "var r = new ArrayBuffer(8, { maxByteLength: 8 }), nt = function () {}.bind();"
          "Object.defineProperty(nt, 'prototype', { get() { r.resize(4); return DataView.prototype } });"
          "Reflect.construct(DataView, [r, 2, 4], nt)",
            "RangeError: DataView: ArrayBuffer length minus the byteOffset is not a multiple of the element size" },
        { "var b = new ArrayBuffer(4), d = new DataView(b); d.setInt8(0, { valueOf() { b.transfer(); return 1 } })",
            "TypeError: DataView: Detached buffer cannot be used here" },
        // A view left outside its shrunk buffer says so, not "detached".
        { "var r = new ArrayBuffer(8, { maxByteLength: 8 }), d = new DataView(r, 4); r.resize(2);"
          "[() => d.getInt8(0), () => d.setInt8(0, 1), () => d.byteLength, () => d.byteOffset].map(f => {"
          " try { f() } catch (e) { return e.message } }).join('|')",
            "DataView: the view lies outside its resized buffer|DataView: the view lies outside its resized buffer|"
            "DataView: the view lies outside its resized buffer|DataView: the view lies outside its resized buffer" },
    };
    expectAll(cases, std::size(cases));
}

// What the first argument is decides how an array is built: a buffer is viewed in place, another
// typed array, an iterable or an array-like is copied with conversion, and a primitive is taken as
// a length.
TEST_F(BuiltinTypedArray, ConstructionAndInstallation)
{
    // null gives length 0 and 2.7 is cut to 2. 26250000 Float64 elements need 210000000 bytes, so
    // the buffer limit applies. An Int16Array cannot start at offset 1, since offsets must be
    // multiples of the 2-byte element size. In the array-like with length 3 the missing entries
    // are undefined and are stored as 0, giving 0,9,0. A constructor passed to from must return an
    // array with room for all items; length 1 for two items is a TypeError.
    static const Case cases[] = {
        { "Int8Array(4)", "TypeError: Constructor requires 'new'" },
        { "new Uint8Array(-1)", "RangeError: TypedArray: first argument is an invalid length value" },
        { "new Float64Array(26250000)", "RangeError: ArrayBuffer: ArrayBuffer buffer allocation failed" },
        { "[new Int8Array(null).length, new Int8Array('3').length, new Uint8Array(2.7).length].join()", "0,3,2" },
        { "new Int16Array(new ArrayBuffer(8), 1)",
            "RangeError: TypedArray: ArrayBuffer length minus the byteOffset is not a multiple of the element size" },
        { "new Int32Array(new Uint8Array([1, 2, 255])).join() + ',' + new Int8Array({ length: 3, 1: 9 }).join() + ','"
          "+ new Int8Array(new Set([1, 2])).join()",
            "1,2,255,0,9,0,1,2" },
        { "new BigInt64Array(new Int8Array(1))", "TypeError: Cannot mix BigIntArray with other Array" },
        { "var T = Object.getPrototypeOf(Int8Array); [T.prototype === Object.getPrototypeOf(Uint8Array.prototype),"
          "Int16Array.BYTES_PER_ELEMENT, Int16Array.prototype.BYTES_PER_ELEMENT, Int16Array.length, T.length,"
          "T.prototype.toString === Array.prototype.toString, T.prototype.values === T.prototype[Symbol.iterator]].join()",
            "true,2,2,3,0,true,true" },
        { "Object.getPrototypeOf(Int8Array)()", "TypeError: Callee is not a constructor" },
        { "Float64Array; var d = Object.getOwnPropertyDescriptor(globalThis, 'Int8Array'); [typeof d.value, d.writable, d.enumerable].join()",
            "function,true,false" },
        { "Object.prototype.toString.call(new Uint8ClampedArray(1)) + Object.prototype.toString.call(new DataView(new ArrayBuffer(1)))",
            "[object Uint8ClampedArray][object DataView]" },
        { "Int8Array.from.call(function () { return new Int8Array(1) }, [1, 2])", "TypeError: invalid TypedArray length" },
        { "Int8Array.from({ length: 2, 0: 7 }).join() + ',' + Int8Array.of().length + ',' + Uint8Array.from([1, 2], x => x * 3).join()",
            "7,0,0,3,6" },
    };
    expectAll(cases, std::size(cases));
}

// Methods that build a new array convert results to its element type, so mapping 2 and 3 to 200
// and 300 in an Int8Array gives -56 and 44.
TEST_F(BuiltinTypedArray, PrototypeMembers)
{
    // Setting an array from an overlapping part of itself must act as if the source were copied
    // first: the result is 1,1,2,3, where a plain forward copy would give 1,1,1,1. Searches do not
    // convert the wanted value, so -1 does not match 255, and 0.1 does not match its rounded
    // Float32 form. indexOf misses NaN but includes finds it. Sorting puts -0 before 0 and NaN
    // last; mapping to 1 / x makes the two zeros distinguishable. join takes the length before
    // converting its separator, so detaching there still leaves two separators between three empty
    // items.
    static const Case cases[] = {
        { "var a = new Uint8Array([1, 2, 3, 4]); a.set(a.subarray(0, 3), 1); a.join()", "1,1,2,3" },
        { "new Int8Array(2).set([1, 2], 1)", "RangeError: Invalid array length" },
        { "new Int8Array(2).set([1], -1)", "RangeError: Start offset is negative" },
        { "new BigInt64Array(2).set(new Int8Array(1))", "TypeError: Cannot mix BigIntArray with other Array" },
        { "var a = new Uint8Array([1, 2, 3, 4]); a.set(new Uint16Array(a.buffer, 0, 1), 1); a.join()", "1,1,3,4" },
        { "new Int8Array([1, 2, 3, 4, 5]).copyWithin(1, 0, 3).join() + ';' + new Int8Array([1, 2, 3, 4, 5]).copyWithin(0, 3).join()",
            "1,1,2,3,5;4,5,3,4,5" },
        { "var s = new Int16Array(8).subarray(2, 5); [s.byteOffset, s.length, new Int16Array(8).subarray(5, 2).length].join()", "4,3,0" },
        { "[new Uint8Array(3).fill(300).join(), new Int8Array([1, 2, 3]).with(-1, 7).join(), new Int8Array([1, 2, 3]).at(-1)].join(';')",
            "44,44,44;1,2,7;3" },
        { "new Int8Array(3).with(3, 1)",
            "RangeError: : ArrayBuffer length minus the byteOffset is not a multiple of the element size" },
        { "[new Float64Array([NaN]).indexOf(NaN), new Float64Array([NaN]).includes(NaN), new Float32Array([0.5, -0]).indexOf(0),"
          "new Float32Array([0.1]).indexOf(0.1), new Uint8Array([1, 255]).indexOf(-1), new BigUint64Array([5n]).indexOf(5),"
          "new Int8Array([1, 2, 1]).lastIndexOf(1), new Int8Array([1, 2, 1]).lastIndexOf(1, -4)].join()",
            "-1,true,1,-1,-1,-1,2,-1" },
        { "new Float64Array([3, NaN, -0, 0, -Infinity]).sort().map(x => 1 / x).join()", "0,-Infinity,Infinity,0.3333333333333333,NaN" },
        { "new BigInt64Array([3n, -1n]).sort().join() + ';' + new Int8Array([1, 3, 2]).sort((a, b) => b - a).join()", "-1,3;3,2,1" },
        { "var a = new Int8Array([2, 1]), b = a.toSorted(); a.join() + ';' + b.join() + ';' + (b instanceof Int8Array)", "2,1;1,2;true" },
        { "new Int8Array(1).sort(1)", "TypeError: Array.prototype.sort: first argument is not callable" },
        { "new Int8Array([1, 2, 3]).filter(x => x & 1).join() + ';' + new Int8Array([1, 2, 3]).map(x => x * 100).join()",
            "1,3;100,-56,44" },
        { "[new Int8Array([1, 2, 3]).findLast(x => x < 3), new Int8Array([1, 2, 3]).findLastIndex(x => x < 3),"
          "new Int8Array([1, 2]).every(x => x > 0), new Int8Array(0).some(x => true)].join()",
            "2,1,true,false" },
        { "new Int8Array(0).reduce((a, b) => a)", "TypeError: TypedArray.prototype.reduce: reduce of empty array with no initial value" },
        { "new Int8Array([1, 2, 3]).reduceRight((a, b) => a + ',' + b)", "3,2,1" },
        { "var a = new Uint8Array([1, 2, 3]); a.join({ toString() { a.buffer.transfer(); return '-' } })", "--" },
        { "JSON.stringify([...new Int8Array([5, 6]).entries()]) + [...new Int8Array([5, 6]).keys()]", "[[0,5],[1,6]]0,1" },
        { "var a = new Int8Array(2), it = a.values(); it.next(); a.buffer.transfer(); it.next()",
            "TypeError: TypedArray.prototype.constructor: Detached buffer cannot be used here" },
        { "new Int8Array([1, 2, 3]).reverse().join() + ';' + new Int8Array([1, 2]).toReversed().join()", "3,2,1;2,1" },
        { "var a = new Float32Array([1.5, 2.5]); a.constructor = { [Symbol.species]: Float64Array }; a.slice(1)[0] + ','"
          "+ (a.slice(1) instanceof Float64Array)",
            "2.5,true" },
        { "new Int8Array([1, 2]).toLocaleString()", "1,2" },
    };
    // The in-place methods sort and reverse change their receiver, while toSorted, toReversed and
    // with return a new array; the toSorted row prints both arrays to show this.
    expectAll(cases, std::size(cases));
}

} // namespace
