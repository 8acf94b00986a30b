/*
 * Checks that the root prototype refuses a new prototype, and that the VM-wide flag for indexed
 * properties on prototypes turns on whichever comes first, the index key or the role of prototype.
 * The flag tests each need a VM whose flag is still off.
 */
#include "ObjectTestSupport.h"

#include "runtime/PrototypeObject.h"

using namespace Kestrone;
using KestroneTest::ObjectTest;

TEST_F(ObjectTest, ObjectPrototypeHasAnImmutablePrototype)
{
    Object* objectPrototype = context.objectPrototype(state);
    EXPECT_TRUE(objectPrototype->getPrototype(state).isNull());
    EXPECT_FALSE(objectPrototype->structure()->isTransitionStructure());
    EXPECT_TRUE(objectPrototype->isEverSetAsPrototypeObject());
    // Setting the value it already has succeeds; only a different prototype is refused, with false
    // as the result.
    EXPECT_TRUE(objectPrototype->setPrototype(state, Value(Value::Null)));
    EXPECT_FALSE(objectPrototype->setPrototype(state, Value(new Object(state, nullptr))));
    EXPECT_TRUE(objectPrototype->getPrototype(state).isNull());
}

TEST_F(ObjectTest, IndexKeysOnPrototypesTurnArrayFastModeOff)
{
    PrototypeObject* builtin = new PrototypeObject(state);
    // A named key must leave the flag off, so the index definition below is what turns it on.
    builtin->set(state, name("named"), Value(1));
    EXPECT_FALSE(vm->didSomePrototypeObjectDefineIndexedProperty());
    builtin->defineOwnProperty(state, ObjectPropertyName::fromIndex(0), ObjectPropertyDescriptor(Value(1), 0));
    EXPECT_TRUE(vm->didSomePrototypeObjectDefineIndexedProperty());
}

TEST_F(ObjectTest, BecomingAPrototypeWithAnIndexKeyTurnsArrayFastModeOff)
{
    Object* holder = new Object(state);
    // The index arrives as text, and holder is nobody's prototype yet, so the flag stays off.
    holder->set(state, name("5"), Value(1));
    Object* child = new Object(state);
    EXPECT_FALSE(vm->didSomePrototypeObjectDefineIndexedProperty());
    // No key is defined here: the "5" already on holder must be noticed as it becomes a prototype.
    child->setPrototype(state, Value(holder));
    EXPECT_TRUE(vm->didSomePrototypeObjectDefineIndexedProperty());
}

TEST_F(ObjectTest, MarkedPlainObjectReportsIndexKeysDefinedLater)
{
    Object* prototype = new Object(state);
    Object* child = new Object(state, nullptr);
    // Becoming a prototype without index keys leaves the flag off.
    child->setPrototype(state, Value(prototype));
    EXPECT_FALSE(vm->didSomePrototypeObjectDefineIndexedProperty());
    // The object switched to the prototype class, whose definitions report
    // array-index keys, including long ones.
    prototype->defineOwnProperty(state, name("99999999999"), ObjectPropertyDescriptor(Value(1), 0));
    EXPECT_TRUE(vm->didSomePrototypeObjectDefineIndexedProperty());
}
