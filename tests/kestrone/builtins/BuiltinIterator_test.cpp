/*
 * Tests the iterator protocol as native code and scripts see it. The fixture installs native
 * functions on the global object that call IteratorObject and IteratorRecord operations, and
 * scripts feed them arrays or iterators built by makeIterator, which also leaves the iterator in
 * the global `it` for close and stepValueDone. Results come back as arrays or short texts, so that
 * the case tables can compare order, closing and errors in one string. The last tests leave the
 * natives aside and use Iterator and its map helper from script.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "runtime/ArrayObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <string>

namespace {

using namespace Kestrone;
using KestroneTest::Case;

// Natives through which scripts drive the protocol operations of
// IteratorObject as the engine's own loops call them.
Value collect(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // A for-of written in C++: every value, closing the iterator when
    // `stopAt` is met (break) and when the consumer throws on "throw".
    IteratorRecord* record = IteratorObject::getIterator(state, argv[0]);
    auto* result = new ArrayObject(state);
    uint32_t count = 0;
    while (true) {
        // step.first turns false when the iterator reports that it is done, and step.second is
        // used only while it is true.
        std::pair<bool, Value> step = IteratorObject::iteratorStepValue(state, record);
        if (!step.first)
            break;
        // The value "stop" acts as the break and is not added to the result. The array is passed
        // as a normal completion, so iteratorClose returns it unless closing itself fails.
        if (step.second.isString() && step.second.asString()->equalsASCII("stop", 4))
            return IteratorObject::iteratorClose(state, record, Value(result), false);
        // throwException raises a Value as a C++ exception, caught just below as a loop's own
        // handler would. Closing with the throw flag set throws `thrown` again, so the code after
        // the handler runs only for values other than "throw". Without that rethrow the endless
        // 'throw' iterators in the cases would never stop.
        try {
            if (step.second.isString() && step.second.asString()->equalsASCII("throw", 5))
                state.context()->throwException(state, Value(String::fromASCII("consumer threw", 14)));
        } catch (const Value& thrown) {
            IteratorObject::iteratorClose(state, record, thrown, true);
        }
        Value value = step.second;
        result->defineLiteralElements(state, count++, 1, &value);
    }
    return Value(result);
}

// close(iterator, completion, isThrow): iteratorClose on the iterator's record.
Value close(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // getIteratorDirect takes the iterator object itself and does not ask it for Symbol.iterator.
    // That is why the scripts pass `it` and not the iterable that makeIterator returns.
    IteratorRecord* record = IteratorObject::getIteratorDirect(state, argv[0].toObject(state));
    return IteratorObject::iteratorClose(state, record, argv[1], argv[2].toBoolean());
}

// stepValueDone(iterator): whether a throwing step left the record done.
Value stepValueDone(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    IteratorRecord* record = IteratorObject::getIteratorDirect(state, argv[0].toObject(state));
    try {
        IteratorObject::iteratorStepValue(state, record);
    } catch (const Value&) {
        // fromASCII needs the length of the text, so 10 and 14 must change along with the two
        // literals.
        return Value(String::fromASCII(record->done() ? "threw,done" : "threw,not done", record->done() ? 10 : 14));
    }
    // Reaching this line means that the step did not throw. The answer is the record's own flag,
    // which stays false even when the iterator reported its end.
    return Value(record->done());
}

// list(iterable): iterableToList as an array.
Value list(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    ValueVector values = IteratorObject::iterableToList(state, argv[0]);
    auto* result = new ArrayObject(state);
    // An empty list leaves the new array as it is and passes no element pointer on.
    if (!values.empty())
        result->defineLiteralElements(state, 0, values.size(), values.data());
    return Value(result);
}

// groupBy(items, callback, zero): the groups as "key=v,v key=v" (keys as
// text, -0 written so), with the Zero coercion when `zero` is true.
Value groupBy(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    KeyedGroupList groups = IteratorObject::groupBy(
        state, argv[0], argv[1], argv[2].toBoolean() ? GroupByKeyCoercion::Zero : GroupByKeyCoercion::Property);
    std::string text;
    for (KeyedGroup* group : groups) {
        if (!text.empty())
            text += " ";
        // -0 == 0 holds and toString drops the sign, so the test goes by how the key is stored: a
        // zero held as a double is written "-0". A +0 key therefore prints as "0" only when it is
        // not held as a double.
        bool negativeZero = group->key.isDouble() && group->key.asDouble() == 0;
        // A quote after the key marks a string, so that the number 0 ("0=") and the string '0'
        // ("0'=") stay apart in the text.
        text += (negativeZero ? "-0" : group->key.toString(state)->toUTF8StdString())
            + (group->key.isString() ? "'" : "") + "=";
        for (size_t index = 0; index < group->values.size(); index++)
            text += (index ? "," : "") + group->values[index].toString(state)->toUTF8StdString();
    }
    return Value(String::fromUTF8(text.data(), text.size()));
}

// loop(iterable, stopAt): the interpreter's loop members over the iterable:
// the values up to `stopAt` (then closed as by a break) or to the end, and
// whether the record was done, as "v,v|done" or "v,v|closed".
Value loop(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    IteratorRecord* record = IteratorRecord::create(state, argv[0]);
    std::string text;
    Value value;
    // step writes the next value into `value` and returns false at the end, so `value` is
    // meaningful only inside the loop.
    while (record->step(state, value)) {
        // Strings are compared by content as well, since equal texts may sit in different string
        // objects. When a script leaves out stopAt, argv[1] is undefined, so an undefined value
        // from the iterable would count as the stop.
        if (value == argv[1] || (value.isString() && argv[1].isString() && value.asString()->equals(argv[1].asString()))) {
            // false marks a normal completion, so a return method that answers a primitive makes
            // this call throw and no text is built.
            record->close(state, false);
            // 7 is the length of "|closed", which is added to the temporary and not to `text`.
            return Value(String::fromUTF8((text + "|closed").data(), text.size() + 7));
        }
        text += (text.empty() ? "" : ",") + value.toString(state)->toUTF8StdString();
    }
    // "|open" would show that step ended the loop without marking the record done.
    text += record->isDone() ? "|done" : "|open";
    return Value(String::fromUTF8(text.data(), text.size()));
}

class BuiltinIterator : public KestroneTest::ScriptExecution {
protected:
    // The lengths given here are more than what a script sees as function.length. The natives read
    // argv without looking at argc, so each length must cover the highest index its function uses,
    // for example 3 for close, which reads argv[2].
    BuiltinIterator()
    {
        define("collect", collect, 1);
        define("close", close, 3);
        define("stepValueDone", stepValueDone, 1);
        define("list", list, 1);
        define("groupBy", groupBy, 3);
        define("loop", loop, 2);
        // makeIterator(next, ret): an iterable whose iterator has the given
        // next and (when not undefined) return methods; `it` is the iterator.
        run("var it; function makeIterator(next, ret) { it = new Object(); it.next = next;"
            " if (ret !== undefined) it['return'] = ret;"
            " var iterable = new Object(); iterable[Symbol.iterator] = function () { return it }; return iterable }"
            "function result(value, done) { var r = new Object(); r.value = value; r.done = done; return r }");
    }
    // The one atom serves as both the function's own name and the property key on the global
    // object.
    void define(const char* name, NativeFunctionPointer function, size_t length)
    {
        AtomicString atom(state, name);
        Builtins::defineValue(state, context.globalObject(), ObjectPropertyName(atom),
            Value(Builtins::createFunction(state, atom, function, length)));
    }
};

TEST_F(BuiltinIterator, TheProtocolOperationsFromNativeCode)
{
    // The counting iterator gives 1 and 2 and reports done at n = 3, so 3 is never collected. The
    // hole in [4, , 6] is iterated as undefined, which join writes as nothing. In the "stop" case
    // length 0 shows that the stopping value was not stored, and closed = 1 that return ran once.
    static const Case cases[] = {
        { "collect([1, 2, 3]).join()", "1,2,3" },
        { "list([4, , 6].values()).join()", "4,,6" },
        { "var n = 0; collect(makeIterator(function () { n++; return result(n, n > 2) })).join()", "1,2" },
        // An early exit closes the iterator and keeps the normal completion.
        { "var closed = 0; collect(makeIterator(function () { return result('stop', false) },"
          " function () { closed++; return new Object() })).length + ',' + closed",
            "0,1" },
        // A throw closes and rethrows the consumer's exception, even when
        // return throws or answers a primitive.
        { "var closed = 0; try { collect(makeIterator(function () { return result('throw', false) },"
          " function () { closed++; throw 'from return' })) } catch (e) { e + ',' + closed }",
            "consumer threw,1" },
        { "try { collect(makeIterator(function () { return result('throw', false) }, function () { return 1 })) }"
          " catch (e) { e }",
            "consumer threw" },
        { "collect(makeIterator(function () { return 5 }))", "TypeError: result is not an object" },
        { "var o = new Object(); o[Symbol.iterator] = function () { return 5 }; collect(o)",
            "TypeError: result of GetIterator is not an object" },
        { "collect(new Object())", "TypeError: Callee is not a function object" },
        { "var o = new Object(); o[Symbol.iterator] = 5; collect(o)",
            "TypeError: Symbol(Symbol.iterator) is not a function" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinIterator, CloseFollowsTheCompletion)
{
    // With a normal completion, whatever goes wrong in return comes out: its own exception, or a
    // TypeError when it answers a primitive. With a throw completion the first exception wins, so
    // 'outer' beats 'inner'. An iterator without a return method passes the completion through,
    // returned or thrown according to the flag.
    static const Case cases[] = {
        { "makeIterator(function () {}, function () { return 1 }); close(it, 'normal', false)",
            "TypeError: Iterator close result is not an object" },
        { "makeIterator(function () {}, function () { return new Object() }); close(it, 'normal', false)", "normal" },
        { "makeIterator(function () {}); close(it, 'no return', false)", "no return" },
        { "makeIterator(function () {}); try { close(it, 'thrown', true) } catch (e) { 'caught ' + e }",
            "caught thrown" },
        { "makeIterator(function () {}, function () { throw 'inner' }); try { close(it, 'normal', false) } catch (e) { e }",
            "inner" },
        { "makeIterator(function () {}, function () { throw 'inner' }); try { close(it, 'outer', true) } catch (e) { e }",
            "outer" },
        // A failure to read "return" wins even over a throw completion.
        { "makeIterator(function () {}, 5); try { close(it, 'outer', true) } catch (e) { e.message }",
            "return is not a function" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinIterator, StepValueMarksTheRecordDoneOnlyWhenReadingTheValueThrows)
{
    EXPECT_EQ(run("makeIterator(function () { return result(1, true) }); stepValueDone(it)"), "false");
    // Here next itself throws, so there is no result object to read a value from and the record is
    // not marked.
    EXPECT_EQ(run("makeIterator(function () { throw 1 }); stepValueDone(it)"), "threw,not done");
    // A result whose "value" getter throws (scripts cannot define accessors
    // yet, so the getter comes from native code).
    Object* resultObject = new Object(state);
    // The lambda has no return statement because throwException leaves it by throwing.
    NativeFunctionObject* thrower = Builtins::createFunction(state, AtomicString(state, "value"),
        [](ExecutionState& state, const Value&, size_t, Value*, Object*) -> Value {
            state.context()->throwException(state, Value(1));
        },
        0);
    // The object gets a getter for "value" and no "done" at all. A missing done reads as
    // undefined, which counts as false, so the step goes on to read the value and meets the
    // exception.
    Builtins::defineAccessor(state, resultObject, ObjectPropertyName(context.staticStrings().value), thrower, nullptr);
    Builtins::defineValue(state, context.globalObject(), ObjectPropertyName(AtomicString(state, "throwingResult")),
        Value(resultObject));
    EXPECT_EQ(run("makeIterator(function () { return throwingResult }); stepValueDone(it)"), "threw,done");
}

TEST_F(BuiltinIterator, TheInterpretersLoopMembers)
{
    // In loop(u, 2) + closed the call runs before closed is read, so the count already includes
    // the close. A string is iterated by code points: the pair D83D DE00 comes out as one value,
    // U+1F600, whose UTF-8 bytes are spelled out in the expected text. These members word their
    // errors differently from the operations behind collect.
    static const Case cases[] = {
        { "loop([1, 2, 3])", "1,2,3|done" },
        { "var closed = 0, u = [1, 2, 3].values(); u['return'] = function () { closed++; return new Object() };"
          "loop(u, 2) + closed",
            "1|closed1" },
        { "loop('a\\uD83D\\uDE00b')", "a,\xF0\x9F\x98\x80,b|done" },
        { "loop(5)", "TypeError: 5 is not iterable" },
        { "loop(new Object())", "TypeError: object is not iterable" },
        { "var o = new Object(); o[Symbol.iterator] = function () { return 1 }; loop(o)",
            "TypeError: Result of the Symbol.iterator method is not an object" },
        { "loop(makeIterator(function () { return 1 }))", "TypeError: IteratorResult is not an object" },
        { "var u = [1, 2].values(); u['return'] = function () { return 1 }; loop(u, 1)",
            "TypeError: Iterator close result is not an object" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinIterator, GroupBy)
{
    // Groups appear in the order in which their keys were first met, so odd comes before even. The
    // callback is checked before any item is taken, which is why 5 is refused even for an empty
    // array. A callback that throws closes the iterator once and its own exception comes out,
    // giving "cb1".
    static const Case cases[] = {
        { "groupBy([1, 2, 3, 4], function (v, i) { return v % 2 ? 'odd' : 'even' }, false)", "odd'=1,3 even'=2,4" },
        // Property keys: the number 1 and the string '1' fall together.
        { "groupBy([1, 2, 3], function (v) { return v === 2 ? '1' : 1 }, false)", "1'=1,2,3" },
        // Zero: -0 and +0 are one group whose key is +0; keys stay values.
        { "groupBy([1, 2, 3], function (v) { return v === 1 ? -0 : v === 2 ? 0 : '0' }, true)", "0=1,2 0'=3" },
        { "groupBy(['a', 'b'], function (v, i) { return i }, true)", "0=a 1=b" },
        { "groupBy(null, function () {}, true)", "TypeError: GroupBy called on undefined or null" },
        { "groupBy([], 5, true)", "TypeError: GroupBy called on non-callable value" },
        { "var closed = 0, u = [1, 2].values(); u['return'] = function () { closed++; return new Object() };"
          "try { groupBy(u, function () { throw 'cb' }, true) } catch (e) { e + closed }",
            "cb1" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinIterator, TheIteratorConstructorAndPrototype)
{
    // Calling Iterator and constructing it directly both throw, with different messages. Its
    // Symbol.iterator method returns the receiver unchanged, even the primitive 5. Array iterators
    // inherit from Iterator.prototype, and the map tests below depend on that.
    static const Case cases[] = {
        { "Iterator()", "TypeError: Constructor requires 'new'" },
        { "new Iterator()", "TypeError: Abstract class Iterator is not constructable" },
        { "Object.prototype.toString.call(Iterator.prototype)", "[object Iterator]" },
        { "Iterator.prototype[Symbol.iterator].call(5)", "5" },
        { "Iterator.prototype.hasOwnProperty('constructor')", "false" },
        { "Iterator.prototype.isPrototypeOf([].values())", "true" },
        { "typeof Iterator + ',' + Iterator.length + ',' + Iterator.name", "function,0,Iterator" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinIterator, TheMapHelper)
{
    // In the throwing-mapper case the first next calls the mapper with index 0, so seen is "0" and
    // closed is 1. The catch lets the script go on, and the second next takes 8 from u, again with
    // index 0, so seen ends as "00". In the return case the second call finds the helper already
    // finished, so closed stays 1. Calling next past the end keeps answering done.
    static const Case cases[] = {
        { "Object.prototype.toString.call([].values().map(function (x) { return x }))", "[object Iterator Helper]" },
        { "var h = [5, 6].values().map(function (v, i) { return v + ':' + i }); Array.from(h).join()", "5:0,6:1" },
        { "var h = [1].values().map(function (v) { return v }); h.next().value + ',' + h.next().done + ',' + h.next().done",
            "1,true,true" },
        { "Iterator.prototype.map.call(5, function () {})", "TypeError: this value is not Object" },
        { "[].values().map(5)", "TypeError: mapper is not callable" },
        { "var h = [].values().map(function (x) { return x }); h.next.call([].values())",
            "TypeError: Iterator.prototype.next: called on incompatible receiver" },
        { "var h = [].values().map(function (x) { return x }); h['return'].call(new Object())",
            "TypeError: Iterator.prototype.return: called on incompatible receiver" },
        // Re-entering a running helper is refused; the outer step completes
        // and the helper can be stepped again afterwards.
        { "var h, inner; h = [1, 2].values().map(function (v) { try { h.next() } catch (e) { inner = e.message } return v });"
          "h.next().value + ',' + inner + ',' + h.next().value",
            "1,You cannot call Iterator helper advance function recursively,2" },
        // A throwing mapper closes the underlying iterator and does not
        // advance the counter.
        { "var closed = 0, seen = '', first = true; var u = [7, 8].values(); u['return'] = function () { closed++; return new Object() };"
          "var h = u.map(function (v, i) { seen += i; if (first) { first = false; throw 'no' } return v });"
          "try { h.next() } catch (e) {} seen + ',' + closed + ',' + h.next().value + ',' + seen",
            "0,1,8,00" },
        // return closes the underlying iterator once.
        { "var closed = 0; var u = [7, 8].values(); u['return'] = function () { closed++; return new Object() };"
          "var h = u.map(function (v) { return v }); var r = h['return'](); h['return']();"
          "r.value + ',' + r.done + ',' + closed",
            "undefined,true,1" },
        // The next method is read once, when the helper is made.
        { "var u = [1, 2].values(), h = u.map(function (x) { return x }); u.next = function () { throw 'replaced' };"
          "Array.from(h).join()",
            "1,2" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
