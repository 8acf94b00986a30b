#include "RuntimeTestSupport.h"

#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyDescriptor.h"

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

class ContextTest : public RuntimeTest {
protected:
    ObjectPropertyName globalThisName() { return ObjectPropertyName(strings().globalThis); }
};

TEST_F(ContextTest, TwoRealmsShareSymbolsAndStructuresButNotGlobals)
{
    Context other(vm);
    GC_add_roots(&other, &other + 1);
    EXPECT_EQ(other.vmInstance()->iteratorSymbol(), context.vmInstance()->iteratorSymbol());
    EXPECT_EQ(other.vmInstance()->toPrimitiveSymbol(), context.vmInstance()->toPrimitiveSymbol());
    EXPECT_EQ(other.defaultStructureForObject(), context.defaultStructureForObject());
    EXPECT_EQ(other.defaultStructureForStringObject(), context.defaultStructureForStringObject());
    ASSERT_NE(other.globalObject(), nullptr);
    EXPECT_NE(other.globalObject(), context.globalObject());
    EXPECT_NE(other.objectPrototype(state), context.objectPrototype(state));
    GC_remove_roots(&other, &other + 1);
}

// The global objects of two realms end on one shared structure: a realm
// whose lazy globals had records of their own grew the shared transition
// chains for good, so that every new realm leaked its structures.
TEST_F(ContextTest, RealmsBuildTheirGlobalObjectsOnOneStructure)
{
    // Built without a collection in between: a collection there may drop
    // links of the chain that only the first realm's past used, and the
    // second realm then builds them anew. What is checked is that nothing
    // of a realm's own forks the chain.
    GC_disable();
    Context other(vm);
    GC_enable();
    GC_add_roots(&other, &other + 1);
    EXPECT_EQ(other.globalObject()->structure(), context.globalObject()->structure());
    GC_remove_roots(&other, &other + 1);
}

TEST_F(ContextTest, GlobalThisIsTheGlobalObjectUntilTheEmbedderSetsAnother)
{
    EXPECT_EQ(context.globalThisValue(), context.globalObject());

    // An existing globalThis keeps its attributes and takes the new value.
    context.globalObject()->directDefineOwnProperty(state, globalThisName(),
        ObjectPropertyDescriptor(Value(context.globalObject()),
            ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::ConfigurablePresent));
    Object* replacement = new Object(state);
    context.setGlobalThisValue(replacement);
    EXPECT_EQ(context.globalThisValue(), replacement);
    ObjectGetResult property = context.globalObject()->getOwnProperty(state, globalThisName());
    ASSERT_TRUE(property.hasValue());
    EXPECT_EQ(property.value(state, Value(context.globalObject())), Value(replacement));
    EXPECT_TRUE(property.isWritable());
    EXPECT_FALSE(property.isEnumerable());
    EXPECT_TRUE(property.isConfigurable());
    EXPECT_EQ(vm->currentSandBox(), &sandBox) << "the definition's sandbox is closed";
}

TEST_F(ContextTest, FailedGlobalThisDefinitionIsDropped)
{
    // A non-writable, non-configurable globalThis refuses the new value; the
    // refusal stays inside the setter. (The realm starts with a writable,
    // configurable globalThis, which this definition replaces.)
    context.globalObject()->defineOwnProperty(
        state, globalThisName(), ObjectPropertyDescriptor(Value(1), ObjectPropertyDescriptor::NonWritablePresent
                                         | ObjectPropertyDescriptor::NonConfigurablePresent));
    Object* replacement = new Object(state);
    context.setGlobalThisValue(replacement);
    EXPECT_EQ(context.globalThisValue(), replacement);
    EXPECT_EQ(context.globalObject()->getOwnProperty(state, globalThisName()).value(state, Value()), Value(1));
}

TEST_F(ContextTest, OneGlobalVariableCacheRecordPerNameAndRealm)
{
    AtomicString name(state, "counter", 7);
    GlobalVariableCacheRecord* record = context.findOrCreateGlobalVariableCache(name.string());
    EXPECT_EQ(record->lexicalIndex, ~size_t(0));
    EXPECT_EQ(record->name, name.string());
    EXPECT_EQ(record->structure, nullptr);
    EXPECT_EQ(record->slot, nullptr);
    GC_gcollect();
    EXPECT_EQ(context.findOrCreateGlobalVariableCache(AtomicString(state, "counter", 7).string()), record);
    EXPECT_NE(context.findOrCreateGlobalVariableCache(AtomicString(state, "other", 5).string()), record);

    Context other(vm);
    GC_add_roots(&other, &other + 1);
    EXPECT_NE(other.findOrCreateGlobalVariableCache(name.string()), record);
    GC_remove_roots(&other, &other + 1);
}

TEST_F(ContextTest, HooksAreStoredWithTheirData)
{
    EXPECT_EQ(context.identifierHook(), nullptr);
    EXPECT_EQ(context.dynamicCodeCheck(), nullptr);
    int data = 0;
    Context::IdentifierHook hook = [](ExecutionState&, Context*, String*, void*) { return Value(5); };
    Context::DynamicCodeCheck check = [](ExecutionState&, Context*, bool, void*) -> String* { return nullptr; };
    context.setIdentifierHook(hook, &data);
    context.setDynamicCodeCheck(check, &data);
    EXPECT_EQ(context.identifierHook(), hook);
    EXPECT_EQ(context.identifierHookData(), &data);
    EXPECT_EQ(context.dynamicCodeCheck(), check);
    EXPECT_EQ(context.dynamicCodeCheckData(), &data);
}

} // namespace
