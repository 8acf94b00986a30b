/*
 * Exercises the embedding API's handle types against a live engine: objects, native functions,
 * accessors, scripts, modules, iterators and jobs. Many tests build something through the handles,
 * publish it as a global with `setGlobal`, and let `run` report what a script sees of it, so both
 * sides of the bridge are checked at once. The callback structs keep their state in static
 * members, because the API takes plain function pointers; tests reset the members they depend on.
 * Several tests repeat reads at one place in a script to warm its cache, then change the object
 * and expect the next read to notice.
 */
#include "RuntimeTestSupport.h"

#include "api/HandleConversion.h"
#include "kestrone/ErrorObjectRef.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/PlatformRef.h"
#include "kestrone/PromiseObjectRef.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "parser/CodeBlockTree.h"
#include "runtime/ScriptFunctionObject.h"
#include "../KestroneTestPlatform.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

// The small helpers turn the fixture's internal state and context into handles, so the tests can
// be written against the public API and reach for internal types just where they inspect the
// engine.
class HandleObjectsTest : public RuntimeTest {
protected:
    ExecutionStateRef* es() { return toRef<ExecutionStateRef>(&state); }
    ContextRef* contextRef() { return toRef<ContextRef>(&context); }
    StringRef* text(const char* characters) { return StringRef::createFromASCII(characters, strlen(characters)); }
    ValueRef* name(const char* characters) { return AtomicStringRef::create(contextRef(), characters)->string(); }
    // Defines a writable, enumerable and configurable property, so a later call with the same key
    // replaces the value. Tests that loop rely on this to hand a new object to the same script.
    void setGlobal(const char* key, ValueRef* value)
    {
        contextRef()->globalObject()->defineDataProperty(es(), name(key), value, true, true, true);
    }
    // Runs a script in a sandbox of its own; the text of the result or of
    // the error ("!" first).
    std::string run(const char* source)
    {
        Evaluator::EvaluatorResult result = Evaluator::execute(
            contextRef(),
            +[](ExecutionStateRef* state, const char* source) -> ValueRef* {
                InitializeScriptResult parsed = state->context()->scriptParser()->initializeScript(
                    StringRef::createFromASCII(source, strlen(source)), StringRef::createFromASCII("t", 1));
                // A source that does not parse gives a null script. Throwing its code and message
                // makes the failure come back as an ordinary "!" text, and keeps the null script
                // from being executed below.
                if (!parsed.script)
                    state->throwException(ErrorObjectRef::create(state, parsed.parseErrorCode, parsed.parseErrorMessage));
                return parsed.script->execute(state);
            },
            source);
        // The text is copied into a std::string before the stack trace data is freed, and the
        // success flag is read afterwards from the result itself.
        std::string answer = result.resultOrErrorToString(contextRef())->toStdUTF8String();
        GC_FREE(result.stackTraceData.data);
        return result.isSuccessful() ? answer : "!" + answer;
    }
};

TEST_F(HandleObjectsTest, KeysReachTheSamePropertyWhateverTheirForm)
{
    ObjectRef* object = ObjectRef::create(es());
    // The integer 5, the text "5" and the double 5.0 must name one property, so the value stored
    // here is read back through the other two forms.
    EXPECT_TRUE(object->defineDataProperty(es(), ValueRef::createInt32(5), text("five"), true, true, true));
    EXPECT_EQ(object->get(es(), text("5"))->asString()->toStdUTF8String(), "five");
    EXPECT_EQ(object->get(es(), ValueRef::createDouble(5.0))->asString()->toStdUTF8String(), "five");
    // 1 << 30 is 1073741824. A number this large is boxed instead of being a small integer, yet it
    // must still meet its text form.
    EXPECT_TRUE(object->set(es(), ValueRef::createInt32(1 << 30), text("big")));
    EXPECT_EQ(object->get(es(), text("1073741824"))->asString()->toStdUTF8String(), "big");
    // Absent keys read undefined, never the empty value.
    EXPECT_TRUE(object->get(es(), text("absent"))->isUndefined());
    // `getOwnProperty` stops at the object itself, while `get` on the next line climbs to the
    // prototype and finds the inherited function.
    EXPECT_TRUE(object->getOwnProperty(es(), text("toString"))->isUndefined());
    EXPECT_TRUE(object->get(es(), text("toString"))->isFunctionObject());
    ValueVectorRef* keys = object->ownPropertyKeys(es());
    ASSERT_EQ(keys->size(), 2u);
    // Integer keys are listed in ascending order, so 5 comes before 1073741824.
    EXPECT_EQ(keys->at(0)->toString(es())->toStdUTF8String(), "5");
    EXPECT_TRUE(object->deleteOwnProperty(es(), ValueRef::createInt32(5)));
    EXPECT_FALSE(object->hasOwnProperty(es(), text("5")));
    // The extra data is an opaque pointer for the host; the test instance serves as one whose
    // identity is easy to compare.
    object->setExtraData(this);
    EXPECT_EQ(object->extraData(), this);
    EXPECT_TRUE(object->setPrototype(es(), ValueRef::createNull()));
    EXPECT_TRUE(object->getPrototype(es())->isNull());
    // A missing prototype is the null value in one call and a null pointer in the other. Loops
    // that climb a chain with `getPrototypeObject` end on that null pointer.
    EXPECT_EQ(object->getPrototypeObject(es()), nullptr);
}

// An exposable object that serves "x" (and deletes it through its callback).
struct Exposed {
    static int deletions;
    // Switches the served "x" on and off without touching the object, so the engine gets no sign
    // of the change except through the callbacks. Tests set it before they start and put it back
    // to true where they end with it off.
    static bool exposesX;
    static ExposableObjectGetOwnPropertyCallbackResult get(ExecutionStateRef*, ObjectRef*, ValueRef* key)
    {
        // The lookups answer both names as not enumerable; the enumeration
        // decides what Object.keys lists.
        if (exposesX && key->isString() && key->asString()->equalsWithASCIIString("x", 1))
            return ExposableObjectGetOwnPropertyCallbackResult(ValueRef::createInt32(42), true, false, true);
        if (key->isString() && key->asString()->equalsWithASCIIString("hidden", 6))
            return ExposableObjectGetOwnPropertyCallbackResult(ValueRef::createInt32(7), true, false, true);
        // A default result means that the object does not serve this key, and the lookup goes on
        // to ordinary properties and then the prototype.
        return ExposableObjectGetOwnPropertyCallbackResult();
    }
    // Declines each definition, which leaves the engine to store an ordinary property; this is how
    // `exposed.a = 1` takes effect.
    static bool define(ExecutionStateRef*, ObjectRef*, ValueRef*, ValueRef*) { return false; }
    static ExposableObjectEnumerationCallbackResultVector enumerate(ExecutionStateRef* state, ObjectRef*)
    {
        // The size must match the entries filled in below: two while "x" is served, otherwise just
        // "hidden". The entry for "x" keeps the default enumerable flag, which the test sees as
        // true.
        ExposableObjectEnumerationCallbackResultVector keys(exposesX ? 2 : 1);
        keys[0].key = AtomicStringRef::create(state->context(), "hidden")->string();
        keys[0].isEnumerable = false;
        if (exposesX)
            keys[1].key = AtomicStringRef::create(state->context(), "x")->string();
        return keys;
    }
    // Turning `exposesX` off makes the deletion real for the later lookups and enumerations; the
    // counter shows how often the engine asked.
    static bool remove(ExecutionStateRef*, ObjectRef*, ValueRef*)
    {
        deletions++;
        exposesX = false;
        return true;
    }
};
int Exposed::deletions = 0;
bool Exposed::exposesX = true;

TEST_F(HandleObjectsTest, ExposableObjectServesItsKeysBeforeOrdinaryOnes)
{
    Exposed::deletions = 0;
    Exposed::exposesX = true;
    ExposableObjectRef* object
        = ExposableObjectRef::create(es(), Exposed::get, Exposed::define, Exposed::enumerate, Exposed::remove);
    setGlobal("exposed", object);
    EXPECT_EQ(run("exposed.a = 1; exposed.y = 1; exposed.hasOwnProperty('x') + ' ' + exposed.x"), "true 42");
    // The served "x" comes first, then the ordinary properties in the order they were made.
    // "hidden" is left out because its enumeration entry is not enumerable.
    EXPECT_EQ(run("Object.keys(exposed).join()"), "x,a,y");
    // Entries take the value of "x" from the lookup callback. `getOwnPropertyNames` ignores
    // enumerability, so "hidden" shows up there, ahead of "x" as in the enumeration.
    EXPECT_EQ(run("Object.entries(exposed).join('|') + ' ' + Object.getOwnPropertyNames(exposed)"),
        "x,42|a,1|y,1 hidden,x,a,y");
    EXPECT_EQ(run("delete exposed.x"), "true");
    EXPECT_EQ(Exposed::deletions, 1);
    EXPECT_EQ(run("delete exposed.y; 'y' in exposed"), "false");
    // "y" is an ordinary property, so deleting it does not go through the callback and the count
    // stays at 1.
    EXPECT_EQ(Exposed::deletions, 1);
    EXPECT_EQ(run("'x' in exposed"), "false");
}

// Reads of names the object does not serve come from its prototype (one
// read site, again and again, as its cache warms up) with the object as the
// receiver; a name it starts serving shadows the prototype's at once.
TEST_F(HandleObjectsTest, ExposableObjectReadsReachItsPrototypeAndItsOwnNamesFirst)
{
    Exposed::exposesX = false;
    ExposableObjectRef* object
        = ExposableObjectRef::create(es(), Exposed::get, Exposed::define, Exposed::enumerate, Exposed::remove);
    setGlobal("exposed", object);
    // Each of the 12 rounds pushes two values, so even places in `seen` hold 'proto' and odd ones
    // true. The getter `self` answers true only if the receiver is the exposed object and not the
    // prototype that holds the getter.
    EXPECT_EQ(run("var proto = { x: 'proto', get self() { return this === exposed; } };"
                  "Object.setPrototypeOf(exposed, proto);"
                  "function readX() { return exposed.x; } function readSelf() { return exposed.self; }"
                  "var seen = []; for (var i = 0; i < 12; i++) seen.push(readX(), readSelf());"
                  "seen.every(function(v, i) { return v === (i % 2 ? true : 'proto'); })"),
        "true");
    // Nothing about the object or its prototype changes here. A warmed site that trusted its
    // cached prototype hit would still answer 'proto'; it has to ask the callback to get 42.
    Exposed::exposesX = true;
    EXPECT_EQ(run("readX() + ' ' + readX() + ' ' + exposed.hidden"), "42 42 7");
    Exposed::exposesX = false;
    // With "x" no longer served the same sites must go back to the prototype, and must see its new
    // value too.
    EXPECT_EQ(run("proto.x = 'changed'; readX() + ' ' + readSelf()"), "changed true");
    // The definition callback declines, so the assignment makes an ordinary own property. It
    // shadows the prototype's because the lookup callback serves nothing at this point.
    EXPECT_EQ(run("exposed.x = 'own'; readX()"), "own");
    Exposed::exposesX = true;
}

// A read site past its miss limit (it met objects of many shapes: their own
// "x" in the simple form, their prototypes' in the chain form) asks the
// object for its own names on every read too.
TEST_F(HandleObjectsTest, ExposableObjectReadsAtSitesOfManyShapes)
{
    // Each script sends 40 objects through the same `readX`. In the first they differ in an extra
    // own property beside "x", in the second each has a prototype of its own that holds "x".
    const char* shapes[] = {
        "for (var i = 0; i < 40; i++) { var o = {}; o['p' + i] = 0; o.x = i; readX(o); }",
        "for (var i = 0; i < 40; i++) { var K = function(){}; K.prototype.x = i; K.prototype['k' + i] = 0;"
        " readX(new K()); }",
    };
    for (const char* many : shapes) {
        Exposed::exposesX = false;
        ExposableObjectRef* object
            = ExposableObjectRef::create(es(), Exposed::get, Exposed::define, Exposed::enumerate, Exposed::remove);
        setGlobal("exposed", object);
        // The many shapes pass through the site first, and the exposed object is read three times
        // after them. Later scripts call the same global `readX` and so go through the same read
        // site.
        std::string setup = std::string("var proto = { x: 'proto' }; Object.setPrototypeOf(exposed, proto);"
                                        " function readX(o) { return o.x; }")
            + many + " var seen = ''; for (var i = 0; i < 3; i++) seen += readX(exposed); seen";
        EXPECT_EQ(run(setup.c_str()), "protoprotoproto") << many;
        Exposed::exposesX = true;
        // The ordinary `proto` is read at the same site as well, to show that the served 42
        // belongs to the exposed object and does not leak to others.
        EXPECT_EQ(run("readX(exposed) + ' ' + readX(exposed) + ' ' + readX(proto)"), "42 42 proto") << many;
        Exposed::exposesX = false;
        EXPECT_EQ(run("proto.x = 'changed'; readX(exposed)"), "changed") << many;
    }
    Exposed::exposesX = true;
}

// An exposable object that serves "x" and "y" unless an object on its
// prototype chain has the name, as an object made with inheritedNamesFirst
// promises; "y" answers a new number at each lookup.
struct InheritedFirst {
    // Counts the lookups of "y" alone and doubles as its value, so an answer reused from a cache
    // would show up as a repeated number.
    static int lookups;
    static ExposableObjectGetOwnPropertyCallbackResult get(ExecutionStateRef* state, ObjectRef* self, ValueRef* key)
    {
        if (!key->isString())
            return ExposableObjectGetOwnPropertyCallbackResult();
        StringRef* text = key->asString();
        bool isX = text->equalsWithASCIIString("x", 1);
        if (!isX && !text->equalsWithASCIIString("y", 1))
            return ExposableObjectGetOwnPropertyCallbackResult();
        // Keeps the promise that inherited names come first: if an object up the chain owns the
        // name, the callback serves nothing and the ordinary lookup finds it there. The walk
        // starts at the prototype, since own properties of the object are not what the promise is
        // about.
        for (ObjectRef* proto = self->getPrototypeObject(state); proto; proto = proto->getPrototypeObject(state)) {
            if (proto->hasOwnProperty(state, key))
                return ExposableObjectGetOwnPropertyCallbackResult();
        }
        ValueRef* value = isX ? ValueRef::createInt32(42) : ValueRef::createInt32(++lookups);
        return ExposableObjectGetOwnPropertyCallbackResult(value, true, false, false);
    }
};
int InheritedFirst::lookups = 0;

// Reads at warmed-up sites of an object that leaves inherited names to its
// prototypes: each answer is the one an uncached read gives, through every
// change of the chain (a prototype losing or regaining the name, a new
// prototype, an own property, another such object at the same site). Named
// sites and keyed ones (`o[name]`, read through the table of keyed reads)
// alike.
TEST_F(HandleObjectsTest, ExposableObjectLeavingInheritedNamesReadsThroughItsChain)
{
    // The trailing true asks for `inheritedNamesFirst`. The other callbacks are borrowed from
    // `Exposed`; of these, the definition callback declines, so own properties can be added from
    // scripts.
    auto make = [&] {
        return ExposableObjectRef::create(
            es(), InheritedFirst::get, Exposed::define, Exposed::enumerate, Exposed::remove, true);
    };
    const char* const readers[] = {
        "function readX(o) { return o.x; } function callM(o) { return o.m(); }"
        " function readY(o) { return o.y; }",
        "var nameX = 'x', nameM = 'm', nameY = 'y'; function readX(o) { return o[nameX]; }"
        " function callM(o) { return o[nameM](); } function readY(o) { return o[nameY]; }",
    };
    for (const char* reader : readers) {
        SCOPED_TRACE(reader);
        // Each round gets new objects and, through `run(reader)`, new functions, so the keyed
        // sites do not start with what the named ones learned.
        setGlobal("first", make());
        setGlobal("second", make());
        run(reader);
        // `warm` reads 12 times and returns the last answer, so a site that goes wrong only once
        // its cache is in use is caught. `m` reports whether its receiver was `first`, which a
        // call through a cached method could get wrong.
        EXPECT_EQ(run("var base = { x: 'base', m() { return this === first ? 'first' : 'other'; } };"
                      "var proto = Object.create(base); Object.setPrototypeOf(first, proto);"
                      "function warm(f, o) { var last; for (var i = 0; i < 12; i++) last = f(o); return last; }"
                      "[warm(readX, first), warm(callM, first)].join()"),
            "base,first");
        struct Case {
            const char* script;
            const char* expected;
        };
        // The rows build on each other and must stay in this order. Deleting `base.x` leaves no
        // "x" on the chain, so the callback serves 42; setting `proto.x` hides it again; deleting
        // that and restoring `base.x` gives 'again'. The later rows swap prototypes, add and
        // remove an own "x", and alternate `first` with `second` at one site.
        const Case cases[] = {
            { "delete base.x; [readX(first), readX(first)].join()", "42,42" },
            { "proto.x = 'proto'; [readX(first), readX(first)].join()", "proto,proto" },
            { "delete proto.x; base.x = 'again'; warm(readX, first)", "again" },
            { "Object.setPrototypeOf(first, { x: 'new', m: base.m }); [warm(readX, first), warm(callM, first)].join()",
                "new,first" },
            { "Object.setPrototypeOf(first, {}); [readX(first), typeof first.m].join()", "42,undefined" },
            { "Object.setPrototypeOf(first, proto); Object.defineProperty(first, 'x', { value: 'own', configurable: true });"
              " [readX(first), readX(first)].join()",
                "own,own" },
            { "delete first.x; Object.setPrototypeOf(second, { x: 'second', m: base.m });"
              " [readX(first), readX(second), callM(first), callM(second), readX(first)].join()",
                "again,second,first,other,again" },
            { "var ys = []; for (var i = 0; i < 12; i++) ys.push(readY(first));"
              " ys.every(function(y, i) { return i === 0 || y === ys[i - 1] + 1; })",
                "true" },
        };
        // In the last row each value of "y" must be one more than the previous, so every read does
        // exactly one lookup. The first value is not compared, as the counter keeps its value
        // between rounds.
        for (const Case& c : cases)
            EXPECT_EQ(run(c.script), c.expected) << c.script;
    }
}

// Native callbacks that record how they were called. The records are static and hold just the
// latest call, so a test must look at them before it calls again.
struct Bridge {
    static bool sawConstruct;
    static size_t lastCount;
    static ValueRef* lastNewTarget;
    static ValueRef* plain(ExecutionStateRef* state, ValueRef*, size_t argc, ValueRef** argv, bool isConstructCall)
    {
        sawConstruct = isConstructCall;
        lastCount = argc;
        // Expects the arguments to be 0, 1, 2 and so on, and answers false at the first that is
        // missing its place. This checks the order and content of the arguments, not just their
        // count.
        for (size_t i = 0; i < argc; i++) {
            if (argv[i]->asInt32() != static_cast<int32_t>(i))
                return ValueRef::createBoolean(false);
        }
        // A construct call answers an object and a plain call a boolean. The cast gives both
        // branches of the conditional the same pointer type.
        return isConstructCall ? static_cast<ValueRef*>(ObjectRef::create(state)) : ValueRef::createBoolean(true);
    }
    static ValueRef* withNewTarget(ExecutionStateRef* state, ValueRef*, size_t, ValueRef**, ObjectRef** newTarget)
    {
        // The callback gets a pointer to a slot, and the slot is null when the function was called
        // without `new`. It is stored as a null value pointer, which the test compares.
        lastNewTarget = *newTarget ? static_cast<ValueRef*>(*newTarget) : nullptr;
        return ObjectRef::create(state);
    }
    static ValueRef* nothing(ExecutionStateRef*, ValueRef*, size_t, ValueRef**, bool) { return nullptr; }
};
bool Bridge::sawConstruct = false;
size_t Bridge::lastCount = 0;
ValueRef* Bridge::lastNewTarget = nullptr;

TEST_F(HandleObjectsTest, NativeFunctionsCrossTheBridge)
{
    using Info = FunctionObjectRef::NativeFunctionInfo;
    setGlobal("plain", FunctionObjectRef::create(es(), Info(AtomicStringRef::create(contextRef(), "plain"), Bridge::plain, 0)));
    FunctionObjectRef* targeted = FunctionObjectRef::create(
        es(), Info(AtomicStringRef::create(contextRef(), "targeted"), Bridge::withNewTarget, 0));
    setGlobal("targeted", targeted);
    // A null name is accepted. The final false makes this a function that is no constructor, which
    // is why it has no prototype object at the end of the test.
    setGlobal("nothing", FunctionObjectRef::create(es(), Info(nullptr, Bridge::nothing, 0, true, false)));

    EXPECT_EQ(run("plain(0, 1, 2)"), "true");
    EXPECT_FALSE(Bridge::sawConstruct);
    EXPECT_EQ(run("typeof new plain()"), "object");
    EXPECT_TRUE(Bridge::sawConstruct);
    // Passes argument lists of different lengths through the bridge. `Array.from` makes 0 to count
    // - 1, just the sequence that `plain` verifies.
    for (int count : { 1, 4, 5, 63, 64 }) {
        std::string source = "plain(...Array.from({ length: " + std::to_string(count) + " }, (v, i) => i))";
        EXPECT_EQ(run(source.c_str()), "true") << count;
        EXPECT_EQ(Bridge::lastCount, static_cast<size_t>(count));
    }
    run("new targeted()");
    // With a direct `new` the new target is the called function itself.
    EXPECT_EQ(Bridge::lastNewTarget, static_cast<ValueRef*>(targeted));
    run("targeted()");
    EXPECT_EQ(Bridge::lastNewTarget, nullptr);
    // A callback that answers null gives undefined.
    EXPECT_EQ(run("String(nothing())"), "undefined");
    // A constructor's prototype object is made once; other functions have none.
    ValueRef* prototype = targeted->getFunctionPrototype(es());
    EXPECT_TRUE(prototype->isObject());
    // Asking twice must give the same object, and the script below must see that object's
    // `constructor` point back to the function.
    EXPECT_EQ(targeted->getFunctionPrototype(es()), prototype);
    EXPECT_EQ(run("targeted.prototype.constructor === targeted"), "true");
    EXPECT_TRUE(contextRef()->globalObject()->get(es(), name("nothing"))->asFunctionObject()->getFunctionPrototype(es())->isUndefined());
}

// A host-style getter: answers the number kept in the receiver's extra data,
// and throws for a receiver without one.
struct HostGetter {
    static int calls;
    static ValueRef* read(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef**, bool)
    {
        calls++;
        void* data = thisValue->objectExtraData();
        // Refuses a receiver without data, and also a call with arguments, which a property read
        // does not pass. The throw leaves the function, so the pointer read below is not null.
        if (!data || argc)
            state->throwException(TypeErrorObjectRef::create(state, StringRef::createFromASCII("no data", 7)));
        return ValueRef::createInt32(*static_cast<int*>(data));
    }
    // Delegates to `read`, so it refuses the same receivers and adds to the same counter, but
    // doubles the answer to tell the two getters apart.
    static ValueRef* readTwice(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool construct)
    {
        return ValueRef::createInt32(read(state, thisValue, argc, argv, construct)->asInt32() * 2);
    }
};
int HostGetter::calls = 0;

TEST_F(HandleObjectsTest, NativeGettersRunThroughTheCachedReads)
{
    using Info = FunctionObjectRef::NativeFunctionInfo;
    auto getter = [this](FunctionObjectRef::NativeFunctionPointer callback) {
        return FunctionObjectRef::create(es(), Info(AtomicStringRef::create(contextRef(), ""), callback, 0));
    };
    ObjectRef* prototype = ObjectRef::create(es());
    prototype->defineAccessorProperty(es(), name("value"), AccessorPropertyDescriptor { getter(HostGetter::read), nullptr, 0x04 | 0x08 });
    // Static storage, because the objects keep raw pointers to these numbers and remain reachable
    // from the global object.
    static int numbers[3] = { 1, 10, 100 };
    for (int i = 0; i < 3; i++) {
        ObjectRef* object = ObjectRef::create(es());
        object->setPrototype(es(), prototype);
        object->setExtraData(&numbers[i]);
        setGlobal(("host" + std::to_string(i)).c_str(), object);
    }
    ObjectRef* bare = ObjectRef::create(es());
    bare->setPrototype(es(), prototype);
    setGlobal("bare", bare);
    setGlobal("proto", prototype);

    // One read site, warmed over the three receivers: each call sees its own.
    HostGetter::calls = 0;
    // 30 reads over three receivers are ten each, so the sum is 10 * (1 + 10 + 100) = 1110. The
    // count of 30 calls then proves that no value was reused from an earlier read.
    EXPECT_EQ(run("var hosts = [host0, host1, host2], sum = 0;"
                  "for (var k = 0; k < 30; k++) sum += hosts[k % 3].value; sum"),
        "1110");
    EXPECT_EQ(HostGetter::calls, 30);
    // The same site throws for a receiver the getter refuses, and the error
    // reaches the script.
    EXPECT_EQ(run("function read(o) { return o.value; }"
                  "for (var k = 0; k < 10; k++) read(hosts[k % 3]);"
                  "try { read(bare); 'no throw' } catch (e) { e.message }"),
        "no data");
    // A getter redefined in place is the one the warmed site calls.
    prototype->defineAccessorProperty(es(), name("value"), AccessorPropertyDescriptor { getter(HostGetter::readTwice), nullptr, 0x04 | 0x08 });
    // The doubled values of `host1` and `host2` are 20 and 200. The old getter would give 110.
    EXPECT_EQ(run("read(host1) + read(host2)"), "220");
    // Called as a plain function with arguments it gets them (and refuses).
    EXPECT_EQ(run("try { Object.getOwnPropertyDescriptor(proto, 'value').get.call(host0, 1) }"
                  "catch (e) { e.message }"),
        "no data");
}

TEST_F(HandleObjectsTest, ObjectExtraDataIsReadFromObjectsOnly)
{
    static int data = 7;
    ObjectRef* withData = ObjectRef::create(es());
    withData->setExtraData(&data);
    // A finalizer moves the extra data into the object's extended record.
    ObjectRef* withFinalizer = ObjectRef::create(es());
    withFinalizer->setExtraData(&data);
    toImpl(withFinalizer)->addFinalizer([](PointerValue*, void*) {}, nullptr);
    // The first rows hold the same pointer in the two places an object can keep it. The others
    // pair an object without data and a range of primitive values with null, so a caller may ask
    // without testing for an object first.
    struct Case {
        ValueRef* value;
        void* expected;
    } cases[] = {
        { withData, &data },
        { withFinalizer, &data },
        { ObjectRef::create(es()), nullptr },
        { ValueRef::createInt32(5), nullptr },
        // Numbers outside the small-integer range are boxed.
        { ValueRef::createInt32(1 << 30), nullptr },
        { ValueRef::createDouble(-0.0), nullptr },
        { ValueRef::createDouble(2.5), nullptr },
        { text("text"), nullptr },
        { ValueRef::createUndefined(), nullptr },
        { ValueRef::createNull(), nullptr },
        { ValueRef::createBoolean(true), nullptr },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        EXPECT_EQ(cases[i].value->objectExtraData(), cases[i].expected) << i;
}

struct Accessor {
    // Answers a null pointer on purpose, to show that a script reads it as undefined.
    static ValueRef* get(ExecutionStateRef*, ObjectRef*, ValueRef*, NativeDataAccessorPropertyData*) { return nullptr; }
    static bool set(ExecutionStateRef*, ObjectRef*, ValueRef*, NativeDataAccessorPropertyData*, ValueRef*) { return true; }
};

TEST_F(HandleObjectsTest, NativeDataAccessorsReadAndRefuseAsTheirRecordSays)
{
    // The two records differ in their first flag, which says whether the property is writable.
    // They are passed by address and are static so that they outlive the objects using them.
    static NativeDataAccessorPropertyData readOnly { false, true, true, Accessor::get, Accessor::set };
    static NativeDataAccessorPropertyData writable { true, true, true, Accessor::get, Accessor::set };
    ObjectRef* object = ObjectRef::create(es());
    EXPECT_TRUE(object->defineNativeDataAccessorProperty(es(), name("fixed"), &readOnly));
    EXPECT_TRUE(object->defineNativeDataAccessorProperty(es(), name("open"), &writable));
    setGlobal("holder", object);
    // A null getter answer reads undefined.
    EXPECT_EQ(run("String(holder.fixed)"), "undefined");
    EXPECT_EQ(run("holder.open = 1; 'ok'"), "ok");
    // The setter would accept the value, but the record's flag decides first: a sloppy assignment
    // is ignored without a sound, and the strict one below throws.
    EXPECT_EQ(run("holder.fixed = 1; 'sloppy'"), "sloppy");
    EXPECT_EQ(run("'use strict'; holder.fixed = 1"), "!TypeError: Cannot modify non-writable property 'fixed'");
}

// A lazy property that settles into plain data on its first read, from its
// own getter: the read that settles it, a definition that reads it first
// and an assignment all see the value; the property keeps its attributes
// and its place among the keys, and the getter is not called again.
struct Settling {
    static ValueRef* get(ExecutionStateRef* state, ObjectRef* holder, ValueRef*, NativeDataAccessorPropertyData*)
    {
        calls++;
        ValueRef* value = ValueRef::createInt32(7);
        // Settles the property while its own getter is still running, and finds it by the text of
        // the key, made anew here.
        EXPECT_TRUE(holder->settleNativeDataAccessorProperty(state, StringRef::createFromASCII("lazy", 4), value));
        return value;
    }
    static bool set(ExecutionStateRef*, ObjectRef*, ValueRef*, NativeDataAccessorPropertyData*, ValueRef*)
    {
        // Refuses all writes, so an assignment succeeds only if the property has become plain data
        // before the value is stored.
        return false;
    }
    static int calls;
};
int Settling::calls = 0;

TEST_F(HandleObjectsTest, NativeDataAccessorsSettleIntoPlainDataInPlace)
{
    // The flags are writable, enumerable and configurable in this order. The property starts out
    // not enumerable, so it appears in `Object.keys` in the second row just because the script
    // defines it so.
    static NativeDataAccessorPropertyData lazy { true, false, true, Settling::get, Settling::set };
    struct Case {
        const char* script;
        const char* expected;
        // How often the getter may run over both scripts of a row.
        int calls;
    } cases[] = {
        { "var r = []; for (var i = 0; i < 3; i++) r.push(holder.lazy); r.join()", "7,7,7", 1 },
        { "Object.defineProperty(holder, 'lazy', { enumerable: true }); holder.lazy + ',' + Object.keys(holder)",
            "7,before,lazy,after", 1 },
        { "holder.lazy = 8; holder.lazy", "8", 1 },
    };
    for (const Case& c : cases) {
        // Settling cannot be undone, so each row needs a new object and a counter set back to
        // zero.
        Settling::calls = 0;
        ObjectRef* object = ObjectRef::create(es());
        object->defineDataProperty(es(), name("before"), ValueRef::createInt32(1), true, true, true);
        EXPECT_TRUE(object->defineNativeDataAccessorProperty(es(), name("lazy"), &lazy));
        object->defineDataProperty(es(), name("after"), ValueRef::createInt32(2), true, true, true);
        setGlobal("holder", object);
        EXPECT_EQ(run(c.script), c.expected) << c.script;
        // 'value' in the descriptor shows a data property, and the list of names shows that "lazy"
        // still sits between its neighbours instead of having moved to the end.
        EXPECT_EQ(run("var d = Object.getOwnPropertyDescriptor(holder, 'lazy');"
                      " [d.writable, d.configurable, 'value' in d, Object.getOwnPropertyNames(holder)].join()"),
            "true,true,true,before,lazy,after")
            << c.script;
        EXPECT_EQ(Settling::calls, c.calls) << c.script;
        // Once settled there is nothing left to settle; a plain property never was one.
        EXPECT_FALSE(object->settleNativeDataAccessorProperty(es(), name("lazy"), ValueRef::createInt32(9)));
        EXPECT_FALSE(object->settleNativeDataAccessorProperty(es(), name("before"), ValueRef::createInt32(9)));
        // 1 + 2 shows that the refused calls above changed neither neighbour.
        EXPECT_EQ(run("holder.before + holder.after"), "3");
    }
}

TEST_F(HandleObjectsTest, ReanalysedFunctionsFindEveryNameByName)
{
    // Traced for p = 1: b is 2, d is 3, c is 4, the arrow returns 4 + 1 + 2 = 7, and adding d
    // gives 10. The variables are a parameter, two function-level names and one in an inner block
    // that the arrow captures.
    EXPECT_EQ(run("var f = function (p) { let b = p + 1; let d = p * 3;"
                  "  { let c = b * 2; var g = () => c + p + b; } return g() + d; }; f(1)"),
        "10");
    FunctionObjectRef* function = contextRef()->globalObject()->get(es(), name("f"))->asFunctionObject();
    CodeBlockInfo* code = static_cast<ScriptFunctionObject*>(toImpl(function))->codeBlock();
    std::string before = dumpCodeBlockTree(code);
    // The dump marks a variable held in a register with ":r". Finding one first gives the check
    // for none afterwards its meaning.
    EXPECT_NE(before.find(":r"), std::string::npos) << before;
    function->reanalyseCodeBlocks();
    // No register holds a variable of the function or of the arrow inside;
    // the code is compiled again and gives the same results.
    std::string after = dumpCodeBlockTree(code);
    EXPECT_EQ(after.find(":r"), std::string::npos) << after;
    // The flag has to reach the nested arrow as well: its code looks up `c`, `p` and `b` of the
    // outer function, which are no longer in registers.
    EXPECT_TRUE(code->inWith && code->children[0]->inWith) << after;
    // f(1) is 10 as before. For p = 2, b is 3, d is 6, c is 6 and the arrow returns 11, so f(2) is
    // 17 and the sum 27.
    EXPECT_EQ(run("f(1) + f(2)"), "27");
    // Native functions have no code blocks: nothing happens.
    contextRef()->globalObject()->get(es(), name("parseInt"))->asFunctionObject()->reanalyseCodeBlocks();
    EXPECT_EQ(run("parseInt('12')"), "12");
}

TEST_F(HandleObjectsTest, CodeCacheSettingsAreReportedAndIgnored)
{
    VMInstanceRef* vm = contextRef()->vmInstance();
    // Captured around this one call, so the comparison below sees its message alone.
    testing::internal::CaptureStderr();
    vm->setCodeCacheMinimumSourceLength(1024);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "If you want to use this function, you should enable code cache\n");
    // Setting a minimum length does not switch the cache on.
    EXPECT_FALSE(vm->isCodeCacheEnabled());
}

TEST_F(HandleObjectsTest, WrappersContainersAndGlobalAccessors)
{
    StringObjectRef* string = StringObjectRef::create(es());
    // Each wrapper converts what it is given to its own type: the number 12 becomes "12", true
    // becomes 1 and the non-empty text "x" becomes true.
    string->setPrimitiveValue(es(), ValueRef::createInt32(12));
    EXPECT_EQ(string->primitiveValue()->toStdUTF8String(), "12");
    NumberObjectRef* number = NumberObjectRef::create(es());
    number->setPrimitiveValue(es(), ValueRef::createBoolean(true));
    EXPECT_EQ(number->primitiveValue(), 1);
    BooleanObjectRef* boolean = BooleanObjectRef::create(es());
    boolean->setPrimitiveValue(es(), text("x"));
    EXPECT_TRUE(boolean->primitiveValue());
    MapObjectRef* map = MapObjectRef::create(es());
    map->set(es(), text("k"), ValueRef::createInt32(3));
    SetObjectRef* set = SetObjectRef::create(es());
    // The same value is added twice, and the script sees a size of 1.
    set->add(es(), ValueRef::createInt32(4));
    set->add(es(), ValueRef::createInt32(4));
    setGlobal("map", map);
    setGlobal("set", set);
    EXPECT_EQ(run("map.get('k') + ' ' + set.size + ' ' + (map instanceof Map)"), "3 1 true");
    setGlobal("array", ArrayObjectRef::create(es()));
    EXPECT_EQ(run("array.push(1); Array.isArray(array) + ' ' + array.length"), "true 1");
    GlobalObjectRef* global = contextRef()->globalObject();
    // Both ways lead to the very same function object, not to an equal copy; the array prototype
    // is compared by identity likewise.
    EXPECT_EQ(global->jsonParse(es()), global->json(es())->get(es(), name("parse")));
    EXPECT_EQ(global->arrayPrototype(es()), static_cast<ObjectRef*>(global->get(es(), name("Array"))->asObject()->get(es(), name("prototype"))->asObject()));
    DateObjectRef* date = DateObjectRef::create(es());
    // A new date has no time yet, which reads as NaN. Setting 0 gives it a valid time.
    EXPECT_TRUE(std::isnan(date->primitiveValue()));
    date->setTimeValue(es(), ValueRef::createInt32(0));
    EXPECT_EQ(date->primitiveValue(), 0);
}

struct Steps {
    static int next;
    static GenericIteratorObjectRef::StepResult step(ExecutionStateRef*, void* data)
    {
        int limit = *static_cast<int*>(data);
        // The second member of the result says that the iteration is over, and the value beside it
        // is then not part of the sequence. `data` is the pointer handed to `create`.
        if (next >= limit)
            return { ValueRef::createUndefined(), true };
        return { ValueRef::createInt32(next++), false };
    }
};
int Steps::next = 0;

TEST_F(HandleObjectsTest, GenericIteratorStepsThroughItsCallback)
{
    // With a limit of 3 the steps answer 0, 1 and 2, and the fourth call ends the iteration. The
    // limit is static because the iterator keeps its address while it stays reachable as a global.
    static int limit = 3;
    Steps::next = 0;
    setGlobal("steps", GenericIteratorObjectRef::create(es(), Steps::step, &limit));
    EXPECT_EQ(run("[...steps].join()"), "0,1,2");
}

TEST_F(HandleObjectsTest, ParseErrorsComeBackInTheResult)
{
    // `let` may not be the name of a lexical binding, so this fails to parse. The failure is
    // reported in the result, without an exception and without an execution state.
    InitializeScriptResult parsed = contextRef()->scriptParser()->initializeScript(text("let let = 1"), text("bad.js"));
    EXPECT_EQ(parsed.script, nullptr);
    EXPECT_EQ(parsed.parseErrorCode, ErrorCode::SyntaxError);
    // Pins the numeric value of the code, which hosts may see across the API.
    EXPECT_EQ(static_cast<int>(parsed.parseErrorCode), 3);
    // The message is the parser's own, as a script's eval reports it.
    std::string message = parsed.parseErrorMessage->toStdUTF8String();
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(run("try { eval('let let = 1') } catch (e) { e.message }"), message);
    InitializeScriptResult good = contextRef()->scriptParser()->initializeScript(text("1 + 1"), text("good.js"));
    ASSERT_TRUE(good.script);
    // On success the message is an empty string, not a null pointer, so it can be read without a
    // test.
    EXPECT_EQ(good.parseErrorMessage->length(), 0u);
    EXPECT_EQ(good.script->src()->toStdUTF8String(), "good.js");
    // `initializeScript` parses the source and does not run it.
    EXPECT_FALSE(good.script->isExecuted());
}

TEST_F(HandleObjectsTest, ModulesRunThroughTheHandles)
{
    InitializeScriptResult parsed = contextRef()->scriptParser()->initializeScript(
        text("import './a.mjs'; export * from './b.mjs'; import './a.mjs'"), text("m.mjs"), true);
    ASSERT_TRUE(parsed.script);
    EXPECT_TRUE(parsed.script->isModule());
    // There are three import and export statements but two distinct specifiers: the repeated
    // './a.mjs' counts once, and requests keep the order in which they first appear.
    ASSERT_EQ(parsed.script->moduleRequestsLength(), 2u);
    EXPECT_EQ(parsed.script->moduleRequest(1)->toStdUTF8String(), "./b.mjs");
    // A platform's success answer carries the empty message and no code.
    PlatformRef::LoadModuleResult loaded(parsed.script);
    EXPECT_EQ(loaded.script, parsed.script);
    ASSERT_TRUE(loaded.errorMessage);
    EXPECT_EQ(loaded.errorMessage->length(), 0u);
    EXPECT_EQ(loaded.errorCode, ErrorCode::None);

    // Hides the fixture's `run`: this one executes a module that is already parsed and then reads
    // `n` from its namespace. If the module throws, the text starts with "!".
    auto run = [&](ScriptRef* module) {
        Evaluator::EvaluatorResult result = Evaluator::execute(
            contextRef(),
            +[](ExecutionStateRef* state, ScriptRef* module) -> ValueRef* {
                module->execute(state);
                return module->moduleNamespace(state)->get(state, AtomicStringRef::create(state->context(), "n")->string());
            },
            module);
        std::string answer = result.resultOrErrorToString(contextRef())->toStdUTF8String();
        GC_FREE(result.stackTraceData.data);
        return result.isSuccessful() ? answer : "!" + answer;
    };
    ScriptRef* counter = contextRef()->scriptParser()->initializeScript(text("export let n = 1; n++"), text("n.mjs"), true).script;
    ASSERT_TRUE(counter);
    EXPECT_FALSE(counter->isExecuted());
    // The namespace shows the live binding after evaluation, so `n++` has turned the initial 1
    // into 2.
    EXPECT_EQ(run(counter), "2");
    EXPECT_TRUE(counter->isExecuted());
    EXPECT_FALSE(counter->wasThereErrorOnModuleEvaluation());

    // A thrown undefined is an evaluation error like any other; so is a
    // JSON module whose text is no JSON.
    ScriptRef* thrower = contextRef()->scriptParser()->initializeScript(text("throw undefined"), text("t.mjs"), true).script;
    EXPECT_EQ(run(thrower), "!undefined");
    EXPECT_TRUE(thrower->wasThereErrorOnModuleEvaluation());
    // The error value is undefined here, so `wasThereErrorOnModuleEvaluation` is what tells a
    // failure from success, not the value.
    EXPECT_TRUE(thrower->moduleEvaluationError()->isUndefined());
    ScriptRef* json = contextRef()->scriptParser()->initializeJSONModule(text("{bad"), text("bad.json")).script;
    // Compares only the start of the text, leaving the wording of the message open. The bad JSON
    // still gives a script handle, and its error appears when that is executed.
    EXPECT_EQ(run(json).rfind("!SyntaxError", 0), 0u);
    EXPECT_TRUE(json->wasThereErrorOnModuleEvaluation());
}

// Counts the reactions that ran in the second context.
int otherReactions = 0;
ValueRef* countReaction(ExecutionStateRef*, ValueRef*, size_t, ValueRef**, bool)
{
    otherReactions++;
    return ValueRef::createUndefined();
}

TEST_F(HandleObjectsTest, JobsGiveOneNoticeEachAndDropOnlyTheirContext)
{
    KestroneTest::TestPlatform* platform = KestroneTest::testPlatform();
    ASSERT_TRUE(platform);
    VMInstanceRef* vmRef = toRef<VMInstanceRef>(vm);
    // Jobs of all contexts share the instance's queue, and the counts below are exact, so whatever
    // is already waiting has to run first.
    while (vmRef->hasPendingJob())
        vmRef->executePendingJob();
    PersistentHolder<ContextRef> other = ContextRef::create(vmRef);
    otherReactions = 0;
    // The platform's counter keeps growing, so the test compares differences from this point.
    size_t before = platform->jobNoticeCount();
    // Both promises are already resolved, so each `then` queues its job at once. The jobs stay in
    // the queue because nothing here runs them.
    run("var ran = 0; Promise.resolve().then(() => ran++); Promise.resolve().then(() => ran++)");
    EXPECT_EQ(platform->jobNoticeCount() - before, 2u);
    Evaluator::execute(other.get(), +[](ExecutionStateRef* state) -> ValueRef* {
        PromiseObjectRef* promise = PromiseObjectRef::create(state);
        // Fulfilled before `then` is called, so the reaction is queued immediately and gives the
        // third notice.
        promise->fulfill(state, ValueRef::createInt32(1));
        ValueRef* then = promise->get(state, AtomicStringRef::create(state->context(), "then")->string());
        ValueRef* callback = FunctionObjectRef::create(
            state, FunctionObjectRef::NativeFunctionInfo(nullptr, countReaction, 1, true, false));
        return then->call(state, promise, 1, &callback);
    });
    EXPECT_EQ(platform->jobNoticeCount() - before, 3u);
    EXPECT_EQ(vmRef->pendingJobCount(), 3u);
    // Removes the two jobs of the main context from the shared queue and leaves the one of
    // `other`.
    contextRef()->dropQueuedJobs();
    EXPECT_EQ(vmRef->pendingJobCount(), 1u);
    // What is left is the other context's reaction.
    Evaluator::EvaluatorResult result = vmRef->executePendingJob();
    EXPECT_TRUE(result.isSuccessful());
    EXPECT_FALSE(vmRef->hasPendingJob());
    EXPECT_EQ(otherReactions, 1);
    // Neither dropped reaction ran, so the counter in the main context is still at its start
    // value.
    EXPECT_EQ(run("ran"), "0");
}

} // namespace
