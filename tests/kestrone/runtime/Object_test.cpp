/*
 * Exercises Object through a live ExecutionState: defining, assigning, deleting and listing
 * properties, walking and changing prototypes, keeping values and side records alive across
 * collections. Keys are built as ObjectPropertyName, go in through set or a define call, and are
 * read back through the fixture's get, getOwnProperty or ownKeys. A refusal shows as a false
 * result, or as a thrown error whose text errorMessage catches. Many tests also look at the
 * structure behind the object, since shared, private and hashed structures must give the same
 * answers. Each test builds its own objects, so the tests need no order among themselves.
 */
#include "ObjectTestSupport.h"

#include "runtime/AtomicString.h"
#include "runtime/Global.h"
#include "runtime/ObjectStructure.h"
#include "runtime/PrototypeObject.h"
#include "kestrone/ThreadLocal.h"

#include <algorithm>
#include <cmath>
#include <gc.h>

using namespace Kestrone;
using KestroneTest::ObjectTest;
using KestroneTest::RecordingFunction;

TEST_F(ObjectTest, PlainObjectIsFourWordsOnTheRealmsPrototype)
{
    Object* object = new Object(state);
    // The size is counted in pointers, so it holds for 32-bit and 64-bit builds alike. A new field
    // in Object breaks it, and would also move the inline values that other tests expect right
    // behind the object.
    EXPECT_EQ(sizeof(Object), 4 * sizeof(void*));
    EXPECT_TRUE(Value(object).isObject());
    EXPECT_EQ(object->structure(), vm->rootStructure());
    EXPECT_EQ(object->getPrototypeObject(state), context.objectPrototype(state));
    EXPECT_FALSE(object->hasRareData());
    EXPECT_EQ(object->values(), nullptr);
    // The first word of the object is read raw and compared with the tag for plain objects. This
    // ties the test to the object's memory layout, not just to its methods.
    EXPECT_EQ(*reinterpret_cast<const void* const*>(object), Global::classTags().object);

    // Objects built along the same path share their structure.
    Object* other = new Object(state);
    object->set(state, name("x"), Value(1));
    other->set(state, name("x"), Value(2));
    // The values differ, 1 and 2, yet the structure is the same one: it describes keys and
    // attributes, while the values stay with each object.
    EXPECT_EQ(object->structure(), other->structure());
    EXPECT_EQ(get(other, "x"), Value(2));
}

TEST_F(ObjectTest, OwnKeysComeInIndexStringSymbolOrder)
{
    Object* object = new Object(state);
    Symbol* symbol = Symbol::create(ascii("sym"));
    object->set(state, name("b"), Value(1));
    object->set(state, name("1"), Value(2));
    object->set(state, ObjectPropertyName(symbol), Value(3));
    object->set(state, name("a"), Value(4));
    object->set(state, ObjectPropertyName::fromIndex(0), Value(5));
    // "01" is not the canonical text of a number, so it sorts with the strings in insertion order,
    // after "b" and "a". The next two lines test the upper edge: 4294967294 is the largest array
    // index and sorts with the indexes, while 4294967295 is one too large and stays a string.
    object->set(state, name("01"), Value(6));
    object->set(state, name("4294967295"), Value(7));
    object->set(state, name("4294967294"), Value(8));
    EXPECT_EQ(ownKeys(object),
        (std::vector<std::string> { "0", "1", "4294967294", "b", "a", "01", "4294967295", "@sym" }));
}

TEST_F(ObjectTest, SetFollowsAccessorsOnThePrototypeChain)
{
    std::vector<std::string> log;
    Object* prototype = new Object(state);
    Object* object = new Object(state, prototype);
    auto* getter = new RecordingFunction(state, &log, "get", Value(42));
    auto* setter = new RecordingFunction(state, &log, "set");
    // The empty value stands for a setter that is not given at all, which leaves a getter-only
    // accessor. The setter defined next to it gives the accepting case for comparison.
    prototype->defineOwnProperty(state, name("onlyGetter"),
        ObjectPropertyDescriptor::accessor(Value(getter), Value(Value::EmptyValue), ObjectPropertyDescriptor::ConfigurablePresent));
    prototype->defineOwnProperty(state, name("withSetter"),
        ObjectPropertyDescriptor::accessor(Value(getter), Value(setter), ObjectPropertyDescriptor::ConfigurablePresent));

    // A getter-only accessor refuses assignment; strict code throws.
    EXPECT_FALSE(object->set(state, name("onlyGetter"), Value(1)));
    // A second state on the same context, differing in strictness. The same assignment is made
    // through both: the strict one must throw, and the call through the fixture's state must
    // return quietly, as an exception there would leave the test body and fail it.
    ExecutionState strict(&context, true);
    EXPECT_EQ(errorMessage([&] { object->setThrowsExceptionWhenStrictMode(strict, name("onlyGetter"), Value(1), Value(object)); }),
        "Cannot modify non-writable property 'onlyGetter'");
    object->setThrowsExceptionWhenStrictMode(state, name("onlyGetter"), Value(1), Value(object));

    // A setter on the prototype runs with the receiver of the assignment.
    EXPECT_TRUE(object->set(state, name("withSetter"), Value(7)));
    // The setter was found on the prototype but must see the object that was assigned to. The
    // checks after it show that the assignment left no own property behind and that the getter
    // gets the same receiver.
    EXPECT_EQ(setter->lastThis, Value(object));
    EXPECT_EQ(setter->lastArgument, Value(7));
    EXPECT_FALSE(object->hasOwnProperty(state, name("withSetter")));
    EXPECT_EQ(get(object, "withSetter"), Value(42));
    EXPECT_EQ(getter->lastThis, Value(object));

    // A primitive receiver refuses.
    EXPECT_FALSE(object->set(state, name("fresh"), Value(1), Value(3)));
    // A data property on the prototype is shadowed on the receiver.
    prototype->set(state, name("shared"), Value(1));
    // Unlike the accessor case, a writable data property on the prototype does not take the write.
    // The receiver gets its own "shared" with 2 and the prototype keeps 1.
    EXPECT_TRUE(object->set(state, name("shared"), Value(2)));
    EXPECT_EQ(get(prototype, "shared"), Value(1));
    EXPECT_EQ(get(object, "shared"), Value(2));
    // A read-only data property on the prototype refuses.
    prototype->defineOwnProperty(state, name("fixed"), dataDescriptor(Value(1), false, true, true));
    EXPECT_FALSE(object->set(state, name("fixed"), Value(2)));
}

TEST_F(ObjectTest, RedefiningFrozenDataUsesSameValue)
{
    Object* object = new Object(state);
    const double nan = std::nan("");
    // Each row gives a frozen value, a second value and whether redefining with it is accepted.
    // The comparison is SameValue: NaN matches itself although NaN == NaN is false, 0.0 and -0.0
    // differ although == calls them equal, and the integer 1 matches the double 1.0.
    struct {
        Value current;
        Value redefined;
        bool accepted;
    } cases[] = {
        { Value(nan), Value(nan), true },
        { Value(0.0), Value(-0.0), false },
        { Value(-0.0), Value(-0.0), true },
        { Value(1), Value(1.0), true },
        { Value(1), Value(2), false },
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each row gets a fresh key, so no row sees the frozen property of another. The increment
        // happens here, so the number printed on a failure below is one higher than the key: the
        // row for "k0" reports 1.
        ObjectPropertyName key = name("k" + std::to_string(n++));
        ASSERT_TRUE(object->defineOwnProperty(state, key, dataDescriptor(c.current, false, false, false)));
        // The descriptor carries a value and no attributes, so the value comparison alone decides.
        // The three refusals that follow repeat the current value and change one attribute each,
        // so there the attribute alone decides.
        EXPECT_EQ(object->defineOwnProperty(state, key, ObjectPropertyDescriptor(c.redefined, 0)), c.accepted) << n;
        // Raising writable or configurable, or flipping enumerable, always fails.
        EXPECT_FALSE(object->defineOwnProperty(state, key, dataDescriptor(c.current, true, false, false)));
        EXPECT_FALSE(object->defineOwnProperty(state, key, dataDescriptor(c.current, false, true, false)));
        EXPECT_FALSE(object->defineOwnProperty(state, key, dataDescriptor(c.current, false, false, true)));
    }
    // "k1" is the second row and holds 0.0, so 5 is a real change. The throwing variant must put
    // the key's name into its message.
    EXPECT_EQ(errorMessage([&] {
        object->defineOwnPropertyThrowsException(state, name("k1"), ObjectPropertyDescriptor(Value(5), 0));
    }),
        "Cannot redefine non-configurable property 'k1'");
}

// A value alone for a writable data property (an assignment) replaces the
// value and keeps every attribute as it was.
TEST_F(ObjectTest, ValueAloneForWritableDataKeepsItsAttributes)
{
    Object* object = new Object(state);
    int n = 0;
    for (bool enumerable : { false, true }) {
        // The case that is easy to get wrong is configurable == false: a property that is writable
        // but not configurable still takes a new value. The four combinations use the keys "w0" to
        // "w3".
        for (bool configurable : { false, true }) {
            ObjectPropertyName key = name("w" + std::to_string(n++));
            ASSERT_TRUE(object->defineOwnProperty(state, key, dataDescriptor(Value(1), true, enumerable, configurable)));
            ASSERT_TRUE(object->defineOwnProperty(state, key, ObjectPropertyDescriptor(Value(2), 0)));
            EXPECT_EQ(object->getOwnProperty(state, key).value(state, Value(object)), Value(2)) << n;
            // The value is replaced twice by different routes, first by a define with a bare value
            // and then by an assignment. The attributes are read after both, so a loss on either
            // route shows.
            ASSERT_TRUE(object->set(state, key, Value(3), Value(object)));
            ObjectGetResult result = object->getOwnProperty(state, key);
            EXPECT_TRUE(result.isDataProperty() && result.isWritable()) << n;
            EXPECT_EQ(result.isEnumerable(), enumerable) << n;
            EXPECT_EQ(result.isConfigurable(), configurable) << n;
            EXPECT_EQ(result.value(state, Value(object)), Value(3)) << n;
        }
    }
}

TEST_F(ObjectTest, KindChangesKeepEnumerableAndBecomeConfigurable)
{
    std::vector<std::string> log;
    auto* getter = new RecordingFunction(state, &log, "get", Value(9));
    Object* object = new Object(state);
    object->defineOwnProperty(state, name("p"), dataDescriptor(Value(1), true, true, true));

    // The descriptor's flags are 0, so it says nothing about enumerable or configurable. Both must
    // come through the change from data to accessor as they were, true and true.
    ASSERT_TRUE(object->defineOwnProperty(state, name("p"),
        ObjectPropertyDescriptor::accessor(Value(getter), Value(Value::EmptyValue), 0)));
    ObjectGetResult result = object->getOwnProperty(state, name("p"));
    EXPECT_TRUE(result.isAccessorProperty());
    EXPECT_TRUE(result.isEnumerable());
    EXPECT_TRUE(result.isConfigurable());
    // Reading the value of an accessor result runs the getter, which answers 9. The 1 stored
    // earlier must no longer be reachable.
    EXPECT_EQ(result.value(state, Value(object)), Value(9));

    // Back to data: not writable unless asked, enumerable kept.
    ASSERT_TRUE(object->defineOwnProperty(state, name("p"), ObjectPropertyDescriptor(Value(3), 0)));
    // The result has to be fetched again, since the earlier one describes the property while it
    // was still an accessor.
    result = object->getOwnProperty(state, name("p"));
    EXPECT_TRUE(result.isDataProperty());
    EXPECT_FALSE(result.isWritable());
    EXPECT_TRUE(result.isEnumerable());
    EXPECT_EQ(get(object, "p"), Value(3));

    // A non-configurable accessor keeps its functions.
    auto* other = new RecordingFunction(state, &log, "other");
    // A new property defined with flags 0 is not configurable, which is what the next three lines
    // rely on. Here the setter is given as undefined, not left out as for "p".
    object->defineOwnProperty(state, name("q"), ObjectPropertyDescriptor::accessor(Value(getter), Value(), 0));
    // Giving the same functions again changes nothing and is accepted. A different getter, or a
    // switch to a data property, is refused.
    EXPECT_TRUE(object->defineOwnProperty(state, name("q"), ObjectPropertyDescriptor::accessor(Value(getter), Value(), 0)));
    EXPECT_FALSE(object->defineOwnProperty(state, name("q"), ObjectPropertyDescriptor::accessor(Value(other), Value(), 0)));
    EXPECT_FALSE(object->defineOwnProperty(state, name("q"), ObjectPropertyDescriptor(Value(1), 0)));
}

TEST_F(ObjectTest, DeleteRefusesNonConfigurableAndKeepsOrder)
{
    Object* object = new Object(state);
    object->set(state, name("a"), Value(1));
    object->defineOwnProperty(state, name("fixed"), dataDescriptor(Value(2), true, true, false));
    object->set(state, name("c"), Value(3.5));
    // Deleting a key that does not exist counts as success; false is kept for a property that is
    // there and may not go.
    EXPECT_TRUE(object->deleteOwnProperty(state, name("missing")));
    EXPECT_FALSE(object->deleteOwnProperty(state, name("fixed")));
    EXPECT_EQ(errorMessage([&] { object->deleteOwnPropertyThrowsException(state, name("fixed")); }),
        "Cannot delete property 'fixed': property is not configurable");
    EXPECT_EQ(ownKeys(object), (std::vector<std::string> { "a", "fixed", "c" }));

    EXPECT_TRUE(object->deleteOwnProperty(state, name("a")));
    EXPECT_EQ(ownKeys(object), (std::vector<std::string> { "fixed", "c" }));
    // Removing "a" moves the later entries up, and the values must move with their keys. If just
    // one of the two lists closed up, "fixed" would read 3.5 or "c" would lose its value.
    EXPECT_EQ(get(object, "fixed"), Value(2));
    EXPECT_EQ(get(object, "c"), Value(3.5));
    EXPECT_TRUE(get(object, "a").isUndefined());
    EXPECT_TRUE(object->deleteOwnProperty(state, name("c")));
    EXPECT_EQ(object->structure()->propertyCount(), 1u);
}

TEST_F(ObjectTest, EnumerationSeesTheListAsItWasAtTheStart)
{
    // Both a private structure copied on the stack and one copied to the heap.
    for (int count : { 4, 40 }) {
        Object* object = new Object(state);
        for (int i = 0; i < count; i++)
            object->set(state, name("k" + std::to_string(i)), Value(i));
        // Deleting takes the object off the shared transition structures, as the assertion below
        // requires. It leaves count - 1 keys, so 3 or 39.
        object->deleteOwnProperty(state, name("k0"));
        ASSERT_FALSE(object->structure()->isTransitionStructure());
        // The callback is a lambda without captures, passed together with a void pointer, so what
        // it has to remember travels in this struct. The struct lives on the stack, which is
        // enough because the walk ends before the loop body does.
        struct Walk {
            KestroneTest::ObjectTest* test;
            std::vector<std::string> seen;
        } walk { this, {} };
        object->enumeration(state,
            [](ExecutionState& state, Object* object, const ObjectPropertyName& key, StructureAttributes, void* data) {
                auto* walk = static_cast<Walk*>(data);
                walk->seen.push_back(key.string()->toUTF8StdString());
                // Delete every property on the first visit.
                if (walk->seen.size() == 1) {
                    // The keys come back as a separate list, so deleting from the object inside
                    // this loop does not disturb the loop itself. The walk outside is the one
                    // under test.
                    for (const Value& k : object->ownPropertyKeys(state))
                        object->deleteOwnProperty(state, ObjectPropertyName(state, k));
                }
                return true;
            },
            &walk);
        // The first visit empties the object, yet the callback still sees 3 keys for count 4 and
        // 39 for count 40. An enumeration that read the live structure would stop early or read
        // removed entries.
        EXPECT_EQ(walk.seen.size(), static_cast<size_t>(count - 1));
        EXPECT_TRUE(object->ownPropertyKeys(state).empty());
    }
}

TEST_F(ObjectTest, PrototypeSettingChecksCyclesAndExtensibility)
{
    Object* a = new Object(state);
    Object* b = new Object(state, a);
    Object* c = new Object(state);
    // Both refusals guard against loops: a cannot be its own prototype, and b already has a as its
    // prototype, so pointing a at b would close a circle.
    EXPECT_FALSE(a->setPrototype(state, Value(a)));
    EXPECT_FALSE(a->setPrototype(state, Value(b)));
    EXPECT_TRUE(c->setPrototype(state, Value(b)));
    EXPECT_EQ(c->getPrototypeObject(state), b);
    // Being a prototype marks the object: a plain object switches its class.
    EXPECT_TRUE(b->isEverSetAsPrototypeObject());
    // b was built as a plain object and became a prototype afterwards, so its first word must
    // change in place while the pointers to b stay valid.
    EXPECT_EQ(*reinterpret_cast<const void* const*>(b), Global::classTags().prototypeObject);

    // A side record with a null prototype.
    EXPECT_TRUE(c->preventExtensions(state));
    EXPECT_FALSE(c->isExtensible(state));
    EXPECT_FALSE(c->structure()->isTransitionStructure());
    // An object that is no longer extensible still accepts the prototype it already has, since
    // nothing changes. The next line asks for a different one, null, and is refused.
    EXPECT_TRUE(c->setPrototype(state, Value(b)));
    EXPECT_FALSE(c->setPrototype(state, Value(Value::Null)));
    // With no prototype at all, the side record made by preventExtensions must still tell "null"
    // apart from "not recorded". getPrototype answers the null value and getPrototypeObject a null
    // pointer.
    Object* d = new Object(state, nullptr);
    d->preventExtensions(state);
    EXPECT_TRUE(d->hasRareData());
    EXPECT_TRUE(d->getPrototype(state).isNull());
    EXPECT_EQ(d->getPrototypeObject(state), nullptr);
    EXPECT_TRUE(d->setPrototype(state, Value(Value::Null)));
    EXPECT_FALSE(d->set(state, name("x"), Value(1)));
}

TEST_F(ObjectTest, CycleCheckStopsAtAnExoticObject)
{
    class Exotic : public Object {
    public:
        using Object::Object;
        // Answering false here is what ends the cycle check, since an exotic object may answer
        // prototype questions in its own way and the walk cannot see past it.
        bool isOrdinary() const override { return false; }
    };
    Object* a = new Object(state);
    Object* exotic = new Exotic(state, a);
    // a -> exotic -> a would be a cycle, but the walk stops at the exotic object.
    EXPECT_TRUE(a->setPrototype(state, Value(exotic)));
}

TEST_F(ObjectTest, SetPrototypeRecordsTheOldPrototypesConstructor)
{
    // The function is compared by address and is not called, so it needs no log; call checks for a
    // null log anyway.
    auto* constructor = new RecordingFunction(state, nullptr, "ctor");
    Object* old = new Object(state);
    old->set(state, name("constructor"), Value(constructor));
    Object* object = new Object(state, old);
    // The old prototype is dropped here, and its constructor can then no longer be found through
    // the chain. It must have been noted in the extended record during the change.
    EXPECT_TRUE(object->setPrototype(state, Value(Value::Null)));
    ASSERT_NE(object->extendedExtraData(), nullptr);
    EXPECT_EQ(object->extendedExtraData()->prototypeConstructor, constructor);
}

TEST_F(ObjectTest, FinalizerListCompactsPastHalf)
{
    auto callback = [](PointerValue*, void*) {};
    // One variable holds the function pointer for adding and removing, since an entry is found by
    // its function and data together. The data pointers are just marks: the ints behind them are
    // not read.
    FinalizerFunction function = callback;
    int data[6];
    // countAfter is the length of the list, entries already emptied included. With 6 added, 4
    // removals still leave a length of 6, and the fifth closes the list up to the 1 entry in use.
    // With 4 added, 3 removals leave 4, and removing the last one drops the list itself.
    struct {
        int added;
        int removed;
        size_t countAfter;
    } cases[] = { { 6, 4, 6 }, { 6, 5, 1 }, { 4, 3, 4 }, { 4, 4, 0 } };
    for (const auto& c : cases) {
        Object* object = new Object(state);
        for (int i = 0; i < c.added; i++)
            object->addFinalizer(function, &data[i]);
        for (int i = 0; i < c.removed; i++)
            EXPECT_TRUE(object->removeFinalizer(function, &data[i]));
        ObjectExtendedExtraData* extended = object->extendedExtraData();
        EXPECT_EQ(extended->finalizerCount, c.countAfter) << c.added << "/" << c.removed;
        EXPECT_EQ(extended->finalizers == nullptr, c.countAfter == 0);
        // data[0] was the first to be removed in each row, so a second removal must find nothing,
        // whether the list was compacted, kept or dropped.
        EXPECT_FALSE(object->removeFinalizer(function, &data[0]));
    }
    // Adding after a removal refills the first empty entry.
    Object* object = new Object(state);
    object->addFinalizer(function, &data[0]);
    object->addFinalizer(function, &data[1]);
    object->addFinalizer(function, &data[2]);
    object->removeFinalizer(function, &data[1]);
    // The removal emptied the middle entry. Adding data[3] must use that place, so the length
    // stays 3 and index 1 now holds it.
    object->addFinalizer(function, &data[3]);
    EXPECT_EQ(object->extendedExtraData()->finalizerCount, 3u);
    EXPECT_EQ(object->extendedExtraData()->finalizers[1].data, &data[3]);
    // An object that never had a finalizer must answer false and cope with having no list.
    Object* fresh = new Object(state);
    EXPECT_FALSE(fresh->removeFinalizer(function, &data[0]));
}

namespace {

// Has static storage because a finalizer may run long after the function that registered it, even
// after the test has ended, and still writes through this address.
int finalizedCount;

// Makes the object in a frame of its own, so that its pointer is gone from the live stack when the
// collector scans it. Returning null also keeps the address out of the result.
Object* makeGarbageWithFinalizer(ExecutionState& state)
{
    Object* object = new Object(state);
    object->addFinalizer([](PointerValue*, void* data) { ++*static_cast<int*>(data); }, &finalizedCount);
    return nullptr;
}

} // namespace

TEST_F(ObjectTest, FinalizersRunWhenTheObjectDies)
{
    finalizedCount = 0;
    // The collector scans the stack conservatively, so a leftover word may keep some of these
    // objects alive. Twenty are made so that at least one is very likely to be found dead, and the
    // final check asks for no more than that.
    for (int i = 0; i < 20; i++)
        makeGarbageWithFinalizer(state);
    // Collecting finds the dead objects and the second call runs their finalizers, so the order
    // matters. Four rounds at most, ending as soon as one finalizer has run.
    for (int i = 0; i < 4 && !finalizedCount; i++) {
        GC_gcollect();
        GC_invoke_finalizers();
    }
    EXPECT_GT(finalizedCount, 0);
}

TEST_F(ObjectTest, DefaultCallAndConstructRefuse)
{
    Object* object = new Object(state);
    EXPECT_EQ(errorMessage([&] { object->call(state, Value(), 0, nullptr); }), "Callee is not a function object");
    // The static form takes the callee as a value, so it can be handed a primitive. It must refuse
    // the number 3 with the same message as the object's own call.
    EXPECT_EQ(errorMessage([&] { Object::call(state, Value(3), Value(), 0, nullptr); }), "Callee is not a function object");
    EXPECT_EQ(errorMessage([&] { object->construct(state, 0, nullptr, object); }), "Callee is not a constructor");
    EXPECT_EQ(errorMessage([&] { object->constructWithReceiver(state, 0, nullptr, object, object); }),
        "Callee is not a constructor");
}

TEST_F(ObjectTest, NativeAccessorPropertiesReachTheirFunctions)
{
    // The slot holds a raw number and the getter answers ten times that, so a read that bypassed
    // the getter would show 4 instead of 40. The setter stores the new value unscaled: after
    // assigning 5 the property reads 50.
    static NativeAccessorPropertyData data = { NativeAccessorPropertyData::writable | NativeAccessorPropertyData::enumerable,
        [](ExecutionState&, Object*, const Value&, const StoredValue& slot) {
            return Value(slot.toValue().asInt32() * 10);
        },
        [](ExecutionState&, Object*, const Value&, StoredValue& slot, const Value& value) {
            slot.set(value);
            return true;
        } };
    Object* object = new Object(state);
    ASSERT_TRUE(object->defineNativeAccessorProperty(state, name("n"), &data, Value(4)));
    // A second definition under the same name is refused and leaves the first in place.
    EXPECT_FALSE(object->defineNativeAccessorProperty(state, name("n"), &data, Value(4)));
    EXPECT_EQ(get(object, "n"), Value(40));
    EXPECT_TRUE(object->set(state, name("n"), Value(5)));
    EXPECT_EQ(get(object, "n"), Value(50));
    // The descriptor reports the computed value.
    Value descriptor = object->getOwnPropertyDescriptor(state, name("n"));
    ASSERT_TRUE(descriptor.isObject());
    EXPECT_EQ(get(static_cast<Object*>(descriptor.asPointerValue()), "value"), Value(50));
    // Making it read-only keeps it native.
    EXPECT_TRUE(object->defineOwnProperty(state, name("n"), dataDescriptor(Value(50), false, true, false)));
    // To a reader the property looks like plain data, so the structure's entry has to be inspected
    // to see that it is still native. Assignment is refused from now on although the property
    // still has a setter function.
    EXPECT_TRUE(object->structure()->findProperty(name("n").toStructureKey(state)).entry->attributes.isNativeAccessor());
    EXPECT_FALSE(object->set(state, name("n"), Value(6)));
}

TEST_F(ObjectTest, IndexKeysUseTheCompactFormAndReachStringKeys)
{
    Object* object = new Object(state);
    EXPECT_TRUE(object->setIndexedProperty(state, Value(3), Value(30), Value(object)));
    EXPECT_TRUE(object->structure()->hasIndexLikeKey());
    // Written through the integer 3 and read through the string "3": both forms must lead to one
    // property.
    EXPECT_EQ(get(object, "3"), Value(30));
    EXPECT_EQ(object->getIndexedPropertyValue(state, Value(3), Value(object)), Value(30));
    EXPECT_TRUE(object->hasIndexedProperty(state, Value(3)).hasProperty());
    EXPECT_FALSE(object->hasIndexedProperty(state, Value(4)).hasProperty());
    // Larger than the compact range: a string key.
    EXPECT_TRUE(object->setIndexedProperty(state, Value(2000000000), Value(1), Value(object)));
    EXPECT_EQ(get(object, "2000000000"), Value(1));
}

TEST_F(ObjectTest, FindPropertyInStructuresStopsAtObjectsThatForbidIt)
{
    Symbol* symbol = Symbol::create(nullptr);
    Object* top = new Object(state);
    top->set(state, ObjectPropertyName(symbol), Value(1));
    Object* middle = new Object(state, top);
    Object* bottom = new Object(state, middle);
    Object::FindInStructuresResult result
        = Object::findPropertyInStructures(bottom, state, ObjectPropertyName(symbol), nullptr);
    // "decided" means the structures alone settled the question. The symbol is the first property
    // of top, hence slot 0, found two steps up from bottom.
    EXPECT_TRUE(result.decided);
    EXPECT_EQ(result.holder, top);
    EXPECT_EQ(result.slotIndex, 0u);
    // The last argument is the object to stop at. The walk ends on reaching top without searching
    // it, so the holder is top but the slot is notFound, although top does have the symbol.
    result = Object::findPropertyInStructures(bottom, state, ObjectPropertyName(symbol), top);
    EXPECT_TRUE(result.decided);
    EXPECT_EQ(result.holder, top);
    EXPECT_EQ(result.slotIndex, ObjectStructure::notFound);

    // The two functions may be null because nothing here reads or writes the property; the flag is
    // what matters.
    static NativeAccessorPropertyData scriptLike = { NativeAccessorPropertyData::actsLikeScriptAccessor, nullptr, nullptr };
    middle->defineNativeAccessorProperty(state, name("n"), &scriptLike, Value());
    EXPECT_FALSE(middle->allowsDirectStructureLookup());
    // middle lies between bottom and top, so one such property on it leaves the whole lookup
    // undecided, even though the symbol being sought has nothing to do with "n".
    EXPECT_FALSE(Object::findPropertyInStructures(bottom, state, ObjectPropertyName(symbol), nullptr).decided);
}

TEST_F(ObjectTest, ManyPropertiesAtOnceGetAPrivateStructure)
{
    struct Counter {
        ObjectTest* test;
        int next;
    } counter { this, 0 };
    // The callback is asked for one key and value per property and numbers its calls, so the keys
    // also record the order of the calls. The last argument is false, and the check on "f1" shows
    // it as a property that is not configurable.
    Object* object = new Object(state, 3,
        [](ExecutionState& state, void* data) {
            auto* counter = static_cast<Counter*>(data);
            int n = counter->next++;
            std::string key = "f" + std::to_string(n);
            return std::make_pair(ObjectPropertyName(AtomicString(state, key.data(), key.size())), Value(n));
        },
        &counter, true, true, false);
    EXPECT_FALSE(object->structure()->isTransitionStructure());
    EXPECT_EQ(ownKeys(object), (std::vector<std::string> { "f0", "f1", "f2" }));
    EXPECT_EQ(get(object, "f2"), Value(2));
    EXPECT_FALSE(object->getOwnProperty(state, name("f1")).isConfigurable());
}

TEST_F(ObjectTest, PropertiesSurviveCollections)
{
    // Objects reachable only through collected memory keep their structures,
    // values (boxed numbers included), accessor pairs and side records.
    const size_t objectCount = 64;
    // The array itself must come from the collector. Memory from malloc, such as a std::vector's,
    // is not scanned, so objects held just there could be freed while still in use.
    auto** objects = static_cast<Object**>(GC_MALLOC(objectCount * sizeof(Object*)));
    for (size_t i = 0; i < objectCount; i++) {
        // Objects with an even index get a prototype that nothing else points to, so it lives only
        // as long as the object's link to it is seen. Odd ones have none; the last check tells the
        // two apart.
        Object* object = new Object(state, i % 2 ? nullptr : new Object(state));
        for (int k = 0; k < 40; k++)
            object->set(state, name("k" + std::to_string(k)), Value(k + 0.5));
        object->defineOwnProperty(state, ObjectPropertyName(Symbol::create(ascii("s"))),
            ObjectPropertyDescriptor::accessor(Value(new RecordingFunction(state, nullptr, "g", Value(7))), Value(), 0));
        object->preventExtensions(state);
        objects[i] = object;
    }
    for (int round = 0; round < 3; round++) {
        // New objects are made between collections to take over freed memory. Without them a
        // wrongly freed block might keep its old contents and the test would pass by luck.
        for (int garbage = 0; garbage < 2000; garbage++)
            new Object(state);
        GC_gcollect();
    }
    for (size_t i = 0; i < objectCount; i++) {
        Object* object = objects[i];
        EXPECT_FALSE(object->isExtensible(state));
        EXPECT_EQ(get(object, "k39"), Value(39.5));
        EXPECT_EQ(get(object, "k0"), Value(0.5));
        ValueVector keys = object->ownPropertyKeys(state);
        ASSERT_EQ(keys.size(), 41u);
        // Symbols come after the 40 string keys, so keys[40] is the accessor. Reading it calls the
        // getter, which needs the accessor pair and the function to have survived.
        EXPECT_EQ(object->get(state, ObjectPropertyName(state, keys[40])).value(state, Value(object)), Value(7));
        EXPECT_EQ(object->getPrototypeObject(state) != nullptr, i % 2 == 0);
    }
}

TEST_F(ObjectTest, InlineValuesGrowCloseUpAndKeepTheirBoxes)
{
    // Values inside the object's block: a boxed number there stays alive
    // through collections that reuse freed boxes' memory, a delete closes
    // the values up in place, growing past the room moves them out.
    Object* object = Object::createWithInlineValues(state, context.objectPrototype(state), 2);
    // The inline values begin right behind the object, one whole Object further on.
    auto* inlineValues = reinterpret_cast<StoredValue*>(object + 1);
    EXPECT_EQ(object->values(), inlineValues);
    object->set(state, name("a"), Value(1));
    object->set(state, name("b"), Value(1.5));
    EXPECT_EQ(object->values(), inlineValues);
    // The first loop leaves behind boxes that nothing uses, the collection frees them, and the
    // second loop fills the freed memory with -0.75. Had the box of "b" been freed as well, "b"
    // would very likely read another number than 1.5.
    for (int round = 0; round < 3; round++) {
        for (int garbage = 0; garbage < 20000; garbage++)
            StoredValue(Value(garbage + 0.25));
        GC_gcollect();
        for (int fresh = 0; fresh < 20000; fresh++)
            StoredValue(Value(-0.75));
    }
    EXPECT_EQ(get(object, "b"), Value(1.5));

    object->deleteOwnProperty(state, name("a"));
    EXPECT_EQ(object->values(), inlineValues);
    EXPECT_EQ(get(object, "b"), Value(1.5));
    // One value is left after the delete and six more are added. Seven do not fit a room for two,
    // so the values move out, with the boxed ones kept intact.
    for (int k = 0; k < 6; k++)
        object->set(state, name("k" + std::to_string(k)), Value(k + 0.5));
    EXPECT_NE(object->values(), inlineValues);
    EXPECT_EQ(ownKeys(object), (std::vector<std::string> { "b", "k0", "k1", "k2", "k3", "k4", "k5" }));
    EXPECT_EQ(get(object, "b"), Value(1.5));
    EXPECT_EQ(get(object, "k5"), Value(5.5));
}

TEST_F(ObjectTest, InlineValuesHoldTwoAtLeast)
{
    // Whatever room was asked for, the first two values stay inside the
    // object's block (additions rely on it without asking the collector);
    // later ones still move out when the room runs out, every value kept.
    for (size_t capacity = 1; capacity <= 5; capacity++) {
        SCOPED_TRACE(capacity);
        Object* object = Object::createWithInlineValues(state, context.objectPrototype(state), capacity);
        auto* inlineValues = reinterpret_cast<StoredValue*>(object + 1);
        std::vector<std::string> keys;
        for (int k = 0; k < 10; k++) {
            keys.push_back("p" + std::to_string(k));
            // Even positions store an integer and odd ones a number such as 1.5, so both plain and
            // boxed values pass through the move.
            object->set(state, name(keys.back()), k & 1 ? Value(k + 0.5) : Value(k));
            if (k < 2) {
                EXPECT_EQ(object->values(), inlineValues);
            }
        }
        // Ten values exceed even the largest room asked for, 5, so each capacity must have moved
        // out by now.
        EXPECT_NE(object->values(), inlineValues);
        EXPECT_EQ(ownKeys(object), keys);
        for (int k = 0; k < 10; k++)
            EXPECT_EQ(get(object, keys[k]), k & 1 ? Value(k + 0.5) : Value(k));
    }
}

TEST_F(ObjectTest, ExtraDataMovesIntoTheExtendedRecord)
{
    int marker;
    Object* object = new Object(state);
    EXPECT_EQ(object->extraData(), nullptr);
    EXPECT_FALSE(object->hasRareData());
    object->setExtraData(&marker);
    ASSERT_TRUE(object->hasRareData());
    // The whole flag value is compared, so one flag too many in the side record fails here just as
    // a missing one does.
    EXPECT_EQ(object->rareData()->flags(), 0x25);
    EXPECT_EQ(object->getPrototypeObject(state), context.objectPrototype(state));
    // Adding a finalizer needs the extended record, which takes the place where the extra data was
    // held. The pointer has to move along, and extraData must look for it there.
    object->addFinalizer([](PointerValue*, void*) {}, nullptr);
    EXPECT_TRUE(object->rareData()->hasFlag(ObjectRareData::HasExtendedExtraData));
    EXPECT_EQ(object->extraData(), &marker);
    // Clearing the extra data must clear the copy inside the extended record; the record itself
    // stays, as the next line reads through it.
    object->setExtraData(nullptr);
    EXPECT_EQ(object->extendedExtraData()->extraData, nullptr);
}

TEST_F(ObjectTest, DeepPrototypeChainsGiveRangeErrorInsteadOfACrash)
{
    // Far deeper than the machine stack allows one native frame per level.
    Object* object = new Object(state);
    for (int i = 0; i < 200000; i++)
        object = new Object(state, object);
    ObjectPropertyName missing = name("missing");
    // The key is absent, so the search would have to go through all 200000 levels. It must end in
    // a thrown error, and so must the assignment, which searches the same chain for a setter or a
    // read-only property.
    EXPECT_EQ(errorMessage([&] { object->hasProperty(state, missing); }), "Maximum call stack size exceeded");
    EXPECT_EQ(errorMessage([&] { object->set(state, missing, Value(1), Value(object)); }),
        "Maximum call stack size exceeded");
    // Looks at the object itself and not along the chain, so depth does not matter and it answers
    // normally.
    EXPECT_FALSE(object->getOwnProperty(state, missing).hasValue());
    // The engine is usable afterwards.
    EXPECT_FALSE(ThreadLocal::isStackExhausted());
    Object* shallow = new Object(state, new Object(state));
    EXPECT_TRUE(shallow->set(state, missing, Value(2), Value(shallow)));
    EXPECT_TRUE(shallow->hasProperty(state, missing).hasProperty());
}

// Index keys are found wherever they lie in the structure: after a few or
// many named properties, in any order, past removed ones, and in structures
// of every kind; absent ones stay absent, and a redefinition changes the
// property in place.
TEST_F(ObjectTest, IndexKeysAreFoundWhereverTheyLie)
{
    // namedFirst sets how many named properties come before the indexes and so shifts where the
    // indexes lie. The last row is long enough to pass the limit its label speaks of.
    struct {
        const char* label;
        int namedFirst;
        int count;
        bool descending;
    } cases[] = {
        { "indexes only", 0, 40, false },
        { "two names first", 2, 40, false },
        { "four names first", 4, 40, false },
        { "seven names first", 7, 40, false },
        { "descending", 1, 40, true },
        { "past the list limit", 3, 600, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Object* object = new Object(state);
        for (int i = 0; i < c.namedFirst; i++)
            object->set(state, name("n" + std::to_string(i)), Value(-1), Value(object));
        for (int n = 0; n < c.count; n++) {
            // For 40 descending keys this gives 39, 38 and so on down to 0, so the position in the
            // structure runs against the index.
            int i = c.descending ? c.count - 1 - n : n;
            ASSERT_TRUE(object->setIndexedProperty(state, Value(i), Value(i * 3), Value(object)));
        }
        ASSERT_TRUE(object->deleteOwnProperty(state, ObjectPropertyName::fromIndex(5)));
        for (int i = 0; i < c.count; i++) {
            Value read = object->getIndexedPropertyValue(state, Value(i), Value(object));
            EXPECT_EQ(read, i == 5 ? Value() : Value(i * 3)) << i;
        }
        // These were deleted or never set. For count 40 they are 5, 40, 41, 44 and 100000, so both
        // the near and the far side of the stored range are tried.
        for (int i : { 5, c.count, c.count + 1, c.count + 4, 100000 })
            EXPECT_FALSE(object->hasIndexedProperty(state, Value(i)).hasProperty()) << i;

        ObjectPropertyDescriptor readOnly(Value(7), ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::ValuePresent);
        // Index 2 held 6 and now holds 7, read-only. The property must be changed where it is, not
        // added again.
        ASSERT_TRUE(object->defineOwnProperty(state, ObjectPropertyName::fromIndex(2), readOnly));
        EXPECT_EQ(object->getIndexedPropertyValue(state, Value(2), Value(object)), Value(7));
        EXPECT_FALSE(object->setIndexedProperty(state, Value(2), Value(8), Value(object)));
        // One key fewer than were set, because index 5 was deleted: with 2 names and 40 indexes
        // that makes 41. A redefinition that added a second entry would give 42.
        EXPECT_EQ(ownKeys(object).size(), size_t(c.namedFirst + c.count - 1));
    }
}

TEST_F(ObjectTest, LongNumericKeysMatchTheirAtomsInLargeObjects)
{
    // Keys starting with a digit and longer than 16 units stay plain strings;
    // an atom of the same text must reach the same property, also once the
    // object is large enough for a hashed structure.
    const std::string digits = "12345678901234567";
    for (bool plainFirst : { true, false }) {
        SCOPED_TRACE(plainFirst ? "plain string first" : "atom first");
        Object* object = new Object(state);
        for (int i = 0; i < 600; i++)
            object->set(state, name("p" + std::to_string(i)), Value(i), Value(object));
        ObjectPropertyName plain(state, Value(ascii(digits)));
        ASSERT_TRUE(plain.isPlainString());
        ObjectPropertyName atom = name(digits);
        ASSERT_TRUE(atom.isAtom());
        // Whichever form comes first creates the property and the other must find it, so both
        // directions are tried.
        const ObjectPropertyName& first = plainFirst ? plain : atom;
        const ObjectPropertyName& second = plainFirst ? atom : plain;

        // Reading another key in between empties the structure's one-entry
        // cache, so each access below goes through the hash map.
        auto forgetLastKey = [&] { EXPECT_EQ(get(object, "p7"), Value(7)); };
        ASSERT_TRUE(object->set(state, first, Value(1), Value(object)));
        forgetLastKey();
        EXPECT_EQ(object->get(state, second).value(state, Value(object)), Value(1));
        forgetLastKey();
        ASSERT_TRUE(object->set(state, second, Value(2), Value(object)));
        forgetLastKey();
        EXPECT_EQ(object->get(state, first).value(state, Value(object)), Value(2));
        std::vector<std::string> keys = ownKeys(object);
        EXPECT_EQ(keys.size(), 601u);
        // A total of 601 and a single match together show that the second form did not create a
        // property of its own.
        EXPECT_EQ(std::count(keys.begin(), keys.end(), digits), 1);
    }
}

// Names a script can make with one plain string hash ("a\xC8" and "bE" add
// the same to it) still spread over a large object's hash map.
TEST_F(ObjectTest, NamesWithOneStringHashSpreadInLargeObjects)
{
    constexpr int pairs = 12;
    Object* object = new Object(state);
    std::vector<std::string> names;
    // Bit i of the counter picks one of the two pieces for place i. With 12 places that makes 4096
    // different names of 24 units each; the first consists of just one piece, the last of just the
    // other.
    for (int bits = 0; bits < (1 << pairs); bits++) {
        std::string text;
        for (int i = 0; i < pairs; i++)
            text += (bits >> i) & 1 ? "bE" : "a\xC8";
        names.push_back(text);
    }
    // The byte C8 is a whole character in Latin-1, but in UTF-8 it would open a sequence that the
    // next byte does not complete. The strings are therefore made explicitly as Latin-1.
    auto latin1 = [](const std::string& text) {
        return String::fromLatin1(reinterpret_cast<const LChar*>(text.data()), text.size());
    };
    StringBufferAccess first = latin1(names[0])->bufferAccess();
    StringBufferAccess last = latin1(names.back())->bufferAccess();
    // Checks the premise: if these two no longer shared a hash, the rest of the test would pass
    // without testing anything. Both buffers are released after the comparison, as it reads them.
    ASSERT_EQ(stringHash(first), stringHash(last));
    first.release();
    last.release();

    for (size_t i = 0; i < names.size(); i++)
        ASSERT_TRUE(object->set(state, ObjectPropertyName(state, Value(latin1(names[i]))), Value(int(i)), Value(object)));
    // Takes every 97th name, 43 in all, which samples the whole range without reading each one
    // back.
    for (size_t i = 0; i < names.size(); i += 97) {
        EXPECT_EQ(object->get(state, ObjectPropertyName(state, Value(latin1(names[i])))).value(state, Value(object)),
            Value(int(i)));
    }
    auto* structure = dynamic_cast<ObjectStructureWithMap*>(object->structure());
    ASSERT_NE(structure, nullptr);
    // At most 16384 buckets for 4096 names. A map that kept growing in the attempt to break up
    // long chains would go past this.
    EXPECT_LE(structure->indexMapBucketCount(), 4 * names.size());
    // The map's own hash tells them apart.
    StructureKeyHash hash;
    EXPECT_NE(hash(StructureKey(latin1(names[0]))), hash(StructureKey(latin1(names.back()))));
}

TEST_F(ObjectTest, RefusalMessagesKeepLoneSurrogatesOfTheName)
{
    Object* object = new Object(state);
    // D800 is the first half of a surrogate pair with no second half after it. The "z" also ends
    // the hex escape in the literal, as it is not a hex digit.
    ObjectPropertyName key(state, Value(utf16(u"a\xD800z")));
    object->defineOwnPropertyThrowsException(state, key, dataDescriptor(Value(1), false, true, false));
    // Does the work of errorMessage but returns UTF-16 units. That helper gives a std::string, and
    // well-formed UTF-8 has no way to hold a lone surrogate, so the difference under test would be
    // lost.
    auto messageUnits = [&](const std::function<void()>& action) {
        try {
            action();
        } catch (const Value& thrown) {
            auto* error = static_cast<Object*>(thrown.asPointerValue());
            return units(error->get(state, ObjectPropertyName(strings().message)).value(state, thrown).asString());
        }
        return std::u16string(u"(no error)");
    };
    EXPECT_EQ(messageUnits([&] { object->setThrowsException(state, key, Value(2), Value(object)); }),
        u"Cannot modify non-writable property 'a\xD800z'");
    EXPECT_EQ(messageUnits([&] {
        object->defineOwnPropertyThrowsException(state, key, dataDescriptor(Value(2), false, true, false));
    }),
        u"Cannot redefine non-configurable property 'a\xD800z'");
    EXPECT_EQ(messageUnits([&] { object->deleteOwnPropertyThrowsException(state, key); }),
        u"Cannot delete property 'a\xD800z': property is not configurable");
}

// An assignment to a plain object's own property, the object itself the
// receiver, writes only a writable data property; a read-only one stays, an
// own setter runs, and another receiver gets a property of its own.
TEST_F(ObjectTest, AssignmentToAnOwnPropertyWritesOnlyWhatItMay)
{
    std::vector<std::string> log;
    Object* object = new Object(state);
    Object* other = new Object(state);
    auto* getter = new RecordingFunction(state, &log, "get", Value(42));
    auto* setter = new RecordingFunction(state, &log, "set");
    object->defineOwnProperty(state, name("open"), dataDescriptor(Value(1), true, true, true));
    object->defineOwnProperty(state, name("fixed"), dataDescriptor(Value(1), false, true, true));
    object->defineOwnProperty(state, name("guarded"),
        ObjectPropertyDescriptor::accessor(Value(getter), Value(setter), ObjectPropertyDescriptor::ConfigurablePresent));
    object->defineOwnProperty(state, name("readOnly"),
        ObjectPropertyDescriptor::accessor(Value(getter), Value(Value::EmptyValue), ObjectPropertyDescriptor::ConfigurablePresent));
    // ownAfter is what the object itself reads after the row's assignment of 9. The order of the
    // first two rows matters: writing "open" for the other receiver must leave 1 here, and only
    // then does the second row change it to 9.
    struct {
        const char* key;
        Value receiver;
        bool accepted;
        Value ownAfter;
    } cases[] = {
        { "open", Value(other), true, Value(1) },
        { "open", Value(object), true, Value(9) },
        { "fixed", Value(object), false, Value(1) },
        { "guarded", Value(object), true, Value(42) },
        { "readOnly", Value(object), false, Value(42) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(object->set(state, name(c.key), Value(9), c.receiver), c.accepted) << c.key;
        // For "guarded" the getter answers 42 whether or not the setter ran, so this check alone
        // would not notice a setter that was skipped. The setter's recorded receiver and argument,
        // tested after the loop, cover that.
        EXPECT_EQ(get(object, c.key), c.ownAfter) << c.key;
    }
    EXPECT_EQ(setter->lastThis, Value(object));
    EXPECT_EQ(setter->lastArgument, Value(9));
    // The first row was accepted on behalf of the other object, which must now have the 9 as a
    // property of its own; object is not on its prototype chain.
    EXPECT_EQ(get(other, "open"), Value(9));
    ObjectGetResult open = object->getOwnProperty(state, name("open"));
    EXPECT_TRUE(open.isWritable() && open.isEnumerable() && open.isConfigurable());
}
