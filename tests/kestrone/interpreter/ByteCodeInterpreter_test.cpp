/*
 * Runs small hand-assembled programs through the interpreter and checks the value they return, the
 * value they throw and the traces they leave in registers, caches and the execution state. The
 * fixture's run() finishes an assembler, executes the block in a sandbox, keeps the thrown value
 * in lastError and hands back the result; the operator helpers build four-record programs on top
 * of it. Each run overwrites lastError, so a test must look at it before the next one. The
 * global-variable tests share cache records between separately built programs, which is how they
 * see what an earlier run left behind.
 */
#include "ByteCodeAssembler.h"

#include "bytecode/ByteCodeDisassembler.h"
#include "runtime/AtomicString.h"
#include "runtime/Context.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/Object.h"

#include <cmath>
#include <set>

using namespace Kestrone;
using KestroneTest::ByteCodeAssembler;
using KestroneTest::ByteCodeRun;

namespace {

// Keeps a whole number in the double representation, so number(5) and Value(5) are different
// expectations for sameValue.
Value number(double value) { return Value::fromDoubleUnnarrowed(value); }

// Same value in the same representation: int32 and double differ, -0 differs
// from 0, and every NaN matches every NaN.
::testing::AssertionResult sameValue(const Value& expected, const Value& actual)
{
    // NaN is settled first, so the match does not depend on its bits or on how == treats it.
    if (expected.isDouble() && std::isnan(expected.asDouble()) && actual.isDouble() && std::isnan(actual.asDouble()))
        return ::testing::AssertionSuccess();
    if (expected == actual)
        return ::testing::AssertionSuccess();
    auto describe = [](const Value& value) {
        if (value.isInt32())
            return "int32 " + std::to_string(value.asInt32());
        if (value.isDouble())
            return "double " + std::to_string(value.asDouble()) + (std::signbit(value.asDouble()) ? " (negative)" : "");
        // Anything that is not a number is shown as its raw word, which is enough to tell two
        // values apart in a failure message.
        return "word " + std::to_string(value.word());
    };
    return ::testing::AssertionFailure() << "expected " << describe(expected) << ", got " << describe(actual);
}

// Fixture with the shortest programs that can exercise one record. Operands are loaded as literals
// into r0 and r1, so a case needs just an opcode and values.
class InterpreterTest : public KestroneTest::RuntimeTest {
protected:
    // Finishing rewrites the register numbers inside the block, so an assembler is passed here
    // once, after its last record and jump target are in place.
    Value run(ByteCodeAssembler& assembler, std::vector<Value> arguments = {}, Value thisValue = Value())
    {
        ByteCodeRun run { assembler.finish(), std::move(arguments), thisValue };
        SandBoxResult result = KestroneTest::runByteCode(context, run);
        // Set after successful runs too, when it is empty; tests use isEmpty() to show that
        // nothing was thrown.
        lastError = result.error;
        return result.result;
    }

    // r0 = a; r1 = b; r2 = a <op> b; return r2, with any record whose
    // operands lie as in Add (left +8, right +10, dst +12, flag +14).
    Value binary(Opcode opcode, Value a, Value b, uint16_t flag = 0)
    {
        // Three temporaries hold the two operands and the result.
        ByteCodeAssembler assembler(vm, 3);
        assembler.emit(Record::LoadLiteral(0, a));
        assembler.emit(Record::LoadLiteral(1, b));
        // StrictEquals serves as the carrier because it has the flag field as well as the three
        // registers. Its header is replaced before emit copies the record into the block; a change
        // made afterwards would not reach the code.
        Record::StrictEquals record(0, 1, 2, flag);
        record.header = static_cast<uint64_t>(opcode);
        assembler.emit(record);
        assembler.emit(Record::Return(2));
        return run(assembler);
    }

    // r0 = a; r1 = <op> r0; return r1, with any record whose operands lie as
    // in Move (source +8, dst +10).
    Value unary(Opcode opcode, Value a)
    {
        ByteCodeAssembler assembler(vm, 3);
        assembler.emit(Record::LoadLiteral(0, a));
        // Move is the carrier here, with its opcode swapped in the same way before the record is
        // copied.
        Record::Move record(0, 1);
        record.header = static_cast<uint64_t>(opcode);
        assembler.emit(record);
        assembler.emit(Record::Return(1));
        return run(assembler);
    }

    // Names placed in records have to be atoms. The assembler retains the values of LoadLiteral
    // records alone, while atoms are kept alive by the atom table.
    String* atom(const char* text) { return AtomicString(state, text).string(); }
    std::string text(const Value& value) { return value.asString()->toUTF8StdString(); }

    Value lastError;
};

// Comparing the size of the set with opcodeCount shows that no two opcodes share a handler, which
// the null check alone would miss.
TEST_F(InterpreterTest, HandlerTableIsFullOnceTheLibraryIsLoaded)
{
    std::set<void*> handlers;
    for (size_t opcode = 0; opcode < opcodeCount; opcode++) {
        EXPECT_NE(opcodeHandlerTable[opcode], nullptr) << opcodeNames[opcode];
        handlers.insert(opcodeHandlerTable[opcode]);
    }
    EXPECT_EQ(handlers.size(), opcodeCount);

    // A run whose first header word is 0 only fills the table again.
    uint64_t zero = 0;
    // The null block and null registers are acceptable because a zero header returns before either
    // is used.
    EXPECT_TRUE(ByteCodeInterpreter::interpret(&state, nullptr, reinterpret_cast<uint8_t*>(&zero), nullptr).isUndefined());
    EXPECT_EQ(handlers.size(), std::set<void*>(opcodeHandlerTable, opcodeHandlerTable + opcodeCount).size());
}

// The sum 2147483648 is one past the int32 range, so the addition must switch to a double instead
// of wrapping to -2147483648.
TEST_F(InterpreterTest, AddingOneToTheLargestInt32GivesADouble)
{
    ByteCodeAssembler assembler(vm, 3);
    assembler.emit(Record::LoadLiteral(0, Value(2147483647)));
    assembler.emit(Record::LoadLiteral(1, Value(1)));
    assembler.emit(Record::Add(0, 1, 2));
    assembler.emit(Record::Return(2));
    EXPECT_TRUE(sameValue(number(2147483648.0), run(assembler)));
}

// Besides the value, each row pins its representation. Int32 operands give an int32 where the
// result fits, as in 2 + 3, but 10 / 2 is the double 5 and 65536 * 65536 = 4294967296 has to be a
// double. A zero product with one negative operand is -0, which an int32 cannot hold.
TEST_F(InterpreterTest, BinaryOperators)
{
    Value nan = number(NAN);
    // Bitwise rows reduce their operands modulo 2 ** 32: 4294967297 becomes 1, and -2147483649
    // becomes 2147483647, which shifted right by one is 1073741823. Shift counts are taken modulo
    // 32, so 1 << 33 is 1 << 1 = 2. The powers 1 ** NaN and (-1) ** Infinity are NaN, unlike the
    // result 1 that C's pow gives.
    struct Case {
        Opcode opcode;
        Value left;
        Value right;
        Value expected;
    } cases[] = {
        { Opcode::Add, Value(2), Value(3), Value(5) },
        { Opcode::Add, number(2), Value(3), number(5) },
        { Opcode::Add, number(1.5), number(1), number(2.5) },
        { Opcode::Add, Value(true), Value(1), Value(2) },
        { Opcode::Add, Value(Value::Null), Value(Value::Undefined), nan },
        { Opcode::Subtract, Value(INT32_MIN), Value(1), number(-2147483649.0) },
        { Opcode::Subtract, Value(5), Value(7), Value(-2) },
        // Booleans, undefined and null on both sides: converted in place.
        { Opcode::Subtract, Value(false), Value(true), Value(-1) },
        { Opcode::Subtract, Value(true), Value(true), Value(0) },
        { Opcode::Subtract, Value(true), number(0.5), number(0.5) },
        { Opcode::Subtract, Value(Value::Null), Value(false), Value(0) },
        { Opcode::Subtract, Value(Value::Undefined), Value(true), nan },
        { Opcode::Multiply, Value(false), Value(-1), number(-0.0) },
        { Opcode::Divide, Value(true), Value(Value::Null), number(INFINITY) },
        { Opcode::Remainder, Value(true), Value(false), nan },
        { Opcode::Multiply, Value(65536), Value(65536), number(4294967296.0) },
        { Opcode::Multiply, Value(0), Value(-5), number(-0.0) },
        { Opcode::Multiply, Value(-5), Value(0), number(-0.0) },
        { Opcode::Multiply, Value(0), Value(5), Value(0) },
        { Opcode::Multiply, Value(-6), Value(7), Value(-42) },
        { Opcode::Multiply, number(0.5), Value(4), number(2) },
        { Opcode::Divide, Value(10), Value(2), number(5) },
        { Opcode::Divide, Value(1), Value(0), number(INFINITY) },
        { Opcode::Divide, Value(0), Value(0), nan },
        { Opcode::Remainder, Value(7), Value(3), Value(1) },
        { Opcode::Remainder, Value(-1), Value(1), number(-0.0) },
        { Opcode::Remainder, Value(1), Value(0), nan },
        { Opcode::Exponentiate, Value(2), Value(10), Value(1024) },
        { Opcode::Exponentiate, Value(1), nan, nan },
        { Opcode::Exponentiate, Value(-1), number(INFINITY), nan },
        { Opcode::BitwiseAnd, Value(12), Value(10), Value(8) },
        { Opcode::BitwiseOr, Value(12), Value(10), Value(14) },
        { Opcode::BitwiseXor, Value(12), Value(10), Value(6) },
        { Opcode::BitwiseOr, number(4294967297.0), Value(0), Value(1) },
        // Booleans, undefined and null convert without the routine.
        { Opcode::BitwiseAnd, Value(true), Value(true), Value(1) },
        { Opcode::BitwiseAnd, Value(true), Value(false), Value(0) },
        { Opcode::BitwiseOr, Value(false), Value(true), Value(1) },
        { Opcode::BitwiseXor, Value(true), Value(3), Value(2) },
        { Opcode::BitwiseOr, Value(Value::Undefined), Value(Value::Null), Value(0) },
        { Opcode::BitwiseXor, Value(Value::Undefined), Value(-1), Value(-1) },
        { Opcode::BitwiseOr, number(-0.0), Value(false), Value(0) },
        { Opcode::BitwiseAnd, nan, Value(true), Value(0) },
        { Opcode::ShiftLeft, Value(true), Value(31), Value(INT32_MIN) },
        { Opcode::ShiftRightSigned, number(-2147483649.0), Value(true), Value(1073741823) },
        { Opcode::ShiftLeft, Value(1), Value(33), Value(2) },
        { Opcode::ShiftLeft, Value(1), Value(31), Value(INT32_MIN) },
        { Opcode::ShiftRightSigned, Value(-8), Value(1), Value(-4) },
        { Opcode::ShiftRightUnsigned, Value(16), Value(2), Value(4) },
        { Opcode::ShiftRightUnsigned, Value(-1), Value(0), number(4294967295.0) },
        { Opcode::LessThan, Value(1), Value(2), Value(true) },
        { Opcode::LessThan, nan, Value(1), Value(false) },
        { Opcode::LessThan, Value(1), nan, Value(false) },
        { Opcode::GreaterThanOrEqual, nan, Value(1), Value(false) },
        { Opcode::GreaterThanOrEqual, Value(2), number(2), Value(true) },
        { Opcode::LessThanOrEqual, Value(3), Value(2), Value(false) },
        { Opcode::GreaterThan, Value(Value::Null), Value(-1), Value(true) },
        { Opcode::LooseEquals, Value(1), number(1), Value(true) },
        { Opcode::LooseEquals, Value(Value::Null), Value(Value::Undefined), Value(true) },
        { Opcode::StrictEquals, Value(Value::Null), Value(Value::Undefined), Value(false) },
        { Opcode::StrictEquals, nan, nan, Value(false) },
        { Opcode::StrictEquals, number(-0.0), Value(0), Value(true) },
    };
    // The printed case number is the row's index in the table, since many rows share an opcode.
    for (const Case& c : cases)
        EXPECT_TRUE(sameValue(c.expected, binary(c.opcode, c.left, c.right)))
            << opcodeNames[static_cast<unsigned>(c.opcode)] << " case " << (&c - cases);
}

// The last argument is the record's negate flag; with 1 the same comparison answers for != and
// !==.
TEST_F(InterpreterTest, EqualityWithNegateGivesTheOppositeResult)
{
    EXPECT_TRUE(sameValue(Value(true), binary(Opcode::StrictEquals, Value(1), Value(2), 1)));
    EXPECT_TRUE(sameValue(Value(false), binary(Opcode::StrictEquals, Value(1), Value(1), 1)));
    EXPECT_TRUE(sameValue(Value(false), binary(Opcode::LooseEquals, Value(Value::Null), Value(Value::Undefined), 1)));
}

// Two strings compare by their characters, so "10" is less than "9", while a number on either side
// makes the comparison numeric and 10 < "9" is false. ConcatStrings turns both operands into text,
// giving "truenull" where Add would compute 1 + 0. Bitwise operators convert strings to numbers
// first: "12" & 10 is 8.
TEST_F(InterpreterTest, StringOperands)
{
    String* a = ascii("a");
    EXPECT_EQ(text(binary(Opcode::Add, Value(a), Value(1))), "a1");
    EXPECT_EQ(text(binary(Opcode::Add, Value(2), Value(a))), "2a");
    EXPECT_EQ(text(binary(Opcode::ConcatStrings, Value(true), Value(Value::Null))), "truenull");
    EXPECT_TRUE(sameValue(Value(true), binary(Opcode::LessThan, Value(ascii("10")), Value(ascii("9")))));
    EXPECT_TRUE(sameValue(Value(false), binary(Opcode::LessThan, Value(10), Value(ascii("9")))));
    EXPECT_TRUE(sameValue(Value(8), binary(Opcode::BitwiseAnd, Value(ascii("12")), Value(10))));
    EXPECT_TRUE(sameValue(Value(1), binary(Opcode::BitwiseAnd, Value(true), Value(ascii("3")))));
    EXPECT_TRUE(sameValue(Value(7), binary(Opcode::BitwiseOr, Value(ascii("6")), Value(true))));
    EXPECT_TRUE(sameValue(Value(true), binary(Opcode::LooseEquals, Value(ascii("1")), Value(1))));
}

// ToNumber narrows the double 5 to an int32 but leaves -0 a double, since narrowing would lose its
// sign. Negating 0, false or null must likewise give the double -0. BitwiseNot truncates first, so
// 1.5 becomes 1 and then -2.
TEST_F(InterpreterTest, UnaryOperators)
{
    Value nan = number(NAN);
    // Results at the edge of the int32 range are expected as doubles. That includes the decrement
    // of -2147483647, whose result -2147483648 would still fit an int32 and is pinned as a double
    // all the same.
    struct Case {
        Opcode opcode;
        Value operand;
        Value expected;
    } cases[] = {
        { Opcode::Increment, Value(INT32_MAX), number(2147483648.0) },
        { Opcode::Increment, Value(41), Value(42) },
        { Opcode::Increment, number(1.5), number(2.5) },
        { Opcode::Decrement, Value(-INT32_MAX), number(-2147483648.0) },
        { Opcode::Decrement, Value(INT32_MIN), number(-2147483649.0) },
        { Opcode::Decrement, Value(Value::Null), Value(-1) },
        { Opcode::ToNumber, Value(ascii("5")), Value(5) },
        { Opcode::ToNumber, number(-0.0), number(-0.0) },
        { Opcode::ToNumber, number(5), Value(5) },
        { Opcode::ToNumber, Value(Value::Undefined), nan },
        { Opcode::ToNumber, Value(true), Value(1) },
        { Opcode::Negate, Value(INT32_MIN), number(2147483648.0) },
        { Opcode::Negate, Value(Value::Null), number(-0.0) },
        { Opcode::Negate, Value(true), Value(-1) },
        { Opcode::Negate, Value(false), number(-0.0) },
        { Opcode::Negate, Value(0), number(-0.0) },
        { Opcode::Negate, Value(ascii("3")), Value(-3) },
        { Opcode::LogicalNot, Value(0), Value(true) },
        { Opcode::LogicalNot, Value(String::emptyString()), Value(true) },
        { Opcode::LogicalNot, number(0.5), Value(false) },
        { Opcode::BitwiseNot, Value(5), Value(-6) },
        { Opcode::BitwiseNot, number(1.5), Value(-2) },
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameValue(c.expected, unary(c.opcode, c.operand)))
            << opcodeNames[static_cast<unsigned>(c.opcode)] << " case " << (&c - cases);
}

// The old value has to be the converted number and not the operand itself: for "5" the expression
// x++ yields the number 5 and stores 6.
TEST_F(InterpreterTest, PostfixOperatorsKeepTheNumericOldValue)
{
    struct Case {
        bool increment;
        Value operand;
        Value old;
        Value updated;
    } cases[] = {
        { true, Value(ascii("5")), Value(5), Value(6) },
        { true, Value(INT32_MAX), Value(INT32_MAX), number(2147483648.0) },
        { false, Value(Value::Undefined), number(NAN), number(NAN) },
        { false, Value(true), Value(1), Value(0) },
    };
    for (const Case& c : cases) {
        ByteCodeAssembler assembler(vm, 4);
        assembler.emit(Record::LoadLiteral(0, c.operand));
        if (c.increment)
            assembler.emit(Record::IncrementKeepOld(0, 1, 2));
        else
            assembler.emit(Record::DecrementKeepOld(0, 1, 2));
        assembler.emit(Record::Return(1));
        // The run is made by hand rather than through run(), because the old value lies in r2 and
        // is read from the register file after the program has returned the new value from r1.
        ByteCodeRun byteCode { assembler.finish(), {}, Value() };
        SandBoxResult result = KestroneTest::runByteCode(context, byteCode);
        EXPECT_TRUE(sameValue(c.updated, result.result)) << "case " << (&c - cases);
        EXPECT_TRUE(sameValue(c.old, byteCode.registers[2])) << "case " << (&c - cases);
    }
}

// One program shape serves every jump record, with the tested value in r0. The records that
// compare take their right operand from r2, so they compare the value with 1.
TEST_F(InterpreterTest, ConditionalJumps)
{
    // Runs `r0 = value; <jump to T>; return 0; T: return 1` and answers
    // whether it jumped.
    auto withValue = [&](Value value, auto record) {
        // r1 and r2 hold the two possible answers, 0 for falling through and 1 for jumping. r2
        // doubles as the right operand of the comparing jumps and must stay 1.
        ByteCodeAssembler assembler(vm, 3);
        assembler.emit(Record::LoadLiteral(0, value));
        assembler.emit(Record::LoadLiteral(1, Value(0)));
        assembler.emit(Record::LoadLiteral(2, Value(1)));
        size_t jump = assembler.emit(record);
        assembler.emit(Record::Return(1));
        // The target is patched in afterwards because its position is known once the fall-through
        // Return has been added. The member is named through the type of the record, so any record
        // with a target field fits.
        assembler.setTarget(jump, &decltype(record)::target, assembler.here());
        assembler.emit(Record::Return(2));
        return run(assembler) == Value(1);
    };
    EXPECT_TRUE(withValue(Value(), Record::Jump(0)));

    // The second argument of JumpIfNullish reverses the test: with 1 it jumps for values that are
    // neither null nor undefined.
    Value nullish[] = { Value(Value::Null), Value(Value::Undefined) };
    // These values are falsy without being nullish, which keeps the two kinds of test apart:
    // JumpIfFalse takes the jump and the plain JumpIfNullish does not.
    Value other[] = { Value(false), Value(0), Value(String::emptyString()), number(NAN) };
    for (Value value : nullish) {
        EXPECT_TRUE(withValue(value, Record::JumpIfNullish(0, 0, 0)));
        EXPECT_FALSE(withValue(value, Record::JumpIfNullish(0, 1, 0)));
    }
    for (Value value : other) {
        EXPECT_FALSE(withValue(value, Record::JumpIfNullish(0, 0, 0)));
        EXPECT_TRUE(withValue(value, Record::JumpIfNullish(0, 1, 0)));
        EXPECT_TRUE(withValue(value, Record::JumpIfFalse(0, 0)));
        EXPECT_FALSE(withValue(value, Record::JumpIfTrue(0, 0)));
    }
    EXPECT_TRUE(withValue(Value(-1), Record::JumpIfTrue(0, 0)));
    // The string "0" is truthy because it has a character, although its numeric value is 0.
    EXPECT_TRUE(withValue(Value(ascii("0")), Record::JumpIfTrue(0, 0)));

    // JumpOnEquality jumps when the equality differs from its jump-when byte;
    // JumpIfNotRelation when the relation is false.
    EXPECT_TRUE(withValue(Value(1), Record::JumpOnEquality(0, 0, 2, 1, 0)));
    // The fourth argument asks for strict equality and the fifth is the jump-when byte. Here 1 ===
    // 1 is true, equals the byte 1 and falls through; with the byte 0 the same comparison jumps.
    EXPECT_FALSE(withValue(Value(1), Record::JumpOnEquality(0, 0, 2, 1, 1)));
    EXPECT_FALSE(withValue(Value(3), Record::JumpOnEquality(0, 0, 2, 1, 0)));
    EXPECT_TRUE(withValue(Value(3), Record::JumpOnEquality(0, 0, 2, 1, 1)));
    EXPECT_TRUE(withValue(number(1), Record::JumpOnEquality(0, 0, 2, 0, 0)));
    EXPECT_TRUE(withValue(Value(ascii("1")), Record::JumpOnEquality(0, 0, 2, 0, 0)));
    EXPECT_FALSE(withValue(Value(ascii("1")), Record::JumpOnEquality(0, 0, 2, 1, 0)));
    // With the fourth argument 0 the relation is <, so 0 < 1 holds and execution falls through,
    // while 1 < 1 fails and jumps. With 1 it is <=, and 1 <= 1 holds.
    EXPECT_FALSE(withValue(Value(0), Record::JumpIfNotRelation(0, 0, 2, 0, 0)));
    EXPECT_TRUE(withValue(Value(1), Record::JumpIfNotRelation(0, 0, 2, 0, 0)));
    EXPECT_FALSE(withValue(Value(1), Record::JumpIfNotRelation(0, 0, 2, 1, 0)));
    // A comparison with NaN is false, so the jump is taken; a loop with such a condition ends
    // instead of running on.
    EXPECT_TRUE(withValue(number(NAN), Record::JumpIfNotRelation(0, 0, 2, 1, 0)));
    EXPECT_FALSE(withValue(Value(ascii("0")), Record::JumpIfNotRelation(0, 0, 2, 0, 0)));
}

// Finishing lays the registers out as two temporaries, four variable slots and one literal: sum
// becomes r4, i becomes r5 and the limit r6. Variable slot 0 belongs to this, which is why the
// test starts at slot 2.
TEST_F(InterpreterTest, LoopOverVariableAndLiteralSlots)
{
    // sum = 0; for (i = 1; i <= 100; i++) sum += i; return sum, with i and
    // sum in variable slots and 100 in a literal slot.
    ByteCodeAssembler assembler(vm, 2, 4);
    uint16_t sum = ByteCodeAssembler::variableSlot(2);
    uint16_t i = ByteCodeAssembler::variableSlot(3);
    uint16_t limit = assembler.literalSlot(Value(100));
    assembler.emit(Record::LoadLiteral(sum, Value(0)));
    assembler.emit(Record::LoadLiteral(i, Value(1)));
    size_t loop = assembler.here();
    // The exit position is not known yet, so the target is a placeholder until setTarget. The
    // relation is i <= 100, and the jump leaves the loop when i reaches 101; the sum is then 100 *
    // 101 / 2 = 5050.
    size_t exit = assembler.emit(Record::JumpIfNotRelation(0, i, limit, 1, 0));
    assembler.emit(Record::Add(sum, i, sum));
    assembler.emit(Record::Increment(i, i));
    // A backward jump needs no patching, since the loop's start was noted before its first record.
    assembler.emit(Record::Jump(loop));
    assembler.setTarget(exit, &Record::JumpIfNotRelation::target, assembler.here());
    assembler.emit(Record::Return(sum));
    EXPECT_TRUE(sameValue(Value(5050), run(assembler)));
}

// The returned number combines three checks: r0 takes 20 from the second argument, adds this for
// 120, and then adds the result of a comparison on the absent argument.
TEST_F(InterpreterTest, ArgumentsAndThis)
{
    ByteCodeAssembler assembler(vm, 3);
    assembler.emit(Record::LoadArgument(0, 1));
    // Index 5 lies past the two arguments given, so the load must produce undefined and not read
    // beyond the array.
    assembler.emit(Record::LoadArgument(1, 5));
    assembler.emit(Record::Move(ByteCodeAssembler::variableSlot(0), 2));
    assembler.emit(Record::LoadLiteral(ByteCodeAssembler::variableSlot(1), Value(0)));
    // [second argument, sixth argument (absent), this]
    assembler.emit(Record::Add(0, 2, 0));
    // Undefined is strictly equal to itself, so r1 becomes true and adds 1 below; a NaN in its
    // place would add 0.
    assembler.emit(Record::StrictEquals(1, 1, 1, 0));
    assembler.emit(Record::Add(0, 1, 0));
    assembler.emit(Record::Return(0));
    // 20 + 100 + (undefined === undefined)
    EXPECT_TRUE(sameValue(Value(121), run(assembler, { Value(10), Value(20) }, Value(100))));
}

// Packs what the callee received into one number: hundreds for the argument count, plus this if it
// is an int32 or -1 if not, plus the last argument. A given last argument must be an int32. Two
// arguments ending in 9 without a this give 200 - 1 + 9 = 208.
Value returnArgumentCountPlusThis(ExecutionState&, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return Value(static_cast<int32_t>(argc) * 100 + (thisValue.isInt32() ? thisValue.asInt32() : -1)
        + (argc ? argv[argc - 1].asInt32() : 0));
}

TEST_F(InterpreterTest, CallsPassThisAndArguments)
{
    auto* function = new NativeFunctionObject(state,
        NativeFunctionInfo { NativeFunctionInfo::Strict, AtomicString(state, "f", 1), returnArgumentCountPlusThis, 0 });
    ByteCodeAssembler assembler(vm, 6);
    assembler.emit(Record::LoadLiteral(0, Value(function)));
    assembler.emit(Record::LoadLiteral(1, Value(7)));
    assembler.emit(Record::LoadLiteral(2, Value(8)));
    assembler.emit(Record::LoadLiteral(3, Value(9)));
    // Arguments are read from consecutive registers: starting at r2 with a count of 2 passes 8 and
    // 9, and the result goes to r4. No receiver is given, so the callee sees no int32 this.
    assembler.emit(Record::CallFunction(0, 2, 4, 2));
    // The receiver comes from r1 and the callee from r0. With a count of 1 the 9 in r3 must not be
    // passed, or the sum would change.
    assembler.emit(Record::CallMethod(1, 0, 2, 5, 1));
    assembler.emit(Record::Add(4, 5, 4));
    assembler.emit(Record::Return(4));
    // CallFunction: 200 - 1 + 9; CallMethod: 100 + 7 + 8.
    EXPECT_TRUE(sameValue(Value(208 + 115), run(assembler)));
}

// Kept outside the test because the native callee is a plain function pointer and cannot capture a
// local variable.
const uint8_t* recordSeenByCallee;

// The parent of the callee's state is the state of the interpreter run, and its slot leads to that
// run's program counter. The pointer is read during the call, while the slot is still in place; a
// null slot is recorded as null.
Value rememberCallerRecord(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    uint8_t** slot = state.parent()->programCounterSlot();
    recordSeenByCallee = slot ? *slot : nullptr;
    return Value();
}

// Native code called from byte code can find the record being executed through the caller's state.
// The slot belongs to the run and has to be put back when the run ends.
TEST_F(InterpreterTest, TheStateShowsTheCurrentRecordWhileTheRunLasts)
{
    auto* function = new NativeFunctionObject(
        state, NativeFunctionInfo { NativeFunctionInfo::Strict, AtomicString(state, "f", 1), rememberCallerRecord, 0 });
    ByteCodeAssembler assembler(vm, 2);
    assembler.emit(Record::LoadLiteral(0, Value(function)));
    size_t call = assembler.emit(Record::CallFunction(0, 1, 1, 0));
    assembler.emit(Record::Return(1));
    ByteCodeBlock* block = assembler.finish();
    ByteCodeRun byteCode { block, {}, Value() };
    // Cleared first, so that a callee that was not reached cannot pass on an old pointer.
    recordSeenByCallee = nullptr;
    KestroneTest::runByteCode(context, byteCode);
    // The callee must see the CallFunction record itself and not the one after it. The position
    // returned by emit still holds after finishing, as relocation changes register numbers without
    // moving records.
    EXPECT_EQ(recordSeenByCallee, block->code() + call);

    // A run leaves the state as it found it.
    ExecutionState outer(&context);
    uint8_t* outerCounter = nullptr;
    // The outer state gets a recognisable slot of its own, so the last check can tell a restored
    // slot from one that was cleared or left pointing into the finished run.
    outer.setProgramCounterSlot(&outerCounter);
    ByteCodeAssembler inner(vm, 1);
    inner.emit(Record::Return(0));
    ByteCodeBlock* innerBlock = inner.finish();
    Value registers[3];
    ByteCodeInterpreter::interpret(&outer, innerBlock, innerBlock->code(), registers);
    EXPECT_EQ(outer.programCounterSlot(), &outerCounter);
}

// Primitives and a plain object must both fail with a TypeError when called.
TEST_F(InterpreterTest, CallingANonFunctionIsATypeError)
{
    Value callees[] = { Value(1), Value(Value::Undefined), Value(true), Value(new Object(state)) };
    for (Value callee : callees) {
        ByteCodeAssembler assembler(vm, 2);
        assembler.emit(Record::LoadLiteral(0, callee));
        assembler.emit(Record::CallFunction(0, 1, 1, 0));
        assembler.emit(Record::Return(1));
        run(assembler);
        KestroneTest::ThrownError thrown = describeThrown(lastError);
        EXPECT_EQ(thrown.code, ErrorCode::TypeError);
        // The wording is checked for primitives; for an object just the kind of error is pinned.
        if (!callee.isObject()) {
            EXPECT_EQ(thrown.message, "Callee is not a function object");
        }
    }
}

// Returns a new object whatever the arguments are. Wrapped in a function with no flags it can be
// called but not constructed, so Construct has to refuse it before this body runs.
Value makeObjectWithArgumentCount(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    return Value(new Object(state));
}

// A constructor whose objects record the argument count and whether
// new.target was the constructor itself.
class RecordingConstructor : public Object {
public:
    explicit RecordingConstructor(ExecutionState& state)
        : Object(state)
    {
    }
    bool isCallable() const override { return true; }
    bool isConstructor() const override { return true; }
    // Comparing newTarget with this tests for the same object, so passing some other constructor
    // would show as false.
    Value construct(ExecutionState& state, size_t argc, Value*, Object* newTarget) override
    {
        Object* object = new Object(state);
        object->set(state, ObjectPropertyName(AtomicString(state, "count")), Value(static_cast<int32_t>(argc)));
        object->set(state, ObjectPropertyName(AtomicString(state, "constructed")), Value(newTarget == this));
        return Value(object);
    }
};

// Callees that cannot be constructed must give a TypeError, and a native function is named in the
// message while other values are described in general terms.
TEST_F(InterpreterTest, ConstructPassesArgumentsAndNewTarget)
{
    struct Case {
        Value callee;
        const char* error;
    } cases[] = {
        { Value(new RecordingConstructor(state)), nullptr },
        { Value(new NativeFunctionObject(state, NativeFunctionInfo { 0, AtomicString(state, "plain"), makeObjectWithArgumentCount, 0 })),
            "plain is not a constructor" },
        { Value(7), "Callee is not a constructor" },
        { Value(new Object(state)), "Callee is not a constructor" },
    };
    for (const Case& c : cases) {
        ByteCodeAssembler assembler(vm, 4);
        assembler.emit(Record::LoadLiteral(0, c.callee));
        // Calls r0 with two arguments starting at r1 and puts the new object in r3. The argument
        // registers are not loaded, since the constructor looks at their count and not at their
        // values.
        assembler.emit(Record::Construct(0, 1, 2, 3));
        assembler.emit(Record::GetNamedProperty(0, 0, atom("count"), 3, 1));
        assembler.emit(Record::GetNamedProperty(0, 0, atom("constructed"), 3, 2));
        // The count 2 plus true as 1 gives 3; a wrong new.target would leave 2. For the callees
        // that fail, execution does not get this far.
        assembler.emit(Record::Add(1, 2, 1));
        assembler.emit(Record::Return(1));
        Value result = run(assembler);
        if (!c.error) {
            EXPECT_TRUE(sameValue(Value(3), result));
            continue;
        }
        KestroneTest::ThrownError thrown = describeThrown(lastError);
        EXPECT_EQ(thrown.code, ErrorCode::TypeError);
        EXPECT_EQ(thrown.message, c.error);
    }
}

// Throw hands over the value unchanged, even a bare number, whereas ThrowError builds an error
// object and puts the name in place of %s. Both end the run, so neither program needs a Return.
TEST_F(InterpreterTest, ThrowAndThrowError)
{
    ByteCodeAssembler throwing(vm, 1);
    throwing.emit(Record::LoadLiteral(0, Value(42)));
    throwing.emit(Record::Throw(0));
    run(throwing);
    EXPECT_EQ(lastError, Value(42));

    ByteCodeAssembler error(vm, 1);
    error.emit(Record::ThrowError(ErrorCode::ReferenceError, "%s is not defined", atom("missing")));
    run(error);
    KestroneTest::ThrownError thrown = describeThrown(lastError);
    EXPECT_EQ(thrown.code, ErrorCode::ReferenceError);
    EXPECT_EQ(thrown.message, "missing is not defined");
}

// The operand is taken from r0 here; the form that looks a name up instead is tested with name
// resolution below. A callable object must answer "function" although it is an object too.
TEST_F(InterpreterTest, TypeOfValues)
{
    struct Case {
        Value value;
        const char* expected;
    } cases[] = {
        { Value(), "undefined" },
        { Value(Value::Null), "object" },
        { Value(false), "boolean" },
        { number(1.5), "number" },
        { Value(ascii("x")), "string" },
        { Value(new Object(state)), "object" },
        { Value(new NativeFunctionObject(state, NativeFunctionInfo { 0, AtomicString(state, "f", 1), returnArgumentCountPlusThis, 0 })),
            "function" },
    };
    for (const Case& c : cases) {
        ByteCodeAssembler assembler(vm, 2);
        assembler.emit(Record::LoadLiteral(0, c.value));
        assembler.emit(Record::TypeOf(0, 1, String::emptyString()));
        assembler.emit(Record::Return(1));
        EXPECT_EQ(text(run(assembler)), c.expected);
    }
}

// A property written by name is read by key and the other way round, which shows that both kinds
// of access reach the same storage. With x and y both 5, the result is 10.
TEST_F(InterpreterTest, NamedAndKeyedPropertyAccess)
{
    ByteCodeAssembler assembler(vm, 4);
    assembler.emit(Record::NewObject(0, 0xFFFF));
    assembler.emit(Record::LoadLiteral(1, Value(5)));
    assembler.emit(Record::SetNamedProperty(0, 1, atom("x"), nullptr, 0, 0, 0));
    assembler.emit(Record::LoadLiteral(2, Value(ascii("x"))));
    assembler.emit(Record::GetByValue(0, 2, 3));
    assembler.emit(Record::LoadLiteral(2, Value(ascii("y"))));
    // Stores r3, the 5 just read from x, under the key "y".
    assembler.emit(Record::SetByValue(0, 2, 3));
    assembler.emit(Record::GetNamedProperty(0, 0, atom("y"), 0, 1));
    assembler.emit(Record::Add(1, 3, 1));
    assembler.emit(Record::Return(1));
    EXPECT_TRUE(sameValue(Value(10), run(assembler)));

    // A write to a primitive string adds nothing to the temporary wrapper.
    ByteCodeAssembler primitive(vm, 3);
    primitive.emit(Record::LoadLiteral(0, Value(ascii("text"))));
    primitive.emit(Record::LoadLiteral(1, Value(1)));
    primitive.emit(Record::SetNamedProperty(0, 1, atom("extra"), nullptr, 0, 0, 0));
    primitive.emit(Record::GetNamedProperty(0, 0, atom("extra"), 0, 2));
    primitive.emit(Record::Return(2));
    EXPECT_TRUE(run(primitive).isUndefined());
    // The write is dropped silently; an error here would also leave the result undefined, so the
    // empty lastError is what tells the two apart.
    EXPECT_TRUE(lastError.isEmpty());

    ByteCodeAssembler undefinedBase(vm, 2);
    // r0 was not loaded and starts as undefined, so the write has no object to go to and must
    // throw.
    undefinedBase.emit(Record::SetNamedProperty(0, 1, atom("x"), nullptr, 0, 0, 0));
    undefinedBase.emit(Record::Return(0));
    run(undefinedBase);
    EXPECT_EQ(describeThrown(lastError).code, ErrorCode::TypeError);
}

// Loads and stores are separate programs, but each takes the cache record that the context holds
// for the name. What one run caches is therefore what the next run meets, and tests can look at
// the record in between.
class GlobalVariableTest : public InterpreterTest {
protected:
    GlobalVariableCacheRecord* cache(const char* name) { return context.findOrCreateGlobalVariableCache(atom(name)); }

    Value load(const char* name)
    {
        ByteCodeAssembler assembler(vm, 1);
        assembler.emit(Record::LoadGlobal(0, cache(name)));
        assembler.emit(Record::Return(0));
        return run(assembler);
    }
    Value store(const char* name, Value value)
    {
        ByteCodeAssembler assembler(vm, 1);
        assembler.emit(Record::LoadLiteral(0, value));
        assembler.emit(Record::StoreGlobal(0, cache(name)));
        assembler.emit(Record::Return(0));
        return run(assembler);
    }
    // Declarations and values are two lists that share an index, so both must grow together. The
    // empty value marks a variable that is declared but not yet initialised, which makes reading
    // it an error.
    void declareLexical(const char* name, bool isMutable)
    {
        context.globalLexicalDeclarations().append({ atom(name), isMutable ? GlobalLexicalDeclaration::isMutable : 0 });
        context.globalLexicalValues().append(StoredValue(Value(Value::EmptyValue)));
    }
    // The flags decide whether the property is writable, and with that whether its slot may be
    // cached.
    void defineGlobal(const char* name, Value value, uint32_t flags)
    {
        context.globalObject()->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, name)),
            ObjectPropertyDescriptor(value, flags));
    }
};

// A cached slot is valid for as long as the structure in the cache record is the global object's
// current one. The first load fills the record, and later accesses can go straight to the slot.
TEST_F(GlobalVariableTest, WritableGlobalsAreCachedAndReadThroughTheirSlot)
{
    defineGlobal("answer", Value(41), ObjectPropertyDescriptor::AllPresent);
    // SIZE_MAX in the index means that no lexical declaration was found for the name.
    EXPECT_EQ(cache("answer")->lexicalIndex, SIZE_MAX);
    EXPECT_TRUE(sameValue(Value(41), load("answer")));
    EXPECT_EQ(cache("answer")->structure, context.globalObject()->structure());
    store("answer", number(42.5));
    EXPECT_TRUE(sameValue(number(42.5), load("answer")));
    // Reading through the ordinary property path shows that the cached store changed the object
    // itself and not a copy in the cache.
    EXPECT_TRUE(sameValue(number(42.5), context.globalObject()->get(state, ObjectPropertyName(AtomicString(state, "answer"))).value(state, Value(context.globalObject()))));

    // A new global property changes the structure: the slot is not used
    // again until the slow path caches it anew.
    defineGlobal("other", Value(1), ObjectPropertyDescriptor::AllPresent);
    EXPECT_NE(cache("answer")->structure, context.globalObject()->structure());
    EXPECT_TRUE(sameValue(number(42.5), load("answer")));
}

TEST_F(GlobalVariableTest, AnEmptyCacheIsNotTakenForALexicalDeclaration)
{
    // Read-only globals stay uncached: their cache is empty (-1) with a null
    // structure, which is also what a cached lexical declaration has.
    declareLexical("declared", true);
    defineGlobal("fixed", Value(3), ObjectPropertyDescriptor::ValuePresent);
    // The second pass meets the record that the first one left. It must take the slow path again
    // and not treat the null structure as a sign of a lexical variable, whose index would then be
    // SIZE_MAX.
    for (int pass = 0; pass < 2; pass++) {
        EXPECT_TRUE(sameValue(Value(3), load("fixed")));
        EXPECT_EQ(cache("fixed")->lexicalIndex, SIZE_MAX);
        EXPECT_EQ(cache("fixed")->structure, nullptr);
    }
    load("nowhere");
    KestroneTest::ThrownError thrown = describeThrown(lastError);
    EXPECT_EQ(thrown.code, ErrorCode::ReferenceError);
    EXPECT_EQ(thrown.message, "nowhere is not defined");
}

// Lexical variables are found by index and go through three stages: declared, initialised, and
// then assigned if they are mutable. The constant was declared first and so has index 0.
TEST_F(GlobalVariableTest, LexicalDeclarations)
{
    declareLexical("constant", false);
    declareLexical("variable", true);
    load("constant");
    EXPECT_EQ(describeThrown(lastError).message, "Cannot access 'constant' before initialization");

    ByteCodeAssembler initialize(vm, 1);
    initialize.emit(Record::LoadLiteral(0, Value(7)));
    // Initialising writes the constant as well, which an ordinary store refuses later in this
    // test.
    initialize.emit(Record::InitializeGlobalLexical(0, atom("constant")));
    initialize.emit(Record::InitializeGlobalLexical(0, atom("variable")));
    initialize.emit(Record::Return(0));
    run(initialize);
    // The first pass can fill the cache and the second reads through it, and both must give the
    // same value.
    for (int pass = 0; pass < 2; pass++)
        EXPECT_TRUE(sameValue(Value(7), load("constant")));
    EXPECT_EQ(cache("constant")->lexicalIndex, 0u);

    store("constant", Value(8));
    KestroneTest::ThrownError thrown = describeThrown(lastError);
    EXPECT_EQ(thrown.code, ErrorCode::TypeError);
    EXPECT_EQ(thrown.message, "Assignment to constant variable 'constant'");
    // Stores are repeated for the same reason, with 0 and then 1, so a store that failed to reach
    // the variable on the second pass would show.
    for (int pass = 0; pass < 2; pass++) {
        store("variable", Value(pass));
        EXPECT_TRUE(sameValue(Value(pass), load("variable")));
    }
}

TEST_F(GlobalVariableTest, SloppyStoreCreatesAGlobalProperty)
{
    store("created", Value(9));
    EXPECT_TRUE(lastError.isEmpty());
    EXPECT_TRUE(sameValue(Value(9), load("created")));
}

// Relocation works in place on the block, so the first listing has to be taken before finish().
// The variable's generator number then turns into r3: two temporaries, then index 1. Jump targets
// are shown as positions both times, and 0xFFFF still means no value.
TEST_F(InterpreterTest, DisassemblyShowsPositionsBeforeAndAfterRelocation)
{
    ByteCodeAssembler assembler(vm, 2, 2);
    assembler.emit(Record::LoadLiteral(ByteCodeAssembler::variableSlot(1), Value(7)));
    size_t jump = assembler.emit(Record::JumpIfFalse(0, 0));
    assembler.emit(Record::Return(0xFFFF));
    // The target is 24 + 24 + 16 = 64, the sizes of the two records before the first Return and of
    // that Return.
    assembler.setTarget(jump, &Record::JumpIfFalse::target, assembler.here());
    assembler.emit(Record::Return(ByteCodeAssembler::variableSlot(1)));
    std::string before = disassembleByteCode(assembler.block());
    EXPECT_EQ(before,
        "0000 LoadLiteral dst=r32768 value=7\n"
        "0024 JumpIfFalse target=@64 condition=r0\n"
        "0048 Return value=none\n"
        "0064 Return value=r32768\n");
    std::string after = disassembleByteCode(assembler.finish());
    EXPECT_EQ(after,
        "0000 LoadLiteral dst=r3 value=7\n"
        "0024 JumpIfFalse target=@64 condition=r0\n"
        "0048 Return value=none\n"
        "0064 Return value=r3\n");
}

} // namespace

namespace {

class NameResolutionTest : public InterpreterTest {
protected:
    String* atom(const char* text) { return AtomicString(state, text).string(); }
};

// Looking a name up in separate steps lets a store use the place that was resolved before its
// right-hand side was computed.
TEST_F(NameResolutionTest, NamesResolvedAtRunTimeGoThroughTheGlobalRecord)
{
    // A sloppy store of an unresolvable name creates a global; reads, depths
    // and stores at a depth then find it.
    ByteCodeAssembler assembler(vm, 3);
    assembler.emit(Record::LoadLiteral(0, Value(7)));
    assembler.emit(Record::StoreIdentifier(0, atom("byName")));
    // Puts the depth at which the name was found into r1, and the store below uses it to reach the
    // same variable.
    assembler.emit(Record::ResolveNameDepth(atom("byName"), 1));
    assembler.emit(Record::LoadLiteral(0, Value(8)));
    assembler.emit(Record::StoreIdentifierAtDepth(1, 0, atom("byName")));
    assembler.emit(Record::LoadIdentifier(2, atom("byName")));
    // Adding the depth to the value checks both at once: 0 for the global record plus the 8 just
    // stored gives 8.
    assembler.emit(Record::Add(2, 1, 2));
    assembler.emit(Record::Return(2));
    EXPECT_TRUE(sameValue(run(assembler), Value(8)));

    ByteCodeAssembler depth(vm, 1);
    // An unknown name gives depth -1 instead of an error; reading the same name, as the next
    // program does, throws.
    depth.emit(Record::ResolveNameDepth(atom("nowhereAtAll"), 0));
    depth.emit(Record::Return(0));
    EXPECT_TRUE(sameValue(run(depth), Value(-1)));

    ByteCodeAssembler missing(vm, 1);
    missing.emit(Record::LoadIdentifier(0, atom("nowhereAtAll")));
    missing.emit(Record::Return(0));
    run(missing);
    EXPECT_EQ(describeThrown(lastError).message, "nowhereAtAll is not defined");

    ByteCodeAssembler typeOf(vm, 1);
    // With no operand register the record resolves the name itself. That lets typeof answer
    // "undefined" for an unknown name, where loading the name first would throw.
    typeOf.emit(Record::TypeOf(ByteCodeGenerator::noRegister, 0, atom("nowhereAtAll")));
    typeOf.emit(Record::Return(0));
    EXPECT_EQ(run(typeOf).asString()->toUTF8StdString(), "undefined");
}

} // namespace
