// The records blocks and `with` statements run under: a declarative record's
// bindings (values of every kind stored into one binding, the dead zone
// checked before constness, a repeated var keeping its value) and a with
// object's record (properties as bindings, Symbol.unscopables hiding them).
#include "EnvironmentRecordTestSupport.h"

#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/Object.h"
#include "runtime/ObjectEnvironmentRecord.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/VMInstance.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kestrone;

namespace {

using BlockAndWithRecords = KestroneTest::EnvironmentRecordTest;

TEST_F(BlockAndWithRecords, OneBindingTakesValuesOfEveryKind)
{
    auto* record = new DeclarativeEnvironmentRecord();
    record->createBinding(state, name("v"), false, true, false, nullptr);
    record->initializeBinding(state, name("v"), Value(5));
    const double values[] = { 5, 2147483648.0, 1.5, 7, -0.0 };
    for (double number : values) {
        EXPECT_EQ(thrown([&](ExecutionState& s) { record->setMutableBinding(s, name("v"), Value(number)); }), "");
        Value stored = record->getBindingValue(state, name("v")).value;
        ASSERT_TRUE(stored.isNumber()) << number;
        EXPECT_EQ(stored.asNumber(), number);
        EXPECT_EQ(std::signbit(stored.asNumber()), std::signbit(number)) << number;
    }
}

TEST_F(BlockAndWithRecords, DeadZoneComesBeforeConstness)
{
    auto* record = new DeclarativeEnvironmentRecord();
    record->createBinding(state, name("c"), false, false, false, nullptr);
    EXPECT_EQ(thrown([&](ExecutionState& s) { record->setMutableBinding(s, name("c"), Value(1)); }),
        "1 Cannot access 'c' before initialization");
    record->initializeBinding(state, name("c"), Value(1));
    EXPECT_EQ(thrown([&](ExecutionState& s) { record->setMutableBinding(s, name("c"), Value(2)); }),
        "2 Assignment to constant variable 'c'");
    // A var declared again keeps the value it has.
    record->createBinding(state, name("w"), false, true, true, nullptr);
    record->initializeBinding(state, name("w"), Value(3));
    record->createBinding(state, name("w"), false, true, true, nullptr);
    EXPECT_EQ(record->getBindingValue(state, name("w")).value, Value(3));
}

TEST_F(BlockAndWithRecords, WithObjectPropertiesAreBindingsUnlessUnscopable)
{
    Object* object = new Object(state);
    Object* unscopables = new Object(state);
    auto define = [&](Object* target, const ObjectPropertyName& key, const Value& value) {
        target->defineOwnProperty(state, key, ObjectPropertyDescriptor(value, ObjectPropertyDescriptor::AllPresent));
    };
    define(object, ObjectPropertyName(name("shown")), Value(1));
    define(object, ObjectPropertyName(name("hidden")), Value(2));
    define(object, ObjectPropertyName(name("falsy")), Value(3));
    define(unscopables, ObjectPropertyName(name("hidden")), Value(true));
    define(unscopables, ObjectPropertyName(name("falsy")), Value(0));
    define(object, ObjectPropertyName(context.vmInstance()->unscopablesSymbol()), Value(unscopables));
    auto* record = new ObjectEnvironmentRecord(object);
    const struct {
        const char* name;
        bool found;
    } cases[] = { { "shown", true }, { "hidden", false }, { "falsy", true }, { "missing", false } };
    for (const auto& entry : cases) {
        EXPECT_EQ(record->hasBinding(state, name(entry.name)).isFound(), entry.found) << entry.name;
        EXPECT_EQ(record->getBindingValue(state, name(entry.name)).found, entry.found) << entry.name;
    }
    record->setMutableBinding(state, name("shown"), Value(9));
    EXPECT_EQ(object->get(state, ObjectPropertyName(name("shown"))).value(state, Value(object)), Value(9));
}

} // namespace
