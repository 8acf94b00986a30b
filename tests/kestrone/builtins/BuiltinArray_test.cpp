/*
 * Checks what scripts can observe of arrays, mostly with rows of source text and the result or
 * error message they must give, and in places by looking at the array object from C++. The fixture
 * adds a script function, logged(), that wraps a target in an exotic object; its hooks write to
 * the fixture's log, so a test can compare the exact order of internal calls. Successive scripts
 * of one test share their globals, and some use variables or functions an earlier one declared.
 * The tests about memory store values, force collections, allocate over what was freed and then
 * read the values back.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "kestrone/HeapStress.h"
#include "runtime/ArrayObject.h"
#include "runtime/FinalizationRegistryObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/Symbol.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <gc.h>
#include <iterator>
#include <string>

namespace {

using namespace Kestrone;
using KestroneTest::Case;

// An exotic object (not ordinary, like a proxy) over a target that logs the
// internal methods the walks call on it: "has k" for presence tests, "get k"
// for reads. A present index answers a deferred read, as a proxy does, so its
// value comes from a separate "get".
class LoggingObject : public Object {
public:
    // The wrapper has no prototype of its own: lookups go to the target, whose chain then answers.
    // The log is only borrowed and must outlive the object.
    LoggingObject(ExecutionState& state, Object* target, std::string* log)
        : Object(state, nullptr)
        , m_target(target)
        , m_log(log)
    {
    }

    // Answering false keeps the walks from treating the wrapper as an ordinary object, whose
    // absent indices they may skip without asking. Without it the logged sequences would not show
    // a visit to every index.
    bool isOrdinary() const override { return false; }

    ObjectHasPropertyResult hasProperty(ExecutionState& state, const ObjectPropertyName& name) override
    {
        record(state, "has ", name);
        // Presence is decided by the target and its whole prototype chain. An absent name returns
        // the empty result, so no "get" can follow for a hole.
        if (!m_target->hasProperty(state, name).hasProperty())
            return ObjectHasPropertyResult();
        // The value is not read here. The result carries a function to be called later, and since
        // that function captures nothing, the name travels along as a plain word. It casts the
        // receiver back to LoggingObject, so the deferred value must be asked for with this object
        // as receiver. Reading the value at once would log "get" even for a caller that wanted
        // presence alone.
        ObjectHasPropertyResult deferred;
        deferred.tag = 0;
        deferred.producerData = name.word();
        deferred.producer = [](ExecutionState& state, const Value& receiver, uint64_t data) {
            auto* self = static_cast<LoggingObject*>(receiver.asPointerValue());
            return self->get(state, ObjectPropertyName::fromWord(data), receiver).value(state, receiver);
        };
        return deferred;
    }
    ObjectHasPropertyResult hasIndexedProperty(ExecutionState& state, const Value& key) override
    {
        return hasProperty(state, ObjectPropertyName::fromKeyValue(state, key));
    }
    // Logs first and reads afterwards, so the entry is there even if the read throws. The target
    // is passed as its own receiver, which means a getter on it sees the target and not the
    // wrapper.
    ObjectGetResult get(ExecutionState& state, const ObjectPropertyName& name, const Value&) override
    {
        record(state, "get ", name);
        Value value = m_target->get(state, name, Value(m_target)).value(state, Value(m_target));
        return ObjectGetResult::dataProperty(value, true, true, true);
    }
    using Object::get;
    // The indexed forms all lead to get(), so that an element read by index and one read by name
    // leave the same single entry.
    ObjectGetResult getIndexedProperty(ExecutionState& state, const Value& key, const Value& receiver) override
    {
        return get(state, ObjectPropertyName::fromKeyValue(state, key), receiver);
    }
    Value getIndexedPropertyValue(ExecutionState& state, const Value& key, const Value& receiver) override
    {
        return getIndexedProperty(state, key, receiver).value(state, receiver);
    }

private:
    // Entries are joined by a comma and a space, and trap already ends in a space, giving texts
    // such as "has 0, get 0".
    void record(ExecutionState& state, const char* trap, const ObjectPropertyName& name)
    {
        if (!m_log->empty())
            *m_log += ", ";
        *m_log += trap + name.toMessageString(state)->toUTF8StdString();
    }

    Object* m_target;
    std::string* m_log;
};

class BuiltinArray : public KestroneTest::ScriptExecution {
protected:
    BuiltinArray()
    {
        // logged(target): the target wrapped in a LoggingObject writing to `log`.
        NativeFunctionObject* wrap = Builtins::createFunction(state, AtomicString(state, "logged"),
            [](ExecutionState& state, const Value&, size_t, Value* argv, Object*) -> Value {
                auto* log = static_cast<std::string*>(state.context()->globalObject()->extraData());
                return Value(new LoggingObject(state, argv[0].toObject(state), log));
            },
            1);
        // The native function above captures nothing, so it finds the log through the global
        // object's extra data. The pointer is to a member of this fixture, which lives as long as
        // the realm is used.
        context.globalObject()->setExtraData(&log);
        Builtins::defineValue(state, context.globalObject(), ObjectPropertyName(AtomicString(state, "logged")), Value(wrap));
    }

    // Grows across scripts; a test that runs more than one walk must clear it in between.
    std::string log;
};

TEST_F(BuiltinArray, TheConstructorTakesALengthOrElements)
{
    // One numeric argument is a length, and it must equal its own conversion to 32 unsigned bits:
    // -0 passes as 0, 4294967295 is the largest, while 4294967296, 1.5 and NaN are refused. A
    // string such as '3' is an element, so the array has length 1. Array.prototype counts as an
    // array itself.
    static const Case cases[] = {
        { "var a = Array(3); a.length + ',' + a.hasOwnProperty(0)", "3,false" },
        { "var a = new Array('3'); a.length + ',' + a[0]", "1,3" },
        { "Array(-0).length", "0" },
        { "Array(4294967295).length", "4294967295" },
        { "Array(1, 2, 3).join('-')", "1-2-3" },
        { "Array().length", "0" },
        { "Array(4294967296)", "RangeError: Invalid array length" },
        { "Array(1.5)", "RangeError: Invalid array length" },
        { "Array(NaN)", "RangeError: Invalid array length" },
        { "Array.isArray() + ',' + Array.isArray([]) + ',' + Array.isArray(Array.prototype)", "false,true,true" },
        { "Array.isArray(new Object())", "false" },
        { "Array[Symbol.species] === Array", "true" },
        { "typeof Array.prototype.constructor === 'function' && Array.prototype.constructor === Array", "true" },
        { "[][Symbol.iterator] === Array.prototype.values", "true" },
    };
    expectAll(cases, std::size(cases));
}

// Arrays longer than 2^20 start without a vector but in fast mode: filled
// in order they keep fast elements; a store far past the filled part moves
// the elements into properties.
TEST_F(BuiltinArray, LongArraysOfHolesStayFastWhileFilledInOrder)
{
    // 1048576 is 2^20, the last length on one side of the limit, and the next line takes the first
    // length past it. Both must be fast.
    EXPECT_TRUE(ArrayObject::createWithLength(state, 1048576)->isFastMode());
    ArrayObject* big = ArrayObject::createWithLength(state, 1048577);
    EXPECT_TRUE(big->isFastMode());
    EXPECT_EQ(big->length(), 1048577u);
    // Reading an element where no vector exists yet has to answer a hole rather than touch memory.
    EXPECT_TRUE(big->fastElementAt(7).isEmpty());
    // The store at 5 leaves holes before and after it: 3 is not in the array, and the very last
    // index reads undefined.
    EXPECT_EQ(run("var a = Array(1048577); a[5] = 1; a.indexOf(1) + ',' + a.length + ',' + (3 in a) + ',' + a[1048576]"),
        "5,1048577,false,undefined");
    // Filling in order lets the vector grow step by step up to the full length, with the elements
    // staying fast throughout.
    EXPECT_EQ(run("var b = new Array(2000000); for (var i = 0; i < b.length; i++) b[i] = i; b[1999999] + ',' + b.length"),
        "1999999,2000000");
    // b is still there from the script before, so the mode of that same array can be checked from
    // C++.
    Value filled = evaluate("b");
    ASSERT_TRUE(filled.isObject());
    EXPECT_TRUE(static_cast<ArrayObject*>(filled.asPointerValue())->isFastMode());
    // The first store lands 1500000 places past an empty filled part. A vector reaching that far
    // would be almost all holes, so the element becomes a property and the array leaves fast mode.
    Value sparse = evaluate("var c = new Array(2000000); c[1500000] = 1; c");
    EXPECT_FALSE(static_cast<ArrayObject*>(sparse.asPointerValue())->isFastMode());
    // Leaving fast mode must not show in scripts: value, length and search give what a fast array
    // would.
    EXPECT_EQ(run("c[1500000] + ',' + c.length + ',' + c.indexOf(1)"), "1,2000000,1500000");
}

// A vector that grows keeps its elements and reads its new room as holes,
// whether it holds only numbers (a vector the collector does not scan) or
// collected values.
TEST_F(BuiltinArray, GrowingVectorsKeepTheirElementsAndReadHolesPastThem)
{
    // Indices 0 to 2999 are filled and 3500 is stored past them, so the length is 3501 and the 500
    // indices from 3000 to 3499 are holes. a[3499] is undefined, which join prints as nothing. The
    // number, the object and the string take the same path through vectors of both sorts and must
    // give the same line.
    EXPECT_EQ(run("function fill(v) { var a = []; for (var i = 0; i < 3000; i++) a[i] = v; a[3500] = v; var holes = 0;"
                  " for (var j = 0; j < a.length; j++) if (!(j in a)) holes++; return [a.length, holes, a[3499], a[2999] === v].join(); }"
                  " [fill(1.5), fill({}), fill('s')].join(';')"),
        "3501,500,,true;3501,500,,true;3501,500,,true");
}

TEST_F(BuiltinArray, TheGlobalIsInstalledOnFirstReadAndBecomesAPlainDataProperty)
{
    GlobalObject* global = context.globalObject();
    // This read is what installs the constructor, so the own property is looked up only
    // afterwards. From then on it has the attributes of an ordinary global: writable, configurable
    // and not enumerable.
    EXPECT_EQ(run("typeof Array"), "function");
    ObjectGetResult own = global->getOwnProperty(state, ObjectPropertyName(context.staticStrings().Array));
    ASSERT_TRUE(own.hasValue());
    EXPECT_TRUE(own.isWritable());
    EXPECT_FALSE(own.isEnumerable());
    EXPECT_TRUE(own.isConfigurable());
    // The property must hold the very object the realm hands out natively; a second constructor
    // made by either route would break identity checks and species lookups.
    EXPECT_EQ(own.value(state, Value(global)), Value(global->array(state)));
    EXPECT_EQ(run("Array === Array"), "true");
}

TEST_F(BuiltinArray, TheUnscopablesListSixteenNamesOnANullPrototype)
{
    Object* prototype = context.globalObject()->arrayPrototype(state);
    Value unscopables = prototype->get(state, ObjectPropertyName(vm->unscopablesSymbol())).value(state, Value(prototype));
    ASSERT_TRUE(unscopables.isObject());
    auto* object = static_cast<Object*>(unscopables.asPointerValue());
    // With no prototype, names inherited from Object.prototype cannot be taken for members of the
    // list when a with statement consults it.
    EXPECT_EQ(object->getPrototypeObject(state), nullptr);
    std::string names;
    for (const Value& key : object->ownPropertyKeys(state))
        names += key.asString()->toUTF8StdString() + " ";
    // Key order is the order of definition, and each name is followed by a space, hence the one at
    // the end.
    EXPECT_EQ(names, "at copyWithin entries fill find findIndex findLast findLastIndex flat flatMap includes keys "
                     "toReversed toSorted toSpliced values ");
}

TEST_F(BuiltinArray, FromAndOf)
{
    // An array-like source passes its length to the constructor, so D receives 2, whereas an
    // iterable source calls the constructor without a length. Absent indices are read and stored
    // as undefined, which makes them own elements of the result. With k = 5 the mapper gives 1 x
    // 10 + 0 + 5 = 15 and 2 x 10 + 1 + 5 = 26. When this is not a constructor, Array.of falls back
    // to a plain array.
    static const Case cases[] = {
        { "var o = new Object(); o.length = 2; o[0] = 'a'; var r = Array.from(o); r.length + ',' + r.hasOwnProperty(1) + ',' + r[1]",
            "2,true,undefined" },
        { "Array.from([1, 2, 3], function (x, i) { return x * 10 + i + this.k }, { k: 0 })",
            "10,21,32" },
        { "var t = new Object(); t.k = 5; Array.from([1, 2], function (x, i) { return x * 10 + i + this.k }, t).join()",
            "15,26" },
        { "Array.from([1, 2].keys()).join()", "0,1" },
        { "Array.from([1], 5)", "TypeError: argument map function should be undefined or function" },
        { "Array.from([1], undefined).join()", "1" },
        { "function C() { this.made = true } var r = Array.from.call(C, [7, 8]); C.prototype.isPrototypeOf(r) + ',' + r.made + ',' + r.length + ',' + r[1]",
            "true,true,2,8" },
        { "function D(n) { this.n = n } var o = new Object(); o.length = 2; var r = Array.from.call(D, o); r.n + ',' + r.length",
            "2,2" },
        { "Array.of(7, 8).join()", "7,8" },
        { "Array.isArray(Array.of.call(undefined, 1))", "true" },
        { "function E(n) { this.n = n } var r = Array.of.call(E, 1, 2); r.n + ',' + r.length + ',' + r[0]", "2,2,1" },
        { "Array.from(undefined)", "TypeError: cannot convert undefined into object" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinArray, FromClosesTheIteratorWhenTheMapperThrows)
{
    // The mapper throws on the first value, while the iterator is still open. Its return method
    // must run once, and the error that reaches the catch must stay the mapper's own, giving
    // "boom" followed by 1.
    EXPECT_EQ(run("var closed = 0, it = [1, 2].values(); it.return = function () { closed++; return new Object() };"
                  "var s = new Object(); s[Symbol.iterator] = function () { return it };"
                  "try { Array.from(s, function () { throw 'boom' }) } catch (e) { e + closed }"),
        "boom1");
}

TEST_F(BuiltinArray, SpeciesCreation)
{
    // For an array, constructor is consulted: undefined, or an object whose species is null, means
    // a plain array, while 5 is neither absent nor a constructor and throws. map passes the length
    // to the species, so S is called with 2. For an object that is not an array, constructor is
    // not read at all, and the 5 in the last row does no harm.
    static const Case cases[] = {
        { "var a = [1, 2]; a.constructor = 5; a.map(function (x) { return x })",
            "TypeError: Array: this value is not a Constructor" },
        { "var a = [1, 2]; a.constructor = undefined; a.map(function (x) { return x }).join()", "1,2" },
        { "var a = [1, 2], c = new Object(); c[Symbol.species] = null; a.constructor = c;"
          "Array.isArray(a.filter(function () { return true }))",
            "true" },
        { "function S(n) { this.made = n } var a = [1, 2], c = new Object(); c[Symbol.species] = S; a.constructor = c;"
          "var r = a.map(function (x) { return x + 1 }); S.prototype.isPrototypeOf(r) + ',' + r.made + ',' + r[0] + r[1]",
            "true,2,23" },
        { "var o = new Object(); o.length = 1; o[0] = 4; o.constructor = 5;"
          "Array.isArray(Array.prototype.map.call(o, function (x) { return x }))",
            "true" },
    };
    expectAll(cases, std::size(cases));
}

// concat asks each array for @@isConcatSpreadable and for its species, the
// same reads array after array: a later change anywhere along the chain
// (the array, Array.prototype, Object.prototype, Array's @@species) shows in
// the very next call.
TEST_F(BuiltinArray, ConcatFollowsLaterChangesAlongTheChain)
{
    // Every step makes the same call three times, so that anything remembered from one call is in
    // use when the next change comes; the filter then keeps the first answer after each change.
    // With the flag false on Array.prototype even the receiver is added whole, giving [1] inside
    // the result. The accessor compares its this value with like, so it sees the object being
    // asked about and not the prototype it was found on.
    EXPECT_EQ(run("var out = [], b = [2, 3], like = { length: 1, 0: 'x' };"
                  "function step() { for (var i = 0; i < 3; i++) out.push(JSON.stringify([1].concat(b, like))) }"
                  "step(); Array.prototype[Symbol.isConcatSpreadable] = false; step();"
                  "delete Array.prototype[Symbol.isConcatSpreadable]; Object.prototype[Symbol.isConcatSpreadable] = true;"
                  "step(); delete Object.prototype[Symbol.isConcatSpreadable]; b[Symbol.isConcatSpreadable] = false;"
                  "step(); delete b[Symbol.isConcatSpreadable];"
                  "Object.defineProperty(Object.prototype, Symbol.isConcatSpreadable, { get: function () {"
                  " return this === like }, configurable: true }); step();"
                  "delete Object.prototype[Symbol.isConcatSpreadable]; step();"
                  "out.filter(function (v, i) { return i % 3 == 0 }).join(' ')"),
        "[1,2,3,{\"0\":\"x\",\"length\":1}] [[1],[2,3],{\"0\":\"x\",\"length\":1}] [1,2,3,\"x\"]"
        " [1,[2,3],{\"0\":\"x\",\"length\":1}] [[1],[2,3],\"x\"] [1,2,3,{\"0\":\"x\",\"length\":1}]");
    // The first step goes through the species getter inherited from Array, which answers Mine
    // itself. After the redefinition on Mine the species is Array, and the last step reaches Mine
    // only through Array.prototype.constructor, where its species still leads back to Array.
    EXPECT_EQ(run("class Mine extends Array {} var m = Mine.from([1]), out = [];"
                  "function step() { for (var i = 0; i < 3; i++) out.push(m.concat([2]) instanceof Mine) }"
                  "step(); Object.defineProperty(Mine, Symbol.species, { value: Array }); step();"
                  "Object.defineProperty(Array.prototype, 'constructor', { value: Mine }); m = [1]; step(); out.join()"),
        "true,true,true,false,false,false,false,false,false");
}

// The arrays that slice, map, filter, concat, splice and from make and fill:
// made directly when the species is the realm's own Array (the constructor
// and species reads still happen, as many times as before), made by the
// species otherwise, and filled by definition, so that setters and read-only
// elements on the prototypes play no part while holes stay holes.
TEST_F(BuiltinArray, CopiedElementsAreDefinedOnArraysTheSpeciesMakes)
{
    // The setters would log every value that went through an ordinary store, so an empty log shows
    // that elements were defined. The counting getter is reached once by each of the four methods,
    // hence 4. In the row with the constructor getter, k is read before the third slice runs and
    // so is 2. In the long array multiples of 7 are strings: index 105 holds x105, which lands at
    // 5 in the slice from 100.
    static const Case cases[] = {
        { "var log = ''; Object.defineProperty(Object.prototype, '0', { set(v) { log += 'o' + v }, configurable"
          ": true }); Object.defineProperty(Array.prototype, '1', { set(v) { log += 'a' + v }, configurable: tr"
          "ue }); var s = [5, 6]; var rs = [s.slice(), s.map(function (x) { return x }), s.filter(function () {"
          " return true }), s.concat(), s.slice().splice(0, 2), Array.from(s)]; delete Object.prototype[0]; del"
          "ete Array.prototype[1]; log + ',' + rs.map(function (r) { return r.hasOwnProperty(0) + '' + r.hasOwn"
          "Property(1) + r[0] + r[1] + r.length }).join()",
            ",truetrue562,truetrue562,truetrue562,truetrue562,truetrue562,truetrue562" },
        { "Object.defineProperty(Object.prototype, '0', { value: 'ro', configurable: true }); var r = [1, 2].sl"
          "ice(); var t = r[0] + ',' + r.hasOwnProperty(0) + ',' + [3].map(function (x) { return x })[0]; delet"
          "e Object.prototype[0]; t",
            "1,true,3" },
        { "var r = [1, , 3].slice(); r.length + ',' + (1 in r) + ',' + r[2] + ',' + [, 4].concat([, 5]).length "
          "+ ',' + (0 in [, 4].concat())",
            "3,false,3,4,false" },
        { "var n = 0; var d = Object.getOwnPropertyDescriptor(Array, Symbol.species); Object.defineProperty(Arr"
          "ay, Symbol.species, { get() { n++; return Array }, configurable: true }); var a = [1, 2, 3]; var r ="
          " [a.slice(1), a.map(function (x) { return x * 2 }), a.filter(function (x) { return x > 1 }), a.splic"
          "e(0, 1)]; Object.defineProperty(Array, Symbol.species, d); n + ',' + r.map(function (x) { return Obj"
          "ect.getPrototypeOf(x) === Array.prototype && Array.isArray(x) ? x.join('') : 'no' }).join()",
            "4,23,246,23,1" },
        { "class A extends Array {} var a = new A(1, 2, 3); var r = [a.slice(1), a.map(function (x) { return x "
          "}), a.filter(function () { return true }), a.concat([4])]; r.map(function (x) { return (x instanceof"
          " A) + x.join('') }).join()",
            "true23,true123,true123,true1234" },
        { "var k = 0; var a = [1, 2]; Object.defineProperty(a, 'constructor', { get() { k++; return Array } });"
          " a.slice(); a.map(function (x) { return x }); k + ',' + (Object.getPrototypeOf(a.slice()) === Array."
          "prototype)",
            "2,true" },
        { "var a = []; for (var i = 0; i < 3000; i++) a.push(i % 7 ? i : 'x' + i); var b = a.slice(100, 2900); "
          "b.length + ',' + b[0] + ',' + b[5] + ',' + b[2799] + ',' + a.map(function (v) { return v }).slice(-2"
          ").join()",
            "2800,100,x105,2899,2998,2999" },
    };
    // Rows that change Object.prototype, Array.prototype or the species put it back before they
    // give their answer, so the rows after them start from the usual chain.
    expectAll(cases, std::size(cases));
}

// Elements defined into an array a species or `this` constructor made go
// straight into its vector only when the array itself allows it: sealed,
// frozen and non-extensible arrays, a read-only length, and an array that
// serves as a prototype take the definition the general way.
TEST_F(BuiltinArray, DefinedElementsMeetTheArraysOwnConditions)
{
    // Sealed elements are still writable, but a definition asks for a configurable element and is
    // refused, unlike a plain store. With a read-only length the element itself can be replaced;
    // it is the closing store of the length that throws, even though the value would not change.
    // In the last row the object c inherits from p and has to see both new elements.
    static const Case cases[] = {
        { "Array.from.call(function () { return Object.preventExtensions([]) }, [1]).length",
            "TypeError: Cannot redefine non-configurable property '0'" },
        { "Array.from.call(function () { return Object.freeze([9]) }, [1])[0]",
            "TypeError: Cannot redefine non-configurable property '0'" },
        { "var a = [0]; Object.defineProperty(a, 'length', { writable: false });"
          "Array.of.call(function () { return a }, 5)[0]",
            "TypeError: Cannot modify non-writable property 'length'" },
        { "class S extends Array { static get [Symbol.species]() { return function () { return Object.seal([1, 2, 3]) } } }"
          "new S(1, 2).map(function (x) { return x * 5 }).join()",
            "TypeError: Cannot redefine non-configurable property '0'" },
        { "var p = [1, 2], c = Object.create(p); var a = Array.from.call(function () { return p }, [7, 8]);"
          "a[0] + ':' + c[0] + ':' + c[1] + ':' + p.length",
            "7:7:8:2" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinArray, SpeciesCreationTreatsAnotherRealmsArrayAsNoSpecies)
{
    // A second realm of the same VM, kept on the stack (which the collector scans).
    Context other(vm);
    // Calls that should act in the second realm need a state of its own, bound to its context.
    ExecutionState otherState(&other);
    Object* otherArray = other.globalObject()->array(otherState);
    // Makes the foreign constructor reachable from this realm's scripts under a name of its own.
    Builtins::defineValue(state, context.globalObject(), ObjectPropertyName(AtomicString(state, "OtherArray")),
        Value(otherArray));
    EXPECT_EQ(run("OtherArray === Array"), "false");
    // The constructor read from a is the built-in Array of another realm. It is then treated as if
    // there were no species, so the result belongs to the realm whose map is running, not to the
    // realm of the constructor.
    EXPECT_EQ(run("var a = [1, 2]; a.constructor = OtherArray; var r = a.map(function (x) { return x });"
                  "Array.prototype.isPrototypeOf(r) + ',' + OtherArray.prototype.isPrototypeOf(r) + ',' + r.join()"),
        "true,false,1,2");
    // An array of the other realm, walked by this realm's filter, gives an array of this realm.
    EXPECT_EQ(run("var b = new OtherArray(1, 2); var f = b.filter(function () { return true });"
                  "OtherArray.prototype.isPrototypeOf(b) + ',' + Array.prototype.isPrototypeOf(f)"),
        "true,true");
}

TEST_F(BuiltinArray, Iterators)
{
    // An iterator reads the length on each step, so an element pushed before the end is still
    // delivered. Once it has reported the end it stays finished, even if the array grows later.
    // Holes are delivered as undefined. The result of the iterator's own map helper is a different
    // kind of iterator, and next refuses it as a receiver just as it refuses a plain object.
    static const Case cases[] = {
        { "var a = [], it = a.values(); var d = it.next().done; a.push(1); d + ',' + it.next().done", "true,true" },
        { "var a = [1], it = a.values(); it.next(); a.push(2); it.next().value", "2" },
        { "var it = [1, , 3].values(); it.next(); it.next().value + ',' + it.next().value", "undefined,3" },
        { "var e = ['a'].entries().next().value; Array.isArray(e) + ',' + e.join()", "true,0,a" },
        { "Array.from(Array.prototype.keys.call('ab')).join()", "0,1" },
        { "Object.prototype.toString.call([].keys())", "[object Array Iterator]" },
        { "var it = [].values(); it.next.call(new Object())",
            "TypeError: ArrayIterator.prototype.next: called on incompatible receiver" },
        { "var it = [].values(); it.next.call([].values().map(function (x) { return x }))",
            "TypeError: ArrayIterator.prototype.next: called on incompatible receiver" },
        { "Array.prototype.values.call(null)", "TypeError: cannot convert null into object" },
        { "var it = [1].values(); typeof it[Symbol.iterator] + (it[Symbol.iterator]() === it)", "functiontrue" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinArray, WalkersFollowTheStandardOnHolesAndSearchBounds)
{
    // forEach, reduce and indexOf skip holes, while find, findIndex, includes and at read them as
    // undefined. A single present element with no initial value is returned by reduce without a
    // call. indexOf compares strictly and misses NaN; includes finds it. For lastIndexOf a NaN
    // start means 0, so 3 is not found at index 0, and -4 on three elements lies before the start.
    // The length is fixed when a walk begins: pushing during forEach gives 2 calls and a final
    // length of 4.
    static const Case cases[] = {
        { "var n = ''; [1, , 3].forEach(function (x, i) { n += i }); n", "02" },
        { "[1, 2, 3].reduce(function (a, b) { return a + b })", "6" },
        { "[1, 2, 3].reduceRight(function (a, b) { return a + b }, '')", "321" },
        { "[, 5].reduce(function () { throw 1 })", "5" },
        { "[, ,].reduce(function (x) { return x })",
            "TypeError: Array.prototype.reduce: reduce of empty array with no initial value" },
        { "[].reduceRight(function (x) { return x })",
            "TypeError: Array.prototype.reduceRight: reduce of empty array with no initial value" },
        { "[].reduce(function () {}, undefined) === undefined && [].reduceRight(function () {}, undefined) === undefined",
            "true" },
        { "[NaN].indexOf(NaN) + ',' + [NaN].includes(NaN)", "-1,true" },
        { "[ , ].indexOf(undefined) + ',' + [ , ].includes(undefined) + ',' + [-0].includes(0)", "-1,true,true" },
        { "[1, 2, 3].indexOf(3, -Infinity) + ',' + [1, 2, 3].indexOf(1, Infinity)", "2,-1" },
        { "[1, 2, 3].lastIndexOf(1, -Infinity) + ',' + [1, 2, 3].lastIndexOf(3, NaN) + ',' + [1, 2, 1].lastIndexOf(1)",
            "-1,-1,2" },
        { "[1, 2, 3].lastIndexOf(3, -1) + ',' + [1, 2, 3].lastIndexOf(1, -4) + ',' + [1, 2, 3].indexOf(2, -2)", "2,-1,1" },
        { "[1, 2, 3].includes(1, 1) + ',' + [1, 2, 3].includes(3, -1) + ',' + [1].includes(1, Infinity)", "false,true,false" },
        { "[1, 2, 3].at(-1) + ',' + [1, 2, 3].at(3) + ',' + [1, 2, 3].at(-4) + ',' + [1, 2, 3].at(NaN) + ',' + [1, 2].at() + ',' + [].at(0)",
            "3,undefined,undefined,1,1,undefined" },
        { "[1, 2].map(5)", "TypeError: Array.prototype.map: callback is not callable" },
        { "[1, 2].filter(null)", "TypeError: Array.prototype.filter: callback is not callable" },
        { "[].forEach()", "TypeError: Array.prototype.forEach: callback is not callable" },
        { "var r = [, 1].map(function (x) { return x * 2 }); r.hasOwnProperty(0) + ',' + r[1] + ',' + r.length", "false,2,2" },
        { "var n = 0; var v = [, 1].find(function (x) { n++; return x === undefined }); v + ',' + n", "undefined,1" },
        { "[, 1].findIndex(function (x) { return x === undefined })", "0" },
        { "[1, 2, 3, 2].findLast(function (x) { return x < 3 }) + ',' + [1, 2, 3, 2].findLastIndex(function (x) { return x < 2 })",
            "2,0" },
        { "[1, 2].findIndex(function () { return false }) + ',' + [].findLastIndex(function () { return true })", "-1,-1" },
        { "[1, 2, 3].some(function (x) { return x > 2 }) + ',' + [1, 2, 3].every(function (x) { return x > 1 })", "true,false" },
        { "[].some(function () { return true }) + ',' + [].every(function () { return false })", "false,true" },
        { "var a = [1, 2], n = 0; a.forEach(function () { n++; a.push(0) }); n + ',' + a.length", "2,4" },
        { "var a = [1, 2, 3], s = ''; a.forEach(function (x, i) { s += x; if (i === 0) delete a[1] }); s", "13" },
        { "var o = new Object(); o.length = 3; o[2] = 'a'; Array.prototype.indexOf.call(o, 'a')", "2" },
        { "var s = ''; Array.prototype.forEach.call('ab', function (c) { s += c }); s", "ab" },
        { "var o = new Object(), l = new Object(); l.valueOf = function () { throw 'length first' }; o.length = l;"
          "try { Array.prototype.map.call(o, 5) } catch (e) { e }",
            "length first" },
        { "var self = [1]; var t; self.forEach(function () { t = this }, self); t === self", "true" },
    };
    // The row that throws 'length first' settles an order: the length is read and converted before
    // the callback is checked, so the callback 5 is not what gets reported.
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinArray, HolesReadThroughThePrototypeChain)
{
    // Index 1 of the array is a hole, so its value comes from Array.prototype. Each pass adds
    // index and value: 01, 1x, 23. The element put on the prototype stays there for the two
    // scripts below.
    EXPECT_EQ(run("Array.prototype[1] = 'x'; var s = ''; [1, , 3].forEach(function (v, i) { s += '' + i + v }); s"), "011x23");
    EXPECT_EQ(run("[0, , 2].indexOf('x') + ',' + [0, , 2].lastIndexOf('x') + ',' + [0, , 2].includes('x')"), "1,1,true");
    // shift moves each element down with a read through the chain, so the inherited x becomes an
    // own element at 0.
    EXPECT_EQ(run("var a = [1, , 3]; a.shift(); a.length + ',' + a[0] + ',' + a[1]"), "2,x,3");
}

TEST_F(BuiltinArray, AGetterAtAnIndexOfArrayPrototypeRunsWithTheArrayAsThis)
{
    // Scripts cannot define accessors yet: the getter answers its this value.
    NativeFunctionObject* getter = Builtins::createFunction(state, AtomicString(state, "get 1"),
        [](ExecutionState&, const Value& thisValue, size_t, Value*, Object*) { return thisValue; }, 0);
    Object* prototype = context.globalObject()->arrayPrototype(state);
    ASSERT_TRUE(prototype->defineOwnProperty(state, ObjectPropertyName::fromIndex(1),
        ObjectPropertyDescriptor::accessor(Value(getter), Value(Value::EmptyValue),
            ObjectPropertyDescriptor::ConfigurablePresent)));
    // The receiver must be the array being walked, not the prototype that holds the getter. The
    // next lines ask the same of a mapped result, of both searches, and of at().
    EXPECT_EQ(run("var a = [1, , 3], seen; a.forEach(function (v, i) { if (i === 1) seen = v }); seen === a"), "true");
    EXPECT_EQ(run("var a = [1, , 3]; a.map(function (v) { return v })[1] === a"), "true");
    EXPECT_EQ(run("var a = [0, , 2]; a.indexOf(a) + ',' + a.includes(a) + ',' + (a.at(1) === a)"), "1,true,true");
}

TEST_F(BuiltinArray, AnArrayLikeGivesTheSameResultsAsAFastArray)
{
    // Each walker over [5, , 7, 5] and over an object with the same indices:
    // the fast path and the generic path must agree.
    static const char* const walks[] = {
        "var s = ''; Array.prototype.forEach.call(X, function (v, i) { s += i + ':' + v + ' ' }); s",
        "Array.prototype.map.call(X, function (v) { return v * 2 }).join()",
        "Array.prototype.filter.call(X, function (v) { return v > 5 }).join()",
        "Array.prototype.indexOf.call(X, 7) + ',' + Array.prototype.lastIndexOf.call(X, 5)",
        "Array.prototype.includes.call(X, undefined)",
        "Array.prototype.reduce.call(X, function (a, b) { return a + '+' + b })",
        "Array.prototype.reduceRight.call(X, function (a, b) { return a + '+' + b })",
        "Array.prototype.findLastIndex.call(X, function (v) { return v === undefined })",
        "Array.prototype.join.call(X, '/')",
        "Array.from(Array.prototype.entries.call(X)).join(';')",
        "Array.prototype.copyWithin.call(X, 1, 2); Array.prototype.join.call(X)",
        "Array.prototype.shift.call(X) + '|' + Array.prototype.join.call(X) + '|' + X.length",
        "Array.prototype.unshift.call(X, 1, 2) + '|' + Array.prototype.join.call(X)",
        "Array.prototype.with.call(X, -1, 0).join()",
    };
    for (const char* walk : walks) {
        std::string source(walk);
        // X is set up again for each walk, because some of them change it. The object leaves out
        // index 1 so that it has the same hole as the array.
        std::string onArray = run("var X = [5, , 7, 5]; " + source);
        std::string onObject = run("var X = new Object(); X.length = 4; X[0] = 5; X[2] = 7; X[3] = 5; " + source);
        EXPECT_EQ(onArray, onObject) << walk;
        // Two equal error messages would pass the comparison above; this line makes sure that the
        // walk really ran.
        EXPECT_EQ(onArray.find("Error"), std::string::npos) << walk << ": " << onArray;
    }
}

TEST_F(BuiltinArray, AWalkOverAnExoticObjectCallsItsInternalMethodsInTheStandardOrder)
{
    // A walk that skips holes asks for presence first and reads only what is there: index 1 gives
    // a "has" and no "get". The length is read once, before the rest.
    EXPECT_EQ(run("Array.prototype.some.call(logged([1, , 3]), function () { return false })"), "false");
    EXPECT_EQ(log, "get length, has 0, get 0, has 1, has 2, get 2");
    log.clear();
    // The same pairs in falling order, ending at the match at index 0.
    EXPECT_EQ(run("Array.prototype.lastIndexOf.call(logged([1, , 3]), 1)"), "0");
    EXPECT_EQ(log, "get length, has 2, get 2, has 1, has 0, get 0");
    log.clear();
    // includes treats a hole as undefined, so it has no need of presence tests and reads each
    // index directly.
    EXPECT_EQ(run("Array.prototype.includes.call(logged([1, , 3]), 4)"), "false");
    EXPECT_EQ(log, "get length, get 0, get 1, get 2");
}

TEST_F(BuiltinArray, ACallbackThatEmptiesAFastArrayEndsTheWalkWithoutReadingPastIt)
{
    // A fast walk must look at the array again after every callback, because the vector it was
    // reading may be gone. With the length set to 0 in the first call, the other 999 indices are
    // absent and skipped. map made its result beforehand, so that keeps length 1000 with one
    // element. In reduce the calls for indices 0 to 500 take place, 501 in all, and none of 501 to
    // 999 follows.
    static const Case cases[] = {
        { "var a = []; for (var i = 0; i < 1000; i++) a.push(i);"
          "var n = 0; a.forEach(function () { n++; a.length = 0 }); n + ',' + a.length",
            "1,0" },
        { "var a = []; for (var i = 0; i < 1000; i++) a.push(i);"
          "var r = a.map(function (x) { a.length = 1; return x }); r.length + ',' + r.hasOwnProperty(1) + ',' + r[0]",
            "1000,false,0" },
        { "var a = []; for (var i = 0; i < 1000; i++) a.push(i);"
          "a.reduce(function (s, x, i) { if (i === 500) a.length = 10; return s + 1 }, 0)",
            "501" },
        { "var a = [1, 2, 3]; a.some(function () { a.length = 0; a[5] = 9; return false }); a.length", "6" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinArray, Mutators)
{
    // pop and shift store a length of 0 on an object that had none. copyWithin(1, 0) overlaps
    // itself and must copy from the end: going upwards would repeat the 1 instead of giving
    // 1,1,2,3,4. For copyWithin(-2, -4, -3) on five elements the target is 3 and the source only
    // index 1. unshift without arguments is allowed at length 2^53 - 1, while one more element
    // would pass the limit. with() leaves its array alone and turns holes into own undefined
    // elements.
    static const Case cases[] = {
        { "var a = [1, 2, 3]; a.push() + ',' + a.length + ',' + a.push(4, 5)", "3,3,5" },
        { "[].pop() === undefined && [].shift() === undefined", "true" },
        { "var o = new Object(); Array.prototype.pop.call(o); var p = new Object(); Array.prototype.shift.call(p);"
          "o.length + ',' + p.length",
            "0,0" },
        { "var a = [1, 2, 3]; a.pop() + ',' + a.join() + ',' + a.shift() + ',' + a.join()", "3,1,2,1,2" },
        { "var a = [1, , 3]; a.shift() + ',' + a.length + ',' + a.hasOwnProperty(0) + ',' + a[1]", "1,2,false,3" },
        { "var a = [1, , , , , 6]; a.unshift(8, 9) + ':' + a[0] + a[1] + a[2] + a[7] + ':' + a.hasOwnProperty(3) + a.hasOwnProperty(6)",
            "8:8916:falsefalse" },
        { "var o = new Object(); o.length = 2 ** 53 - 1; Array.prototype.unshift.call(o) === 2 ** 53 - 1 && o.length === 2 ** 53 - 1",
            "true" },
        { "var o = new Object(); o.length = 2 ** 53 - 1; Array.prototype.unshift.call(o, 1)", "TypeError: Invalid array length" },
        { "[1, 2, 3, 4, 5].copyWithin(1, 0).join()", "1,1,2,3,4" },
        { "[1, 2, 3, 4, 5].copyWithin(0, 3).join()", "4,5,3,4,5" },
        { "var a = [1, , 3].copyWithin(0, 1); a.hasOwnProperty(0) + ',' + a[1] + a[2] + ',' + a.length", "false,33,3" },
        { "[1, 2, 3, 4, 5].copyWithin(-2, -4, -3).join()", "1,2,3,2,5" },
        { "[1, 2, 3].fill(0, -2).join() + '|' + [1, 2, 3].fill(0, 1, undefined).join() + '|' + [1, 2, 3].fill(0, NaN, NaN).join()",
            "1,0,0|1,0,0|1,2,3" },
        { "[1, 2, 3].fill(9).join()", "9,9,9" },
        { "var a = [1, 2, 3]; a.with(-1, 0).join() + '|' + a.join()", "1,2,0|1,2,3" },
        { "var r = [1, , 3].with(0, 0); r.join() + ',' + r.hasOwnProperty(1)", "0,,3,true" },
        { "[].with(0, 0)", "RangeError: Array.prototype.with: index 0 is out of range: the array is empty" },
        { "[1, 2, 3].with(-4, 0)", "RangeError: Array.prototype.with: index -4 is out of range: it must be from -3 to 2" },
        { "[1, 2, 3].with(Infinity, 0)",
            "RangeError: Array.prototype.with: index Infinity is out of range: it must be from -3 to 2" },
        { "var o = new Object(); o.length = 2 ** 32; Array.prototype.with.call(o, 0, 1)", "RangeError: Invalid array length" },
    };
    expectAll(cases, std::size(cases));
}

// pop takes a filled last slot of a plain array in place; a hole there, a
// read-only length or an array that is not plain goes the general way.
TEST_F(BuiltinArray, PopInPlaceAndTheGeneralWay)
{
    // After a pop the freed slot must read as a hole when the length is raised again, not as the
    // old value. A hole in the last place is read through the prototype, which is where
    // 'inherited' comes from. With a read-only length the element is deleted before the length
    // store fails, so the array keeps length 2 but has lost index 1. After a[7] = 8 the first pop
    // gives 8, and the second meets the hole at 6.
    static const Case cases[] = {
        { "var a = [1, 2, 3]; var r = a.pop(); r + ':' + a.length + ':' + a.hasOwnProperty(2) + ':' + a.join()",
            "3:2:false:1,2" },
        { "var a = [{ v: 1 }, 'x']; a.pop() + ':' + a.pop().v + ':' + a.length + ':' + a.pop() + ':' + a.length",
            "x:1:0:undefined:0" },
        { "var a = [1, 2]; a.pop(); a.push(7); a.join() + ':' + a.length", "1,7:2" },
        { "var a = [1, 2, 3]; a.pop(); a.length = 3; a.hasOwnProperty(2) + ':' + a[2]", "false:undefined" },
        { "var a = [1, , ]; Array.prototype[1] = 'inherited'; var r = a.pop(); delete Array.prototype[1]; r + ':' + a.length",
            "inherited:1" },
        { "var a = []; a.length = 5; var r = a.pop(); r + ':' + a.length", "undefined:4" },
        { "var a = [1, 2, 3]; a[7] = 8; a.pop() + ':' + a.length + ':' + a.pop() + ':' + a.length", "8:7:undefined:6" },
        { "var a = [1, 2]; Object.defineProperty(a, 'length', { writable: false });"
          "try { a.pop() } catch (e) { var m = e.name } m + ':' + a.length + ':' + a.hasOwnProperty(1)",
            "TypeError:2:false" },
        { "var a = [1, 2]; Object.preventExtensions(a); a.pop() + ':' + a.length + ':' + Object.isExtensible(a)",
            "2:1:false" },
        { "class Stack extends Array {} var s = new Stack(); s.push(4, 5); s.pop() + ':' + s.length + ':' + (s instanceof Stack)",
            "5:1:true" },
        { "var a = [1, 2]; var o = Object.create(a); var r = a.pop(); r + ':' + o[1] + ':' + o.length", "2:undefined:1" },
    };
    expectAll(cases, std::size(cases));
}

// new Array and Array() take the realm's Array.prototype; another new.target
// gives its own "prototype", or the realm's when that is not an object.
TEST_F(BuiltinArray, ConstructorPrototypes)
{
    // Reflect.construct gives Array a separate new.target: the elements come from Array, the
    // prototype from F. Since 3 is not an object, G falls back to the prototype of the realm.
    static const Case cases[] = {
        { "var a = new Array(); a.length + ':' + (Object.getPrototypeOf(a) === Array.prototype)", "0:true" },
        { "Array(1, 2).join() + ':' + (Object.getPrototypeOf(Array()) === Array.prototype)", "1,2:true" },
        { "class List extends Array {} var l = new List(2); (l instanceof List) + ':' + l.length", "true:2" },
        { "function F() {} F.prototype = Object.create(Array.prototype); var r = Reflect.construct(Array, [1, 2], F);"
          "(Object.getPrototypeOf(r) === F.prototype) + ':' + r.join()",
            "true:1,2" },
        { "function G() {} G.prototype = 3; Object.getPrototypeOf(Reflect.construct(Array, [], G)) === Array.prototype",
            "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinArray, ShorteningStopsAboveANonConfigurableElement)
{
    // In the first row 3 and 2 are deleted, 1 refuses, and the length stops at 2. Setting a frozen
    // array's length to the value it already has changes nothing and is allowed.
    static const Case cases[] = {
        // The elements go from the last one down; the first that cannot be
        // deleted ends the shrinking just above itself and the definition fails.
        { "var a = [0, 1, 2, 3]; Object.defineProperty(a, '1', { configurable: false });"
          "try { Object.defineProperty(a, 'length', { value: 0 }) } catch (e) { var error = e.name }"
          "error + ':' + a.length + ':' + a.hasOwnProperty(2) + a.hasOwnProperty(1) + a.hasOwnProperty(0)",
            "TypeError:2:falsetruetrue" },
        // A failed shrink still makes the length read-only when asked to.
        { "var a = [0, 1, 2]; Object.defineProperty(a, '1', { configurable: false });"
          "try { Object.defineProperty(a, 'length', { value: 0, writable: false }) } catch (e) {}"
          "a.length + ':' + Object.getOwnPropertyDescriptor(a, 'length').writable",
            "2:false" },
        // An assignment fails the same way (silently in sloppy code, TypeError in strict code).
        { "var a = [0, 1, 2]; Object.defineProperty(a, '1', { configurable: false }); a.length = 0; a.length + ':' + a[1]",
            "2:1" },
        { "'use strict'; var a = [0, 1]; Object.defineProperty(a, '0', { configurable: false }); a.length = 0",
            "TypeError: Cannot modify non-writable property 'length'" },
        { "var a = [0, 1, 2]; Object.defineProperty(a, 'length', { value: 1 }); a.length + ':' + a.hasOwnProperty(1)",
            "1:false" },
        // The new length is converted (RangeError) before the descriptor is checked.
        { "Object.defineProperty([], 'length', { value: -1, configurable: true })", "RangeError: Invalid array length" },
        { "Object.defineProperty([], 'length', { value: 1, configurable: true })",
            "TypeError: Cannot redefine non-configurable property 'length'" },
        { "var a = Object.freeze([1]); Object.defineProperty(a, 'length', { value: 1 }).length", "1" },
        { "var a = Object.freeze([1]); Object.defineProperty(a, 'length', { value: 1.5 })", "RangeError: Invalid array length" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinArray, RefusedStoresAndDeletesNameTheirKey)
{
    // The key in each message is that of the first step that fails. pop deletes before it stores
    // the length, so it names the element; shift begins by storing into 0; unshift moves elements
    // upwards first and so names 1, one past the end. push without values still stores the length.
    // In the row with two pops, the first removes index 2, the second fails at 1, and the length
    // stays 2.
    static const Case cases[] = {
        { "Object.freeze([1]).push(2)", "TypeError: Cannot redefine non-configurable property '1'" },
        { "Object.freeze([]).push()", "TypeError: Cannot modify non-writable property 'length'" },
        { "Object.freeze([1]).pop()", "TypeError: Cannot redefine non-configurable property '0'" },
        { "Object.freeze([1, 2]).shift()", "TypeError: Cannot modify non-writable property '0'" },
        { "Object.freeze([1]).unshift(0)", "TypeError: Cannot modify non-writable property '1'" },
        { "Object.freeze([1]).fill(0)", "TypeError: Cannot redefine non-configurable property '0'" },
        { "Object.freeze([1, 2]).copyWithin(0, 1)", "TypeError: Cannot redefine non-configurable property '0'" },
        { "var a = [1, 2, 3]; Object.defineProperty(a, 1, { value: 2, configurable: false }); a.length = 3;"
          "try { a.pop(); a.pop() } catch (e) { e.message + ' ' + a.length }",
            "Cannot redefine non-configurable property '1' 2" },
        { "var d = Object.getOwnPropertyDescriptor(Array, Symbol.species);"
          "d.get.name + ',' + d.get.length + ',' + d.set + ',' + d.enumerable + ',' + d.configurable",
            "get [Symbol.species],0,undefined,false,true" },
    };
    expectAll(cases, std::size(cases));
}

// A store at an array's length (push, or an assignment to a[a.length]) that
// an index setter or read-only element on a prototype, an exotic prototype,
// a non-extensible array or a read-only length has a say in goes the general
// way; the plain case appends in place.
TEST_F(BuiltinArray, AppendsMeetWhatThePrototypesHold)
{
    // A setter that takes the value leaves no own element, yet push still stores the new length
    // afterwards: with a setter at 1, push(5) logs 5 and the length becomes 2, and the next store
    // lands at 2. A plain assignment that a setter or proxy takes does not change the length,
    // which is why the proxy row ends with length 1 after two logged stores. An inherited
    // read-only element makes an assignment in sloppy code do nothing and makes push throw.
    static const Case cases[] = {
        { "var a = []; for (var i = 0; i < 100; i++) a.push(i); a[a.length] = 100; a.length + ',' + a[100] + "
          "',' + a.push(1, 2, 3) + ',' + a[103]",
            "101,100,104,3" },
        { "var a = [, ,]; a.push(1); a[a.length] = 2; a.length + ',' + a[2] + a[3] + ',' + (1 in a)",
            "4,12,false" },
        { "var log = ''; Object.defineProperty(Object.prototype, '1', { set(v) { log += v }, configurable: true "
          "}); var a = [0]; a.push(5); a[a.length] = 6; delete Object.prototype[1]; log + ',' + a.length + ',' "
          "+ a.hasOwnProperty(1) + ',' + a[2]",
            "5,3,false,6" },
        { "Object.defineProperty(Object.prototype, '0', { value: 'ro', configurable: true }); var a = []; a[0] "
          "= 1; var r = a.length + ',' + a[0]; delete Object.prototype[0]; r",
            "0,ro" },
        { "'use strict'; Object.defineProperty(Object.prototype, '0', { value: 'ro', configurable: true }); try "
          "{ [].push(1) } finally { delete Object.prototype[0] }",
            "TypeError: Cannot redefine non-configurable property '0'" },
        { "var log = []; var a = []; Object.setPrototypeOf(a, new Proxy({}, { set(t, k, v, r) { log.push(k + "
          "'=' + v); return true } })); Array.prototype.push.call(a, 1); a[a.length] = 2; log.join() + ':' + "
          "a.length",
            "0=1,1=2:1" },
        { "var a = Object.preventExtensions([1]); a[1] = 2; var r = a.length + ','; try { a.push(3) } catch (e) "
          "{ r += e.name } r",
            "1,TypeError" },
        { "var a = [1]; Object.defineProperty(a, 'length', { writable: false }); a[1] = 2; var r = a.length + "
          "',' + a[1] + ','; try { a.push(3) } catch (e) { r += e.name } r",
            "1,undefined,TypeError" },
        { "var a = []; Object.setPrototypeOf(a, new Int8Array(2)); Array.prototype.push.call(a, 3); a[a.length] "
          "= 4; a.length + ',' + a.hasOwnProperty(0) + a.hasOwnProperty(1) + ',' + a[0] + a[1]",
            "2,truetrue,34" },
        { "function F() {} F.prototype[0] = 'p'; var a = []; Object.setPrototypeOf(a, F.prototype); "
          "Array.prototype.push.call(a, 1); a.length + ',' + a.hasOwnProperty(0) + a[0]",
            "1,true1" },
        { "var log = ''; Object.defineProperty(Array.prototype, '0', { set(v) { log += 's' + v }, configurable: "
          "true }); var a = []; a.push(7); var r = log + ',' + a.length + ',' + a.hasOwnProperty(0); delete "
          "Array.prototype[0]; r",
            "s7,1,false" },
        // An array made a prototype gains its element the general way: the
        // holes of the arrays above it read it from then on.
        { "var p = []; var a = [, 'b']; Object.setPrototypeOf(a, p); p.push('x'); p[p.length] = 'y';"
          " var q = [, , 'c']; Object.setPrototypeOf(q, p); a[0] + ',' + a.join('-') + ',' + a.indexOf('x') + ','"
          " + q.join('-')",
            "x,x-b,0,x-y-c" },
        // The chain is asked again on every append: a setter or a read-only
        // index that appears after appends, a prototype swapped in after them,
        // a String wrapper's own indices and a chain that ends early.
        { "var a = []; for (var i = 0; i < 5; i++) a.push(i); var log = ''; Object.defineProperty("
          "Object.prototype, '5', { set(v) { log += v }, configurable: true }); a.push(5); a[a.length] = 6;"
          " delete Object.prototype[5]; log + ',' + a.length + ',' + a.hasOwnProperty(5)",
            "5,7,false" },
        { "var a = [1]; a.push(2); Object.defineProperty(Array.prototype, '2', { value: 'ro', configurable: "
          "true }); a[a.length] = 3; var r = a.length + ',' + a[2] + ','; try { a.push(3) } catch (e) { r += "
          "e.name } delete Array.prototype[2]; r",
            "2,ro,TypeError" },
        { "var a = []; a.push(0); Object.setPrototypeOf(a, new String('xy')); a[a.length] = 1; var r = "
          "a.length + ','; try { Array.prototype.push.call(a, 2) } catch (e) { r += e.name } r",
            "1,TypeError" },
        { "var a = []; a.push(0); a.push(1); var log = ''; var p = Object.create(Array.prototype); "
          "Object.defineProperty(p, '2', { set(v) { log += v } }); Object.setPrototypeOf(a, p); a.push(2); "
          "a[a.length] = 3; log + ',' + a.length + ',' + a.hasOwnProperty(2)",
            "2,4,false" },
        { "var a = []; a.push(0); Object.setPrototypeOf(a, null); a.push = Array.prototype.push; a.push(1); "
          "a[a.length] = 2; a.length + ',' + a[2]",
            "3,2" },
        // Appends into room the vector still has ([1] and [1, 2, 3] keep a
        // free slot in their block, four pushes leave four of eight): a
        // sealed array, an array made a prototype and one whose chain gained
        // an index setter still go the general way.
        { "var a = Object.seal([1]); var r = ''; try { a.push(2) } catch (e) { r = e.name } r + ',' + a.length",
            "TypeError,1" },
        { "var p = [1]; var a = [, , 'c']; Object.setPrototypeOf(a, p); p.push('x'); a[1] + ',' + a.indexOf('x')"
          " + ',' + a.join('-')",
            "x,1,1-x-c" },
        { "var a = [1, 2, 3]; var log = ''; Object.defineProperty(Array.prototype, '3', { set(v) { log += v }, "
          "configurable: true }); a.push(4); delete Array.prototype[3]; log + ',' + a.length + ',' + a[3]",
            "4,4,undefined" },
        { "var a = []; for (var i = 0; i < 4; i++) a.push(i); var q = Object.create(Object.prototype, { 4: { get() "
          "{ return 'g' }, configurable: true } }); Object.setPrototypeOf(Array.prototype, q); var r = ''; try { "
          "a.push(4) } catch (e) { r = e.name } Object.setPrototypeOf(Array.prototype, Object.prototype); r + ','"
          " + a.length",
            "TypeError,4" },
        // A keyed store at the length with room left in the vector, where
        // the common chain is checked inline: a setter appearing in the
        // middle of a loop of such stores, a prototype put behind
        // Array.prototype, Array.prototype holding an element, a sealed
        // array, and a collected value bound for a vector of numbers.
        { "var a = [], log = ''; for (var i = 0; i < 100; i++) { if (i == 50) Object.defineProperty("
          "Object.prototype, '60', { set(v) { log += v + ' ' }, configurable: true }); a[a.length] = i }"
          " delete Object.prototype[60]; a.length + ',' + log.length + ',' + a.hasOwnProperty(60)",
            "60,120,false" },
        { "var log = ''; var p = Object.create(Object.prototype); Object.defineProperty(p, '2', { set(v) { log "
          "+= v } }); var a = [0, 1, 2, 3]; a.length = 2; Object.setPrototypeOf(Array.prototype, p); "
          "a[a.length] = 7; Object.setPrototypeOf(Array.prototype, Object.prototype); log + ',' + a.length",
            "7,2" },
        { "Array.prototype.length = 0; Array.prototype.push('p'); var a = [1, 2]; a.length = 1; a[a.length] = 5;"
          " var r = [a.length, a[1], a.hasOwnProperty(1), [][0]].join(); Array.prototype.length = 0; r + ',' + [][0]",
            "2,5,true,p,undefined" },
        { "var a = [1, 2]; a.length = 1; Object.seal(a); a[a.length] = 3; var r = a.length + ','; try { "
          "(function () { 'use strict'; a[a.length] = 4 })() } catch (e) { r += e.name } r",
            "1,TypeError" },
        { "var a = [1, 2, 3]; a.pop(); a[a.length] = { v: 'kept' }; for (var i = 0; i < 20000; i++) [i, { i }];"
          " a[2].v + a.length + a[1]",
            "kept32" },
    };
    // The loop that gains a setter at 60 halfway shows the check being made on every store.
    // Indices 0 to 59 are appended; from then on each of the remaining 40 stores goes to index 60
    // and is taken by the setter, so the length stays 60 and the log holds 40 entries of 3
    // characters, 120 in all.
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinArray, LengthsUpToTwoToTheFiftyThreeDoNotWrap)
{
    // Generic methods limit a length to 2^53 - 1, so 2^53 + 10 is read as that value. One element
    // fits after 2^53 - 2, and a further one is an error. The row with an element at 2^32 would
    // visit index 0 twice if an index were cut to 32 bits. Real arrays have the lower limit of
    // 2^32 - 1.
    static const Case cases[] = {
        { "var o = new Object(); o.length = 2 ** 53 - 1; var m;"
          "try { Array.prototype.push.call(o, 1) } catch (e) { m = e.message }"
          "m + ',' + (o.length === 2 ** 53 - 1) + ',' + o[2 ** 53 - 1]",
            "Invalid array length,true,undefined" },
        { "var o = new Object(); o.length = 2 ** 53 - 1; Array.prototype.push.call(o) === 2 ** 53 - 1", "true" },
        { "var o = new Object(); o.length = 2 ** 53 + 10; Array.prototype.push.call(o) === 2 ** 53 - 1", "true" },
        { "var o = new Object(); o.length = 2 ** 53 - 2; Array.prototype.push.call(o, 'z') === 2 ** 53 - 1 && o[2 ** 53 - 2]",
            "z" },
        { "var o = new Object(); o.length = 2 ** 32 + 1; o[2 ** 32] = 'far'; o[0] = 'near';"
          "var s = ''; Array.prototype.forEach.call(o, function (v, i) { s += i + v + ' ' }); s",
            "0near 4294967296far " },
        { "var o = new Object(); o.length = 2 ** 53 - 1; o[2 ** 53 - 2] = 'last';"
          "Array.prototype.lastIndexOf.call(o, 'last') === 2 ** 53 - 2 && Array.prototype.at.call(o, -1)",
            "last" },
        { "var o = new Object(); o.length = 2 ** 53 - 1; o[2 ** 53 - 2] = 'last'; Array.prototype.pop.call(o) + ',' + (o.length === 2 ** 53 - 2)",
            "last,true" },
        { "var a = []; a.length = 4294967295; a.push(1)", "RangeError: Invalid array length" },
    };
    expectAll(cases, std::size(cases));
}

// The larger index is stored before the smaller one in the first row, so a jump must find the next
// index by number and not by the order in which properties were added: 5 comes before 4294967294.
// A walk from the end needs the same search downwards. shift moves only the element that exists,
// from 7 to 6, and deletes the old place.
TEST_F(BuiltinArray, SparseArraysAndArrayLikesAreWalkedInJumps)
{
    // Without the jumps over absent indices these would take 2^32 or 2^53 steps.
    static const Case cases[] = {
        { "var a = []; a[4294967294] = 1; a[5] = 2; var s = ''; a.forEach(function (v, i) { s += i + ':' + v + ' ' });"
          "s + a.indexOf(1) + ' ' + a.lastIndexOf(2) + ' ' + a.reduceRight(function (x, y) { return x + y })",
            "5:2 4294967294:1 4294967294 5 3" },
        { "var o = new Object(); o.length = 2 ** 53 - 1; o[7] = 'x'; var n = 0;"
          "Array.prototype.forEach.call(o, function () { n++ });"
          "n + ',' + Array.prototype.lastIndexOf.call(o, 'x') + ',' + Array.prototype.some.call(o, function (v) { return v === 'x' })",
            "1,7,true" },
        { "var o = new Object(); o.length = 2 ** 53 - 1; o[7] = 'x'; Array.prototype.shift.call(o);"
          "o[6] + ',' + o.hasOwnProperty(7) + ',' + (o.length === 2 ** 53 - 2)",
            "x,false,true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinArray, ArgumentsObjectsIterateWithArrayPrototypeValues)
{
    // The iterator found on an arguments object must be the same function object as
    // Array.prototype.values, not merely one that behaves alike.
    EXPECT_EQ(run("(function () { return (arguments[Symbol.iterator] === Array.prototype.values) + ','"
                  " + Array.from(arguments).join() })(1, 2, 3)"),
        "true,1,2,3");
    // Strict functions get a different kind of arguments object, so it is tried separately.
    EXPECT_EQ(run("(function () { 'use strict'; var it = arguments[Symbol.iterator](); it.next();"
                  " return it.next().value })(4, 5)"),
        "5");
}

TEST_F(BuiltinArray, JoinAndToString)
{
    // null, undefined and holes print as nothing. An array met again inside its own join also
    // prints as nothing, which ends the recursion: [1, 2, itself] gives "1-2-". toString calls
    // whatever join it finds, and when that is not callable it gives the text of
    // Object.prototype.toString instead.
    static const Case cases[] = {
        { "[1, [2, 3], null, undefined, 'x'].join()", "1,2,3,,,x" },
        { "[1, 2].join(undefined) + '|' + [1, 2].join('') + '|' + [].join()", "1,2|12|" },
        { "var a = [1, 2]; a.push(a); a.join('-')", "1-2-" },
        { "'' + [1, [2, [3]]]", "1,2,3" },
        { "var o = new Object(); Array.prototype.toString.call(o)", "[object Object]" },
        { "var o = new Object(); o.join = function () { return 'joined' }; Array.prototype.toString.call(o)", "joined" },
        { "var a = [1]; a.join = 5; a.toString()", "[object Array]" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace

namespace {

TEST_F(BuiltinArray, SortIsStableAndPutsUndefinedThenHolesLast)
{
    // Without a comparator, values are ordered as text, so 10 comes before 9. sort leaves
    // undefined after the values and the holes after that, whereas toSorted reads holes as
    // undefined and fills them. The comparator gets the later element first, so a constant true,
    // counted as 1, keeps [1, 2] in order and '-1' swaps it. The values are gathered before
    // comparing and written back at the end: an array emptied by the comparator comes back whole,
    // and a throw leaves the old order.
    static const Case cases[] = {
        { "String([10, 9, 1].sort())", "1,10,9" },
        { "var a = [3, undefined, , 1]; a.sort(); a.length + ':' + a.join() + ':' + (3 in a) + (2 in a)",
            "4:1,3,,:falsetrue" },
        { "var a = [3, undefined, , 1], b = a.toSorted(); b.join() + ':' + (3 in b) + ':' + (2 in a)",
            "1,3,,:true:false" },
        { "[[1, 'a'], [0, 'b'], [1, 'c'], [0, 'd']].sort((x, y) => x[0] - y[0]).map(p => p[1]).join('')", "bdac" },
        { "['b', 'a', 'c'].sort(() => 0).join('') + ['b', 'a'].sort(() => NaN).join('')", "bacba" },
        { "[1, 2].sort(() => '-1').join() + ' ' + [1, 2].sort(() => true).join()", "2,1 1,2" },
        { "var calls = []; [1, 2].sort((x, y) => { calls.push(x, y); return 0 }); calls.join()", "2,1" },
        { "var a = [3, 2, 1]; a.sort((x, y) => { a.length = 0; return x - y }); a.length + ':' + a.join()",
            "3:1,2,3" },
        { "var o = { length: 2 ** 32, 0: 'b', 10: 'a' }; Array.prototype.sort.call(o); o[0] + o[1] + (10 in o)",
            "abfalse" },
        { "[].sort({})", "TypeError: Array.prototype.sort: first argument is not callable" },
        { "[].toSorted(1)", "TypeError: Array.prototype.toSorted: first argument is not callable" },
        { "[Symbol(), 1].sort()", "TypeError: Cannot convert a Symbol value to a string" },
        { "var a = [2, 1]; try { a.sort(() => { throw 'x' }) } catch (e) {} a.join()", "2,1" },
        { "Array.prototype.toSorted.call({ length: 2 ** 32 })", "RangeError: Invalid array length" },
        { "[5, 1, 4].sort((a, b) => a - b).join() + ' ' + [-1, -2, 3].sort().join()", "1,4,5 -1,-2,3" },
        { "var f = Object.freeze([2, 1]); f.sort()", "TypeError: Cannot redefine non-configurable property '0'" },
        // Runs in order, reversed, sawtooth, scattered and alternating
        // blocks, shorter and longer than the sort's runs: the order of a
        // stable insertion sort.
        { "var ok = true; for (const n of [5, 33, 70, 300]) for (const shape of [i => i, i => -i, i => i % 4,"
          " i => (i * 7919) % 101, i => (i >> 5) % 2 ? -i : i]) {"
          " const a = Array.from({length: n}, (_, i) => ({k: shape(i), i})), b = a.slice();"
          " for (let j = 1; j < n; j++) { const x = b[j]; let m = j; while (m > 0 && b[m - 1].k > x.k) { b[m] = b[m - 1]; m--; } b[m] = x; }"
          " a.sort((x, y) => x.k - y.k); ok = ok && a.every((x, j) => x === b[j]); } ok",
            "true" },
        // A throw deep into a long sort leaves the array as it was.
        { "var a = Array.from({length: 100}, (_, i) => 100 - i % 9), before = a.join(), n = 0;"
          " try { a.sort((x, y) => { if (++n == 150) throw 1; return x - y; }); } catch (e) {} a.join() === before",
            "true" },
    };
    // The long row compares objects by identity with a plain insertion sort, so equal keys that
    // changed places would be noticed. Lengths 5, 33, 70 and 300 are each tried with all five
    // shapes.
    expectAll(cases, std::size(cases));
}

// Short sorts keep their values in room of their own on the stack, longer
// ones in a collected block; fewer than two values are left as they are.
TEST_F(BuiltinArray, ShortAndLongSortsAgreeAndKeepTheirValuesAcrossCollections)
{
    // collect(): a full collection, then enough allocation to reuse what it
    // freed.
    NativeFunctionObject* collect = Builtins::createFunction(state, AtomicString(state, "collect"),
        [](ExecutionState&, const Value&, size_t, Value*, Object*) -> Value {
            // Anything the sort holds but the collector cannot see is reclaimed here. The loop
            // then takes blocks of 16, 32, 48 and 64 bytes and overwrites their first 16 bytes, so
            // a value lost this way would no longer read correctly.
            GC_gcollect();
            for (int i = 0; i < 20000; i++)
                memset(GC_MALLOC(16 + (i % 4) * 16), 0xA5, 16);
            return Value();
        },
        0);
    Builtins::defineValue(
        state, context.globalObject(), ObjectPropertyName(AtomicString(state, "collect")), Value(collect));
    // Builds n objects in falling order and empties the array inside the first comparison, then
    // collects. From that moment nothing but the sort refers to the objects. The result lists the
    // array's length and the texts in order: sort writes its n values back, while toSorted leaves
    // the emptied array at 0.
    const std::string emptied = "function emptied(n, sorter) {"
                          "  var a = []; for (var i = 0; i < n; i++) a.push({ v: n - i, s: 'v' + (n - i) });"
                          "  var first = true;"
                          "  var r = a[sorter]((x, y) => { if (first) { first = false; a.length = 0; collect() }"
                          "    return x.v - y.v });"
                          "  return a.length + ':' + r.map(o => o.s).join('') }\n";
    // Eight and nine values are the two sides of the boundary between the stack and the collected
    // block. The last row expects 83 characters: 2 for "0:", 18 for v1 to v9 and 63 for v10 to
    // v30.
    static const Case cases[] = {
        // One value is never converted nor compared, holes and undefined
        // still go last.
        { "[{ toString() { throw 'x' } }].sort().length", "1" },
        { "var a = [, { toString() { throw 'x' } }, undefined]; a.sort(); (0 in a) + ':' + (1 in a) + (2 in a)",
            "true:truefalse" },
        { "var n = 0; [5].sort(() => n++); [, 7, undefined].sort(() => n++); [8].toSorted(() => n++); n", "0" },
        { "[2].sort().concat([, 1].sort(), ['b'].toSorted()).join()", "2,1,,b" },
        // Either side of the room's size, in both orders.
        { "[8, 7, 6, 5, 4, 3, 2, 1].sort().join('') + ' ' + [9, 8, 7, 6, 5, 4, 3, 2, 1].sort().join('')",
            "12345678 123456789" },
        { "[8, 1, 7, 2, 6, 3, 5, 4].sort((x, y) => y - x).join('') + ' ' "
          "+ [1, 9, 2, 8, 3, 7, 4, 6, 5].toSorted((x, y) => y - x).join('')",
            "87654321 987654321" },
        { "var a = []; for (var i = 0; i < 40; i++) a.push((i * 7) % 40); a.sort((x, y) => x - y); "
          "a.every((v, i) => v === i)",
            "true" },
        // The array emptied and a collection run during the first comparison:
        // the values live on only in the sort's room.
        { "emptied(8, 'sort') + ' ' + emptied(9, 'sort')",
            "8:v1v2v3v4v5v6v7v8 9:v1v2v3v4v5v6v7v8v9" },
        { "emptied(8, 'toSorted') + ' ' + emptied(30, 'toSorted').length",
            "0:v1v2v3v4v5v6v7v8 83" },
    };
    // The text of emptied() goes in with the rows, since several of them call it.
    expectAll(emptied, cases, std::size(cases));
}

TEST_F(BuiltinArray, JoinSkipsRunsOfHolesAndUndefined)
{
    // The first row needs 4294967294 separators, so it must fail on the length of the result
    // without walking the holes. Runs of holes still owe their separators: six places joined by
    // '--' give five of them. In the row of 1000 the even numbers remain, with 5 x 1 + 45 x 2 +
    // 450 x 3 = 1445 digits. A getter on the prototype counts as an element at its index, so a
    // jump over holes must stop there, and it is read once.
    static const Case cases[] = {
        { "var a = []; a.length = 4294967295; a[5] = 1; a.join()", "RangeError: Invalid string length" },
        { "var b = [1]; b.push(b); b.join()", "1," },
        { "[1, null, undefined].join() + '|' + [].join() + '|' + [1, 2].join(null) + '|' + [1, 2].join(undefined)",
            "1,,||1null2|1,2" },
        { "var a = [, 1, , , 2, ,]; a.join('--')", "--1------2--" },
        { "var a = []; for (var i = 0; i < 1000; i++) a.push(i & 1 ? undefined : i); a.join('').length", "1445" },
        { "var o = { length: 6, 1: 'a', 4: 'b' }; o[2] = undefined; Array.prototype.join.call(o, '.')", ".a...b." },
        { "var seen = []; Object.defineProperty(Array.prototype, 2, { get() { seen.push(this === Array.prototype); return 'x' }, configurable: true });"
          "var s = Array(4).join(); delete Array.prototype[2]; s + ' ' + seen.length",
            ",,x, 1" },
    };
    expectAll(cases, std::size(cases));
}

// A proxy is not ordinary: join reads the next index instead of searching.
TEST_F(BuiltinArray, JoinReadsEveryIndexOfAnExoticObject)
{
    // The undefined at 0 prints as nothing. No presence test shows up in the log, because join
    // only needs the value.
    EXPECT_EQ(run("Array.prototype.join.call(logged([undefined, 7]))"), ",7");
    EXPECT_EQ(log, "get length, get 0, get 1");
}

TEST_F(BuiltinArray, ReverseSpliceConcatSlice)
{
    // reverse on a length of 2^32 swaps only what exists: 0 goes to 2^32 - 1 and 10 to 2^32 - 11,
    // and the old places are deleted. splice without arguments removes nothing, but with a start
    // alone it removes everything from there on. slice keeps holes, while toSpliced and toReversed
    // fill them with undefined. A result too long for an array is a RangeError; one past 2^53 - 1
    // is a TypeError.
    static const Case cases[] = {
        { "var o = { length: 2 ** 32, 0: 'a', 10: 'b' }; Array.prototype.reverse.call(o);"
          "o[2 ** 32 - 1] + o[2 ** 32 - 11] + (0 in o) + (10 in o)",
            "abfalsefalse" },
        { "var a = [, 1, 2, 3, 4]; a.reverse(); a.join() + (4 in a) + a[2]", "4,3,2,1,false2" },
        { "var a = [1, 2, 3]; a.splice().length + ':' + a.join()", "0:1,2,3" },
        { "var a = [1, 2, 3, 4]; a.splice(-2).join() + ':' + a.join()", "3,4:1,2" },
        { "var a = [1, 2, 3, 4]; a.splice(1, 2, 'x', 'y', 'z').join() + ':' + a.join()", "2,3:1,x,y,z,4" },
        { "var a = [1, 2, 3, 4]; a.splice(1, 3, 'x').join() + ':' + a.join() + ':' + a.length", "2,3,4:1,x:2" },
        { "var a = [1, , 3]; var r = a.splice(0, 2); r.length + ':' + (1 in r) + ':' + a.join()", "2:false:3" },
        { "Array.prototype.splice.call({ length: 2 ** 53 - 1 }, 0, 0, 1)", "TypeError: Invalid array length" },
        { "var a = [1, , ,]; var c = a.concat([2]); c.length + ':' + c.join() + ':' + (1 in c)", "4:1,,,2:false" },
        { "var o = { length: 2, 0: 'a', 1: 'b' }; o[Symbol.isConcatSpreadable] = true; [0].concat(o).join()", "0,a,b" },
        { "var a = [1, 2]; a[Symbol.isConcatSpreadable] = false; [0].concat(a).length", "2" },
        { "[].concat.call(1, 2).length + typeof [].concat.call(1)[0]", "2object" },
        { "var a = [1, , 3]; var s = a.slice(-Infinity, Infinity); s.length + ':' + (1 in s) + ':' + s.join()", "3:false:1,,3" },
        { "[1, 2, 3, 4].slice(1, -1).join() + '|' + [1, 2].slice(5).length + '|' + [1, 2, 3].slice(NaN, 2).join()", "2,3|0|1,2" },
        { "var s = Array.prototype.slice.call({ length: 2 ** 32 + 2, [2 ** 32]: 'x' }, 2 ** 32); s.length + s[0]", "2x" },
        { "var r = [1, , 3].toSpliced(1, 1, 'a', 'b'); r.join() + (1 in [1, , 3].toSpliced(0, 0))", "1,a,b,3true" },
        { "[1, , 3].toReversed().join() + ':' + (1 in [1, , 3].toReversed())", "3,,1:true" },
        { "Array.prototype.toReversed.call({ length: 2 ** 32 })", "RangeError: Invalid array length" },
        { "Array.prototype.toSpliced.call({ length: 2 ** 53 - 1 }, 0, 0, 1)", "TypeError: Invalid array length" },
    };
    expectAll(cases, std::size(cases));
}

// slice copies a run without holes of a fast array in one step; a run
// from inside the array, to a negative end, holding collected values after
// numbers, or with a hole (filled from a prototype or left a hole) gives
// what the element-wise copy gives, and a hole outside the run plays no part.
TEST_F(BuiltinArray, SliceOfAFastArrayCopiesWhatTheElementsAre)
{
    // slice(0, 3) meets the hole at 1 and must keep it, while slice(2) of the same array does not
    // touch it. A hole with an inherited value becomes an own element of the copy. The loop of
    // 100000 arrays gives the collector reason to run, so an object copied into a vector it does
    // not scan would be lost. Writing 'c' into the short slice and finding a[1000] unchanged shows
    // that the copy has storage of its own.
    static const Case cases[] = {
        { "var a = [1, 2, 3, 4, 5]; var s = a.slice(1, 4); s.length + ':' + s.join() + ':' + a.slice(-2).join()"
          " + ':' + a.slice(2, -1).join() + ':' + a.slice(3, 2).length",
          "3:2,3,4:4,5:3,4:0" },
        { "var a = [1, , 3, 4]; var s = a.slice(2); s.length + ':' + s.join() + ':' + a.slice(0, 3).hasOwnProperty(1)",
          "2:3,4:false" },
        { "Array.prototype[1] = 'p'; var s = [1, , 3].slice(0, 2); delete Array.prototype[1];"
          " s.join() + ':' + s.hasOwnProperty(1)", "1,p:true" },
        { "var a = [1.5, 2.5, { v: 'kept' }, 'x']; var s = a.slice(1); for (var i = 0; i < 100000; i++) { var t = [i] }"
          " s.length + ':' + s[0] + ':' + s[1].v + s[2]", "3:2.5:keptx" },
        { "var a = []; for (var i = 0; i < 3000; i++) a.push(i); var s = a.slice(1000, 1003); s[0] = 'c';"
          " s.join() + ':' + a[1000] + ':' + a.length", "c,1001,1002:1000:3000" },
        { "class L extends Array {} var l = L.from([1, 2, 3]); var s = l.slice(1); (s instanceof L) + ':' + s.join()",
          "true:2,3" },
    };
    expectAll(cases, std::size(cases));
}

// concat copies a fast array without holes into a fast result in one step;
// everything else (holes, a length past the elements, an index property on
// a prototype, a proxy, a subclass's result, the array itself as an
// argument, numbers after collected values) gives what the element-wise
// copy gives.
TEST_F(BuiltinArray, ConcatOfFastArraysCopiesWhatTheElementsAre)
{
    // When the array is its own argument, it must be read as it was: a.concat(a, a) gives six
    // elements and a keeps two. Raising the length of [7] to 3 leaves two places without elements,
    // which still count in the result, so the 8 lands at 4. The setter at index 3 throws if an
    // element is stored rather than defined. With one object in front, the two runs of 3000
    // numbers end at indices 3000 and 6000, both holding 2999.
    static const Case cases[] = {
        { "var a = [1, 2], b = [{ k: 'o' }, 'x']; var c = a.concat(b, [3.5], 4); c.length + ':' + c[2].k + c.slice(3).join()",
          "6:ox,3.5,4" },
        { "var a = [1, 2]; var c = a.concat(a, a); c.join() + ':' + a.length", "1,2,1,2,1,2:2" },
        { "var a = [1, , 3]; var c = [0].concat(a); c.length + ':' + (2 in c) + ':' + c.join()", "4:false:0,1,,3" },
        { "var a = [7]; a.length = 3; var c = [0].concat(a, [8]); c.length + ':' + (2 in c) + ':' + c.join()",
          "5:false:0,7,,,8" },
        { "Array.prototype[1] = 'p'; var c = [].concat([1, , 3]); delete Array.prototype[1];"
          " c.join() + ':' + c.hasOwnProperty(1)", "1,p,3:true" },
        { "Object.defineProperty(Array.prototype, 3, { set(v) { throw 'no' }, configurable: true });"
          " var c = [1, 2].concat([3, 4, 5]); delete Array.prototype[3]; c.join() + ':' + c.length", "1,2,3,4,5:5" },
        { "var p = new Proxy([1, 2], {}); [0].concat(p).join()", "0,1,2" },
        { "class L extends Array {} var l = L.from([1, 2]); var c = l.concat([3]); (c instanceof L) + ':' + c.join()",
          "true:1,2,3" },
        { "var big = []; for (var i = 0; i < 3000; i++) big.push(i); var c = [{}].concat(big, big);"
          " c.length + ':' + c[1] + ':' + c[3000] + ':' + c[6000] + ':' + typeof c[0]", "6001:0:2999:2999:object" },
        { "var nums = [1.5, 2.5]; var c = nums.concat([{ v: 'kept' }]); for (var i = 0; i < 100000; i++) { var t = [i] }"
          " c[2].v + c[0]", "kept1.5" },
    };
    expectAll(cases, std::size(cases));
}

// Element moves overwrite filled elements of fast arrays in place; every
// other target (holes, accessors, read-only elements, frozen arrays) keeps
// the ordinary store.
TEST_F(BuiltinArray, ElementMovesMeetWhatTheArrayHolds)
{
    // A move is a read followed by a store, so accessors see both. With an accessor at 2, removing
    // index 0 stores 2 at 0 and 'g' at 1, and hands 4 to the setter: the result reads 2,g,g. With
    // a setter on the prototype at 1 and a hole there, the hole is first read as 'p', and then the
    // 2 meant for it goes to the setter, leaving the hole. A refused store stops the move halfway:
    // 2,2,3,4 has its first element moved and nothing else.
    static const Case cases[] = {
        // A long fast array: the moves overwrite in place.
        { "var a = []; for (var i = 0; i < 50; i++) a.push(i); var r = a.splice(10, 30, 'x'); "
          "a.length + ':' + a.slice(8, 13).join() + ':' + r.length + ':' + r[29]",
          "21:8,9,x,40,41:30:39" },
        // Moves right past the length, then left.
        { "var a = [0, 1, 2, 3, 4, 5]; a.splice(1, 0, 'p', 'q'); a.splice(0, 1); a.join() + ':' + a.length",
          "p,q,1,2,3,4,5:7" },
        // Holes move as holes.
        { "var a = [0, , 2, , 4, 5]; a.splice(0, 1); "
          "a.length + ':' + (0 in a) + (1 in a) + (2 in a) + (3 in a) + ':' + a.join()",
          "5:falsetruefalsetrue:,2,,4,5" },
        // Frozen, a read-only element, an accessor element, an index setter on the
        // prototype met at a hole, and a non-extensible array.
        { "var a = Object.freeze([1, 2, 3]); try { a.splice(0, 1); 'no' } catch (e) { e.name + ':' + a.join() }",
          "TypeError:1,2,3" },
        { "var a = [1, 2, 3, 4]; Object.defineProperty(a, 1, { writable: false }); try { a.splice(0, 1); "
          "'no' } catch (e) { e.name + ':' + a.join() }",
          "TypeError:2,2,3,4" },
        { "var log = []; var a = [1, 2, 3, 4]; "
          "Object.defineProperty(a, 2, { get() { return 'g' }, set(v) { log.push(v) }, configurable: true }); "
          "a.splice(0, 1); a.join() + ':' + log.join()",
          "2,g,g:4" },
        { "var log = []; "
          "Object.defineProperty(Array.prototype, 1, { set(v) { log.push(v) }, get() { return 'p' }, configurable: true }); "
          "var a = [0, , 2, 3]; a.splice(0, 1); delete Array.prototype[1]; "
          "a.join() + ':' + log.join() + ':' + a.length",
          "p,,3:2:3" },
        // The other element movers.
        { "var a = [3, 1, , 2, undefined, 0]; a.sort(); a.length + ':' + a.join() + ':' + (5 in a)",
          "6:0,1,2,3,,:false" },
        { "var a = [1, 2, 3, 4, 5]; a.reverse(); a.copyWithin(0, 3); a.fill(9, 4); a.unshift('u'); "
          "a.shift(); a.join()",
          "2,1,3,2,9" },
        { "var a = [1, 2, 3]; Object.preventExtensions(a); a.splice(0, 1); a.join() + ':' + a.length",
          "2,3:2" },
        // splice shifting the vector: a length past the vector, growing then
        // shrinking with the dropped slots read as holes, and a species
        // constructor that shortens the array before the moves.
        { "var a = new Array(10); a[1] = 1; var r = a.splice(0, 1, 'x', 'y'); "
          "a.length + ':' + a.join() + ':' + (3 in a) + (2 in a) + ':' + r.length + (0 in r)",
          "11:x,y,1,,,,,,,,:falsetrue:1false" },
        { "var a = [1, 2, 3]; a.splice(3, 0, 4, {}); a.splice(1, 3); a.length = 4; a.join() + ':' + (2 in a)",
          "1,[object Object],,:false" },
        { "var a = [1, 2, 3]; a.splice(1, 1); var s = ''; for (var i = 0; i < 3; i++) s += a[i] + ':' + (i in a) + ','; s",
          "1:true,3:true,undefined:false," },
        { "var a = [1, 2, 3, 4]; a.constructor = {}; "
          "a.constructor[Symbol.species] = function (n) { a.length = 2; return [] }; "
          "var r = a.splice(0, 1, 'n'); a.join() + ':' + a.length",
          "n,2,,:4" },
    };
    // In the species row the constructor cuts the array to 2 while splice goes on with the length
    // of 4 it read at the start. One element is replaced by one, so nothing moves, and the closing
    // store of the length brings back 4 with two holes.
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinArray, FlatFlatMapAndToLocaleString)
{
    // The depth is converted to an integer: NaN becomes 0, 1.9 becomes 1 and '2' becomes 2. For
    // [1, [2, [3, [4]]]] depth 1 leaves three elements and depth 2 four. An array that contains
    // itself opens once per level, so flat(2) gives 1, 1, 1 and the array, and an infinite depth
    // ends in the stack check. After a toLocaleString that threw, the array must not still count
    // as being printed, or the next call would give an empty text.
    static const Case cases[] = {
        { "[1, [2, [3, [4]]]].flat(Infinity).join() + ' ' + [1, 2].flatMap(x => [x, x * 2]).join()", "1,2,3,4 1,2,2,4" },
        { "var a = [1, [2, [3, [4]]]]; [a.flat().length, a.flat(0).length, a.flat(-1).length, a.flat(NaN).length,"
          "a.flat(1.9).length, a.flat('2').length].join()",
            "3,2,2,2,3,4" },
        { "[1, , 3].flat().length + ',' + [[1, , 3], , [4]].flat().join()", "2,1,3,4" },
        { "[1].flatMap(x => [[x]])[0] instanceof Array", "true" },
        { "[1].flatMap(5)", "TypeError: Array.prototype.flatMap: first argument is not callable" },
        { "[].flatMap()", "TypeError: Array.prototype.flatMap: first argument is not callable" },
        { "var t = {}; [5].flatMap(function (x, i, s) { return [this === t, i, s.length] }, t).join()", "true,0,1" },
        { "[{ length: 1, 0: 'a' }].flat()[0].length", "1" },
        { "var a = [1]; a.push(a); var f = a.flat(2); f.length + ':' + (f[3] === a)", "4:true" },
        { "var b = [1]; b.push(b); b.flat(Infinity)", "RangeError: Maximum call stack size exceeded" },
        { "[].toLocaleString() + '|' + [null, undefined].toLocaleString() + '|' + [1, , 2].toLocaleString()", "|,|1,,2" },
        { "var a = [1]; a.push(a); a.toLocaleString()", "1," },
        { "[{ toLocaleString() { return 5 } }].toLocaleString()", "5" },
        { "[{ toLocaleString: 1 }].toLocaleString()", "TypeError: Callee is not a function object" },
        { "[{ toLocaleString() { return Symbol() } }].toLocaleString()", "TypeError: Cannot convert a Symbol value to a string" },
        { "var args; [{ toLocaleString() { args = [...arguments]; return '' } }].toLocaleString('de', 1); args.join()", "de,1" },
        { "var a = [{ toLocaleString() { throw 1 } }, 2]; try { a.toLocaleString() } catch (e) {} a[0] = 3; a.toLocaleString()", "3,2" },
    };
    expectAll(cases, std::size(cases));
}

// A vector of numbers and other plain values is allocated pointer-free, so
// the collector does not scan it. Every way of storing a collected value into
// such an array must first move the elements to a scanned vector: otherwise
// the stored objects would be reclaimed and their memory reused while the
// array still refers to them.
TEST_F(BuiltinArray, CollectedValuesStoredIntoANumberVectorSurviveCollections)
{
    // Holes, booleans, null and undefined need no scanning any more than numbers do. One object or
    // string anywhere is enough to require a scanned vector.
    EXPECT_TRUE(static_cast<ArrayObject*>(evaluate("[1, 2.5, true, null, undefined, , 7]").asPointerValue())
                    ->hasPointerFreeElements());
    EXPECT_FALSE(static_cast<ArrayObject*>(evaluate("[1, {}]").asPointerValue())->hasPointerFreeElements());
    EXPECT_FALSE(static_cast<ArrayObject*>(evaluate("['a', 1]").asPointerValue())->hasPointerFreeElements());

    // start is the expression that makes the array, store puts the object o into it, and read gets
    // back the text to compare. store is empty where the literal holds o from the beginning.
    struct StorePath {
        const char* start;
        const char* store;
        const char* read;
    };
    // Each row reaches the vector by a different way in: an indexed store, an append, a
    // definition, or a built-in that moves elements. The last row stores a freshly joined text
    // instead of an object, since strings are collected too; the added '!' makes it a new string,
    // and slice takes it off again.
    static const StorePath paths[] = {
        { "[1, 2, 3]", "a[1] = o", "a[1].v" },
        { "[1, 2, 3]", "a[a.length] = o", "a[3].v" },
        { "[1, 2, 3]", "a.push(o)", "a[3].v" },
        // Into the room a literal's block has past its elements.
        { "[1]", "a[1] = o", "a[1].v" },
        { "[1.5, 2, 3]", "a.push(o)", "a[3].v" },
        { "[]", "a.push(1.5); a.push(o)", "a[1].v" },
        { "[0, 1, 2, 3, 4, 5, 6, 7, 8, o]", "", "a[9].v" },
        { "[1.5, , o, 4]", "", "a[2].v" },
        // Longer than a literal keeps in its own block: a vector of its own.
        { "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,"
          " 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, o]",
            "", "a[40].v" },
        { "new Array(4)", "a[9] = o", "a[9].v" },
        { "[1.5, true, null]", "Object.defineProperty(a, 1, { value: o, writable: true, enumerable: true, configurable: true })", "a[1].v" },
        { "[1, 2, 3]", "Reflect.set(a, 0, o)", "a[0].v" },
        { "[1, 2, 3]", "a.fill(o)", "a[2].v" },
        { "[1, 2, 3]", "a.splice(1, 0, o)", "a[1].v" },
        { "[1.5, , 3]", "a[1] = o", "a[1].v" },
        { "new Array(6)", "a[4] = o", "a[4].v" },
        { "[1, 2, 3]", "a.unshift(o)", "a[0].v" },
        { "[1, 2]", "a[0] = o.v + '!'", "a[0].slice(0, -1)" },
    };
    // Enough throwaway objects to take the freed blocks again; under the
    // collector stress mode, which collects every few allocations, far fewer
    // do (and each costs a full collection).
    std::string junk = HeapStress::interval() ? "1000" : "20000";
    for (const StorePath& path : paths) {
        SCOPED_TRACE(path.store);
        // Makes 64 arrays, each holding a different object. Clearing o and a afterwards leaves the
        // arrays as the only way to reach the objects.
        run(std::string("var keep = []; for (var i = 0; i < 64; i++) { var o = { v: 'x' + i }; var a = ") + path.start
            + "; " + path.store + "; keep.push(a); } o = a = null;");
        // Objects hidden in an unscanned vector are freed by this collection. The junk objects
        // have the same shape but texts beginning with y, so a block used again gives a wrong
        // answer instead of one that happens to fit.
        GC_gcollect();
        run("var junk = []; for (var j = 0; j < " + junk + "; j++) junk.push({ w: 'y' + j }); junk = null;");
        GC_gcollect();
        EXPECT_EQ(run(std::string("keep.every(function (a, i) { return ") + path.read + " === 'x' + i; })"), "true");
    }
}

// A short literal keeps its elements inside the array's block. When they
// move out (the vector grows, the array goes to slow mode) the old slots
// must let go of what they held: the marking reads the whole block, so a
// stale slot would keep its object alive as long as the array lives.
TEST_F(BuiltinArray, ElementsMovedOutOfALiteralsBlockAreNotKeptThere)
{
    // The first move makes the vector grow, the second sends the array to slow mode. Both then
    // overwrite element 0, so the array has no proper reference to the object left and only a
    // forgotten slot could keep it alive.
    static const char* const moves[] = {
        "a.push(1, 2, 3, 4, 5, 6, 7, 8); a[0] = 0",
        "a[100000] = 1; a[0] = 0",
    };
    for (const char* move : moves) {
        SCOPED_TRACE(move);
        // The objects are made inside a function that returns, so no script variable still holds
        // the last one. The arrays are kept on purpose: an object that went together with its
        // array would prove nothing.
        ASSERT_EQ(run(std::string("var n = 0, r = new FinalizationRegistry(function () { n++ }), keep = [];"
                                  " (function () { for (var i = 0; i < 200; i++) { var o = {}; r.register(o, i);"
                                  " var a = [o, 2]; ")
                      + move + "; keep.push(a) } })(); ''"),
            "");
        // The collection only schedules the registry's callbacks; they run as jobs, so the queue
        // is drained before n is read.
        FinalizationRegistryObject::collectAndScheduleCleanups();
        while (vm->hasPendingJob())
            vm->executePendingJob();
        // The collector scans the native stack conservatively: nearly all
        // targets, not necessarily every one, are gone.
        EXPECT_EQ(run("n > 190 && keep.length === 200"), "true");
    }
}

// A vector the array replaces (it grows, moves to a scanned vector, or its
// elements become properties) goes back to the collector at once, and the
// next vector of its size takes its block. Each case makes an array through
// many vectors, some while the old one is read (the array copied into itself,
// a walk that appends); arrays of every size filled with other values then
// take the blocks given back, and the array must still hold what it held.
// A digest is the length and a hash of every element's text.
TEST_F(BuiltinArray, ReplacedVectorsGoBackToTheCollectorWithoutTheirElements)
{
    // Rows that read an array while it is being replaced have lengths that can be worked out.
    // Three elements doubled six times by concat or splice into themselves give 3 x 64 = 192. The
    // forEach row appends once for each of its first 100 elements and stops at 200, although the
    // limit in its callback is 1000.
    static const Case cases[] = {
        { "for (var i = 0; i < 300; i++) a.push(i * 1.5); a.push({ v: 'o' }); for (var i = 0; i < 300; i++) a.push('s' + i)",
            "601:1784355995" },
        { "for (var i = 0; i < 2000; i++) a[i] = { v: i }", "2000:557855016" },
        { "for (var i = 0; i < 100; i++) a.push(i); a[50] = { v: 'x' }", "100:1955082416" },
        { "a = [{ v: 1 }, 2]; for (var i = 0; i < 100; i++) a.push(i)", "102:-1504506854" },
        { "a.push(1, 2, 3); a.constructor = { [Symbol.species]: function () { return a } };"
          " for (var i = 0; i < 6; i++) a.concat(a)",
            "192:-1048160132" },
        { "a.push('x', 2, 3); for (var i = 0; i < 6; i++) a.splice.apply(a, [1, 0].concat(a))", "192:-397499844" },
        { "for (var i = 0; i < 100; i++) a.push(i); a.forEach(function (v) { if (a.length < 1000) a.push({ v: v }) })",
            "200:-733207132" },
        { "for (var i = 0; i < 100; i++) a.push(i); a[20000] = 'far'", "20001:256512217" },
    };
    // digest() keeps the hash in 32 signed bits with | 0, which is why some expected values are
    // negative. reuse() makes eight arrays for every power of two from 4 to 4096. Bit 0 of k
    // chooses between a length given at once and growth step by step, and bit 1 between numbers
    // and strings, so blocks of both the scanned and the unscanned sort are taken up.
    run("function digest(a) { var s = a.map(function (v) { return typeof v === 'object' && v ? 'o' + v.v : String(v) })"
        ".join('|'), h = 0; for (var i = 0; i < s.length; i++) h = (h * 31 + s.charCodeAt(i)) | 0; return a.length + ':' + h }"
        "function reuse() { var keep = []; for (var n = 4; n <= 4096; n *= 2) for (var k = 0; k < 8; k++) {"
        " var j = k & 1 ? new Array(n) : []; for (var i = 0; i < n; i++) j[i] = k & 2 ? -1 : 'junk'; keep.push(j) } }");
    for (const Case& item : cases) {
        SCOPED_TRACE(item.source);
        // The first digest is taken before any reuse, so a failure here points to the building of
        // the array and not to memory given back too early.
        EXPECT_EQ(run(std::string("var a = []; ") + item.source + "; digest(a)"), item.expected);
        // Filling arrays before and after a full collection covers two cases: blocks the array
        // gave back itself, and blocks the collector found free. If the array still pointed into
        // one of them, the second digest would read junk or -1 in place of its elements.
        run("reuse()");
        GC_gcollect();
        run("reuse()");
        EXPECT_EQ(run("digest(a)"), item.expected);
    }
}

} // namespace
