/*
 * Exercises symbols as values, as property keys, as entries of the VM's global registry, as owners
 * of finalizer records and as wrapped objects. Identity is the common thread: Symbol::create makes
 * a distinct symbol for equal descriptions, while the registry returns the same symbol for equal
 * text until it is cleared.
 */
#include "ObjectTestSupport.h"

#include "runtime/Context.h"
#include "runtime/Symbol.h"

using namespace Kestrone;
using KestroneTest::ObjectTest;

TEST_F(ObjectTest, SymbolDescriptionsAndIdentity)
{
    // A null description and an empty one print alike, as "Symbol()". Only descriptionValue tells
    // them apart, being undefined just for null; descriptionString yields a zero-length string for
    // both.
    struct {
        String* description;
        const char* descriptive;
        bool hasDescription;
    } cases[] = { { ascii("x"), "Symbol(x)", true }, { nullptr, "Symbol()", false }, { ascii(""), "Symbol()", true } };
    for (const auto& c : cases) {
        Symbol* symbol = Symbol::create(c.description);
        EXPECT_TRUE(Value(symbol).isSymbol());
        EXPECT_FALSE(Value(symbol).isObject());
        EXPECT_EQ(symbol->kindTag(), 2u);
        EXPECT_EQ(symbol->symbolDescriptiveString()->toUTF8StdString(), c.descriptive);
        EXPECT_EQ(symbol->descriptionValue().isUndefined(), !c.hasDescription);
        EXPECT_EQ(symbol->descriptionString()->length(), c.description ? c.description->length() : 0u);
    }

    // Same description, different symbols, different keys.
    Symbol* a = Symbol::create(ascii("same"));
    Symbol* b = Symbol::create(ascii("same"));
    EXPECT_NE(a, b);
    Object* object = new Object(state);
    object->set(state, ObjectPropertyName(a), Value(1));
    object->set(state, ObjectPropertyName(b), Value(2));
    EXPECT_EQ(object->get(state, ObjectPropertyName(a)).value(state, Value(object)), Value(1));
    EXPECT_EQ(object->get(state, ObjectPropertyName(b)).value(state, Value(object)), Value(2));
    // The first define succeeds because a property made by set is still configurable, and it turns
    // all three flags off. The second asks for the value 5 and must throw, naming the key by the
    // symbol's descriptive string.
    EXPECT_EQ(errorMessage([&] {
        object->defineOwnProperty(state, ObjectPropertyName(a), dataDescriptor(Value(1), false, false, false));
        object->defineOwnPropertyThrowsException(state, ObjectPropertyName(a), ObjectPropertyDescriptor(Value(5), 0));
    }),
        "Cannot redefine non-configurable property 'Symbol(same)'");
}

TEST_F(ObjectTest, GlobalSymbolRegistry)
{
    Symbol* first = Symbol::fromGlobalSymbolRegistry(vm, ascii("a"));
    // A different string object with the same text finds the same entry, so keys are matched by
    // content.
    EXPECT_EQ(Symbol::fromGlobalSymbolRegistry(vm, utf16(u"a")), first);
    EXPECT_NE(Symbol::create(ascii("a")), first);
    EXPECT_EQ(Symbol::keyFor(vm, first).asString()->toUTF8StdString(), "a");
    EXPECT_TRUE(Symbol::keyFor(vm, Symbol::create(ascii("a"))).isUndefined());
    for (int i = 0; i < 10; i++)
        Symbol::fromGlobalSymbolRegistry(vm, ascii("k" + std::to_string(i)));
    // Eleven is "a" plus "k0" to "k9". Repeated lookups and the unregistered symbols made above
    // add nothing.
    EXPECT_EQ(vm->globalSymbolRegistry().count, 11u);
    EXPECT_EQ(Symbol::fromGlobalSymbolRegistry(vm, ascii("a")), first);

    // A registered symbol lives as long as the registry: it cannot be held weakly.
    EXPECT_FALSE(Value(first).canBeHeldWeakly(*vm));
    EXPECT_TRUE(Value(Symbol::create(ascii("a"))).canBeHeldWeakly(*vm));
}

TEST_F(ObjectTest, SymbolFinalizerRecord)
{
    // The callback does nothing and is the same throughout, so entries differ only by the address
    // of their data. The array's contents are never read.
    FinalizerFunction function = [](PointerValue*, void*) {};
    int data[5];
    // Removal first clears an entry in place, and the size goes on counting it until the record is
    // compacted. Of five entries, three removals leave the size at 5 and the fourth brings it to
    // 1. When nothing remains, the entries pointer is null as well.
    struct {
        int added;
        int removed;
        size_t sizeAfter;
    } cases[] = { { 5, 3, 5 }, { 5, 4, 1 }, { 4, 4, 0 } };
    for (const auto& c : cases) {
        Symbol* symbol = Symbol::create(nullptr);
        for (int i = 0; i < c.added; i++)
            symbol->addFinalizer(function, &data[i]);
        for (int i = 0; i < c.removed; i++)
            EXPECT_TRUE(symbol->removeFinalizer(function, &data[i]));
        EXPECT_EQ(symbol->finalizerRecord()->size, c.sizeAfter) << c.removed;
        EXPECT_EQ(symbol->finalizerRecord()->entries == nullptr, c.sizeAfter == 0);
    }
    // After three removals, an add reuses the first cleared entry.
    Symbol* symbol = Symbol::create(nullptr);
    for (int i = 0; i < 5; i++)
        symbol->addFinalizer(function, &data[i]);
    for (int i = 0; i < 3; i++)
        symbol->removeFinalizer(function, &data[i]);
    symbol->addFinalizer(function, &data[4]);
    // The size stays 5 instead of growing to 6, as the new entry took slot 0.
    EXPECT_EQ(symbol->finalizerRecord()->size, 5u);
    EXPECT_EQ(symbol->finalizerRecord()->entries[0].data, &data[4]);
    // The same pair twice is two entries; removing it once removes the first.
    Symbol* twice = Symbol::create(nullptr);
    twice->addFinalizer(function, &data[0]);
    twice->addFinalizer(function, &data[0]);
    EXPECT_TRUE(twice->removeFinalizer(function, &data[0]));
    EXPECT_EQ(twice->finalizerRecord()->entries[0].callback, nullptr);
    EXPECT_EQ(twice->finalizerRecord()->entries[1].data, &data[0]);
    // Removing from a symbol that never had a finalizer reports false.
    EXPECT_FALSE(Symbol::create(nullptr)->removeFinalizer(function, &data[0]));
}

TEST_F(ObjectTest, SymbolWrapperObject)
{
    Symbol* symbol = Symbol::create(ascii("w"));
    Object* wrapper = Value(symbol).toObject(state);
    // Must hold before the cast to SymbolObject below.
    ASSERT_TRUE(wrapper->isSymbolObject());
    EXPECT_EQ(static_cast<SymbolObject*>(wrapper)->primitiveValue(), symbol);
    EXPECT_EQ(wrapper->getPrototypeObject(state), context.symbolPrototype(state));
    EXPECT_EQ(context.symbolPrototype(state)->getPrototypeObject(state), context.objectPrototype(state));
}
