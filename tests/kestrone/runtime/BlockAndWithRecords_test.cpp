// The records blocks and `with` statements run under: a declarative record's
// bindings (values of every kind stored into one binding, the dead zone
// checked before constness, a repeated var keeping its value, the rules of
// each kind of binding side by side) and a with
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
#include <string>

using namespace Kestrone;

namespace {

using BlockAndWithRecords = KestroneTest::EnvironmentRecordTest;

// The same slot is overwritten in turn with a small integer, 2^31 (one more than a signed 32-bit
// integer holds), a fraction, an integer again and negative zero, so no stored form may leave
// traces in the next.
TEST_F(BlockAndWithRecords, OneBindingTakesValuesOfEveryKind)
{
    auto* record = new DeclarativeEnvironmentRecord();
    record->createBinding(state, name("v"), false, true, false, nullptr);
    record->initializeBinding(state, name("v"), Value(5));
    const double values[] = { 5, 2147483648.0, 1.5, 7, -0.0 };
    for (double number : values) {
        EXPECT_EQ(thrown([&](ExecutionState& s) { record->setMutableBinding(s, name("v"), Value(number)); }), "");
        Value stored = record->getBindingValue(state, name("v")).value;
        // Fatal, because asNumber() below relies on the value being a number.
        ASSERT_TRUE(stored.isNumber()) << number;
        EXPECT_EQ(stored.asNumber(), number);
        // -0.0 == 0.0 holds, so the equality check alone would miss a lost sign; only the sign bit
        // shows that negative zero was not stored as integer 0.
        EXPECT_EQ(std::signbit(stored.asNumber()), std::signbit(number)) << number;
    }
}

// The same assignment to a constant fails in two ways: before initialization with the dead zone
// error, afterwards with the constness error. Checking constness first would give the wrong
// message for the first write.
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
    // The second creation must neither fail nor reset the binding, so the 3 stored just before is
    // still read back.
    record->createBinding(state, name("w"), false, true, true, nullptr);
    EXPECT_EQ(record->getBindingValue(state, name("w")).value, Value(3));
}

// Every kind of binding a record holds side by side keeps its own rules (dead
// zone, constness, a function name's ignored sloppy assignment, deletion) and
// is found by its name alone, by name and by position.
TEST_F(BlockAndWithRecords, EveryKindOfBindingKeepsItsRules)
{
    // The three flags of createBinding are, in order, whether the binding can be deleted, whether
    // it can be assigned, and whether it is a var; the table below checks each of them. The two
    // names ending in Dead are deliberately never initialized. All eight bindings are in place
    // before the first check, so a rule leaking from one kind to another would show.
    auto* record = new DeclarativeEnvironmentRecord();
    record->defineValue(name("plain"), Value(1));
    record->createBinding(state, name("letDead"), false, true, false, nullptr);
    record->createBinding(state, name("letLive"), false, true, false, nullptr);
    record->initializeBinding(state, name("letLive"), Value(2));
    record->createBinding(state, name("constDead"), false, false, false, nullptr);
    record->createBinding(state, name("constLive"), false, false, false, nullptr);
    record->initializeBinding(state, name("constLive"), Value(3));
    record->defineFunctionName(name("own"), Value(4));
    record->createBinding(state, name("evalVar"), true, true, true, nullptr);
    record->initializeBinding(state, name("evalVar"), Value(5));
    record->createBinding(state, name("fixedVar"), false, false, true, nullptr);
    record->initializeBinding(state, name("fixedVar"), Value(6));
    // The % stands for the binding's name, which withName fills in for each case.
    const std::string dead = "1 Cannot access '%' before initialization";
    const std::string constant = "2 Assignment to constant variable '%'";
    // The reference members bound to "" refer to temporary strings; braced initialization of an
    // aggregate keeps those alive as long as the array itself. The others refer to `dead` and
    // `constant`, which must therefore be declared before the table.
    const struct {
        const char* name;
        double value; // 0: uninitialised
        bool lexical;
        const std::string& readError;
        const std::string& sloppyWriteError; // "" and value kept: ignored
        bool written;
        bool deletable;
    } cases[] = {
        { "plain", 1, false, "", "", true, false },
        { "letDead", 0, true, dead, dead, false, false },
        { "letLive", 2, true, "", "", true, false },
        { "constDead", 0, true, dead, dead, false, false },
        { "constLive", 3, true, "", constant, false, false },
        { "own", 4, false, "", "", false, false },
        { "evalVar", 5, false, "", "", true, true },
        { "fixedVar", 6, false, "", constant, false, false },
    };
    // The message is taken by value, so the shared templates stay unchanged. An empty message has
    // no % and is returned as it is, which stands for "nothing thrown".
    auto withName = [](std::string message, const char* text) {
        size_t at = message.find('%');
        return at == std::string::npos ? message : message.replace(at, 1, text);
    };
    for (const auto& entry : cases) {
        AtomicString key = name(entry.name);
        // The position is looked up once and used for the reads before and after the assignment,
        // so assigning must not move a binding.
        size_t position = record->positionOf(key);
        ASSERT_NE(position, BindingLookupResult::notFoundIndex) << entry.name;
        EXPECT_EQ(record->hasLexicalBinding(key), entry.lexical) << entry.name;
        EXPECT_EQ(record->hasBinding(state, key).isFound(), true) << entry.name;
        EXPECT_EQ(thrown([&](ExecutionState& s) { record->getBindingValue(s, key); }),
            withName(entry.readError, entry.name));
        // A position is passed together with the name expected there. The result is null while the
        // binding is in its dead zone, so a caller gets a usable pointer only when no error is
        // due.
        Value* value = record->initializedValueAt(position, key.string());
        EXPECT_EQ(value != nullptr, entry.value != 0) << entry.name;
        if (value) {
            EXPECT_EQ(*value, Value(entry.value)) << entry.name;
        }
        // Stricter than the lookup above: non-null only where a plain assignment takes effect. For
        // "own" it is null too, although assigning to it raises no error.
        EXPECT_EQ(record->assignableValueAt(position, key.string()) != nullptr, entry.written) << entry.name;
        // Another name at the same position finds nothing.
        EXPECT_EQ(record->initializedValueAt(position, name("elsewhere").string()), nullptr) << entry.name;
        // This comes after the read checks because it changes the value of the writable bindings
        // to 9. For "own" no error appears and the value stays 4.
        EXPECT_EQ(thrown([&](ExecutionState& s) { record->setMutableBinding(s, key, Value(9)); }),
            withName(entry.sloppyWriteError, entry.name));
        // Uninitialized bindings are skipped, since their lookup returns null and would be
        // dereferenced here.
        if (entry.value) {
            EXPECT_EQ(*record->initializedValueAt(position, key.string()), Value(entry.written ? 9 : entry.value))
                << entry.name;
        }
    }
    // Deleting waits for a second loop so that every check above sees the full record. Only
    // "evalVar" goes away; a refused deletion returns false and leaves the name findable.
    // Positions are looked up afresh, not reused from before a deletion.
    for (const auto& entry : cases) {
        EXPECT_EQ(record->deleteBinding(state, name(entry.name)), entry.deletable) << entry.name;
        EXPECT_EQ(record->positionOf(name(entry.name)) == BindingLookupResult::notFoundIndex, entry.deletable)
            << entry.name;
    }
}

// The unscopables object hides a name by the truth of its property, not by its presence: "hidden"
// is true there and disappears, while "falsy" is 0 and stays a binding.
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
    // The list is attached under the symbol on the object itself, which is where the record looks
    // it up.
    define(object, ObjectPropertyName(context.vmInstance()->unscopablesSymbol()), Value(unscopables));
    auto* record = new ObjectEnvironmentRecord(object);
    const struct {
        const char* name;
        bool found;
    } cases[] = { { "shown", true }, { "hidden", false }, { "falsy", true }, { "missing", false } };
    for (const auto& entry : cases) {
        EXPECT_EQ(record->hasBinding(state, name(entry.name)).isFound(), entry.found) << entry.name;
        // The lookup of a value applies the same hiding, and reports a hidden or missing name
        // through `found` without throwing.
        EXPECT_EQ(record->getBindingValue(state, name(entry.name)).found, entry.found) << entry.name;
    }
    // The record keeps no copy: the assignment has to arrive in the object, so the value is read
    // back from there.
    record->setMutableBinding(state, name("shown"), Value(9));
    EXPECT_EQ(object->get(state, ObjectPropertyName(name("shown"))).value(state, Value(object)), Value(9));
}

} // namespace
