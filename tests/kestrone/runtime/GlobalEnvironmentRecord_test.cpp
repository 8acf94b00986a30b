// The global environment record: lexical bindings in the realm's declarative
// storage with their dead zone and constness, vars as global-object properties.
#include "EnvironmentRecordTestSupport.h"

#include "runtime/GlobalEnvironmentRecord.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyName.h"

#include <gtest/gtest.h>

using namespace Kestrone;

namespace {

using GlobalEnvironmentRecordTest = KestroneTest::EnvironmentRecordTest;

// `createBinding` takes three flags whose effect these two tests show: whether the binding can be
// deleted, whether it can be assigned, and whether it is a var. `lex` and `fixed` differ in the
// second alone, and the false third flag keeps both off the global object.
TEST_F(GlobalEnvironmentRecordTest, LexicalBindingsHaveADeadZoneAndMayBeConstant)
{
    auto* record = new GlobalEnvironmentRecord(&context);
    record->createBinding(state, name("lex"), false, true, false, nullptr);
    record->createBinding(state, name("fixed"), false, false, false, nullptr);
    BindingLookupResult lookup = record->hasBinding(state, name("lex"));
    EXPECT_TRUE(lookup.isFound());
    EXPECT_TRUE(lookup.isLexical);
    EXPECT_EQ(thrown([&](ExecutionState& s) { record->getBindingValue(s, name("lex")); }),
        "1 Cannot access 'lex' before initialization");
    // A write in the dead zone fails just like a read and does not initialize the binding;
    // `initializeBinding` below is what ends the zone.
    EXPECT_EQ(thrown([&](ExecutionState& s) { record->setMutableBinding(s, name("lex"), Value(1)); }),
        "1 Cannot access 'lex' before initialization");
    record->initializeBinding(state, name("lex"), Value(1));
    record->initializeBinding(state, name("fixed"), Value(2));
    // `thrown` gives the empty text when the callback completes, so this checks that the write
    // succeeded.
    EXPECT_EQ(thrown([&](ExecutionState& s) { record->setMutableBinding(s, name("lex"), Value(3)); }), "");
    EXPECT_EQ(record->getBindingValue(state, name("lex")).value, Value(3));
    EXPECT_EQ(thrown([&](ExecutionState& s) { record->setMutableBinding(s, name("fixed"), Value(4)); }),
        "2 Assignment to constant variable 'fixed'");
    // Refusing to delete a lexical binding is a false answer, not an exception.
    EXPECT_FALSE(record->deleteBinding(state, name("lex")));
    EXPECT_TRUE(record->hasLexicalDeclaration(name("fixed")));
}

TEST_F(GlobalEnvironmentRecordTest, VarsArePropertiesOfTheGlobalObject)
{
    auto* record = new GlobalEnvironmentRecord(&context);
    EXPECT_FALSE(record->hasBinding(state, name("v")).isFound());
    record->createBinding(state, name("v"), false, true, true, nullptr);
    record->createBinding(state, name("deletable"), true, true, true, nullptr);
    BindingLookupResult lookup = record->hasBinding(state, name("v"));
    // The special index tells callers that the binding is a property of the global object and has
    // no slot in the declarative storage.
    EXPECT_EQ(lookup.index, BindingLookupResult::objectPropertyIndex);
    EXPECT_FALSE(lookup.isLexical);
    // A var has no dead zone: it reads undefined as soon as it is created.
    EXPECT_TRUE(record->getBindingValue(state, name("v")).value.isUndefined());
    // A property is restricted when it is not configurable, so the first flag of `createBinding`
    // decides both this answer and the result of `deleteBinding` below. These checks must come
    // before the deletions, which remove `deletable`.
    EXPECT_TRUE(record->hasRestrictedGlobalProperty(state, name("v")));
    EXPECT_FALSE(record->hasRestrictedGlobalProperty(state, name("deletable")));
    EXPECT_FALSE(record->deleteBinding(state, name("v")));
    EXPECT_TRUE(record->deleteBinding(state, name("deletable")));
    // The realm's non-configurable value properties.
    EXPECT_TRUE(record->hasRestrictedGlobalProperty(state, name("undefined")));
    EXPECT_TRUE(record->hasRestrictedGlobalProperty(state, name("NaN")));
    EXPECT_TRUE(record->canDeclareGlobalFunction(state, name("fresh")));
    // `undefined` is neither configurable nor writable, so no function declaration can replace it,
    // while an unused name is free.
    EXPECT_FALSE(record->canDeclareGlobalFunction(state, name("undefined")));
    EXPECT_EQ(record->getThisBinding(state), Value(context.globalThisValue()));
}

} // namespace
