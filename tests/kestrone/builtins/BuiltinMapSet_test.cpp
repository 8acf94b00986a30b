#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class BuiltinMapSet : public KestroneTest::ScriptExecution {
};

TEST_F(BuiltinMapSet, KeysCompareBySameValueZero)
{
    static const Case cases[] = {
        { "new Map([[NaN, 1]]).get(NaN) + ',' + new Set([0, -0]).size", "1,1" },
        { "var m = new Map([[-0, 1]]); m.get(0) + m.get(-0) + ',' + Object.is([...m.keys()][0], 0)", "2,true" },
        { "Object.is([...new Set([-0])][0], 0)", "true" },
        { "var m = new Map(); m.set(1, 'a').set(1.0, 'b').set('1', 'c'); m.size + m.get(1) + m.get('1')", "2bc" },
        { "var m = new Map(), k = {}; m.set(k, 1); m.has({}) + ',' + m.get(k)", "false,1" },
        { "var m = new Map(); m.set('a' + 'b', 1); m.get('ab'.repeat(1)) + ',' + m.has('a')", "1,false" },
        { "var m = new Map(); m.set(10n ** 20n, 1); m.get(10n ** 20n) + ',' + m.has(100000000000000000000)", "1,false" },
        { "var m = new Map([[false, 1], [null, 2], [undefined, 3]]); m.size + ',' + m.get(undefined)", "3,3" },
        { "var m = new Map([[1, 'a']]); m.delete(NaN) + ',' + m.delete(1) + ',' + m.delete(1)", "false,true,false" },
        { "var s = new Set([1, 2, 1]); s.add(3).has(3) + ',' + s.size + ',' + s.delete(2) + ',' + [...s].join()",
            "true,3,true,1,3" },
        { "var m = new Map([[1, 'a'], [2, 'b']]); m.set(1, 'c'); [...m].join(';')", "1,c;2,b" },
        // Numbers held as doubles (arithmetic on doubles, a NaN with a
        // payload of its own) are the same keys as their int32 and NaN forms.
        { "var m = new Map([[1, 'a'], [NaN, 'n']]), one = 0.5 + 0.5, nan = new Float64Array(new Uint32Array([1, 0x7ff00000]).buffer)[0];"
          "m.get(one) + m.get(nan) + m.has(2 ** 40 / 2 ** 39 - 1) + ',' + m.set(one, 'b').size + m.get(1) + m.delete(nan) + m.size",
            "antrue,2btrue1" },
        // Deleted entries never pass for the key undefined.
        { "var m = new Map([[undefined, 1], [2, 2]]); m.delete(2); m.delete(undefined);"
          "m.has(undefined) + ',' + m.size + ',' + m.set(undefined, 3).get(undefined) + m.size",
            "false,0,31" },
        { "var s = new Set([0.25 * 8, 2, -0.5 * 0, 0]); s.size + ',' + [...s].join() + ',' + Object.is([...s][1], 0) + s.has(4 / 2)",
            "2,2,0,truetrue" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinMapSet, IterationFollowsChangesMadeWhileItRuns)
{
    static const Case cases[] = {
        { "var m = new Map([['a', 1], ['b', 2], ['c', 3]]), o = []; for (const [k] of m) { o.push(k);"
          "if (k == 'a') m.delete('b'); if (k == 'c') m.set('d', 4) } o.join()",
            "a,c,d" },
        { "var m = new Map([[1, 1], [2, 2]]), o = []; for (const [k] of m) { o.push(k); if (o.length == 1) { m.delete(1); m.set(1, 1) } }"
          "o.join()",
            "1,2,1" },
        { "var m = new Map([[1, 1], [2, 2]]), it = m.keys(); it.next(); m.clear(); m.set(3, 3); it.next().value + ',' + it.next().done",
            "3,true" },
        { "var m = new Map([[1, 1], [2, 2]]), it = m.keys(); it.next(); m.clear(); it.next().done", "true" },
        { "var m = new Map([[1, 1]]), it = m.keys(); it.next(); it.next(); m.set(2, 2); it.next().done", "true" },
        { "var s = new Set([1, 2, 3]), o = []; s.forEach(v => { o.push(v); if (v == 1) s.delete(2); if (v < 5) s.add(v + 3) }); o.join()",
            "1,3,4,6,7" },
        // Deleting most entries compacts the table under a live iterator.
        { "var m = new Map(); for (var i = 0; i < 100; i++) m.set(i, i); var it = m.keys(), o = [];"
          "for (var i = 0; i < 10; i++) o.push(it.next().value); for (var i = 0; i < 95; i++) m.delete(i);"
          "for (var v of it) o.push(v); o.slice(8).join()",
            "8,9,95,96,97,98,99" },
        { "var s = new Set(); for (var i = 0; i < 50; i++) s.add(i); var it = s.values(); it.next();"
          "for (var i = 0; i < 50; i++) s.delete(i); s.add('x'); [...it].join()",
            "x" },
        { "var m = new Map(); for (var i = 0; i < 10000; i++) { m.set(i, i); if (i >= 3) m.delete(i - 3) } m.size + ',' + [...m.keys()].join()",
            "3,9997,9998,9999" },
        // A key deleted ahead of the cursor and added again is visited once,
        // at its new place.
        { "var m = new Map([[1, 1], [2, 2], [3, 3]]), it = m.keys(); it.next(); m.delete(2); m.set(2, 0); [...it].join()",
            "3,2" },
        { "var m = new Map([[1, 'a'], [2, 'b'], [3, 'c']]); m.delete(1); m.set(1, 'd'); [...m].join(';')", "2,b;3,c;1,d" },
        { "var calls = 0, m = new Map([[1, 1]]); m.forEach(function (v, k, map) { calls++; if (calls < 5) m.set(calls + 1, 0) }); calls", "5" },
        { "Object.prototype.toString.call(new Map().keys()) + Object.prototype.toString.call(new Set().entries())",
            "[object Map Iterator][object Set Iterator]" },
        { "[...new Set(['a']).entries()][0].join() + [...new Map([[1, 2]]).values()]", "a,a2" },
    };
    expectAll(cases, std::size(cases));
}

// A pseudo-random run of sets, deletes and gets over a few hundred keys
// (numbers, strings and objects) against a plain list: every result, the size
// and the insertion order must agree through many rebuilds and reused slots.
TEST_F(BuiltinMapSet, AgreesWithAListThroughChurn)
{
    static const Case cases[] = {
        { "var m = new Map(), keys = [], values = [], seed = 7, bad = 0, objects = [];"
          "for (var i = 0; i < 100; i++) objects.push({});"
          "function keyOf(n) { return n % 3 == 0 ? n : n % 3 == 1 ? 'k' + n : objects[n % 100] }"
          "for (var i = 0; i < 30000; i++) {"
          "  seed = (seed * 1103515245 + 12345) % 2147483648;"
          "  var k = keyOf((seed >> 4) % 300), op = (seed >> 16) % 3, at = keys.indexOf(k);"
          "  if (op == 0) { m.set(k, i); if (at < 0) { keys.push(k); values.push(i) } else values[at] = i }"
          "  else if (op == 1) { if (m.delete(k) !== at >= 0) bad++; if (at >= 0) { keys.splice(at, 1); values.splice(at, 1) } }"
          "  else if (m.get(k) !== (at >= 0 ? values[at] : undefined) || m.has(k) !== at >= 0) bad++;"
          "  if (i % 5000 == 4999) { var seen = [...m.keys()]; if (seen.length != keys.length || seen.some((x, j) => x !== keys[j])) bad++ }"
          "}"
          "bad + ',' + (m.size == keys.length)",
            "0,true" },
        { "var s = new Set(); for (var i = 0; i < 100000; i++) s.add(i * 0.5);"
          "for (var i = 0; i < 100000; i += 2) s.delete(i * 0.5);"
          "var ok = s.size == 50000 && s.has(0.5) && !s.has(1) && s.has(49999.5); for (var x of s) { ok = ok && x == 0.5; break }"
          "s.clear(); ok + ',' + s.size + ',' + s.add(-0).has(0)",
            "true,0,true" },
        // A key deleted and set again at once, and absent keys looked up, in
        // a table filled to its growth point (long probe paths): never two
        // entries of one key, never a present key missed.
        { "var m = new Map(), bad = 0; for (var i = 0; i < 3000; i++) m.set(i, i);"
          "for (var i = 0; i < 30000; i++) {"
          "  var k = (i * 7919) % 3000;"
          "  if (m.get(k) === undefined) bad++;"
          "  m.delete(k); if (m.has(k) || m.has(k + 3000)) bad++; m.set(k, i);"
          "  if (i % 2 == 0) { m.delete((k + 1) % 3000); m.set((k + 1) % 3000, -1) }"
          "}"
          "var n = 0; for (var e of m) n++;"
          "bad + ',' + m.size + ',' + n",
            "0,3000,3000" },
        // Keys of one hash (BigInts equal modulo 2^64) in a single probe run
        // of 400 slots, half of them deleted and set anew from the far end:
        // no key may be missed or found twice, and the new places come last.
        { "var m = new Map(), big = 2n ** 64n, bad = 0; for (var i = 0n; i < 400n; i++) m.set(i * big, i);"
          "for (var i = 0n; i < 400n; i += 2n) m.delete(i * big);"
          "for (var i = 0n; i < 400n; i++) if (m.has(i * big) !== (i % 2n == 1n) || m.has(i * big + 1n)) bad++;"
          "for (var i = 398n; i >= 0n; i -= 2n) m.set(i * big, -i);"
          "for (var i = 0n; i < 400n; i++) if (m.get(i * big) !== (i % 2n ? i : -i)) bad++;"
          "bad + ',' + m.size + ',' + [...m.values()].slice(199, 202).join()",
            "0,400,399,-398,-396" },
        // A table past two large pages (memory the kernel zeroes): every
        // key set is found with its value, the keys deleted are gone.
        { "var m = new Map(), bad = 0; for (var i = 0; i < 120000; i++) m.set(i, i % 1000 ? i : { v: i });"
          "for (var i = 0; i < 120000; i += 3) m.delete(i);"
          "for (var i = 0; i < 120000; i++) { var e = m.get(i); if (i % 3 == 0 ? e !== undefined : i % 1000 ? e !== i : !e || e.v !== i) bad++ }"
          "bad + ',' + m.size",
            "0,80000" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinMapSet, ConstructorsGroupByAndBrandChecks)
{
    static const Case cases[] = {
        { "Map()", "TypeError: Constructor requires 'new'" },
        { "Set()", "TypeError: Constructor requires 'new'" },
        { "new Map([1])", "TypeError: TypeError" },
        { "var closed = 0, it = [1].values(); it.return = () => { closed++; return {} };"
          "var src = { [Symbol.iterator]: () => it }; try { new Map(src) } catch (e) {} closed",
            "1" },
        { "var set = Map.prototype.set; Map.prototype.set = 1; try { new Map(undefined).size + new Map(null).size + new Map().size } finally { Map.prototype.set = set }",
            "0" },
        { "var set = Map.prototype.set; Map.prototype.set = 1; try { new Map([]) } finally { Map.prototype.set = set }",
            "TypeError: Callee is not a function object" },
        { "var m = Map.groupBy([1, -0, 0], x => x); [...m.keys()].join() + ',' + m.get(0).length", "1,0,2" },
        { "Map.prototype.size + ',' + Map.prototype.set('k', 1).get('k')", "0,1" },
        { "Set.prototype.size", "TypeError: Set.prototype.size: called on incompatible receiver" },
        { "Map.prototype.forEach.call(new Set, x => x)", "TypeError: Map.prototype.forEach: called on incompatible receiver" },
        { "new Map().forEach(1)", "TypeError: Map.prototype.forEach: callback is not callable" },
        { "new Map().keys().next.call([].values())", "TypeError: MapIterator.prototype.next: called on incompatible receiver" },
        { "Map.prototype[Symbol.iterator] === Map.prototype.entries", "true" },
        { "Set.prototype.keys === Set.prototype.values && Set.prototype[Symbol.iterator] === Set.prototype.values && Set.prototype.keys.name",
            "values" },
        { "Object.getOwnPropertyNames(Map.prototype).join()", "constructor,clear,delete,get,has,set,forEach,keys,values,entries,size" },
        { "Object.getOwnPropertyNames(Set.prototype).join()", "constructor,clear,delete,has,add,forEach,values,keys,entries,size" },
        { "class M extends Map { constructor() { super([[1, 2]]) } } var m = new M(); m instanceof M && m.get(1)", "2" },
        { "Map[Symbol.species] === Map && Map.length + Set.length + Map.groupBy.length", "2" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
