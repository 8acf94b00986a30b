/*
 * Exercises the path from script values to property names, and from script objects to property
 * descriptors and back. Names are checked for the form they take: atom, plain string, symbol or
 * index. Descriptors are read from an object's fields, packed into a structure's attribute word,
 * completed with defaults and turned into objects again. Throughout, a field that is absent is
 * kept apart from one that is present but false or undefined.
 */
#include "ObjectTestSupport.h"

#include "runtime/StaticStrings.h"

using namespace Kestrone;
using KestroneTest::ObjectTest;
using KestroneTest::RecordingFunction;

TEST_F(ObjectTest, ToPropertyKeyInternsExceptLongNumericText)
{
    ObjectPropertyName five(state, Value(5));
    ASSERT_TRUE(five.isAtom());
    // These comparisons are between string pointers, so they demand the same interned object and
    // not merely equal text.
    EXPECT_EQ(five.string(), strings().numeral(5).string());

    ObjectPropertyName big(state, Value(12345));
    ASSERT_TRUE(big.isAtom());
    EXPECT_EQ(big.string(), AtomicString(state, "12345").string());

    // Text of 17 characters that starts with a digit or a point stays a plain string. With 16
    // characters, or with a letter in front, it is interned.
    String* longNumeric = ascii("12345678901234567");
    ObjectPropertyName uninterned(state, Value(longNumeric));
    EXPECT_TRUE(uninterned.isPlainString());
    EXPECT_EQ(uninterned.string(), longNumeric);
    EXPECT_TRUE(ObjectPropertyName(state, Value(ascii(".2345678901234567"))).isPlainString());
    EXPECT_TRUE(ObjectPropertyName(state, Value(ascii("1234567890123456"))).isAtom());
    EXPECT_TRUE(ObjectPropertyName(state, Value(ascii("x2345678901234567"))).isAtom());

    // Empty and one-character strings resolve to the shared strings, whichever string object was
    // passed in.
    EXPECT_EQ(ObjectPropertyName(state, Value(ascii(""))).string(), String::emptyString());
    EXPECT_EQ(ObjectPropertyName(state, Value(ascii("q"))).string(), strings().singleCharString(u'q').string());
    EXPECT_EQ(ObjectPropertyName(state, Value(utf16(u"\u00e9"))).string(), strings().singleCharString(0xe9).string());

    // A string that already knows its atom answers from its tag word.
    String* text = ascii("cached");
    // The atom has to be made before the tag of text is copied below; the second string has equal
    // text but is a separate object.
    AtomicString atom(state, text);
    String* again = ascii("cached");
    again->setTag(text->tag());
    EXPECT_EQ(ObjectPropertyName(state, Value(again)).string(), atom.string());

    Symbol* symbol = Symbol::create(nullptr);
    EXPECT_TRUE(ObjectPropertyName(state, Value(symbol)).isSymbol());
    EXPECT_TRUE(ObjectPropertyName(state, Value(true)).isAtom());
}

TEST_F(ObjectTest, IndexNamesTurnIntoInternedText)
{
    // 127 must yield the very string of the numeral table, and 128 the atom of its text, so an
    // index and the same name written as text end up as one key.
    EXPECT_EQ(ObjectPropertyName::fromIndex(127).toPropertyKeyValue(state).asString(), strings().numeral(127).string());
    Value text128 = ObjectPropertyName::fromIndex(128).toPropertyKeyValue(state);
    EXPECT_EQ(text128.asString()->toUTF8StdString(), "128");
    EXPECT_EQ(text128.asString(), AtomicString(state, "128").string());
    EXPECT_EQ(ObjectPropertyName::fromKeyValue(state, Value(7)).index(), 7u);
    // A negative number is not kept as an index, and 2^30 is already too large for one.
    EXPECT_FALSE(ObjectPropertyName::fromKeyValue(state, Value(-1)).isIndex());
    EXPECT_FALSE(ObjectPropertyName::fromKeyValue(state, Value(1 << 30)).isIndex());
}

TEST_F(ObjectTest, ToPropertyDescriptorReadsFieldsInOrderAndValidates)
{
    std::vector<std::string> log;
    auto* function = new RecordingFunction(state, &log, "f");
    // Sets the fields in the order listed, so each case can leave out a field or give it an
    // undefined value.
    auto descriptorFrom = [&](const std::vector<std::pair<std::string, Value>>& fields) {
        Object* object = new Object(state);
        for (const auto& field : fields)
            object->set(state, name(field.first), field.second);
        return object;
    };

    // An undefined getter still counts as specified: it is the presence of "get" beside "value"
    // that conflicts, not what it holds.
    EXPECT_EQ(errorMessage([&] { ObjectPropertyDescriptor(state, descriptorFrom({ { "get", Value() }, { "value", Value(1) } })); }),
        "Invalid property descriptor. Cannot both specify accessors and a value or writable attribute");
    EXPECT_EQ(errorMessage([&] { ObjectPropertyDescriptor(state, descriptorFrom({ { "set", Value(1) } })); }),
        "Setter must be a function or undefined");
    EXPECT_EQ(errorMessage([&] { ObjectPropertyDescriptor(state, descriptorFrom({ { "get", Value(true) } })); }),
        "Getter must be a function or undefined");

    // With no fields at all no flag is set, and the descriptor is neither data nor accessor.
    ObjectPropertyDescriptor generic(state, descriptorFrom({}));
    EXPECT_TRUE(generic.isGenericDescriptor());
    EXPECT_EQ(generic.flags(), 0u);

    // An undefined setter is accepted and recorded as present, which alone makes this an accessor
    // descriptor. The getter, not mentioned, remains absent.
    ObjectPropertyDescriptor setterOnly(state, descriptorFrom({ { "set", Value() } }));
    EXPECT_TRUE(setterOnly.isAccessorDescriptor());
    EXPECT_FALSE(setterOnly.hasGetter());
    EXPECT_TRUE(setterOnly.hasSetter());
    EXPECT_TRUE(setterOnly.setter().isUndefined());

    // The attributes are converted to booleans, so 1 and 0 work like true and false. The zero sets
    // NonEnumerablePresent, which differs from not mentioning "enumerable".
    ObjectPropertyDescriptor full(state,
        descriptorFrom({ { "value", Value(3) }, { "writable", Value(1) }, { "enumerable", Value(0) },
            { "configurable", Value(true) } }));
    EXPECT_TRUE(full.isDataDescriptor());
    EXPECT_EQ(full.flags(),
        ObjectPropertyDescriptor::ValuePresent | ObjectPropertyDescriptor::WritablePresent
            | ObjectPropertyDescriptor::NonEnumerablePresent | ObjectPropertyDescriptor::ConfigurablePresent);

    // Fields behind getters (on the object or its prototype) are read in order.
    auto* enumerableGetter = new RecordingFunction(state, &log, "enumerable", Value(true));
    auto* configurableGetter = new RecordingFunction(state, &log, "configurable", Value(false));
    Object* prototype = new Object(state);
    // The empty value stands for a setter that is not given, unlike undefined, which would be a
    // given one.
    prototype->defineOwnProperty(state, name("configurable"),
        ObjectPropertyDescriptor::accessor(Value(configurableGetter), Value(Value::EmptyValue), 0));
    Object* object = new Object(state, prototype);
    object->defineOwnProperty(state, name("enumerable"),
        ObjectPropertyDescriptor::accessor(Value(enumerableGetter), Value(Value::EmptyValue), 0));
    // This getter function is an ordinary field value. It is read and not called, so "f" must not
    // turn up in the log.
    object->set(state, name("get"), Value(function));
    // Drops whatever the setup may have recorded, leaving just the reads made by the constructor.
    log.clear();
    ObjectPropertyDescriptor read(state, object);
    // "enumerable" comes first although "configurable" is inherited: the order follows the field
    // names, not where the properties live.
    EXPECT_EQ(log, (std::vector<std::string> { "enumerable", "configurable" }));
    EXPECT_TRUE(read.isEnumerable());
    // The getter returned false, so the attribute is present and off.
    EXPECT_TRUE(read.isConfigurablePresent());
    EXPECT_FALSE(read.isConfigurable());
    EXPECT_EQ(read.getter(), Value(function));
}

TEST_F(ObjectTest, AttributeWordsAndCompletion)
{
    // "configurable" is left unspecified on purpose: a descriptor need not be complete to be
    // packed into a word.
    ObjectPropertyDescriptor data(Value(1), ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent);
    EXPECT_EQ(data.toObjectStructurePropertyDescriptor().word(), 0x03u);
    auto* function = new RecordingFunction(state, nullptr, "f");
    ObjectPropertyDescriptor accessor = ObjectPropertyDescriptor::accessor(Value(function), Value(Value::EmptyValue),
        ObjectPropertyDescriptor::EnumerablePresent | ObjectPropertyDescriptor::ConfigurablePresent);
    EXPECT_EQ(accessor.toObjectStructurePropertyDescriptor().word(), 0x41u | 0x0cu | 0x10u);

    // Completion turns an empty descriptor into a data descriptor with an undefined value, and
    // marks the attributes as present and false.
    ObjectPropertyDescriptor generic;
    generic.completePropertyDescriptor();
    EXPECT_TRUE(generic.isDataDescriptor());
    EXPECT_TRUE(generic.value().isUndefined());
    EXPECT_TRUE(generic.isWritablePresent() && !generic.isWritable());
    EXPECT_TRUE(generic.isEnumerablePresent() && !generic.isEnumerable());

    // For an accessor, completion fills in the missing half: the setter becomes present and
    // undefined, and the attributes are supplied as well.
    ObjectPropertyDescriptor partialAccessor
        = ObjectPropertyDescriptor::accessor(Value(function), Value(Value::EmptyValue), 0);
    partialAccessor.completePropertyDescriptor();
    EXPECT_TRUE(partialAccessor.hasSetter());
    EXPECT_TRUE(partialAccessor.setter().isUndefined());
    EXPECT_TRUE(partialAccessor.isConfigurablePresent());
}

TEST_F(ObjectTest, FromPropertyDescriptorBuildsTheFieldsInOrder)
{
    Object* object = new Object(state);
    object->defineOwnProperty(state, name("p"), dataDescriptor(Value(4), true, false, true));
    Value descriptor = object->getOwnPropertyDescriptor(state, name("p"));
    // An assertion that stops the test, because the cast below is valid only for an object.
    ASSERT_TRUE(descriptor.isObject());
    Object* result = static_cast<Object*>(descriptor.asPointerValue());
    // A stored property has all its attributes, so the four fields appear, in the order they were
    // created.
    EXPECT_EQ(ownKeys(result), (std::vector<std::string> { "value", "writable", "enumerable", "configurable" }));
    EXPECT_EQ(get(result, "value"), Value(4));
    EXPECT_EQ(get(result, "enumerable"), Value(false));
    EXPECT_TRUE(object->getOwnPropertyDescriptor(state, name("missing")).isUndefined());

    // Only the one attribute set here may become a field; absent ones are left out instead of
    // being written as false.
    ObjectPropertyDescriptor partial;
    partial.setEnumerable(true);
    Value partialObject = ObjectPropertyDescriptor::fromObjectPropertyDescriptor(state, partial);
    EXPECT_EQ(ownKeys(static_cast<Object*>(partialObject.asPointerValue())), (std::vector<std::string> { "enumerable" }));

    // The current descriptor of a stored property and of a lookup result agree.
    ObjectGetResult current = object->getOwnProperty(state, name("p"));
    ObjectPropertyDescriptor fromResult = current.toObjectPropertyDescriptor(state, Value(object));
    // "p" is the only property defined on this object, so index 0 selects its attributes in the
    // structure and its value in the object. The two arrays run in parallel.
    ObjectPropertyDescriptor fromSlot(object->structure()->propertyAt(0).attributes, object->values()[0]);
    EXPECT_EQ(fromResult.flags(), fromSlot.flags());
    EXPECT_EQ(fromResult.value(), fromSlot.value());
}
