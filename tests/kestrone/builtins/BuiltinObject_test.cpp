/*
 * Runs short scripts against the built-in Object constructor and Object.prototype and compares the
 * text of each result with an expected string; an uncaught error reads as its name and message.
 * The tables pair a script with that text, and withObject or withLoggingIterable puts a common
 * preamble in front of a row where one is needed. The toString tests at the end also call the
 * function from C++ or gather the answers of several steps into one string. A script that changes
 * a shared prototype undoes the change before it ends.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "runtime/ArrayObject.h"

namespace {

using namespace Kestrone;
using KestroneTest::Case;

class BuiltinObject : public KestroneTest::ScriptExecution { };

// `o` is an object with x = 1 and y = 2 in every case.
std::string withObject(const char* source)
{
    // The preamble is joined on as plain text, so the row's value is still that of its last
    // expression. Each call creates a new o, so a row that freezes o or changes its prototype
    // leaves nothing behind for the next one.
    return std::string("var o = new Object(); o.x = 1; o.y = 2; ") + source;
}

TEST_F(BuiltinObject, ConstructorAndCreate)
{
    // Plus chains run left to right and join text from the first string on: 1 + 'Object' + 2 + 3
    // gives 1Object23. In the row with a property map, d.a is itself the descriptor, so the new
    // property a gets p.value, 3.
    static const Case cases[] = {
        { "Object(true) instanceof Boolean && typeof Object(true)", "object" },
        { "var o = new Object(); Object(o) === o && new Object(o) === o", "true" },
        { "Object.getPrototypeOf(Object(null)) === Object.prototype", "true" },
        { "Object.getPrototypeOf(Object.create(null))", "null" },
        { "Object.getPrototypeOf(Object.create(null, undefined))", "null" },
        { "Object.create(1)", "TypeError: Object.create: first argument is not an object and not null" },
        { "var p = new Object(); p.value = 3; var d = new Object(); d.a = p; Object.create(null, d).a", "3" },
        { "Object.length + Object.name + Object.create.length + Object.defineProperty.length", "1Object23" },
    };
    expectAll(cases, std::size(cases));
}

// In the second row d.a is a good descriptor and d.b is the number 2. Converting b throws, the
// script swallows the error, and target must still lack a; defining each property as soon as it is
// read would leave a behind and give true.
TEST_F(BuiltinObject, DefinePropertiesReadsEveryDescriptorBeforeDefining)
{
    // A descriptor with only a value makes a property that is not writable, enumerable or
    // configurable. Defining it again with an empty descriptor asks for no change and succeeds,
    // while the value 6 in place of 5 is refused.
    static const Case cases[] = {
        { "var d = new Object(); d.a = 1; Object.defineProperties(new Object(), d)",
            "TypeError: Object.defineProperty: descriptor is not an object" },
        { "var target = new Object(); var d = new Object(); d.a = new Object(); d.a.value = 1; d.b = 2;"
          "try { Object.defineProperties(target, d) } catch (e) {} target.hasOwnProperty('a')",
            "false" },
        { "Object.defineProperties(1, new Object())", "TypeError: Object.defineProperty: first argument is not an object" },
        { "Object.defineProperty(new Object(), 'a', 1)", "TypeError: Property description must be an object" },
        { "var d = new Object(); d.value = 5; var o = Object.defineProperty(new Object(), 'a', d);"
          "var g = Object.getOwnPropertyDescriptor(o, 'a'); g.value + ':' + g.writable + g.enumerable + g.configurable",
            "5:falsefalsefalse" },
        { "var d = new Object(); d.value = 5; var o = Object.defineProperty(new Object(), 'a', d);"
          "Object.defineProperty(o, 'a', new Object()) === o && o.a",
            "5" },
        { "var d = new Object(); d.value = 5; var o = Object.defineProperty(new Object(), 'a', d);"
          "var d2 = new Object(); d2.value = 6; Object.defineProperty(o, 'a', d2)",
            "TypeError: Cannot redefine non-configurable property 'a'" },
    };
    expectAll(cases, std::size(cases));
}

// These scripts are not strict, so a refused write, delete or addition is silently ignored and has
// to be read back from the object.
TEST_F(BuiltinObject, IntegrityLevels)
{
    // Traced for seal: the write makes x 5, the delete leaves y at 2, and the still writable
    // properties keep isFrozen false while isSealed is true: 5:2falsetrue. An empty object that
    // cannot be extended already counts as frozen, as it has no property to check. In the last row
    // a takes over the length descriptor of a frozen array, value 1 and not writable, so neither
    // setting length nor adding index 4 can grow it.
    static const Case cases[] = {
        { "Object.freeze(o); o.x = 5; o.x + ':' + Object.isFrozen(o) + Object.isSealed(o) + Object.isExtensible(o)",
            "1:truetruefalse" },
        { "Object.seal(o); o.x = 5; delete o.y; o.x + ':' + o.y + Object.isFrozen(o) + Object.isSealed(o)",
            "5:2falsetrue" },
        { "Object.preventExtensions(o); o.z = 1; typeof o.z + Object.isFrozen(o) + Object.isExtensible(o)",
            "undefinedfalsefalse" },
        { "Object.isFrozen(1) + ':' + Object.isSealed(1) + ':' + Object.isExtensible(1) + ':' + Object.freeze(1)"
          "+ Object.seal(2) + Object.preventExtensions(3)",
            "true:true:false:123" },
        { "Object.isFrozen(Object.preventExtensions(new Object()))", "true" },
        // Arrays keep their elements and their length.
        { "var a = [0, 1]; Object.freeze(a); a[1] = 5; a.length = 0;"
          "Object.isFrozen(a) + ':' + a[0] + a[1] + ':' + a.length",
            "true:01:2" },
        { "var a = [1, 2]; Object.seal(a); a[0] = 7; a[5] = 1;"
          "a[0] + ':' + a.length + Object.isSealed(a) + Object.isFrozen(a)",
            "7:2truefalse" },
        { "var a = [1]; Object.preventExtensions(a); a[3] = 1; a.length + ':' + a[3]", "1:undefined" },
        { "var a = [1]; Object.defineProperty(a, 'length', Object.getOwnPropertyDescriptor(Object.freeze([1]), 'length'));"
          "a.length = 5; a[4] = 1; a.length + ':' + Object.getOwnPropertyDescriptor(a, 'length').writable",
            "1:false" },
    };
    // The loop is written out because each source needs the preamble first; a failure prints the
    // source without it.
    for (const Case& c : cases)
        EXPECT_EQ(run(withObject(c.source)), c.expected) << c.source;
}

TEST_F(BuiltinObject, KeysValuesEntriesAndOwnNames)
{
    // Integer keys come before names, so o[2] is the first key although it was added last. The
    // descriptor of Object.prototype.toString serves as a ready-made non-enumerable one: h is
    // missing from keys but counted among the own names, which gives 2:3.
    static const Case cases[] = {
        { "Object.keys(o).length + Object.keys(o)[0] + Object.keys(o)[1]", "2xy" },
        { "Object.values(o)[0] + Object.values(o)[1]", "3" },
        { "var e = Object.entries(o); e.length + e[1][0] + e[1][1]", "2y2" },
        { "o[2] = 'i'; Object.keys(o)[0]", "2" },
        { "Object.defineProperty(o, 'h', Object.getOwnPropertyDescriptor(Object.prototype, 'toString'));"
          "Object.keys(o).length + ':' + Object.getOwnPropertyNames(o).length",
            "2:3" },
        { "Object.keys('ab').length", "2" },
        { "Object.getOwnPropertySymbols(o).length", "0" },
        { "Object.keys(null)", "TypeError: cannot convert null into object" },
        { "var d = Object.getOwnPropertyDescriptors(o); d.x.value + d.y.value + ':' + d.x.enumerable", "3:true" },
        { "Object.hasOwn(o, 'x') + ':' + Object.hasOwn(o, 'toString') + ':' + o.hasOwnProperty('y')", "true:false:true" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(withObject(c.source)), c.expected) << c.source;
}

TEST_F(BuiltinObject, FromEntries)
{
    // For the duplicate key the later value wins but the place stays: a is 3, b is 2 and the order
    // is a, b, giving a,b:32. The throwing setter is configurable so that the row can delete it
    // again, and the result is read into r while the setter is still there.
    static const Case cases[] = {
        { "var o = Object.fromEntries([['a', 1], ['b', 2], ['a', 3]]); Object.keys(o).join() + ':' + o.a + o.b", "a,b:32" },
        { "var s = Symbol('s'); Object.fromEntries([[s, 1]])[s]", "1" },
        { "var d = Object.getOwnPropertyDescriptor(Object.fromEntries([[1, 'x']]), '1');"
          "d.value + d.writable + d.enumerable + d.configurable",
            "xtruetruetrue" },
        // Entries are defined, never assigned through setters on the chain.
        { "Object.defineProperty(Object.prototype, 'k', { set(v) { throw 'set' }, configurable: true });"
          "var r = Object.fromEntries([['k', 1]]).k; delete Object.prototype.k; r",
            "1" },
        { "Object.fromEntries([]).constructor === Object && Object.fromEntries.length", "1" },
        { "Object.fromEntries()", "TypeError: Object.prototype.fromEntries: this value is undefined or null" },
        { "Object.fromEntries(null)", "TypeError: Object.prototype.fromEntries: this value is undefined or null" },
        { "Object.fromEntries([1])", "TypeError: TypeError" },
    };
    expectAll(cases, std::size(cases));
}

// An iterable over `entries` that logs "return" into `log`.
std::string withLoggingIterable(const char* entries, const char* source)
{
    // The index i belongs to one iterator, so each new iterator starts at the first item. Running
    // out of items reports done without calling return(), so a 'return' in the log means that the
    // consumer stopped early.
    return std::string("var log = []; var items = ") + entries + "; var iterable = { [Symbol.iterator]() { var i = 0;"
        " return { next() { return i < items.length ? { value: items[i++], done: false } : { done: true } },"
        " return() { log.push('return'); return {} } } } }; "
        + source;
}

// The iterator logs 'return' and the catch block adds the error's name after it, so the order in
// the log proves that closing comes before the error reaches the script.
TEST_F(BuiltinObject, FromEntriesClosesTheIteratorOnlyForErrorsOfItsOwn)
{
    // Entries and what the call leaves in the log: a bad entry or a
    // throwing getter closes the iterator before the error propagates.
    static const Case cases[] = {
        { "[['a', 1], 5]", "return,TypeError" },
        { "[{ get 0() { throw new RangeError('key') } }]", "return,RangeError" },
        { "[[{ toString() { throw new URIError('k') } }, 1]]", "return,URIError" },
        { "[['a', 1]]", "done:1" },
    };
    // In this table source is only the array literal for the iterable, and expected is the joined
    // log rather than a script result.
    for (const Case& entries : cases)
        EXPECT_EQ(run(withLoggingIterable(entries.source,
                      "try { log.push('done:' + Object.fromEntries(iterable).a) } catch (e) { log.push(e.name) }"
                      " log.join()")),
            entries.expected)
            << entries.source;
    // A throwing next() leaves the iterator open.
    EXPECT_EQ(run("var closed = false; var it = { [Symbol.iterator]() { return { next() { throw 'next' },"
                  " return() { closed = true } } } }; try { Object.fromEntries(it) } catch (e) {} closed"),
        "false");
}

TEST_F(BuiltinObject, GroupBy)
{
    // Groups stand in the order in which their keys first turn up: 1 yields odd before 2 yields
    // even. The callback also receives the index, and a key that is an object is converted through
    // its toString.
    static const Case cases[] = {
        { "var g = Object.groupBy([1, 2, 3, 4, 5], x => x % 2 ? 'odd' : 'even');"
          "Object.getPrototypeOf(g) + ':' + Object.keys(g).join() + ':' + g.odd.join() + ':' + g.even.join()",
            "null:odd,even:1,3,5:2,4" },
        { "var g = Object.groupBy([1, 2, 3], (x, i) => i); Object.keys(g).join() + ':' + Array.isArray(g[0])", "0,1,2:true" },
        { "var d = Object.getOwnPropertyDescriptor(Object.groupBy([1], x => 'k'), 'k');"
          "d.writable + ',' + d.enumerable + ',' + d.configurable",
            "true,true,true" },
        { "Object.groupBy([1], x => ({ toString() { return 'p' } })).p[0]", "1" },
        { "Object.keys(Object.groupBy([], x => x)).length + ':' + Object.groupBy.length", "0:2" },
        { "Object.groupBy(null, x => x)", "TypeError: GroupBy called on undefined or null" },
        { "Object.groupBy([1], 5)", "TypeError: GroupBy called on non-callable value" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinObject, PrototypesAndIdentity)
{
    // A primitive target is returned as it came, but undefined is an error, and so is a new
    // prototype that is neither object nor null. The prototype of Object.prototype is fixed, so
    // that row throws and changes nothing for the rows after it.
    static const Case cases[] = {
        { "Object.setPrototypeOf(undefined, null)", "TypeError: " },
        { "Object.setPrototypeOf(new Object(), 1)", "TypeError: " },
        { "Object.setPrototypeOf(1, null)", "1" },
        { "var p = new Object(); Object.getPrototypeOf(Object.setPrototypeOf(new Object(), p)) === p", "true" },
        { "Object.setPrototypeOf(Object.prototype, new Object())", "TypeError: can't set prototype of this object" },
        { "var a = new Object(); Object.setPrototypeOf(Object.preventExtensions(a), null)",
            "TypeError: can't set prototype of this object" },
        { "Object.is(NaN, NaN) + ':' + Object.is(0, -0) + ':' + Object.is(o, o)", "true:false:true" },
        { "Object.getPrototypeOf(true) === Boolean.prototype", "true" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(withObject(c.source)), c.expected) << c.source;
}

TEST_F(BuiltinObject, Assign)
{
    // In the getter row, 7gtrue says that the value 7 was copied, that the getter ran once, and
    // that t holds a writable data property instead of the accessor. Writing to the frozen target
    // throws at x, the first key, even though the script is not strict.
    static const Case cases[] = {
        { "var t = Object.assign(new Object(), o, null, undefined); t.x + t.y", "3" },
        { "Object.assign(null)", "TypeError: cannot convert null into object" },
        { "var t = new Object(); Object.assign(t) === t", "true" },
        { "var log = ''; var s = new Object(); s.__defineGetter__('g', function () { log += 'g'; return 7 });"
          "var t = Object.assign(new Object(), s); t.g + log + Object.getOwnPropertyDescriptor(t, 'g').writable",
            "7gtrue" },
        { "var t = Object.freeze(new Object()); Object.assign(t, o)",
            "TypeError: Cannot modify non-writable property 'x'" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(withObject(c.source)), c.expected) << c.source;
}

TEST_F(BuiltinObject, PrototypeMethods)
{
    // The lookup helpers walk the prototype chain: c has no a of its own, so the getter is found
    // on o, while x is a plain value and yields undefined. Assigning 5 to __proto__ is ignored,
    // yet the assignment expression still has the value 5 and z is still found on p: 9:5:9.
    static const Case cases[] = {
        { "Object.prototype.toString.call(null) + Object.prototype.toString.call(undefined)",
            "[object Null][object Undefined]" },
        { "Object.prototype.toString.call(new Error('e')) + Object.prototype.toString.call(true)",
            "[object Error][object Boolean]" },
        { "o.toLocaleString()", "[object Object]" },
        { "Object.prototype.isPrototypeOf.call(Object.prototype, o) + ':' + Object.prototype.isPrototypeOf(1)",
            "true:false" },
        { "o.propertyIsEnumerable('x') + ':' + o.propertyIsEnumerable('toString')", "true:false" },
        { "o.__defineGetter__('a', 1)", "TypeError: .prototype.__defineGetter__: callback is not callable" },
        { "o.__defineSetter__('a', function (v) { this.seen = v }); o.a = 3; o.seen + ':' + o.propertyIsEnumerable('a')",
            "3:true" },
        { "o.__defineGetter__('a', function () { return 4 }); var c = Object.create(o);"
          "c.__lookupGetter__('a')() + ':' + c.__lookupSetter__('a') + ':' + c.__lookupGetter__('x')",
            "4:undefined:undefined" },
        { "o.__proto__ === Object.prototype && Object.create(null).__proto__ === undefined", "true" },
        { "var p = new Object(); p.z = 9; o.__proto__ = p; o.z + ':' + (o.__proto__ = 5) + ':' + o.z", "9:5:9" },
        { "var d = Object.getOwnPropertyDescriptor(Object.prototype, '__proto__');"
          "d.get.name + ':' + d.set.name + ':' + d.enumerable + d.configurable",
            "get __proto__:set __proto__:falsetrue" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(withObject(c.source)), c.expected) << c.source;
}

// In the script with 40 tags each one is asked for twice in a row, so the answer at index i
// belongs to tag i >> 1; the entries 78 and 79 must both name T39.
TEST_F(BuiltinObject, PrototypeToStringUsesAStringToStringTag)
{
    Object* toString = context.globalObject()->objectPrototypeToString(state);
    auto tagOf = [&](Object* object) {
        return Object::call(state, Value(toString), Value(object), 0, nullptr).asString()->toUTF8StdString();
    };
    Object* plain = new Object(state);
    plain->set(state, ObjectPropertyName(vm->toStringTagSymbol()), Value(String::fromASCII("X", 1)));
    EXPECT_EQ(tagOf(plain), "[object X]");
    Object* array = new ArrayObject(state);
    array->set(state, ObjectPropertyName(vm->toStringTagSymbol()), Value(3));
    EXPECT_EQ(tagOf(array), "[object Array]") << "a tag that is not a string is ignored";
    // Answers for tags met before (more tags than the remembered ones, each
    // asked twice, and a tag that changes) are those of their own text.
    EXPECT_EQ(run("var s = Object.prototype.toString, out = [], o = {};"
                  "for (var i = 0; i < 40; i++) { o[Symbol.toStringTag] = 'T' + i; out.push(s.call(o), s.call(o)); }"
                  "var fixed = { [Symbol.toStringTag]: 'Fixed' }, again = s.call(fixed) + s.call(fixed);"
                  "fixed[Symbol.toStringTag] = 'Changed';"
                  "out.every(function(v, i) { return v === '[object T' + (i >> 1) + ']'; }) + again + s.call(fixed)"),
        "true[object Fixed][object Fixed][object Changed]");
    // An array answers Array whether asked before or after its tag is read;
    // a proxy's array is asked first, so a tag read that revokes the proxy
    // still names it.
    EXPECT_EQ(run("var s = Object.prototype.toString, r = Proxy.revocable([], { get: function (t, k) {"
                  " r.revoke(); return undefined } });"
                  "[s.call([]), s.call(new Proxy([], {})), s.call(r.proxy), s.call(Object.create([])), s.call(new Proxy({}, {}))].join()"),
        "[object Array],[object Array],[object Array],[object Object],[object Object]");
}

// Objects without a tag anywhere on their chain are asked again and again:
// a tag added later to the object, to a prototype, or through a new
// prototype shows in the very next answer.
TEST_F(BuiltinObject, PrototypeToStringFollowsTagsAddedLater)
{
    // Each step asks five objects three times and records the last round, as
    // [o][a][f][bare][child]. A tag on Object.prototype reaches all of them but bare, which has no
    // prototype until it is given proto. The getter on Array.prototype runs with the array itself
    // as this, whose length of 1 gives G1. It is configurable so that the delete before the last
    // step works.
    EXPECT_EQ(run("var s = Object.prototype.toString, out = [], o = {}, a = [1], f = function () {},"
                  " bare = Object.create(null), proto = {}, child = Object.create(proto);"
                  "function step() { for (var i = 0; i < 3; i++) var r = s.call(o) + s.call(a) + s.call(f) +"
                  " s.call(bare) + s.call(child); out.push(r.replace(/object /g, '')) }"
                  "step(); Object.prototype[Symbol.toStringTag] = 'OP'; step();"
                  "delete Object.prototype[Symbol.toStringTag]; proto[Symbol.toStringTag] = 'PR'; step();"
                  "o[Symbol.toStringTag] = 'OWN'; Object.setPrototypeOf(bare, proto); step();"
                  "Object.defineProperty(Array.prototype, Symbol.toStringTag, { get: function () { return 'G' + this.length },"
                  " configurable: true }); step(); delete Array.prototype[Symbol.toStringTag]; step(); out.join(' ')"),
        "[Object][Array][Function][Object][Object] [OP][OP][OP][Object][OP] [Object][Array][Function][Object][PR]"
        " [OWN][Array][Function][PR][PR] [OWN][G1][Function][PR][PR] [OWN][Array][Function][PR][PR]");
}

// A number, string or boolean is tagged through its wrapper's prototype
// chain, asked again and again: a plain tag, one that is no string, a
// getter (which sees the wrapper object, in strict code too) and a proxy on
// the chain (whose trap gets the wrapper as receiver) each show in the next
// answer, and the answers go back once they are gone.
TEST_F(BuiltinObject, PrototypeToStringOfPrimitivesReadsTheWrapperChain)
{
    // Six steps give six groups of five answers. The getter on Object.prototype runs for 5 values
    // in 3 rounds and pushes two entries each time, hence the final 30. The proxy replaces the
    // prototype of Boolean.prototype alone, so only true reaches its trap, which joins 'P',
    // 'object' and true. The old prototype is kept in saved, as the last step must show the first
    // answers again.
    EXPECT_EQ(run("var s = Object.prototype.toString, out = [], seen = [];"
                  "function step() { var r; for (var i = 0; i < 3; i++) r = s.call(1.5) + s.call(0) + s.call('')"
                  " + s.call('ab') + s.call(true); out.push(r.replace(/object /g, '')) }"
                  "step(); Number.prototype[Symbol.toStringTag] = 'N'; String.prototype[Symbol.toStringTag] = 7; step();"
                  "delete Number.prototype[Symbol.toStringTag]; delete String.prototype[Symbol.toStringTag];"
                  "Object.defineProperty(Object.prototype, Symbol.toStringTag, { configurable: true,"
                  " get: function () { 'use strict'; seen.push(typeof this, this instanceof Object); return 'G' } });"
                  "step(); delete Object.prototype[Symbol.toStringTag]; step();"
                  "var saved = Object.getPrototypeOf(Boolean.prototype);"
                  "Object.setPrototypeOf(Boolean.prototype, new Proxy({}, { get: function (t, k, receiver) {"
                  " return k === Symbol.toStringTag ? 'P' + (typeof receiver) + (receiver instanceof Boolean) : undefined } }));"
                  "step(); Object.setPrototypeOf(Boolean.prototype, saved); step();"
                  "out.join(' ') + ' ' + seen.slice(0, 2).join() + ' ' + seen.length"),
        "[Number][Number][String][String][Boolean] [N][N][String][String][Boolean]"
        " [G][G][G][G][G] [Number][Number][String][String][Boolean]"
        " [Number][Number][String][String][Pobjecttrue] [Number][Number][String][String][Boolean] object,true 30");
}

// The toString that the global object hands to C++ callers is a different function object from the
// one listed on Object.prototype, yet it answers alike for a plain object. For objectCreate the
// opposite holds: it must be the very function that scripts find as Object.create.
TEST_F(BuiltinObject, PrototypeToStringFunctionIsKeptForTheEngine)
{
    GlobalObject* global = context.globalObject();
    Object* kept = global->objectPrototypeToString(state);
    Value listed = global->objectPrototype()
                       ->getOwnProperty(state, ObjectPropertyName(strings().toString))
                       .value(state, Value(global->objectPrototype()));
    EXPECT_NE(Value(kept), listed);
    Object* object = new Object(state);
    EXPECT_EQ(Object::call(state, Value(kept), Value(object), 0, nullptr).asString()->toUTF8StdString(),
        "[object Object]");
    EXPECT_EQ(Value(global->objectCreate(state)), global->object(state)->get(state, ObjectPropertyName(strings().create)).value(state, Value()));
}

} // namespace
