/*
 * Exercises the script error constructors, their common toString and the engine's TypeError
 * thrower. Script tables pair a source text with the text its result must print as, where a thrown
 * error prints as name and message. Facts a script cannot see, such as whether a prototype exists
 * yet, are read from the global object in C++.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using namespace Kestrone;
using KestroneTest::Case;

class BuiltinError : public KestroneTest::ScriptExecution { };

// Error constructors are made on demand: nothing exists at first, a single typeof of URIError
// triggers the install, and the loop then finds the seven names the script did not mention as
// well.
TEST_F(BuiltinError, ReadingAnyErrorNameInstallsTheWholeFamily)
{
    GlobalObject* global = context.globalObject();
    // Has to stay ahead of the first run, because a script that names an error would already have
    // made the prototype.
    EXPECT_EQ(global->errorPrototype(ErrorCode::TypeError), nullptr);
    EXPECT_EQ(run("typeof URIError"), "function");
    for (const AtomicString& name : { strings().Error, strings().ReferenceError, strings().TypeError,
             strings().SyntaxError, strings().RangeError, strings().URIError, strings().EvalError,
             strings().AggregateError }) {
        ObjectStructure::FindResult found
            = global->structure()->findProperty(ObjectPropertyName(name).toStructureKey(state));
        // Ends the test on a miss, since the next checks go through found.entry.
        ASSERT_TRUE(found.found());
        EXPECT_FALSE(found.entry->attributes.isNativeAccessor()) << name.string()->toUTF8StdString();
        EXPECT_FALSE(found.entry->attributes.isEnumerable());
    }
}

// Here the throw comes before the script has named TypeError. The catch block then checks that the
// global constructor and the one reached through the error's prototype are the same function.
TEST_F(BuiltinError, AnEngineErrorInstallsTheConstructorsItsPrototypeNames)
{
    EXPECT_EQ(run("try { null.x } catch (e) { e instanceof TypeError && e.constructor === TypeError }"), "true");
}

TEST_F(BuiltinError, Constructors)
{
    // In the own-keys row, A or D marks accessor or data, followed by writable, enumerable and
    // configurable as digits: messageD101 is writable, not enumerable, configurable. stackA001
    // starts with 0 because an accessor's descriptor has no writable. "3Error" is 1 + 2, then the
    // name. A cause of 0 is kept, so presence decides, not truth. The hand-written iterator
    // finishes with value 3 and done true, and that value is dropped.
    static const Case cases[] = {
        { "var e = Error('m'); e.message + ':' + e.hasOwnProperty('message') + ':' + (e instanceof Error)",
            "m:true:true" },
        { "var e = new Error(); e.hasOwnProperty('message') + ':' + (e.message === '')", "false:true" },
        { "new Error('').hasOwnProperty('message')", "true" },
        { "var o = new Object(); o.cause = 0; new Error('m', o).cause", "0" },
        { "new Error('m', new Object()).hasOwnProperty('cause') || new Error('m', 5).hasOwnProperty('cause')",
            "false" },
        { "var o = new Object(); o.cause = 1; var e = new Error('m', o);"
          "Object.prototype.propertyIsEnumerable.call(e, 'cause') || Object.prototype.propertyIsEnumerable.call(e, 'message')",
            "false" },
        { "Object.prototype.isPrototypeOf.call(Error, RangeError) && RangeError.prototype.name", "RangeError" },
        { "RangeError.prototype.message === '' && TypeError.prototype instanceof Error", "true" },
        { "RangeError.length + AggregateError.length + Error.name", "3Error" },
        { "Error.prototype.hasOwnProperty('stack')", "false" },
        // Every error of a kind has the own keys and attributes of the first
        // (later ones take the structure the first one's definitions made),
        // and a stack accessor pair of its own. The constructors define the
        // message after "stack", errors the engine raises before it.
        { "function own(e) { return Reflect.ownKeys(e).map(function (k) { var d = Object.getOwnPropertyDescriptor(e, k);"
          " return k + (d.get ? 'A' : 'D') + +!!d.writable + +d.enumerable + +d.configurable }).join() }"
          " var a = [new Error('m'), new Error('n'), new TypeError(), RangeError(), new Error('c', {cause: 1})];"
          " try { null.x } catch (e) { a.push(e) } try { null.y } catch (e) { a.push(e) }"
          " a.map(own).join(' ') + ' ' + (Object.getOwnPropertyDescriptor(a[0], 'stack').get"
          " !== Object.getOwnPropertyDescriptor(a[1], 'stack').get)",
            "stackA001,messageD101 stackA001,messageD101 stackA001 stackA001 stackA001,messageD101,causeD101"
            " messageD101,stackA001 messageD101,stackA001 true" },
        { "function E() {} E.prototype = RangeError.prototype; Object.prototype.toString.call(RangeError.call(E))",
            "[object Error]" },
        { "var e = new AggregateError([1, 2], 'm'); e.errors[0] + e.errors[1] + e.message"
          "+ Object.prototype.propertyIsEnumerable.call(e, 'errors')",
            "3mfalse" },
        { "try { new AggregateError(5) } catch (e) { e instanceof TypeError }", "true" },
        // Any iterable gives the errors, read in order.
        { "new AggregateError([1, 2].values()).errors.join()", "1,2" },
        { "var it = { [Symbol.iterator]() { var i = 0; return { next() { return { value: i, done: i++ == 3 } } } } };"
          "var e = new AggregateError(it); Array.isArray(e.errors) + ':' + e.errors.join()",
            "true:0,1,2" },
        { "new URIError('u') instanceof URIError && !(new URIError('u') instanceof RangeError)", "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinError, PrototypeToString)
{
    // An empty name or message drops out together with the colon, and a missing name reads as
    // Error. In the last row the message converts o again while o is still being converted; the
    // inner conversion adds nothing, so the result is <> instead of endless recursion.
    static const Case cases[] = {
        { "'' + new RangeError('r')", "RangeError: r" },
        { "'' + new TypeError()", "TypeError" },
        { "Error.prototype.toString.call(1)", "TypeError: Error.prototype.toString: this value is not an object" },
        { "var o = new Object(); o.name = 'N'; o.message = ''; Error.prototype.toString.call(o)", "N" },
        { "var o = new Object(); o.name = ''; o.message = 'M'; Error.prototype.toString.call(o)", "M" },
        { "var o = new Object(); Error.prototype.toString.call(o)", "Error" },
        { "var o = new Object(); o.name = 'N'; o.toString = Error.prototype.toString;"
          "o.message = new Object(); o.message.toString = function () { return '<' + o + '>' }; '' + o",
            "N: <>" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinError, ThrowTypeErrorIsAFixedFrozenThrower)
{
    Object* thrower = context.globalObject()->throwTypeError(state);
    EXPECT_FALSE(thrower->isExtensible(state));
    for (const AtomicString& key : { strings().length, strings().name }) {
        // An own lookup, so that properties inherited from Function.prototype cannot stand in for
        // missing ones.
        ObjectGetResult own = thrower->getOwnProperty(state, ObjectPropertyName(key));
        ASSERT_TRUE(own.hasValue());
        EXPECT_FALSE(own.isWritable() || own.isEnumerable() || own.isConfigurable());
    }
    // The call is expected to throw, so it runs in the sandbox, which hands the thrown value back
    // in result.error. The callback captures nothing and gets the thrower through its data
    // pointer.
    SandBoxResult result = sandBox.run(
        [](ExecutionState& state, void* data, void*) -> Value {
            return Object::call(state, Value(static_cast<Object*>(data)), Value(), 0, nullptr);
        },
        thrower);
    KestroneTest::ThrownError error = describeThrown(result.error);
    EXPECT_EQ(error.code, ErrorCode::TypeError);
    EXPECT_EQ(error.message, "");
    // Getter and setter are compared by identity: a second thrower that behaved the same would
    // fail.
    ObjectAccessorPair* pair = context.globalObject()->throwerAccessorPair(state);
    EXPECT_EQ(pair->getterValue(), Value(thrower));
    EXPECT_EQ(pair->setterValue(), Value(thrower));
}

} // namespace
