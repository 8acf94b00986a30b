/*
 * Checks the objects that wrap primitive strings and the iterator over a string's code points. A
 * wrapper shows each unit as a read-only index property and its length as another, computed from
 * the wrapped text, and sends other keys to ordinary properties. The tests cover reading, refused
 * changes, freezing, key order and early stop of enumeration. The iterator is run to its end over
 * paired and lone surrogates, and the last test checks that wrappers keep their strings and
 * symbols alive through collections.
 */
#include "ObjectTestSupport.h"

#include "runtime/StaticStrings.h"
#include "runtime/StringObject.h"

#include <cmath>
#include "runtime/Symbol.h"

#include <gc.h>

using namespace Kestrone;
using KestroneTest::ObjectTest;

TEST_F(ObjectTest, StringWrapperOwnKeysAndIndexProperties)
{
    Object* wrapper = Value(ascii("abc")).toObject(state);
    ASSERT_TRUE(wrapper->isStringObject());
    // The wrapper converts as its text does, and "abc" is not a number; the padded text on the
    // next line loses its spaces and gives 12.
    EXPECT_TRUE(std::isnan(Value(wrapper).toNumber(state)));
    EXPECT_EQ(Value(Value(ascii(" 12 ")).toObject(state)).toNumber(state), 12) << "a wrapper converts its own string";
    EXPECT_TRUE(wrapper->needsEnumerationOperation());
    EXPECT_EQ(wrapper->getPrototypeObject(state), context.stringPrototype(state));
    EXPECT_EQ(ownKeys(wrapper), (std::vector<std::string> { "0", "1", "2", "length" }));
    EXPECT_EQ(get(wrapper, "length"), Value(3));

    ObjectGetResult one = wrapper->getOwnProperty(state, ObjectPropertyName::fromIndex(1));
    EXPECT_TRUE(one.hasValue());
    EXPECT_FALSE(one.isWritable());
    EXPECT_TRUE(one.isEnumerable());
    EXPECT_FALSE(one.isConfigurable());
    // Compares string pointers: the unit comes from the shared one-character strings and is not a
    // new allocation.
    EXPECT_EQ(one.value(state, Value(wrapper)).asString(), strings().singleCharString(u'b').string());
    // The same through a string key and the indexed operations.
    EXPECT_EQ(get(wrapper, "2").asString(), strings().singleCharString(u'c').string());
    EXPECT_EQ(wrapper->getIndexedPropertyValue(state, Value(0), Value(wrapper)).asString(),
        strings().singleCharString(u'a').string());
    EXPECT_TRUE(wrapper->hasIndexedProperty(state, Value(2)).hasProperty());
    EXPECT_TRUE(wrapper->hasProperty(state, name("1")).hasProperty());

    // Keys that are not indexes go to the ordinary properties.
    for (const char* key : { "01", "4294967295", "3" }) {
        EXPECT_FALSE(wrapper->hasOwnProperty(state, name(key))) << key;
        EXPECT_TRUE(wrapper->defineOwnProperty(state, name(key), dataDescriptor(Value(1), true, true, true))) << key;
        EXPECT_EQ(get(wrapper, key), Value(1)) << key;
    }
    // Index keys come first in numeric order, so the added "3" follows the units of the text. The
    // string keys come after them, "length" first and then the others in the order they were
    // defined.
    EXPECT_EQ(ownKeys(wrapper), (std::vector<std::string> { "0", "1", "2", "3", "length", "01", "4294967295" }));
}

TEST_F(ObjectTest, StringWrapperIndexesAndLengthCannotChange)
{
    Object* wrapper = Value(ascii("ab")).toObject(state);
    Value a(strings().singleCharString(u'a').string());
    EXPECT_FALSE(wrapper->deleteOwnProperty(state, ObjectPropertyName::fromIndex(0)));
    EXPECT_FALSE(wrapper->deleteOwnProperty(state, name("length")));
    EXPECT_FALSE(wrapper->set(state, name("0"), Value(1)));
    EXPECT_FALSE(wrapper->set(state, name("length"), Value(1)));

    // A definition on an index is accepted only if it would change nothing. The first row holds
    // the same text and names no attributes, so it passes; the rejected rows change the value,
    // then writable, enumerable and configurable in turn, and the last tries to turn the data
    // property into an accessor.
    struct {
        ObjectPropertyDescriptor descriptor;
        bool accepted;
    } cases[] = {
        { ObjectPropertyDescriptor(Value(ascii("a")), 0), true },
        { dataDescriptor(a, false, true, false), true },
        { ObjectPropertyDescriptor(Value(ascii("z")), 0), false },
        { dataDescriptor(a, true, true, false), false },
        { dataDescriptor(a, false, false, false), false },
        { dataDescriptor(a, false, true, true), false },
        { ObjectPropertyDescriptor::accessor(Value(), Value(), 0), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapper->defineOwnProperty(state, ObjectPropertyName::fromIndex(0), c.descriptor), c.accepted);
    // The same rule holds for length: restating 2 is accepted and 3 is refused.
    EXPECT_TRUE(wrapper->defineOwnProperty(state, name("length"), ObjectPropertyDescriptor(Value(2), 0)));
    EXPECT_FALSE(wrapper->defineOwnProperty(state, name("length"), ObjectPropertyDescriptor(Value(3), 0)));

    // Freezing the wrapper (what Object.freeze does) succeeds for every key.
    ObjectPropertyDescriptor freeze;
    // No value is set, so each property keeps the one it has. The indexes and length already have
    // both attributes off, which is why the definitions succeed.
    freeze.setConfigurable(false);
    freeze.setWritable(false);
    // This form throws when a definition is refused, so one key that cannot be frozen would end
    // the test with an error.
    for (const Value& key : wrapper->ownPropertyKeys(state))
        wrapper->defineOwnPropertyThrowsException(state, ObjectPropertyName(state, key), freeze);
    wrapper->preventExtensions(state);
    EXPECT_FALSE(wrapper->isExtensible(state));
    EXPECT_EQ(get(wrapper, "1").asString(), strings().singleCharString(u'b').string());
}

TEST_F(ObjectTest, StringWrapperUnitsAboveLatin1AreNewStrings)
{
    Object* wrapper = Value(utf16(u"\u00e9\u0101")).toObject(state);
    Value first = get(wrapper, "0");
    // U+00E9 lies within the shared one-character strings, so two reads give the same pointer.
    // U+0101 lies outside them, and each read below makes another string with equal text.
    EXPECT_EQ(first.asString(), get(wrapper, "0").asString());
    Value second = get(wrapper, "1");
    EXPECT_NE(second.asString(), get(wrapper, "1").asString());
    EXPECT_EQ(units(second.asString()), u"\u0101");
}

TEST_F(ObjectTest, StringWrapperEnumerationStopsWhenAsked)
{
    Object* wrapper = Value(ascii("xyz")).toObject(state);
    int visits = 0;
    wrapper->enumeration(state,
        [](ExecutionState&, Object*, const ObjectPropertyName&, StructureAttributes, void* data) {
            // The counter travels through the data pointer because the callback captures nothing.
            // It returns true at the first visit and false at the second, so two of the four own
            // keys are never visited.
            return ++*static_cast<int*>(data) < 2;
        },
        &visits);
    EXPECT_EQ(visits, 2);
}

TEST_F(ObjectTest, StringIteratorYieldsCodePoints)
{
    // A high surrogate followed by a low one is a single step, so the four units of the second
    // text give three steps. A lone surrogate, or a pair in the wrong order, is yielded unit by
    // unit.
    struct {
        std::u16string text;
        std::vector<std::u16string> steps;
    } cases[] = {
        { u"ab", { u"a", u"b" } },
        { u"x\U0001F600y", { u"x", u"\U0001F600", u"y" } },
        { u"a\xd800", { u"a", u"\xd800" } },
        { u"\xd800z", { u"\xd800", u"z" } },
        { u"\xdc00\xd800", { u"\xdc00", u"\xd800" } },
        { u"", {} },
    };
    for (const auto& c : cases) {
        auto* iterator = new StringIteratorObject(state, utf16(c.text));
        EXPECT_TRUE(iterator->isIteratorObject());
        std::vector<std::u16string> steps;
        while (true) {
            std::pair<Value, bool> step = iterator->advance(state);
            // The second member means done; the value that comes with it is undefined and is not a
            // step.
            if (step.second) {
                EXPECT_TRUE(step.first.isUndefined());
                break;
            }
            steps.push_back(units(step.first.asString()));
        }
        EXPECT_EQ(steps, c.steps);
        // The finished iterator lets go of its string, and a further call must still report done
        // although there is no text left to read.
        EXPECT_EQ(iterator->iteratedString(), nullptr);
        EXPECT_TRUE(iterator->advance(state).second);
    }
    auto* iterator = new StringIteratorObject(state, ascii("q"));
    EXPECT_EQ(iterator->advance(state).first.asString(), strings().singleCharString(u'q').string());
    EXPECT_EQ(iterator->getPrototypeObject(state), context.stringIteratorPrototype(state));
}

TEST_F(ObjectTest, WrappersKeepTheirPrimitivesAcrossCollections)
{
    const size_t count = 32;
    // The array is allocated from the collector, which scans it for pointers, so the wrappers stay
    // reachable through it. Even slots hold string wrappers and odd slots hold symbol wrappers.
    auto** wrappers = static_cast<Object**>(GC_MALLOC(2 * count * sizeof(Object*)));
    for (size_t i = 0; i < count; i++) {
        std::string text = "text" + std::to_string(i);
        wrappers[2 * i] = Value(ascii(text)).toObject(state);
        wrappers[2 * i + 1] = Value(Symbol::create(ascii(text))).toObject(state);
        wrappers[2 * i]->set(state, name("extra"), Value(static_cast<int32_t>(i)));
    }
    for (int round = 0; round < 3; round++) {
        // The strings made here are dropped at once. In later rounds they can take over memory
        // freed by the collection before, so a primitive released too early would probably read
        // back as other text.
        for (int garbage = 0; garbage < 2000; garbage++)
            ascii("garbage" + std::to_string(garbage));
        GC_gcollect();
    }
    for (size_t i = 0; i < count; i++) {
        std::string text = "text" + std::to_string(i);
        auto* stringObject = static_cast<StringObject*>(wrappers[2 * i]);
        EXPECT_EQ(stringObject->primitiveValue()->toUTF8StdString(), text);
        EXPECT_EQ(get(stringObject, "extra"), Value(static_cast<int32_t>(i)));
        auto* symbolObject = static_cast<SymbolObject*>(wrappers[2 * i + 1]);
        EXPECT_EQ(symbolObject->primitiveValue()->descriptionString()->toUTF8StdString(), text);
    }
}
