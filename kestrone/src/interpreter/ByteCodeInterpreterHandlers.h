// The handlers of the interpreter loop, included inside the loop's function.
// The including function defines programCounter (uint8_t*), state
// (ExecutionState*), block and registerFile, and the two dispatch macros:
// KESTRONE_DEFINE_OPCODE(Name) opens a handler and KESTRONE_NEXT_INSTRUCTION()
// jumps to the handler of the record at programCounter. The library's loop
// threads through handler addresses; a switch over opcode numbers can include
// the same handlers (the dispatch benchmark does).

// A loop may run plain calls of script functions itself: it then defines
// KESTRONE_ENTER_SCRIPT_CALL(target, receiver, argc, argv, result, next)
// and KESTRONE_ENTER_SCRIPT_CONSTRUCT(callee, argc, argv, result, next),
// which go on in the callee when it takes the call, and
// KESTRONE_ENTER_FORWARDED_CALL(target, receiver, argc, argv, result, next)
// for the calls that reach a script function through a bound function or
// Function.prototype.call, KESTRONE_ENTER_FORWARDING_APPLY(record,
// thisArgument, result, next) for `f.apply(x, arguments)` passing a call's
// own arguments on, KESTRONE_ENTER_SUPER_CALL(record, argc, argv, result,
// next) for `super(...)`, and KESTRONE_LEAVE_SCRIPT_CALL(value), which goes
// back to such a caller.
#ifndef KESTRONE_ENTER_SCRIPT_CALL
#define KESTRONE_ENTER_SCRIPT_CALL(target, receiver, argc, argv, result, next)
#define KESTRONE_ENTER_SCRIPT_CONSTRUCT(callee, argc, argv, result, next)
#define KESTRONE_ENTER_SUPER_CALL(record, argc, argv, result, next)
#define KESTRONE_ENTER_FORWARDED_CALL(target, receiver, argc, argv, result, next)
#define KESTRONE_ENTER_FORWARDING_APPLY(record, thisArgument, result, next)
#define KESTRONE_LEAVE_SCRIPT_CALL(value)
#endif

// What a run shows of its position (stack traces, the frames of its calls)
// is written before anything that may look at it: a loop that keeps its
// program counter in a register defines KESTRONE_PUBLISH() to copy it out;
// one whose counter lives in memory leaves it empty. KESTRONE_RECORD
// publishes as the handler starts; handlers whose common case calls nothing
// open with KESTRONE_LOCAL_RECORD and publish just before each call out of
// the loop (a slow routine, a cache miss, a getter, a throw).
#ifndef KESTRONE_PUBLISH
#define KESTRONE_PUBLISH() ((void)0)
#endif
#define KESTRONE_LOCAL_RECORD(Type) auto* record = reinterpret_cast<Record::Type*>(programCounter)
#define KESTRONE_RECORD(Type)     \
    KESTRONE_PUBLISH();           \
    KESTRONE_LOCAL_RECORD(Type)
#define KESTRONE_REGISTER(index) registerFile[index]
#define KESTRONE_ADVANCE(Type)                \
    programCounter += Record::Type::size;     \
    KESTRONE_NEXT_INSTRUCTION()
// Goes on at `target`; a backward jump (a loop's next round) spends a step of
// the embedder's execution budget.
#define KESTRONE_JUMP_TO(target)                                   \
    do {                                                           \
        uint8_t* destination = (target);                           \
        if (destination <= programCounter)                         \
            ExecutionBudget::spend();                              \
        programCounter = destination;                              \
        KESTRONE_NEXT_INSTRUCTION();                               \
    } while (0)

// Goes on after a JumpOnEquality record at the program counter that did
// not jump: at the target of the Jump record right after it when the
// generator marked it so (elseJump), as that record would, else at the
// record after it.
#define KESTRONE_PAST_EQUALITY(equality)                                                                              \
    do {                                                                                                              \
        bool elseJump = (equality)->elseJump;                                                                         \
        programCounter += Record::JumpOnEquality::size;                                                               \
        if (elseJump)                                                                                                 \
            KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(reinterpret_cast<Record::Jump*>(programCounter)->target));    \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    } while (0)

// Sum, difference and product of two operands: int32 results while they fit,
// doubles (never narrowed) otherwise; other operand kinds take the routine.
// The body stores into the record's dst and goes on; `right` may be a local.
#define KESTRONE_ARITHMETIC_BODY(Name, Operation, overflowBuiltin, doubleOperator, slowRoutine, left, right)          \
    {                                                                                                                 \
        Value result;                                                                                                 \
        int32_t exact;                                                                                                \
        if (left.isInt32() && right.isInt32()) {                                                                      \
            if (!overflowBuiltin(left.asInt32(), right.asInt32(), &exact))                                            \
                result = Value(exact);                                                                                \
            else                                                                                                      \
                result = Value::fromDoubleUnnarrowed(                                                                 \
                    static_cast<double>(left.asInt32()) doubleOperator static_cast<double>(right.asInt32()));         \
        } else if (combineIfBothDoubles<DoubleOperation::Operation>(left, right, KESTRONE_REGISTER(record->dst))) {   \
            KESTRONE_ADVANCE(Name);                                                                                   \
        } else if (left.isNumber() && right.isNumber()) {                                                             \
            result = Value::fromDoubleUnnarrowed(left.asNumber() doubleOperator right.asNumber());                   \
        } else {                                                                                                      \
            KESTRONE_PUBLISH();                                                                                       \
            result = ByteCodeInterpreter::slowRoutine(*state, Value(left), Value(right));                             \
        }                                                                                                             \
        KESTRONE_REGISTER(record->dst) = result;                                                                      \
        KESTRONE_ADVANCE(Name);                                                                                       \
    }

#define KESTRONE_ARITHMETIC_HANDLER(Name, overflowBuiltin, doubleOperator, slowRoutine)                              \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        Value left = KESTRONE_REGISTER(record->left);                                                                 \
        Value right = KESTRONE_REGISTER(record->right);                                                               \
        KESTRONE_ARITHMETIC_BODY(Name, Name, overflowBuiltin, doubleOperator, slowRoutine, left, right)               \
    }

// A product: as the sum, but an int32 zero times a negative int32 is -0.
#define KESTRONE_MULTIPLY_BODY(Name, left, right)                                                                     \
    {                                                                                                                 \
        Value result;                                                                                                 \
        int32_t product;                                                                                              \
        if (left.isInt32() && right.isInt32()) {                                                                      \
            int32_t a = left.asInt32();                                                                               \
            int32_t b = right.asInt32();                                                                              \
            if (!a || !b) {                                                                                           \
                /* 0 times a negative number is -0, which only a double holds. */                                     \
                result = (a < 0 || b < 0) ? Value::fromDoubleUnnarrowed(-0.0) : Value(0);                             \
            } else if (!__builtin_mul_overflow(a, b, &product)) {                                                     \
                result = Value(product);                                                                              \
            } else {                                                                                                  \
                result = Value::fromDoubleUnnarrowed(static_cast<double>(a) * static_cast<double>(b));                \
            }                                                                                                         \
        } else if (combineIfBothDoubles<DoubleOperation::Multiply>(left, right, KESTRONE_REGISTER(record->dst))) {    \
            KESTRONE_ADVANCE(Name);                                                                                   \
        } else if (left.isNumber() && right.isNumber()) {                                                             \
            result = Value::fromDoubleUnnarrowed(left.asNumber() * right.asNumber());                                \
        } else {                                                                                                      \
            KESTRONE_PUBLISH();                                                                                       \
            result = ByteCodeInterpreter::slowMultiply(*state, Value(left), Value(right));                            \
        }                                                                                                             \
        KESTRONE_REGISTER(record->dst) = result;                                                                      \
        KESTRONE_ADVANCE(Name);                                                                                       \
    }

// Relations: int32 and double operands inline (NaN compares false), the rest
// through the routine with the operands in the given order.
#define KESTRONE_RELATION_HANDLER(Name, relation, slowRoutine, first, second, swapped)                               \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        Value left = KESTRONE_REGISTER(record->left);                                                                 \
        Value right = KESTRONE_REGISTER(record->right);                                                               \
        bool holds;                                                                                                   \
        if (bothInt32(left, right)) {                                                                                 \
            holds = left.asInt32() relation right.asInt32();                                                          \
        } else if (left.isNumber() && right.isNumber()) {                                                             \
            holds = left.asNumber() relation right.asNumber();                                                        \
        } else {                                                                                                      \
            KESTRONE_PUBLISH();                                                                                       \
            holds = ByteCodeInterpreter::slowRoutine(*state, Value(first), Value(second), swapped);                   \
        }                                                                                                             \
        KESTRONE_REGISTER(record->dst) = Value(holds);                                                                \
        KESTRONE_ADVANCE(Name);                                                                                       \
    }

// Bitwise operators and shifts: number, boolean, undefined and null operands
// inline (see primitiveToInt32), the rest (strings, objects, BigInts)
// through the routine. The body stores into the record's dst.
#define KESTRONE_BITWISE_BODY(expression, slowRoutine, kind)                                                         \
    {                                                                                                                 \
        Value left = KESTRONE_REGISTER(record->left);                                                                 \
        Value right = KESTRONE_REGISTER(record->right);                                                               \
        if (bothInt32(left, right)) {                                                                                 \
            int32_t a = left.asInt32();                                                                               \
            int32_t b = right.asInt32();                                                                              \
            KESTRONE_REGISTER(record->dst) = Value(static_cast<int32_t>(expression));                                 \
        } else                                                                                                        \
            KESTRONE_BITWISE_CONVERTING_BODY(expression, slowRoutine, kind)                                           \
    }
// The same for operands that are not both int32 values.
#define KESTRONE_BITWISE_CONVERTING_BODY(expression, slowRoutine, kind)                                              \
    if (int32_t a, b; primitiveToInt32(left, a) && primitiveToInt32(right, b)) {                                    \
        KESTRONE_REGISTER(record->dst) = Value(static_cast<int32_t>(expression));                                     \
    } else {                                                                                                          \
        KESTRONE_PUBLISH();                                                                                           \
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowRoutine(*state, Value(left), Value(right), kind);   \
    }

// Two int32 operands take a way of their own, which ends in its own advance:
// shared with the other operands' ways, the end cost a jump more.
#define KESTRONE_BITWISE_HANDLER(Name, expression, slowRoutine, kind)                                                \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        Value left = KESTRONE_REGISTER(record->left);                                                                 \
        Value right = KESTRONE_REGISTER(record->right);                                                               \
        if (__builtin_expect(bothInt32(left, right), 1)) {                                                            \
            int32_t a = left.asInt32();                                                                               \
            int32_t b = right.asInt32();                                                                              \
            KESTRONE_REGISTER(record->dst) = Value(static_cast<int32_t>(expression));                                 \
            KESTRONE_ADVANCE(Name);                                                                                   \
        }                                                                                                             \
        KESTRONE_BITWISE_CONVERTING_BODY(expression, slowRoutine, kind)                                               \
        KESTRONE_ADVANCE(Name);                                                                                       \
    }

// Values and registers ---------------------------------------------------

KESTRONE_DEFINE_OPCODE(LoadLiteral)
{
    KESTRONE_LOCAL_RECORD(LoadLiteral);
    KESTRONE_REGISTER(record->dst) = record->value;
    KESTRONE_ADVANCE(LoadLiteral);
}

KESTRONE_DEFINE_OPCODE(Move)
{
    KESTRONE_LOCAL_RECORD(Move);
    KESTRONE_REGISTER(record->dst) = KESTRONE_REGISTER(record->source);
    KESTRONE_ADVANCE(Move);
}

// This record's copy, then the copy of the Move record after it.
KESTRONE_DEFINE_OPCODE(MovePair)
{
    KESTRONE_LOCAL_RECORD(MovePair);
    auto* second = reinterpret_cast<Record::Move*>(programCounter + Record::MovePair::size);
    KESTRONE_REGISTER(record->dst) = KESTRONE_REGISTER(record->source);
    KESTRONE_REGISTER(second->dst) = KESTRONE_REGISTER(second->source);
    programCounter += Record::MovePair::size + Record::Move::size;
    KESTRONE_NEXT_INSTRUCTION();
}

KESTRONE_DEFINE_OPCODE(LoadArgument)
{
    KESTRONE_LOCAL_RECORD(LoadArgument);
    KESTRONE_REGISTER(record->dst) = record->index < state->argc() ? state->argv()[record->index] : Value();
    KESTRONE_ADVANCE(LoadArgument);
}

// Arithmetic ---------------------------------------------------------------

KESTRONE_ARITHMETIC_HANDLER(Add, __builtin_add_overflow, +, slowAdd)
KESTRONE_ARITHMETIC_HANDLER(Subtract, __builtin_sub_overflow, -, slowSubtract)

// `(left + right) | 0` and `(left - right) | 0`: two int32 operands give the
// low 32 bits of the exact result, two numbers ToInt32 of the double result;
// other operands take the operator's routine and then `| 0`'s. The body
// stores into the record's dst.
#define KESTRONE_TO_INT32_ARITHMETIC_BODY(wrapped, doubleOperator, slowRoutine)                                      \
    {                                                                                                                 \
        Value left = KESTRONE_REGISTER(record->left);                                                                 \
        Value right = KESTRONE_REGISTER(record->right);                                                               \
        if (bothInt32(left, right)) {                                                                                 \
            uint32_t a = static_cast<uint32_t>(left.asInt32());                                                       \
            uint32_t b = static_cast<uint32_t>(right.asInt32());                                                      \
            KESTRONE_REGISTER(record->dst) = Value(static_cast<int32_t>(wrapped));                                    \
        } else if (left.isNumber() && right.isNumber()) {                                                             \
            double exact = left.asNumber() doubleOperator right.asNumber();                                           \
            KESTRONE_REGISTER(record->dst) = Value(Value::doubleToInt32(exact));                                      \
        } else {                                                                                                      \
            KESTRONE_PUBLISH();                                                                                       \
            Value result = ByteCodeInterpreter::slowRoutine(*state, Value(left), Value(right));                       \
            KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowBitwise(*state, result, Value(0), 1);          \
        }                                                                                                             \
    }
#define KESTRONE_TO_INT32_ARITHMETIC_HANDLER(Name, wrapped, doubleOperator, slowRoutine)                              \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        KESTRONE_TO_INT32_ARITHMETIC_BODY(wrapped, doubleOperator, slowRoutine)                                       \
        KESTRONE_ADVANCE(Name);                                                                                       \
    }

KESTRONE_TO_INT32_ARITHMETIC_HANDLER(AddToInt32, a + b, +, slowAdd)
KESTRONE_TO_INT32_ARITHMETIC_HANDLER(SubtractToInt32, a - b, -, slowSubtract)
#undef KESTRONE_TO_INT32_ARITHMETIC_HANDLER

KESTRONE_DEFINE_OPCODE(Multiply)
{
    KESTRONE_LOCAL_RECORD(Multiply);
    Value left = KESTRONE_REGISTER(record->left);
    Value right = KESTRONE_REGISTER(record->right);
    KESTRONE_MULTIPLY_BODY(Multiply, left, right)
}

KESTRONE_DEFINE_OPCODE(Divide)
{
    KESTRONE_LOCAL_RECORD(Divide);
    Value left = KESTRONE_REGISTER(record->left);
    Value right = KESTRONE_REGISTER(record->right);
    if (left.isNumber() && right.isNumber()) {
        KESTRONE_REGISTER(record->dst) = Value::fromDoubleUnnarrowed(left.asNumber() / right.asNumber());
    } else {
        KESTRONE_PUBLISH();
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowDivide(*state, Value(left), Value(right));
    }
    KESTRONE_ADVANCE(Divide);
}

KESTRONE_DEFINE_OPCODE(Exponentiate)
{
    KESTRONE_RECORD(Exponentiate);
    KESTRONE_REGISTER(record->dst)
        = ByteCodeInterpreter::slowPower(*state, KESTRONE_REGISTER(record->left), KESTRONE_REGISTER(record->right));
    KESTRONE_ADVANCE(Exponentiate);
}

KESTRONE_DEFINE_OPCODE(Remainder)
{
    KESTRONE_LOCAL_RECORD(Remainder);
    Value left = KESTRONE_REGISTER(record->left);
    Value right = KESTRONE_REGISTER(record->right);
    if (bothInt32(left, right) && right.asInt32()) {
        // The sign of the dividend: a zero remainder of a negative dividend
        // is -0. Computed in 64 bits, so INT32_MIN % -1 cannot trap.
        int64_t dividend = left.asInt32();
        int64_t remainder = dividend % right.asInt32();
        KESTRONE_REGISTER(record->dst) = !remainder && dividend < 0
            ? Value::fromDoubleUnnarrowed(-0.0)
            : Value(static_cast<int32_t>(remainder));
    } else if (left.isNumber() && right.isNumber()) {
        KESTRONE_REGISTER(record->dst) = Value(std::fmod(left.asNumber(), right.asNumber()));
    } else {
        KESTRONE_PUBLISH();
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowRemainder(*state, Value(left), Value(right));
    }
    KESTRONE_ADVANCE(Remainder);
}

KESTRONE_DEFINE_OPCODE(Increment)
{
    KESTRONE_LOCAL_RECORD(Increment);
    const Value& source = KESTRONE_REGISTER(record->source);
    if (source.isInt32() && source.asInt32() < INT32_MAX)
        KESTRONE_REGISTER(record->dst) = Value(source.asInt32() + 1);
    else if (source.isInt32())
        KESTRONE_REGISTER(record->dst) = Value::fromDoubleUnnarrowed(2147483648.0);
    else {
        KESTRONE_PUBLISH();
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowIncrement(*state, source);
    }
    KESTRONE_ADVANCE(Increment);
}

KESTRONE_DEFINE_OPCODE(Decrement)
{
    KESTRONE_LOCAL_RECORD(Decrement);
    const Value& source = KESTRONE_REGISTER(record->source);
    if (source.isInt32() && source.asInt32() > -INT32_MAX)
        KESTRONE_REGISTER(record->dst) = Value(source.asInt32() - 1);
    else if (source.isInt32())
        KESTRONE_REGISTER(record->dst) = Value::fromDoubleUnnarrowed(source.asInt32() - 1.0);
    else {
        KESTRONE_PUBLISH();
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowDecrement(*state, source);
    }
    KESTRONE_ADVANCE(Decrement);
}

KESTRONE_DEFINE_OPCODE(IncrementKeepOld)
{
    KESTRONE_LOCAL_RECORD(IncrementKeepOld);
    // An int32 away from the bound (a loop's counter) is done here without
    // publishing; the old value is copied first, as dst or old may be the
    // source's register.
    Value old = KESTRONE_REGISTER(record->source);
    if (__builtin_expect(old.isInt32() && old.asInt32() < INT32_MAX, 1)) {
        KESTRONE_REGISTER(record->old) = old;
        KESTRONE_REGISTER(record->dst) = Value(old.asInt32() + 1);
        KESTRONE_ADVANCE(IncrementKeepOld);
    }
    KESTRONE_PUBLISH();
    // A number is its own numeric value: only other kinds take the routine.
    if (!old.isNumber())
        old = ByteCodeInterpreter::toNumeric(*state, old);
    KESTRONE_REGISTER(record->old) = old;
    if (old.isInt32() && old.asInt32() < INT32_MAX)
        KESTRONE_REGISTER(record->dst) = Value(old.asInt32() + 1);
    else if (old.isInt32())
        KESTRONE_REGISTER(record->dst) = Value::fromDoubleUnnarrowed(2147483648.0);
    else
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowIncrement(*state, old);
    KESTRONE_ADVANCE(IncrementKeepOld);
}

KESTRONE_DEFINE_OPCODE(DecrementKeepOld)
{
    KESTRONE_LOCAL_RECORD(DecrementKeepOld);
    // An int32 away from the bound (a loop's counter) is done here without
    // publishing; the old value is copied first, as dst or old may be the
    // source's register.
    Value old = KESTRONE_REGISTER(record->source);
    if (__builtin_expect(old.isInt32() && old.asInt32() > -INT32_MAX, 1)) {
        KESTRONE_REGISTER(record->old) = old;
        KESTRONE_REGISTER(record->dst) = Value(old.asInt32() - 1);
        KESTRONE_ADVANCE(DecrementKeepOld);
    }
    KESTRONE_PUBLISH();
    // A number is its own numeric value: only other kinds take the routine.
    if (!old.isNumber())
        old = ByteCodeInterpreter::toNumeric(*state, old);
    KESTRONE_REGISTER(record->old) = old;
    if (old.isInt32() && old.asInt32() > -INT32_MAX)
        KESTRONE_REGISTER(record->dst) = Value(old.asInt32() - 1);
    else if (old.isInt32())
        KESTRONE_REGISTER(record->dst) = Value::fromDoubleUnnarrowed(old.asInt32() - 1.0);
    else
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowDecrement(*state, old);
    KESTRONE_ADVANCE(DecrementKeepOld);
}

KESTRONE_DEFINE_OPCODE(ToNumber)
{
    KESTRONE_RECORD(ToNumber);
    const Value& source = KESTRONE_REGISTER(record->source);
    // Value(double) narrows integral results other than -0 to int32.
    KESTRONE_REGISTER(record->dst) = source.isInt32() ? source : Value(source.toNumber(*state));
    KESTRONE_ADVANCE(ToNumber);
}

KESTRONE_DEFINE_OPCODE(Negate)
{
    KESTRONE_LOCAL_RECORD(Negate);
    const Value& source = KESTRONE_REGISTER(record->source);
    // Numbers without publishing: an int32 other than 0 and INT32_MIN stays
    // one, a double stays a double (as the arithmetic leaves it, never
    // narrowed). 0, whose negation is -0, and INT32_MIN go the full way.
    if (source.isInt32() && (source.asInt32() & INT32_MAX)) {
        KESTRONE_REGISTER(record->dst) = Value(-source.asInt32());
        KESTRONE_ADVANCE(Negate);
    }
    if (source.isDouble()) {
        KESTRONE_REGISTER(record->dst) = Value::fromDoubleUnnarrowed(-source.asDouble());
        KESTRONE_ADVANCE(Negate);
    }
    KESTRONE_PUBLISH();
    if (source.isPointerValue())
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowNegate(*state, source);
    else
        KESTRONE_REGISTER(record->dst) = Value(-source.toNumber(*state));
    KESTRONE_ADVANCE(Negate);
}

KESTRONE_DEFINE_OPCODE(LogicalNot)
{
    KESTRONE_LOCAL_RECORD(LogicalNot);
    KESTRONE_REGISTER(record->dst) = Value(!KESTRONE_REGISTER(record->source).toBoolean());
    KESTRONE_ADVANCE(LogicalNot);
}

KESTRONE_DEFINE_OPCODE(BitwiseNot)
{
    KESTRONE_LOCAL_RECORD(BitwiseNot);
    const Value& source = KESTRONE_REGISTER(record->source);
    if (source.isInt32()) {
        KESTRONE_REGISTER(record->dst) = Value(~source.asInt32());
    } else {
        KESTRONE_PUBLISH();
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowBitNot(*state, source);
    }
    KESTRONE_ADVANCE(BitwiseNot);
}

// Comparisons --------------------------------------------------------------

KESTRONE_DEFINE_OPCODE(LooseEquals)
{
    KESTRONE_LOCAL_RECORD(LooseEquals);
    Value left = KESTRONE_REGISTER(record->left);
    Value right = KESTRONE_REGISTER(record->right);
    bool equal;
    if (bothInt32(left, right))
        equal = left == right;
    else if (left.isUndefinedOrNull() || right.isUndefinedOrNull())
        // x == null: undefined and null equal each other and nothing else.
        equal = left.isUndefinedOrNull() && right.isUndefinedOrNull();
    else if (!decideEquality(left, right, false, equal) && !decideStringEquality(left, right, equal)) {
        KESTRONE_PUBLISH();
        equal = left.abstractEqualsTo(*state, right);
    }
    KESTRONE_REGISTER(record->dst) = Value(equal != static_cast<bool>(record->negate));
    KESTRONE_ADVANCE(LooseEquals);
}

KESTRONE_DEFINE_OPCODE(StrictEquals)
{
    KESTRONE_LOCAL_RECORD(StrictEquals);
    Value left = KESTRONE_REGISTER(record->left);
    Value right = KESTRONE_REGISTER(record->right);
    // undefined and null have one word each.
    bool equal;
    if ((bothInt32(left, right)) || left.isUndefinedOrNull() || right.isUndefinedOrNull()) {
        equal = left == right;
    } else if (!decideEquality(left, right, true, equal) && !decideStringEquality(left, right, equal)) {
        KESTRONE_PUBLISH();
        equal = left.strictEqualsTo(*state, right);
    }
    KESTRONE_REGISTER(record->dst) = Value(equal != static_cast<bool>(record->negate));
    KESTRONE_ADVANCE(StrictEquals);
}

KESTRONE_RELATION_HANDLER(LessThan, <, slowLessThan, left, right, false)
KESTRONE_RELATION_HANDLER(LessThanOrEqual, <=, slowLessThanOrEqual, left, right, false)
KESTRONE_RELATION_HANDLER(GreaterThan, >, slowLessThan, right, left, true)
KESTRONE_RELATION_HANDLER(GreaterThanOrEqual, >=, slowLessThanOrEqual, right, left, true)

KESTRONE_DEFINE_OPCODE(TestIn)
{
    KESTRONE_RECORD(TestIn);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowIn(*state, KESTRONE_REGISTER(record->key),
        KESTRONE_REGISTER(record->object), record->privateName, registerFile[block->requiredOperandRegisters() + 1]);
    KESTRONE_ADVANCE(TestIn);
}

// The plain test of a script function answers in the loop; the rest takes
// the routine. `fastWay` goes on after the plain test's answer is written.
#define KESTRONE_INSTANCEOF_HANDLER(Name, fastWay)                                                                    \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        bool holds;                                                                                                   \
        const Value& value = KESTRONE_REGISTER(record->value);                                                        \
        const Value& constructor = KESTRONE_REGISTER(record->constructor);                                            \
        if (__builtin_expect(ByteCodeInterpreter::plainInstanceof(*state, value, constructor, holds), 1)) {          \
            KESTRONE_REGISTER(record->dst) = Value(holds);                                                            \
            fastWay;                                                                                                  \
        }                                                                                                             \
        KESTRONE_PUBLISH();                                                                                           \
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowInstanceof(*state, value, constructor);            \
        KESTRONE_ADVANCE(Name);                                                                                       \
    }
// The jump record after the test (see TestInstanceOfThenJumpIfTrue), when
// its condition is the answer just written: it jumps from its own place on
// the answer (a boolean, true or false as it is), else the loop goes on
// after it; a jump on another register runs as its own record.
#define KESTRONE_JUMP_ON_INSTANCEOF(Name, Jump, jumpWhen)                                                             \
    {                                                                                                                 \
        auto* jump = reinterpret_cast<Record::Jump*>(programCounter + Record::Name::size);                           \
        if (__builtin_expect(jump->condition != record->dst, 0)) {                                                    \
            KESTRONE_ADVANCE(Name);                                                                                   \
        }                                                                                                             \
        programCounter += Record::Name::size;                                                                         \
        if (holds == (jumpWhen))                                                                                      \
            KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(jump->target));                                               \
        KESTRONE_ADVANCE(Jump);                                                                                       \
    }

KESTRONE_INSTANCEOF_HANDLER(TestInstanceOf, KESTRONE_ADVANCE(TestInstanceOf))
KESTRONE_INSTANCEOF_HANDLER(
    TestInstanceOfThenJumpIfTrue, KESTRONE_JUMP_ON_INSTANCEOF(TestInstanceOfThenJumpIfTrue, JumpIfTrue, true))
KESTRONE_INSTANCEOF_HANDLER(
    TestInstanceOfThenJumpIfFalse, KESTRONE_JUMP_ON_INSTANCEOF(TestInstanceOfThenJumpIfFalse, JumpIfFalse, false))
#undef KESTRONE_JUMP_ON_INSTANCEOF
#undef KESTRONE_INSTANCEOF_HANDLER

// Bitwise operators and shifts (counts modulo 32) --------------------------

KESTRONE_BITWISE_HANDLER(BitwiseAnd, a & b, slowBitwise, 0)
KESTRONE_BITWISE_HANDLER(BitwiseOr, a | b, slowBitwise, 1)
KESTRONE_BITWISE_HANDLER(BitwiseXor, a ^ b, slowBitwise, 2)
KESTRONE_BITWISE_HANDLER(ShiftLeft, static_cast<uint32_t>(a) << (b & 31), slowShift, 0)
KESTRONE_BITWISE_HANDLER(ShiftRightSigned, a >> (b & 31), slowShift, 1)

// A result above INT32_MAX (from a negative left operand) becomes a double;
// operands of other kinds than numbers take the routine.
#define KESTRONE_SHIFT_RIGHT_UNSIGNED_BODY                                                                            \
    {                                                                                                                 \
        Value left = KESTRONE_REGISTER(record->left);                                                                 \
        Value right = KESTRONE_REGISTER(record->right);                                                               \
        if (bothInt32(left, right))                                                                                   \
            KESTRONE_REGISTER(record->dst) = Value(                                                                   \
                static_cast<uint32_t>(left.asInt32()) >> (static_cast<uint32_t>(right.asInt32()) & 31));              \
        else if (left.isNumber() && right.isNumber())                                                                 \
            KESTRONE_REGISTER(record->dst) = Value(                                                                   \
                static_cast<uint32_t>(numberToInt32(left)) >> (static_cast<uint32_t>(numberToInt32(right)) & 31));    \
        else {                                                                                                        \
            KESTRONE_PUBLISH();                                                                                       \
            KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::slowShift(*state, Value(left), Value(right), 2);    \
        }                                                                                                             \
    }

KESTRONE_DEFINE_OPCODE(ShiftRightUnsigned)
{
    KESTRONE_LOCAL_RECORD(ShiftRightUnsigned);
    KESTRONE_SHIFT_RIGHT_UNSIGNED_BODY
    KESTRONE_ADVANCE(ShiftRightUnsigned);
}

// Other operators ----------------------------------------------------------

KESTRONE_DEFINE_OPCODE(TypeOf)
{
    KESTRONE_RECORD(TypeOf);
    // With a name, the name is read without the not-defined error:
    // `typeof undeclared` is "undefined".
    if (record->name && !record->name->isEmpty()) {
        Value value = ByteCodeInterpreter::readNameSlow(*state, record->name, false);
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::typeOfValue(*state, value);
        KESTRONE_ADVANCE(TypeOf);
    }
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::typeOfValue(*state, KESTRONE_REGISTER(record->source));
    KESTRONE_ADVANCE(TypeOf);
}

KESTRONE_DEFINE_OPCODE(ConcatStrings)
{
    KESTRONE_RECORD(ConcatStrings);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::concatToStrings(
        *state, KESTRONE_REGISTER(record->left), KESTRONE_REGISTER(record->right));
    KESTRONE_ADVANCE(ConcatStrings);
}

// Objects and properties ---------------------------------------------------

KESTRONE_DEFINE_OPCODE(NewObject)
{
    KESTRONE_RECORD(NewObject);
    if (record->builder != 0xFFFF)
        KESTRONE_REGISTER(record->dst)
            = ByteCodeLiteralRoutines::finishObjectLiteral(*state, block, &KESTRONE_REGISTER(record->builder));
    else
        KESTRONE_REGISTER(record->dst) = Value(new Object(*state));
    KESTRONE_ADVANCE(NewObject);
}

// Reads object[key] of the running record (GetByValue, or a record that
// combines the element with a value) into `element`, then goes on at the
// label `read`. The key is read once and kept in a local (a machine
// register) through the fast paths: no store on the way (the ++/-- key's
// write-back is the only one) makes the compiler read it again, and its
// address is never taken (the slow routines read the register file instead).
#define KESTRONE_READ_ELEMENT(element, read) KESTRONE_READ_ELEMENT_NOTING(element, read, )
// As KESTRONE_READ_ELEMENT, running `onTypedRead` (with `kind` the array's
// number kind) after an element of a typed array is read.
#define KESTRONE_READ_ELEMENT_NOTING(element, read, onTypedRead)                                                      \
    Value key = KESTRONE_REGISTER(record->key);                                                                       \
    /* flags 16 * n: the key is `value >> n`, shifted here first. */                                                  \
    if (__builtin_expect(record->keepKey & 0x30, 0)) {                                                                \
        int32_t count = record->keepKey >> 4;                                                                         \
        if (key.isInt32()) {                                                                                          \
            key = Value(key.asInt32() >> count);                                                                      \
        } else {                                                                                                      \
            KESTRONE_PUBLISH();                                                                                       \
            key = ByteCodeInterpreter::slowShift(*state, KESTRONE_REGISTER(record->key), Value(count), 1);           \
        }                                                                                                             \
    }                                                                                                                 \
    /* flags 2 and 4: a key `++slot` or `--slot` is updated here first. */                                            \
    if (record->keepKey & 6) {                                                                                        \
        bool increment = record->keepKey & 2;                                                                         \
        if (key.isInt32() && key.asInt32() < INT32_MAX && key.asInt32() > -INT32_MAX) {                               \
            key = Value(key.asInt32() + (increment ? 1 : -1));                                                        \
        } else {                                                                                                      \
            KESTRONE_PUBLISH();                                                                                       \
            const Value& old = KESTRONE_REGISTER(record->key);                                                        \
            key = increment ? ByteCodeInterpreter::slowIncrement(*state, old)                                         \
                            : ByteCodeInterpreter::slowDecrement(*state, old);                                        \
        }                                                                                                             \
        KESTRONE_REGISTER(record->key) = key;                                                                         \
    }                                                                                                                 \
    {                                                                                                                 \
        /* A filled element of a fast-mode array is read directly; an int32 */                                        \
        /* key (a negative one is past every fast vector) goes first. */                                              \
        Value base = KESTRONE_REGISTER(record->object);                                                               \
        if (__builtin_expect(                                                                                         \
                key.isInt32() && base.isPointerValue() && ArrayObject::isArrayObject(base.asPointerValue()), 1)) {    \
            element = static_cast<ArrayObject*>(base.asPointerValue())                                                \
                          ->fastElementAt(static_cast<uint32_t>(key.asInt32()));                                      \
            if (__builtin_expect(!element.isEmpty(), 1))                                                              \
                goto read;                                                                                            \
        } else if (key.isInt32() && base.isPointerValue()) {                                                          \
            /* An element of a typed array of a number kind, below its length. */                                     \
            int kind = TypedArrayObject::numberKindOf(base.asPointerValue());                                         \
            if (kind >= 0                                                                                             \
                && TypedArrayObject::readNumberElement(                                                               \
                    base.asPointerValue(), kind, static_cast<uint32_t>(key.asInt32()), element)) {                    \
                onTypedRead;                                                                                          \
                goto read;                                                                                            \
            }                                                                                                         \
            /* An own data element of a plain array-like object (a library's */                                       \
            /* wrapper of a list of nodes), without the generic read's frame. */                                      \
            if (kind < 0 && key.asInt32() >= 0                                                                        \
                && static_cast<uint32_t>(key.asInt32()) <= ObjectPropertyName::maximumCompactIndex                    \
                && *reinterpret_cast<const void* const*>(base.asPointerValue()) == Global::classTags().object) {      \
                KESTRONE_PUBLISH();                                                                                   \
                if (static_cast<Object*>(base.asPointerValue())                                                       \
                        ->readOwnIndexedDataValue(*state, static_cast<uint32_t>(key.asInt32()), element))             \
                    goto read;                                                                                        \
            }                                                                                                         \
        }                                                                                                             \
        int64_t index = ArrayObject::indexOfKeyValue(key);                                                            \
        if (index >= 0 && base.isPointerValue() && ArrayObject::isArrayObject(base.asPointerValue())) {               \
            element = static_cast<ArrayObject*>(base.asPointerValue())->fastElementAt(static_cast<uint64_t>(index));  \
            if (!element.isEmpty())                                                                                   \
                goto read;                                                                                            \
        }                                                                                                             \
        /* A key that is an atom (a library's expando name): the keyed */                                            \
        /* table, without the generic read's frame. */                                                                \
        if (key.isString() && key.asString()->hasCachedAtom() && base.isObject()) {                                   \
            KESTRONE_PUBLISH();                                                                                       \
            if (readKeyedPropertyCached(*state, static_cast<Object*>(base.asPointerValue()),                          \
                    ObjectPropertyName::fromWord(key.asString()->tag()), base, element, true))                        \
                goto read;                                                                                            \
        }                                                                                                             \
    }                                                                                                                 \
    KESTRONE_PUBLISH();                                                                                               \
    if ((record->keepKey & 1) && KESTRONE_REGISTER(record->key).isObject())                                           \
        KESTRONE_REGISTER(record->key) = ByteCodeInterpreter::toPropertyKeyForMember(                                 \
            *state, KESTRONE_REGISTER(record->object), KESTRONE_REGISTER(record->key));                               \
    element = ByteCodeInterpreter::getByValueSlow(*state, KESTRONE_REGISTER(record->object),                         \
        (record->keepKey & 0x30) ? Value(key) : KESTRONE_REGISTER(record->key));                                      \
    read:

// A GetByValue or SetByValue record (without a key update of its own) that
// met a typed array of a number kind takes the kind's own handler, which
// tests the base's class tag alone. That handler puts the generic one back
// and runs the record again when another base or key turns up; a record
// that went back a few times keeps the generic handler for good
// (elementSite counts the returns).
#define KESTRONE_SPECIALIZE_ELEMENT_SITE(access, kind)                                                                \
    if (record->elementSite < ByteCodeInterpreter::elementSiteReturns && KESTRONE_NO_KEY_UPDATE(access))             \
        ByteCodeInterpreter::rewriteOpcode(programCounter,                                                            \
            static_cast<Opcode>(static_cast<size_t>(Opcode::access##Int8Element) + static_cast<size_t>(kind)));
#define KESTRONE_NO_KEY_UPDATE(access) KESTRONE_NO_KEY_UPDATE_##access
// A read that gives ToInt32 of the element (flag 8) takes the kind's own
// handler only for the kinds whose elements are int32 values already.
#define KESTRONE_NO_KEY_UPDATE_Get                                                                                    \
    ((record->keepKey & 7) == 0                                                                                       \
        && (!(record->keepKey & 8) || TypedArrayObject::elementsAreInt32(static_cast<TypedArrayType>(kind))))
#define KESTRONE_NO_KEY_UPDATE_Set true

// The kind's own element read and write: int32 key (shifted by the
// record's count first), base of the kind's class (one comparison of
// its tag), index below the length, and for a write a number value.
// Anything else goes back to the generic handler.
#define KESTRONE_TYPED_ELEMENT_HANDLERS(kind)                                                                       \
    static_assert(static_cast<size_t>(Opcode::Get##kind##Element)                                                     \
                == static_cast<size_t>(Opcode::GetInt8Element) + static_cast<size_t>(TypedArrayType::kind)            \
            && static_cast<size_t>(Opcode::Set##kind##Element)                                                        \
                == static_cast<size_t>(Opcode::SetInt8Element) + static_cast<size_t>(TypedArrayType::kind),           \
        "the element opcodes go in the order of the kinds' codes");                                                   \
    KESTRONE_DEFINE_OPCODE(Get##kind##Element)                                                                        \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Get##kind##Element);                                                                    \
        Value key = KESTRONE_REGISTER(record->key);                                                                   \
        auto* array = TypedArrayObject::ofKind<TypedArrayType::kind>(KESTRONE_REGISTER(record->object));              \
        Value element;                                                                                                \
        if (__builtin_expect(key.isInt32() && array                                                                   \
                    && array->readNumberElement(static_cast<uint32_t>(key.asInt32() >> (record->keepKey >> 4)), element), \
                1)) {                                                                                                 \
            KESTRONE_REGISTER(record->dst) = element;                                                                 \
            KESTRONE_ADVANCE(Get##kind##Element);                                                                     \
        }                                                                                                             \
        ByteCodeInterpreter::leaveElementSite(programCounter, record->elementSite, Opcode::GetByValue);               \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    }                                                                                                                 \
    KESTRONE_DEFINE_OPCODE(Set##kind##Element)                                                                        \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Set##kind##Element);                                                                    \
        Value key = KESTRONE_REGISTER(record->key);                                                                   \
        auto* array = TypedArrayObject::ofKind<TypedArrayType::kind>(KESTRONE_REGISTER(record->object));              \
        if (__builtin_expect(key.isInt32() && array                                                                   \
                    && array->writeNumberElement(                                                                     \
                        static_cast<uint32_t>(key.asInt32() >> record->keyShift), KESTRONE_REGISTER(record->value)),     \
                1)) {                                                                                                 \
            KESTRONE_ADVANCE(Set##kind##Element);                                                                     \
        }                                                                                                             \
        ByteCodeInterpreter::leaveElementSite(programCounter, record->elementSite,                                   \
            record->keyShift ? Opcode::SetByValueShiftedKey : Opcode::SetByValue);                                    \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    }

KESTRONE_TYPED_ELEMENT_HANDLERS(Int8)
KESTRONE_TYPED_ELEMENT_HANDLERS(Uint8)
KESTRONE_TYPED_ELEMENT_HANDLERS(Uint8Clamped)
KESTRONE_TYPED_ELEMENT_HANDLERS(Int16)
KESTRONE_TYPED_ELEMENT_HANDLERS(Uint16)
KESTRONE_TYPED_ELEMENT_HANDLERS(Int32)
KESTRONE_TYPED_ELEMENT_HANDLERS(Uint32)
KESTRONE_TYPED_ELEMENT_HANDLERS(Float32)
KESTRONE_TYPED_ELEMENT_HANDLERS(Float64)
#undef KESTRONE_TYPED_ELEMENT_HANDLERS

KESTRONE_DEFINE_OPCODE(GetByValue)
{
    KESTRONE_LOCAL_RECORD(GetByValue);
    Value element;
    KESTRONE_READ_ELEMENT_NOTING(element, GetByValueRead, KESTRONE_SPECIALIZE_ELEMENT_SITE(Get, kind))
    // flag 8: `object[key] | 0`.
    if (record->keepKey & 8) {
        if (element.isNumber()) {
            element = Value(numberToInt32(element));
        } else {
            KESTRONE_PUBLISH();
            element = ByteCodeInterpreter::slowBitwise(*state, element, Value(0), 1);
        }
    }
    KESTRONE_REGISTER(record->dst) = element;
    KESTRONE_ADVANCE(GetByValue);
}

// `left op object[key]`: the element read as GetByValue reads it (the
// generator never sets the keep-key flag here), then the arithmetic of Add,
// Subtract or Multiply with the element as the right operand.
KESTRONE_DEFINE_OPCODE(AddElement)
{
    KESTRONE_LOCAL_RECORD(AddElement);
    Value element;
    KESTRONE_READ_ELEMENT(element, AddElementRead)
    const Value& left = KESTRONE_REGISTER(record->left);
    KESTRONE_ARITHMETIC_BODY(AddElement, Add, __builtin_add_overflow, +, slowAdd, left, element)
}

KESTRONE_DEFINE_OPCODE(SubtractElement)
{
    KESTRONE_LOCAL_RECORD(SubtractElement);
    Value element;
    KESTRONE_READ_ELEMENT(element, SubtractElementRead)
    const Value& left = KESTRONE_REGISTER(record->left);
    KESTRONE_ARITHMETIC_BODY(SubtractElement, Subtract, __builtin_sub_overflow, -, slowSubtract, left, element)
}

KESTRONE_DEFINE_OPCODE(MultiplyElement)
{
    KESTRONE_LOCAL_RECORD(MultiplyElement);
    Value element;
    KESTRONE_READ_ELEMENT(element, MultiplyElementRead)
    const Value& left = KESTRONE_REGISTER(record->left);
    KESTRONE_MULTIPLY_BODY(MultiplyElement, left, element)
}

// The element write of SetByValue and SetByValueShiftedKey, at `key`.
#define KESTRONE_SET_ELEMENT_BODY(Name, key)                                                                          \
    {                                                                                                                 \
        /* A filled element of a fast-mode array is overwritten directly. */                                          \
        const Value& base = KESTRONE_REGISTER(record->object);                                                        \
        if (__builtin_expect(key.isInt32() && base.isPointerValue() && ArrayObject::isArrayObject(base.asPointerValue()), 1) \
            && __builtin_expect(static_cast<ArrayObject*>(base.asPointerValue())                                      \
                                    ->trySetFastElement(static_cast<uint32_t>(key.asInt32()), KESTRONE_REGISTER(record->value)), 1)) { \
            KESTRONE_ADVANCE(Name);                                                                                   \
        }                                                                                                             \
        if (key.isInt32() && base.isPointerValue()) {                                                                 \
            /* One at the length of the common array is appended. */                                                  \
            if (ArrayObject::isArrayObject(base.asPointerValue())                                                     \
                && static_cast<ArrayObject*>(base.asPointerValue())                                                   \
                       ->tryAppendInPlace(state->context()->globalObject()->objectPrototype(),                        \
                           static_cast<uint32_t>(key.asInt32()), KESTRONE_REGISTER(record->value))) {                 \
                KESTRONE_ADVANCE(Name);                                                                               \
            }                                                                                                         \
            /* A number stored into an element of a typed array of a number */                                        \
            /* kind, below its length. */                                                                             \
            int kind = TypedArrayObject::numberKindOf(base.asPointerValue());                                         \
            if (kind >= 0                                                                                             \
                && TypedArrayObject::writeNumberElement(base.asPointerValue(), kind,                                  \
                    static_cast<uint32_t>(key.asInt32()), KESTRONE_REGISTER(record->value))) {                        \
                KESTRONE_SPECIALIZE_ELEMENT_SITE(Set, kind)                                                           \
                KESTRONE_ADVANCE(Name);                                                                               \
            }                                                                                                         \
        }                                                                                                             \
        int64_t index = ArrayObject::indexOfKeyValue(key);                                                            \
        if (index >= 0 && base.isPointerValue() && ArrayObject::isArrayObject(base.asPointerValue())                  \
            && static_cast<ArrayObject*>(base.asPointerValue())                                                       \
                   ->trySetFastElement(static_cast<uint64_t>(index), KESTRONE_REGISTER(record->value))) {             \
            KESTRONE_ADVANCE(Name);                                                                                   \
        }                                                                                                             \
        /* An expando of a plain object stored again through a key that is */                                        \
        /* an atom: the keyed table knows its slot. */                                                                \
        if (key.isString() && key.asString()->hasCachedAtom() && base.isPointerValue()                                \
            && writeKeyedDataCached(static_cast<Object*>(base.asPointerValue()),                                      \
                ObjectPropertyName::fromWord(key.asString()->tag()), KESTRONE_REGISTER(record->value))) {             \
            KESTRONE_ADVANCE(Name);                                                                                   \
        }                                                                                                             \
    }                                                                                                                 \
    KESTRONE_PUBLISH();                                                                                               \
    ByteCodeInterpreter::setByValueSlow(*state, KESTRONE_REGISTER(record->object), key, KESTRONE_REGISTER(record->value)); \
    KESTRONE_ADVANCE(Name);

KESTRONE_DEFINE_OPCODE(SetByValue)
{
    KESTRONE_LOCAL_RECORD(SetByValue);
    const Value& key = KESTRONE_REGISTER(record->key);
    KESTRONE_SET_ELEMENT_BODY(SetByValue, key)
}

// The key is `value >> keyShift`, shifted here first.
KESTRONE_DEFINE_OPCODE(SetByValueShiftedKey)
{
    KESTRONE_LOCAL_RECORD(SetByValueShiftedKey);
    Value key = KESTRONE_REGISTER(record->key);
    if (key.isInt32()) {
        key = Value(key.asInt32() >> record->keyShift);
    } else {
        KESTRONE_PUBLISH();
        key = ByteCodeInterpreter::slowShift(*state, key, Value(static_cast<int32_t>(record->keyShift)), 1);
    }
    KESTRONE_SET_ELEMENT_BODY(SetByValueShiftedKey, key)
}
#undef KESTRONE_SET_ELEMENT_BODY

// kind 0: a named member; kind 1: a keyed member; kind 2: a name no
// declaration resolves, found through the scope chain.
KESTRONE_DEFINE_OPCODE(Delete)
{
    KESTRONE_RECORD(Delete);
    if (record->kind == 2) {
        KESTRONE_REGISTER(record->dst) = Value(ByteCodeInterpreter::deleteNameSlow(*state, record->name));
        KESTRONE_ADVANCE(Delete);
    }
    Value key = record->kind ? KESTRONE_REGISTER(record->key) : Value();
    KESTRONE_REGISTER(record->dst) = Value(ByteCodeInterpreter::slowDelete(
        *state, KESTRONE_REGISTER(record->object), record->kind ? nullptr : record->name, key));
    KESTRONE_ADVANCE(Delete);
}

// Named reads: an uncached or chain-cached record goes to the miss routine,
// which keeps the cache; the fast form compares the object's structure with
// its three remembered ones and reads the slot.
KESTRONE_DEFINE_OPCODE(GetNamedProperty)
{
    KESTRONE_LOCAL_RECORD(GetNamedProperty);
    // A chain-cached record (a property of a prototype, or one nowhere) whose
    // entry matches the base's chain of cacheable objects is answered here:
    // the holder's slot for plain data, its getter for an accessor,
    // undefined for an absent property.
    // A string base starts its chain at String.prototype, as the miss
    // routine caches it; not for "length" (the string's own), whose caches
    // take no arrays.
    uint8_t mode = record->mode & PropertyGetMode::mask;
    const Value& base = KESTRONE_REGISTER(record->object);
    auto* cache = static_cast<ChainGetCache*>(reinterpret_cast<Record::GetNamedPropertyCached*>(record)->cache);
    // The commonest hits first, with the fewest tests: plain data on a
    // prototype of a base of the first entry's structure and class whose
    // prototype word names the entry's first link (a method of the base's
    // class, or of a class above it), the entry stamped. The structure
    // compare tells an object (only an object's kind word is a structure);
    // the entry's count and kind come next, so that an entry of another
    // kind (an accessor, a property of the base itself) leaves at once. Any
    // other hit takes the whole test below.
    if (mode == PropertyGetMode::chain && base.isPointerValue() && __builtin_expect(cache->count != 0, 1)) {
        const ChainCacheEntry* entry = cache->entries;
        const void* const* words = reinterpret_cast<const void* const*>(base.asPointerValue());
        // A chain of two objects and plain data: the chain of most method reads.
        constexpr uint16_t methodOfClass = (2 << 2) | ChainCacheEntry::plainData;
        uint16_t countAndKind = entry->countAndKind;
        if (entry->structures[0] == words[1] && countAndKind == methodOfClass && entry->baseTag == words[0]
            && entry->epoch == ObjectStructure::chainEpoch()) {
            Object* holder = entry->links[0];
            if (holder && words[2] == holder && entry->slot != PropertyCacheLimits::absentSlot) {
                KESTRONE_REGISTER(record->dst) = holder->values()[entry->slot].toValue();
                KESTRONE_ADVANCE(GetNamedProperty);
            }
        } else if (__builtin_expect(countAndKind > methodOfClass, 0) && (countAndKind & 3) == ChainCacheEntry::plainData
            && entry->structures[0] == words[1] && entry->baseTag == words[0]
            && entry->epoch == ObjectStructure::chainEpoch()) {
            Object* const* links = entry->links;
            if (links[0] && words[2] == links[0] && entry->slot != PropertyCacheLimits::absentSlot) {
                KESTRONE_REGISTER(record->dst) = links[entry->count() - 2]->values()[entry->slot].toValue();
                KESTRONE_ADVANCE(GetNamedProperty);
            }
        }
    }
    if (mode == PropertyGetMode::chain
        && (base.isObject() || (base.isString() && cache->arraysAllowed))) {
        auto* start = base.isObject() ? static_cast<Object*>(base.asPointerValue())
                                      : state->context()->stringPrototype(*state);
        // A site past its miss limit goes to the miss routine, which reads
        // through the keyed reads' table first (see propertyGetCacheMiss).
        ChainCacheHit hit = findFirstStampedChainCacheEntry(cache, start);
        if (__builtin_expect(!hit.entry, 0) && record->missCounter <= PropertyCacheLimits::missLimit) {
            hit = findRememberedChainCacheEntry(cache, start);
            if (!hit.entry) {
                hit = findChainCacheEntryOfLinks(*state, block, cache, start);
                // A hit past the first entry changes places with the first
                // (any matching entry answers alike): a site that meets
                // objects of many classes in runs (the children of an
                // element) finds the current class first. Before a getter
                // runs, which may change the cache. (A remembered entry's
                // hit moves as findRememberedChainCacheEntry decides.)
                if (hit.entry && hit.entry != cache->entries) {
                    std::swap(*const_cast<ChainCacheEntry*>(hit.entry), cache->entries[0]);
                    hit.entry = cache->entries;
                }
            }
        }
        if (const ChainCacheEntry* entry = hit.entry) {
            uint16_t slot = entry->slot;
            uint16_t kind = entry->countAndKind;
            if (slot == PropertyCacheLimits::absentSlot)
                KESTRONE_REGISTER(record->dst) = Value();
            else if (kind & ChainCacheEntry::plainData)
                KESTRONE_REGISTER(record->dst) = hit.holder->values()[slot].toValue();
            else if (kind & ChainCacheEntry::accessorPair) {
                KESTRONE_PUBLISH();
                KESTRONE_REGISTER(record->dst)
                    = readCachedAccessorPair(*state, hit.holder, slot, KESTRONE_REGISTER(record->object));
            } else {
                KESTRONE_PUBLISH();
                KESTRONE_REGISTER(record->dst)
                    = readCachedAccessor(*state, hit.holder, slot, KESTRONE_REGISTER(record->object));
            }
            KESTRONE_ADVANCE(GetNamedProperty);
        }
    } else if (mode == PropertyGetMode::none && base.isPointerValue()
        && reinterpret_cast<Record::GetNamedProperty*>(record)->name
            == state->context()->staticStrings().length.string()) {
        // An array's or a string's "length" at a site that stays uncached
        // (see the miss routine): loops read it on every turn.
        if (ArrayObject::isArrayObject(base.asPointerValue())) {
            KESTRONE_REGISTER(record->dst) = Value(static_cast<ArrayObject*>(base.asPointerValue())->length());
            KESTRONE_ADVANCE(GetNamedProperty);
        }
        if (base.isString()) {
            KESTRONE_REGISTER(record->dst) = Value(static_cast<uint32_t>(base.asString()->length()));
            KESTRONE_ADVANCE(GetNamedProperty);
        }
        // An arguments object passed on to a helper (`update(array,
        // arguments)`) is read there as a list: no cache describes it.
        if (base.isObject() && static_cast<Object*>(base.asPointerValue())->isArgumentsObject()) {
            Value length = static_cast<ArgumentsObject*>(base.asPointerValue())->plainLength(*state);
            if (__builtin_expect(!length.isEmpty(), 1)) {
                KESTRONE_REGISTER(record->dst) = length;
                KESTRONE_ADVANCE(GetNamedProperty);
            }
        }
    }
    KESTRONE_PUBLISH();
    KESTRONE_REGISTER(record->dst)
        = ByteCodeInterpreter::propertyGetCacheMiss(*state, block, programCounter, registerFile);
    KESTRONE_ADVANCE(GetNamedProperty);
}

KESTRONE_DEFINE_OPCODE(GetNamedPropertyFast)
{
    KESTRONE_LOCAL_RECORD(GetNamedPropertyFast);
    const Value& base = KESTRONE_REGISTER(record->object);
    // The kind word of any collected value is compared with the cached
    // structures: only an object's kind word is a structure (the other
    // kinds are small tags), so a match tells an object too. An emptied
    // entry or line is null, so a match with a null kind word does not
    // count; the newest entry is compared first and, on a match, its slot
    // read with no index carried over from the comparisons.
    if (base.isPointerValue()) {
        auto* structure = reinterpret_cast<ObjectStructure*>(base.asPointerValue()->kindTag());
        auto* cache = static_cast<SimpleGetCache*>(record->cache);
        size_t slot;
        if (__builtin_expect(cache->structures[0] == structure, 1))
            slot = cache->slots[0];
        else if (cache->structures[1] == structure)
            slot = cache->slots[1];
        else if (cache->structures[2] == structure)
            slot = cache->slots[2];
        else if (SimpleGetOverflow* overflow = cache->overflow) {
            // A site of many shapes: the structure's lines of its table.
            size_t line = overflow->lineHolding(structure);
            if (line == SimpleGetOverflow::lines)
                goto GetNamedPropertyFastMiss;
            slot = overflow->slots[line];
        } else
            goto GetNamedPropertyFastMiss;
        static_assert(PropertyCacheLimits::simpleEntries == 3, "the comparisons above cover every entry");
        if (__builtin_expect(structure != nullptr, 1)) {
            // Only now is the value known to be an object. The slot read
            // spelled out: the loop is big enough for the compiler to call
            // valueAt out of line.
            Object* object = static_cast<Object*>(base.asPointerValue());
            KESTRONE_REGISTER(record->dst) = object->values()[slot].toValue();
            KESTRONE_ADVANCE(GetNamedPropertyFast);
        }
    }
GetNamedPropertyFastMiss:
    if (base.isString()) {
        // A string base reads String.prototype's own properties, which the
        // miss routine caches as its entries; but "length" is the string's.
        auto* cache = static_cast<SimpleGetCache*>(record->cache);
        if (cache->name != state->context()->staticStrings().length.string()) {
            Object* prototype = state->context()->stringPrototype(*state);
            ObjectStructure* structure = prototype->structure();
            for (size_t i = 0; i < PropertyCacheLimits::simpleEntries; i++) {
                if (cache->structures[i] == structure) {
                    KESTRONE_REGISTER(record->dst) = prototype->values()[cache->slots[i]].toValue();
                    KESTRONE_ADVANCE(GetNamedPropertyFast);
                }
            }
        }
    }
    KESTRONE_PUBLISH();
    KESTRONE_REGISTER(record->dst)
        = ByteCodeInterpreter::propertyGetCacheMiss(*state, block, programCounter, registerFile);
    KESTRONE_ADVANCE(GetNamedPropertyFast);
}

// Named writes: an object whose structure an own-property entry remembers
// gets the value in its slot, one whose chain an addition entry remembers
// gets the property; anything else goes to the miss routine.
KESTRONE_DEFINE_OPCODE(SetNamedProperty)
{
    KESTRONE_LOCAL_RECORD(SetNamedProperty);
    const Value& base = KESTRONE_REGISTER(record->object);
    // The newest entry first, for an own property: as in the read, a
    // collected value whose kind word is the entry's head structure is an
    // object of that structure, so no kind test comes before the comparison.
    if (__builtin_expect(base.isPointerValue() && record->cache, 1)) {
        auto* cache = static_cast<SetCache*>(record->cache);
        if (cache->count) {
            const SetCacheEntry& newest = cache->entries[0];
            if (newest.head == reinterpret_cast<ObjectStructure*>(base.asPointerValue()->kindTag())) {
                auto* object = static_cast<Object*>(base.asPointerValue());
                if (newest.slot >= 0) {
                    object->setValueAt(static_cast<size_t>(newest.slot), KESTRONE_REGISTER(record->value));
                    KESTRONE_ADVANCE(SetNamedProperty);
                }
                // A stamped addition to a plain object naming the entry's
                // first link (see SetCacheEntry): the fields a constructor
                // adds to each new object, met in a run.
                const void* word = prototypeWordOf(object);
                if (newest.epoch == ObjectStructure::chainEpoch() && word && word == newest.links[0]
                    && *reinterpret_cast<const void* const*>(object) == Global::classTags().object) {
                    object->addPropertyInPlace(
                        newest.structures[newest.count - 1u], newest.addedIndex, KESTRONE_REGISTER(record->value));
                    KESTRONE_ADVANCE(SetNamedProperty);
                }
            }
        }
    }
    if (record->cache && base.isObject()) {
        Object* object = static_cast<Object*>(base.asPointerValue());
        ObjectStructure* structure = object->structure();
        auto* cache = static_cast<SetCache*>(record->cache);
        // First the own-property entries and the stamped additions (see
        // SetCacheEntry), which need only the first link compared with the
        // object's prototype word: a site adding a property to instances of
        // many classes, which all start from the empty structure, finds the
        // entry of the object's class without following the chains of the
        // others. Then the chains of the other additions of the structure.
        const void* word = prototypeWordOf(object);
        uint64_t epoch = ObjectStructure::chainEpoch();
        // A site of many entries asks the named writes' table first (see
        // NamedWriteTableEntry); a hit of its entries below fills it.
        bool many = cache->count > fewSetEntries
            && *reinterpret_cast<const void* const*>(object) == Global::classTags().object;
        if (many) {
            if (const NamedWriteTableEntry* known = findNamedWrite(record->name, structure, word)) {
                if (known->after)
                    object->addPropertyInPlace(known->after, known->slot, KESTRONE_REGISTER(record->value));
                else
                    object->setValueAt(known->slot, KESTRONE_REGISTER(record->value));
                KESTRONE_ADVANCE(SetNamedProperty);
            }
        }
        bool follow = false;
        for (size_t i = 0; i < cache->count; i++) {
            const SetCacheEntry& entry = cache->entries[i];
            if (entry.head != structure)
                continue;
            if (entry.slot >= 0) {
                if (many)
                    rememberNamedWrite(entry, record->name, word);
                object->setValueAt(static_cast<size_t>(entry.slot), KESTRONE_REGISTER(record->value));
                KESTRONE_ADVANCE(SetNamedProperty);
            }
            if (!isInlineCacheableObject(object)) {
                follow = false;
                break;
            }
            if (entry.epoch == epoch && word && word == entry.links[0]) {
                if (many)
                    rememberNamedWrite(entry, record->name, word);
                object->addPropertyWithStructure(
                    entry.structures[entry.count - 1u], entry.addedIndex, KESTRONE_REGISTER(record->value));
                // The entry changes places with the first, as a read's does:
                // the instances of one class come in runs.
                if (i)
                    std::swap(cache->entries[i], cache->entries[0]);
                KESTRONE_ADVANCE(SetNamedProperty);
            }
            follow = true;
        }
        // An addition: every prototype still has its remembered structure
        // and the chain still ends there (no setter can have come in above
        // it); the last structure is the one the object gets.
        for (size_t i = 0; follow && i < cache->count; i++) {
            const SetCacheEntry& entry = cache->entries[i];
            if (entry.head != structure || entry.slot >= 0)
                continue;
            size_t last = entry.count - 1u;
            Object* walk = object;
            size_t level = followCachedChain(walk, last, entry,
                [](Object* link) { return isInlineCacheableObject(link); });
            if (level == last && !walk->rawPrototype()) {
                stampSetCacheEntry(entry, object);
                if (many && entry.epoch == epoch && entry.links && word == entry.links[0])
                    rememberNamedWrite(entry, record->name, word);
                object->addPropertyWithStructure(entry.structures[last], entry.addedIndex, KESTRONE_REGISTER(record->value));
                KESTRONE_ADVANCE(SetNamedProperty);
            }
        }
    }
    KESTRONE_PUBLISH();
    ByteCodeInterpreter::propertySetCacheMiss(*state, block, record, registerFile);
    KESTRONE_ADVANCE(SetNamedProperty);
}

// Global variables ---------------------------------------------------------
// A cache holds -1 (empty), the index of a global lexical declaration
// (structure null), or a global-object slot valid while the global object's
// structure and the number of lexical declarations are the cached ones. The
// structure is tested first: only a global-object slot has one (the empty
// cache and a lexical index have none), so the read of a global-object
// property, the common case, tests no index for -1.

// Names resolved at run time (inside with statements and under direct eval).

KESTRONE_DEFINE_OPCODE(LoadIdentifier)
{
    KESTRONE_RECORD(LoadIdentifier);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::readNameSlow(*state, record->name, true);
    KESTRONE_ADVANCE(LoadIdentifier);
}

KESTRONE_DEFINE_OPCODE(StoreIdentifier)
{
    KESTRONE_RECORD(StoreIdentifier);
    ByteCodeInterpreter::writeNameSlow(*state, record->name, KESTRONE_REGISTER(record->source));
    KESTRONE_ADVANCE(StoreIdentifier);
}

// Names of closures in code without eval or with: read and written at the
// binding place the record remembers.

// Whether the running record's kept address (record->place) holds for the
// environment the search for its binding starts from (see
// PlainCallFrame::placeSearchStart): the record keeps it with that
// environment's serial and the binding layout epoch of the time it was
// found, and both still match (no binding moved since, and the environment,
// so the chain above it and the record holding the binding, is the one it
// was found under). Expected to hold: a loop reads a closure's names again
// and again under the same environment, and the calls of a function read
// the names outside their own record from the same record above it; the
// read goes straight on after the test, which reads the serial without
// walking to that environment (PlainCallFrame::placeSearchSerial).
#define KESTRONE_PLACE_IS_KEPT() KESTRONE_PLACE_IS_KEPT_BY(placeSearchSerial)
#define KESTRONE_PLACE_IS_KEPT_BY(searchSerial)                                                                       \
    __builtin_expect(PlainCallFrame::searchSerial(state, record->depth) == record->placeSerial                       \
            && record->placeEpoch == DeclarativeEnvironmentRecord::bindingLayoutEpoch(),                             \
        1)

// The binding of the place the running record remembers (depth, slot) in a
// declarative record of the running chain, or null (first run: the depth
// 0xFFFF walks off the chain's end; a changed record); `found` is the
// binding's value when it is initialised (and, with `assignable`, mutable).
// The address found is kept in the record for KESTRONE_PLACE_IS_KEPT.
#define KESTRONE_FIND_PLACE(place, assignable)                                                                        \
    Value* place = nullptr;                                                                                           \
    {                                                                                                                 \
        uint16_t placeDepth = record->depth;                                                                          \
        LexicalEnvironment* placeStart = PlainCallFrame::placeSearchStart(state, block, registerFile, placeDepth);    \
        LexicalEnvironment* environment = placeStart;                                                                 \
        for (uint16_t step = placeDepth; step && environment; step--)                                                 \
            environment = environment->outer();                                                                       \
        if (environment && environment->record()->isDeclarativeRecord()) {                                           \
            auto* holder = static_cast<DeclarativeEnvironmentRecord*>(environment->record());                         \
            place = assignable ? holder->assignableValueAt(record->slot, record->name)                                \
                               : holder->initializedValueAt(record->slot, record->name);                              \
            if (place) {                                                                                              \
                record->placeSerial = placeStart->serial();                                                           \
                record->placeEpoch = DeclarativeEnvironmentRecord::bindingLayoutEpoch();                              \
                record->place = place;                                                                                \
            }                                                                                                         \
        }                                                                                                             \
    }

// Reads the name at the place the running record remembers into `value`,
// then goes on at the label `read`: the kept address, else a place in a
// declarative record of the running chain, else the routine.
#define KESTRONE_READ_ENVIRONMENT(value, read) KESTRONE_READ_ENVIRONMENT_BY(value, read, placeSearchSerial)
// The same, the kept address tested with the serial PlainCallFrame's
// `searchSerial` gives: the reads of typed arrays in compiled code, whose
// calls mostly leave their own records pending, take pendingFirstSearchSerial.
#define KESTRONE_READ_ENVIRONMENT_BY(value, read, searchSerial)                                                       \
    if (KESTRONE_PLACE_IS_KEPT_BY(searchSerial)) {                                                                    \
        value = *static_cast<Value*>(record->place);                                                                  \
        goto read;                                                                                                    \
    }                                                                                                                 \
    {                                                                                                                 \
        KESTRONE_FIND_PLACE(place, false)                                                                             \
        if (place) {                                                                                                  \
            value = *place;                                                                                           \
            goto read;                                                                                                \
        }                                                                                                             \
    }                                                                                                                 \
    KESTRONE_PUBLISH();                                                                                               \
    value = ByteCodeInterpreter::readNameAtPlace(*state, record->name, record->depth, record->slot);                  \
    read:

KESTRONE_DEFINE_OPCODE(LoadFromEnvironment)
{
    KESTRONE_LOCAL_RECORD(LoadFromEnvironment);
    Value value;
    KESTRONE_READ_ENVIRONMENT(value, LoadFromEnvironmentRead)
    KESTRONE_REGISTER(record->dst) = value;
    KESTRONE_ADVANCE(LoadFromEnvironment);
}

// The choice of a fused name read's handler once the element record after
// it (at programCounter) ran: with `value` the name's value, the kind's own
// one (from `firstGet` or `firstSet` on, in the kinds' order) when the
// element record took its kind's handler, `plain` for good after the
// returns, else a count. `otherKinds` tests further kinds' handlers (the
// element writes') before the count.
#define KESTRONE_CHOOSE_FUSED_HANDLER(value, plain, firstGet, otherKinds)                                             \
    {                                                                                                                 \
        auto* fused = reinterpret_cast<uint8_t*>(record);                                                             \
        int kind = value.isPointerValue() ? TypedArrayObject::numberKindOf(value.asPointerValue()) : -1;              \
        if (record->fusedReturns >= ByteCodeInterpreter::elementSiteReturns)                                          \
            ByteCodeInterpreter::rewriteOpcode(fused, Opcode::plain);                                                 \
        else if (KESTRONE_ELEMENT_RECORD_HAS_KIND(kind, GetInt8Element))                                              \
            KESTRONE_TAKE_FUSED_GET_KIND(fused, kind, firstGet);                                                      \
        otherKinds else record->fusedReturns++;                                                                       \
    }
#define KESTRONE_CHOOSE_FUSED_ELEMENT_HANDLER(value, plain, firstGet, firstSet)                                       \
    KESTRONE_CHOOSE_FUSED_HANDLER(value, plain, firstGet,                                                             \
        else if (KESTRONE_ELEMENT_RECORD_HAS_KIND(kind, SetInt8Element))                                              \
            KESTRONE_TAKE_FUSED_KIND(fused, kind, firstSet);)
// The same for a record fused with element reads only.
#define KESTRONE_CHOOSE_FUSED_GET_HANDLER(value, plain, firstGet) KESTRONE_CHOOSE_FUSED_HANDLER(value, plain, firstGet, )

// Whether the element record at programCounter has the own handler of the
// number kind `kind` (-1 for none), the kinds' handlers from `first` on.
#define KESTRONE_ELEMENT_RECORD_HAS_KIND(kind, first)                                                                 \
    (kind >= 0                                                                                                        \
        && ByteCodeInterpreter::hasOpcode(                                                                            \
            programCounter, static_cast<Opcode>(static_cast<int>(Opcode::first) + kind)))
#define KESTRONE_TAKE_FUSED_KIND(fused, kind, first)                                                                  \
    ByteCodeInterpreter::rewriteOpcode(fused, static_cast<Opcode>(static_cast<int>(Opcode::first) + kind))
// The same for an element read, whose handler takes the element record's
// key shift from the fused record's keyShift (the byte after fusedReturns
// in every such record): one load rather than a load and a shift.
static_assert(offsetof(Record::LoadEnvironmentGetInt8Element, keyShift) == ByteCodeInterpreter::fusedKeyShiftOffset
        && offsetof(Record::LoadEnvironmentOnceGetInt8Element, keyShift) == ByteCodeInterpreter::fusedKeyShiftOffset
        && offsetof(Record::LoadEnvironmentOnceGetInt32ElementPair, keyShift)
            == ByteCodeInterpreter::fusedKeyShiftOffset,
    "the kept key shift");
#define KESTRONE_TAKE_FUSED_GET_KIND(fused, kind, first)                                                              \
    do {                                                                                                              \
        fused[ByteCodeInterpreter::fusedKeyShiftOffset]                                                               \
            = static_cast<uint8_t>(reinterpret_cast<Record::GetByValue*>(programCounter)->keepKey >> 4);              \
        KESTRONE_TAKE_FUSED_KIND(fused, kind, first);                                                                 \
    } while (0)

// The name read of `heap[index]` (see the opcode list): read as above into
// dst. Once the element record after it took the own handler of the
// base's typed-array kind, this record takes the matching one below; any
// other base, or an element record without the kind's handler, counts, and
// a record that counted up to the limit (with the returns from the kind's
// handler) stays a LoadFromEnvironment.
// The element record then runs as usual.
KESTRONE_DEFINE_OPCODE(LoadFromEnvironmentForElement)
{
    KESTRONE_LOCAL_RECORD(LoadFromEnvironmentForElement);
    Value value;
    KESTRONE_READ_ENVIRONMENT_BY(value, LoadFromEnvironmentForElementRead, pendingFirstSearchSerial)
    KESTRONE_REGISTER(record->dst) = value;
    programCounter += Record::LoadFromEnvironmentForElement::size;
    KESTRONE_CHOOSE_FUSED_ELEMENT_HANDLER(
        value, LoadFromEnvironment, LoadEnvironmentGetInt8Element, LoadEnvironmentSetInt8Element)
    KESTRONE_NEXT_INSTRUCTION();
}

// The name read and the element access of the GetByValue or SetByValue
// record after it, whose kind's own handler is Get<kind>Element or
// Set<kind>Element, in one step: at an int32 key (shifted by the element
// record's count) below the length of a typed array of the kind, the
// element read, or a number written. Anything else leaves the element to
// the element record and this record goes back to
// LoadFromEnvironmentForElement.
// A read goes through the local `read` to the element record's dst (a
// store of a local is one instruction, a register's address taken for the
// read one more).
#define KESTRONE_ENVIRONMENT_ELEMENT_Get(element, array, key, read)                                                 \
    array->readNumberElement(static_cast<uint32_t>(key.asInt32() >> record->keyShift), read)
#define KESTRONE_ENVIRONMENT_ELEMENT_Set(element, array, key, read)                                                 \
    array->writeNumberElement(                                                                                        \
        static_cast<uint32_t>(key.asInt32() >> element->keyShift), KESTRONE_REGISTER(element->value))
#define KESTRONE_ENVIRONMENT_ELEMENT_RESULT_Get(element, read) KESTRONE_REGISTER(element->dst) = read;
#define KESTRONE_ENVIRONMENT_ELEMENT_RESULT_Set(element, read) (void)read;
#define KESTRONE_ENVIRONMENT_ELEMENT_HANDLER(access, kind)                                                            \
    static_assert(static_cast<size_t>(Opcode::LoadEnvironment##access##kind##Element)                                 \
                - static_cast<size_t>(Opcode::LoadEnvironment##access##Int8Element)                                   \
            == static_cast<size_t>(Opcode::access##kind##Element) - static_cast<size_t>(Opcode::access##Int8Element), \
        "the fused element opcodes go in the order of the element opcodes");                                          \
    KESTRONE_DEFINE_OPCODE(LoadEnvironment##access##kind##Element)                                                    \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(LoadEnvironment##access##kind##Element);                                                \
        Value base;                                                                                                   \
        KESTRONE_READ_ENVIRONMENT_BY(base, LoadEnvironment##access##kind##ElementRead, pendingFirstSearchSerial)      \
        KESTRONE_REGISTER(record->dst) = base;                                                                        \
        auto* element                                                                                                 \
            = reinterpret_cast<Record::access##kind##Element*>(programCounter + Record::LoadFromEnvironment::size);   \
        Value key = KESTRONE_REGISTER(element->key);                                                                  \
        auto* array = TypedArrayObject::ofKind<TypedArrayType::kind>(base);                                           \
        Value read;                                                                                                   \
        if (__builtin_expect(                                                                                         \
                key.isInt32() && array && KESTRONE_ENVIRONMENT_ELEMENT_##access(element, array, key, read), 1)) {     \
            KESTRONE_ENVIRONMENT_ELEMENT_RESULT_##access(element, read)                                               \
            programCounter += Record::LoadFromEnvironment::size + Record::access##kind##Element::size;                \
            KESTRONE_NEXT_INSTRUCTION();                                                                              \
        }                                                                                                             \
        ByteCodeInterpreter::leaveElementSite(                                                                        \
            programCounter, record->fusedReturns, Opcode::LoadFromEnvironmentForElement);                             \
        programCounter += Record::LoadFromEnvironment::size;                                                          \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    }
#define KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS(kind)                                                                   \
    KESTRONE_ENVIRONMENT_ELEMENT_HANDLER(Get, kind)                                                                   \
    KESTRONE_ENVIRONMENT_ELEMENT_HANDLER(Set, kind)

KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS(Int8)
KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS(Uint8)
KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS(Uint8Clamped)
KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS(Int16)
KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS(Uint16)
KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS(Int32)
KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS(Uint32)
KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS(Float32)
KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS(Float64)
#undef KESTRONE_ENVIRONMENT_ELEMENT_HANDLERS
#undef KESTRONE_ENVIRONMENT_ELEMENT_HANDLER

// A closure name that keeps its value for the whole call (see the opcode
// list): its register starts each call with undefined and is read into
// only while it still holds that, so that every read after the first is
// the test of the register alone.
KESTRONE_DEFINE_OPCODE(LoadFromEnvironmentOnce)
{
    KESTRONE_LOCAL_RECORD(LoadFromEnvironmentOnce);
    if (__builtin_expect(!KESTRONE_REGISTER(record->dst).isUndefined(), 1)) {
        KESTRONE_ADVANCE(LoadFromEnvironmentOnce);
    }
    Value value;
    KESTRONE_READ_ENVIRONMENT_BY(value, LoadFromEnvironmentOnceRead, pendingFirstSearchSerial)
    KESTRONE_REGISTER(record->dst) = value;
    KESTRONE_ADVANCE(LoadFromEnvironmentOnce);
}

// LoadFromEnvironmentForElement for such a name: the register read as
// LoadFromEnvironmentOnce reads it, then the same choice of the kind's own
// handler below (or, after the returns, LoadFromEnvironmentOnce for good).
KESTRONE_DEFINE_OPCODE(LoadFromEnvironmentOnceForElement)
{
    KESTRONE_LOCAL_RECORD(LoadFromEnvironmentOnceForElement);
    Value value = KESTRONE_REGISTER(record->dst);
    if (value.isUndefined()) {
        KESTRONE_READ_ENVIRONMENT_BY(value, LoadFromEnvironmentOnceForElementRead, pendingFirstSearchSerial)
        KESTRONE_REGISTER(record->dst) = value;
    }
    programCounter += Record::LoadFromEnvironmentOnceForElement::size;
    KESTRONE_CHOOSE_FUSED_ELEMENT_HANDLER(
        value, LoadFromEnvironmentOnce, LoadEnvironmentOnceGetInt8Element, LoadEnvironmentOnceSetInt8Element)
    ByteCodeInterpreter::chooseOnceInt32ElementPair(reinterpret_cast<uint8_t*>(record));
    KESTRONE_NEXT_INSTRUCTION();
}

// The kind's own handlers of such a read: the element of the view in the
// register read or written as LoadEnvironment<access><kind>Element does.
// The call's first read finds undefined there: the name is read into the
// register and the element tried again, which counts as no return. The
// register never holds the empty value (the call's set-up writes undefined,
// a name read an initialised binding's value), so the base's test skips it.
#define KESTRONE_ONCE_ELEMENT_HANDLER(access, kind)                                                                   \
    static_assert(static_cast<size_t>(Opcode::LoadEnvironmentOnce##access##kind##Element)                             \
                - static_cast<size_t>(Opcode::LoadEnvironmentOnce##access##Int8Element)                               \
            == static_cast<size_t>(Opcode::access##kind##Element) - static_cast<size_t>(Opcode::access##Int8Element), \
        "the fused element opcodes go in the order of the element opcodes");                                          \
    KESTRONE_DEFINE_OPCODE(LoadEnvironmentOnce##access##kind##Element)                                                \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(LoadEnvironmentOnce##access##kind##Element);                                            \
        auto* element = reinterpret_cast<Record::access##kind##Element*>(                                             \
            programCounter + Record::LoadFromEnvironmentOnce::size);                                                  \
        for (;;) {                                                                                                    \
            Value key = KESTRONE_REGISTER(element->key);                                                              \
            Value base = KESTRONE_REGISTER(record->dst);                                                              \
            auto* array = TypedArrayObject::ofKindOfFilled<TypedArrayType::kind>(base);                               \
            Value read;                                                                                               \
            if (__builtin_expect(                                                                                     \
                    key.isInt32() && array && KESTRONE_ENVIRONMENT_ELEMENT_##access(element, array, key, read), 1)) { \
                KESTRONE_ENVIRONMENT_ELEMENT_RESULT_##access(element, read)                                           \
                programCounter += Record::LoadFromEnvironmentOnce::size + Record::access##kind##Element::size;        \
                KESTRONE_NEXT_INSTRUCTION();                                                                          \
            }                                                                                                         \
            if (!base.isUndefined())                                                                                  \
                break;                                                                                                \
            Value value;                                                                                              \
            KESTRONE_READ_ENVIRONMENT_BY(                                                                             \
                value, LoadEnvironmentOnce##access##kind##ElementRead, pendingFirstSearchSerial)                      \
            KESTRONE_REGISTER(record->dst) = value;                                                                   \
            if (value.isUndefined())                                                                                  \
                break;                                                                                                \
        }                                                                                                             \
        ByteCodeInterpreter::leaveElementSite(                                                                        \
            programCounter, record->fusedReturns, Opcode::LoadFromEnvironmentOnceForElement);                         \
        programCounter += Record::LoadFromEnvironmentOnce::size;                                                      \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    }
#define KESTRONE_ONCE_ELEMENT_HANDLERS(kind)                                                                          \
    KESTRONE_ONCE_ELEMENT_HANDLER(Get, kind)                                                                          \
    KESTRONE_ONCE_ELEMENT_HANDLER(Set, kind)

KESTRONE_ONCE_ELEMENT_HANDLERS(Int8)
KESTRONE_ONCE_ELEMENT_HANDLERS(Uint8)
KESTRONE_ONCE_ELEMENT_HANDLERS(Uint8Clamped)
KESTRONE_ONCE_ELEMENT_HANDLERS(Int16)
KESTRONE_ONCE_ELEMENT_HANDLERS(Uint16)
KESTRONE_ONCE_ELEMENT_HANDLERS(Int32)
KESTRONE_ONCE_ELEMENT_HANDLERS(Uint32)
KESTRONE_ONCE_ELEMENT_HANDLERS(Float32)
KESTRONE_ONCE_ELEMENT_HANDLERS(Float64)
#undef KESTRONE_ONCE_ELEMENT_HANDLERS
#undef KESTRONE_ONCE_ELEMENT_HANDLER

// Two Int32 element reads of the name's view (see the opcode list): the
// second element record's key is read after the first element's write (it
// may be that element).
KESTRONE_DEFINE_OPCODE(LoadEnvironmentOnceGetInt32ElementPair)
{
    KESTRONE_LOCAL_RECORD(LoadEnvironmentOnceGetInt32ElementPair);
    auto* first = reinterpret_cast<Record::GetInt32Element*>(programCounter + Record::LoadFromEnvironmentOnce::size);
    auto* second = reinterpret_cast<Record::GetInt32Element*>(programCounter + Record::LoadFromEnvironmentOnce::size
        + Record::GetInt32Element::size + Record::LoadFromEnvironmentOnce::size);
    auto* array = TypedArrayObject::ofKindOfFilled<TypedArrayType::Int32>(KESTRONE_REGISTER(record->dst));
    Value key = KESTRONE_REGISTER(first->key);
    Value read;
    if (__builtin_expect(!(key.isInt32() && array && KESTRONE_ENVIRONMENT_ELEMENT_Get(first, array, key, read)), 0))
        goto LoadEnvironmentOnceGetInt32ElementHandler;
    KESTRONE_REGISTER(first->dst) = read;
    key = KESTRONE_REGISTER(second->key);
    if (__builtin_expect(key.isInt32()
                && array->readNumberElement(
                    static_cast<uint32_t>(key.asInt32() >> (second->keepKey >> 4)), read),
            1)) {
        KESTRONE_REGISTER(second->dst) = read;
        programCounter += 2 * (Record::LoadFromEnvironmentOnce::size + Record::GetInt32Element::size);
        KESTRONE_NEXT_INSTRUCTION();
    }
    programCounter += Record::LoadFromEnvironmentOnce::size + Record::GetInt32Element::size;
    KESTRONE_NEXT_INSTRUCTION();
}

// The sum of `heap[left + right | 0]` (see the opcode list): made as
// AddToInt32 makes it, then the choice of the kind's own handler below as
// LoadFromEnvironmentForElement chooses (or, after the returns,
// AddToInt32 for good). The element record then runs as usual.
KESTRONE_DEFINE_OPCODE(AddToInt32ForElement)
{
    KESTRONE_LOCAL_RECORD(AddToInt32ForElement);
    KESTRONE_TO_INT32_ARITHMETIC_BODY(a + b, +, slowAdd)
    programCounter += Record::AddToInt32ForElement::size;
    Value base = KESTRONE_REGISTER(reinterpret_cast<Record::GetByValue*>(programCounter)->object);
    KESTRONE_CHOOSE_FUSED_GET_HANDLER(base, AddToInt32, AddToInt32GetInt8Element)
    KESTRONE_NEXT_INSTRUCTION();
}

// The same with the name's record between the two (see the opcode list).
// The name's register still holding undefined (the sum runs before the
// call's first read of the name) counts: a sum that meets the view only
// once a call goes back to AddToInt32, one in a loop takes the kind's
// handler on its second round.
KESTRONE_DEFINE_OPCODE(AddToInt32ForOnceElement)
{
    KESTRONE_LOCAL_RECORD(AddToInt32ForOnceElement);
    KESTRONE_TO_INT32_ARITHMETIC_BODY(a + b, +, slowAdd)
    programCounter += Record::AddToInt32ForOnceElement::size;
    uint8_t* nameRecord = programCounter;
    programCounter += Record::LoadFromEnvironmentOnce::size;
    Value base = KESTRONE_REGISTER(reinterpret_cast<Record::GetByValue*>(programCounter)->object);
    KESTRONE_CHOOSE_FUSED_GET_HANDLER(base, AddToInt32, AddToInt32OnceGetInt8Element)
    programCounter = nameRecord;
    KESTRONE_NEXT_INSTRUCTION();
}

// The sum and the element read in one step: on two int32 operands whose
// sum is below the length of a typed array of the kind (after the element
// record's shift), the element read into the element record's dst; the
// sum's register is left as it is (see the opcode list). A base of another
// kind leaves the element to the element record, with the sum stored as
// AddToInt32 stores it; other operands leave the sum to the chooser above,
// which this record goes back to. `between` is the size of the records
// between the sum and the element record (the once-read name's), whose
// register holds undefined until the call's first read of the name: then
// the sum goes on to that record without a return counted.
#define KESTRONE_SUM_ELEMENT_HANDLER(fused, kind, between, chooser)                                                  \
    static_assert(static_cast<size_t>(Opcode::fused##kind##Element) - static_cast<size_t>(Opcode::fused##Int8Element) \
            == static_cast<size_t>(Opcode::Get##kind##Element) - static_cast<size_t>(Opcode::GetInt8Element),         \
        "the fused element opcodes go in the order of the element opcodes");                                          \
    static_assert(offsetof(Record::fused##kind##Element, keyShift) == ByteCodeInterpreter::fusedKeyShiftOffset,     \
        "the kept key shift");                                                                                        \
    KESTRONE_DEFINE_OPCODE(fused##kind##Element)                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(fused##kind##Element);                                                                  \
        Value left = KESTRONE_REGISTER(record->left);                                                                 \
        Value right = KESTRONE_REGISTER(record->right);                                                               \
        if (__builtin_expect(!bothInt32(left, right), 0)) {                                                           \
            ByteCodeInterpreter::leaveElementSite(programCounter, record->fusedReturns, Opcode::chooser);             \
            KESTRONE_NEXT_INSTRUCTION();                                                                              \
        }                                                                                                             \
        int32_t sum = static_cast<int32_t>(                                                                           \
            static_cast<uint32_t>(left.asInt32()) + static_cast<uint32_t>(right.asInt32()));                          \
        auto* element                                                                                                 \
            = reinterpret_cast<Record::Get##kind##Element*>(programCounter + Record::AddToInt32::size + (between));  \
        Value base = KESTRONE_REGISTER(element->object);                                                              \
        auto* array = (between) ? TypedArrayObject::ofKindOfFilled<TypedArrayType::kind>(base)                        \
                                : TypedArrayObject::ofKind<TypedArrayType::kind>(base);                               \
        Value read;                                                                                                   \
        if (__builtin_expect(                                                                                         \
                array && array->readNumberElement(static_cast<uint32_t>(sum >> record->keyShift), read), 1)) {        \
            KESTRONE_REGISTER(element->dst) = read;                                                                   \
            programCounter += Record::AddToInt32::size + (between) + Record::Get##kind##Element::size;                \
            KESTRONE_NEXT_INSTRUCTION();                                                                              \
        }                                                                                                             \
        KESTRONE_REGISTER(record->dst) = Value(sum);                                                                  \
        if (!(between) || !base.isUndefined())                                                                        \
            ByteCodeInterpreter::leaveElementSite(programCounter, record->fusedReturns, Opcode::chooser);             \
        programCounter += Record::AddToInt32::size;                                                                   \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    }
#define KESTRONE_SUM_ELEMENT_HANDLERS(kind)                                                                           \
    KESTRONE_SUM_ELEMENT_HANDLER(AddToInt32Get, kind, 0, AddToInt32ForElement)                                        \
    KESTRONE_SUM_ELEMENT_HANDLER(                                                                                     \
        AddToInt32OnceGet, kind, Record::LoadFromEnvironmentOnce::size, AddToInt32ForOnceElement)

KESTRONE_SUM_ELEMENT_HANDLERS(Int8)
KESTRONE_SUM_ELEMENT_HANDLERS(Uint8)
KESTRONE_SUM_ELEMENT_HANDLERS(Uint8Clamped)
KESTRONE_SUM_ELEMENT_HANDLERS(Int16)
KESTRONE_SUM_ELEMENT_HANDLERS(Uint16)
KESTRONE_SUM_ELEMENT_HANDLERS(Int32)
KESTRONE_SUM_ELEMENT_HANDLERS(Uint32)
KESTRONE_SUM_ELEMENT_HANDLERS(Float32)
KESTRONE_SUM_ELEMENT_HANDLERS(Float64)
#undef KESTRONE_SUM_ELEMENT_HANDLERS
#undef KESTRONE_SUM_ELEMENT_HANDLER
#undef KESTRONE_CHOOSE_FUSED_GET_HANDLER
#undef KESTRONE_TAKE_FUSED_KIND
#undef KESTRONE_ELEMENT_RECORD_HAS_KIND
#undef KESTRONE_CHOOSE_FUSED_ELEMENT_HANDLER
#undef KESTRONE_CHOOSE_FUSED_HANDLER
#undef KESTRONE_ENVIRONMENT_ELEMENT_RESULT_Set
#undef KESTRONE_ENVIRONMENT_ELEMENT_RESULT_Get
#undef KESTRONE_ENVIRONMENT_ELEMENT_Set
#undef KESTRONE_ENVIRONMENT_ELEMENT_Get

// A mutable binding's place is written here; the rest (first run, a
// constant, the dead zone, a changed record) takes the routine.
KESTRONE_DEFINE_OPCODE(StoreToEnvironment)
{
    KESTRONE_LOCAL_RECORD(StoreToEnvironment);
    if (KESTRONE_PLACE_IS_KEPT()) {
        *static_cast<Value*>(record->place) = KESTRONE_REGISTER(record->source);
        KESTRONE_ADVANCE(StoreToEnvironment);
    }
    {
        KESTRONE_FIND_PLACE(place, true)
        if (place) {
            *place = KESTRONE_REGISTER(record->source);
            KESTRONE_ADVANCE(StoreToEnvironment);
        }
    }
    KESTRONE_PUBLISH();
    ByteCodeInterpreter::writeNameAtSlot(*state, record, KESTRONE_REGISTER(record->source));
    KESTRONE_ADVANCE(StoreToEnvironment);
}

// A record and the record after it in one step (see the opcode list): the
// first record's work as its own handler does it, then the second's on two
// int32 operands, read after the first stored its result (the second may
// read it); other operands of the second record leave it to its own
// handler. A triple goes on the same way with the third record after an
// int32 step of the second.
#define KESTRONE_PAIR_HANDLER(Name, firstBody, Second)                                                                \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        firstBody                                                                                                     \
        programCounter += Record::Name::size;                                                                         \
        KESTRONE_INT32_OPERANDS_OF(Second, second, KESTRONE_THEN_##Second(second, a, b))                              \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    }
#define KESTRONE_TRIPLE_HANDLER(Name, firstBody, Second, Third)                                                       \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        firstBody                                                                                                     \
        programCounter += Record::Name::size;                                                                         \
        KESTRONE_INT32_OPERANDS_OF(Second, second, KESTRONE_STEP_##Second(second, a, b)                               \
            KESTRONE_INT32_OPERANDS_OF(Third, third, KESTRONE_THEN_##Third(third, a, b)))                             \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    }
// Runs `step` with `a` and `b` the operands of the record at the program
// counter, a Type record named `next`, when both are int32 values.
#define KESTRONE_INT32_OPERANDS_OF(Type, next, step)                                                                  \
    {                                                                                                                 \
        auto* next = reinterpret_cast<Record::Type*>(programCounter);                                                 \
        Value next##Left = KESTRONE_REGISTER(next->left);                                                             \
        Value next##Right = KESTRONE_REGISTER(next->right);                                                           \
        if (bothInt32(next##Left, next##Right)) {                                                                     \
            int32_t a = next##Left.asInt32();                                                                         \
            int32_t b = next##Right.asInt32();                                                                        \
            step                                                                                                      \
        }                                                                                                             \
    }
// The records' int32 steps: KESTRONE_THEN_ goes on at the record after,
// KESTRONE_STEP_ only steps over the record. A sum past the int32 range is
// left to the Add handler, which makes it a double.
#define KESTRONE_THEN_Add(next, a, b)                                                                                 \
    if (int32_t sum; !__builtin_add_overflow(a, b, &sum)) {                                                           \
        KESTRONE_REGISTER(next->dst) = Value(sum);                                                                    \
        KESTRONE_ADVANCE(Add);                                                                                        \
    }
#define KESTRONE_THEN_AddToInt32(next, a, b)                                                                          \
    KESTRONE_REGISTER(next->dst) = Value(static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));   \
    KESTRONE_ADVANCE(AddToInt32);
#define KESTRONE_STEP_ShiftLeft(next, a, b)                                                                           \
    KESTRONE_REGISTER(next->dst) = Value(static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)));                 \
    programCounter += Record::ShiftLeft::size;
#define KESTRONE_STEP_BitwiseOr(next, a, b)                                                                           \
    KESTRONE_REGISTER(next->dst) = Value(a | b);                                                                      \
    programCounter += Record::BitwiseOr::size;
#define KESTRONE_THEN_ShiftLeft(next, a, b)                                                                           \
    KESTRONE_STEP_ShiftLeft(next, a, b)                                                                               \
    KESTRONE_NEXT_INSTRUCTION();
#define KESTRONE_STEP_ShiftRightSigned(next, a, b)                                                                    \
    KESTRONE_REGISTER(next->dst) = Value(a >> (b & 31));                                                              \
    programCounter += Record::ShiftRightSigned::size;
#define KESTRONE_THEN_ShiftRightSigned(next, a, b)                                                                    \
    KESTRONE_STEP_ShiftRightSigned(next, a, b)                                                                        \
    KESTRONE_NEXT_INSTRUCTION();
#define KESTRONE_THEN_JumpOnEquality(next, a, b)                                                                      \
    if ((a == b) != static_cast<bool>(next->jumpWhen))                                                                \
        KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(next->target));                                                   \
    KESTRONE_PAST_EQUALITY(next);
// As JumpIfNotRelationToUint32 does it: the operand written on the right
// (the left one when swapped) as the uint32 it stands for.
#define KESTRONE_THEN_JumpIfNotRelationToUint32(next, a, b)                                                           \
    {                                                                                                                 \
        int64_t plain = next->swapped ? b : a;                                                                        \
        int64_t shifted = static_cast<uint32_t>(next->swapped ? a : b);                                               \
        bool holds = next->swapped ? (next->orEqual ? shifted <= plain : shifted < plain)                             \
                                   : (next->orEqual ? plain <= shifted : plain < shifted);                            \
        if (!holds)                                                                                                   \
            KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(next->target));                                               \
        KESTRONE_ADVANCE(JumpIfNotRelationToUint32);                                                                  \
    }
#define KESTRONE_ENVIRONMENT_READ_BODY(read)                                                                          \
    {                                                                                                                 \
        Value value;                                                                                                  \
        KESTRONE_READ_ENVIRONMENT(value, read)                                                                        \
        KESTRONE_REGISTER(record->dst) = value;                                                                       \
    }

KESTRONE_PAIR_HANDLER(ShiftLeftThenAdd, KESTRONE_BITWISE_BODY(static_cast<uint32_t>(a) << (b & 31), slowShift, 0), Add)
KESTRONE_PAIR_HANDLER(ShiftLeftThenShiftRightSigned,
    KESTRONE_BITWISE_BODY(static_cast<uint32_t>(a) << (b & 31), slowShift, 0), ShiftRightSigned)
KESTRONE_PAIR_HANDLER(BitwiseAndThenShiftLeft, KESTRONE_BITWISE_BODY(a & b, slowBitwise, 0), ShiftLeft)
KESTRONE_PAIR_HANDLER(BitwiseOrThenJumpOnEquality, KESTRONE_BITWISE_BODY(a | b, slowBitwise, 1), JumpOnEquality)
KESTRONE_PAIR_HANDLER(
    ShiftRightSignedThenJumpOnEquality, KESTRONE_BITWISE_BODY(a >> (b & 31), slowShift, 1), JumpOnEquality)
KESTRONE_PAIR_HANDLER(ShiftRightUnsignedThenJumpIfNotRelationToUint32, KESTRONE_SHIFT_RIGHT_UNSIGNED_BODY,
    JumpIfNotRelationToUint32)
KESTRONE_PAIR_HANDLER(LoadFromEnvironmentThenAddToInt32,
    KESTRONE_ENVIRONMENT_READ_BODY(LoadFromEnvironmentThenAddToInt32Read), AddToInt32)
KESTRONE_PAIR_HANDLER(LoadFromEnvironmentThenAdd, KESTRONE_ENVIRONMENT_READ_BODY(LoadFromEnvironmentThenAddRead), Add)
// The name read of LoadFromEnvironmentOnce.
#define KESTRONE_ONCE_READ_BODY(read)                                                                                 \
    if (KESTRONE_REGISTER(record->dst).isUndefined()) {                                                               \
        Value value;                                                                                                  \
        KESTRONE_READ_ENVIRONMENT_BY(value, read, pendingFirstSearchSerial)                                           \
        KESTRONE_REGISTER(record->dst) = value;                                                                       \
    }
KESTRONE_PAIR_HANDLER(LoadFromEnvironmentOnceThenAddToInt32,
    KESTRONE_ONCE_READ_BODY(LoadFromEnvironmentOnceThenAddToInt32Read), AddToInt32)
KESTRONE_PAIR_HANDLER(LoadFromEnvironmentOnceThenAdd, KESTRONE_ONCE_READ_BODY(LoadFromEnvironmentOnceThenAddRead), Add)
#undef KESTRONE_ONCE_READ_BODY
KESTRONE_TRIPLE_HANDLER(ShiftLeftThenShiftRightSignedThenJumpOnEquality,
    KESTRONE_BITWISE_BODY(static_cast<uint32_t>(a) << (b & 31), slowShift, 0), ShiftRightSigned, JumpOnEquality)
KESTRONE_TRIPLE_HANDLER(BitwiseAndThenShiftLeftThenAdd, KESTRONE_BITWISE_BODY(a & b, slowBitwise, 0), ShiftLeft, Add)
KESTRONE_TRIPLE_HANDLER(SubtractToInt32ThenBitwiseOrThenJumpOnEquality,
    KESTRONE_TO_INT32_ARITHMETIC_BODY(a - b, -, slowSubtract), BitwiseOr, JumpOnEquality)
#undef KESTRONE_ENVIRONMENT_READ_BODY
#undef KESTRONE_THEN_Add
#undef KESTRONE_THEN_AddToInt32
#undef KESTRONE_STEP_BitwiseOr
#undef KESTRONE_STEP_ShiftLeft
#undef KESTRONE_THEN_ShiftLeft
#undef KESTRONE_STEP_ShiftRightSigned
#undef KESTRONE_THEN_ShiftRightSigned
#undef KESTRONE_THEN_JumpOnEquality
#undef KESTRONE_THEN_JumpIfNotRelationToUint32
#undef KESTRONE_INT32_OPERANDS_OF
#undef KESTRONE_TRIPLE_HANDLER
#undef KESTRONE_PAIR_HANDLER

// This record's literal, then the literal of the LoadLiteral record after it.
KESTRONE_DEFINE_OPCODE(LoadLiteralPair)
{
    KESTRONE_LOCAL_RECORD(LoadLiteralPair);
    auto* second = reinterpret_cast<Record::LoadLiteral*>(programCounter + Record::LoadLiteralPair::size);
    KESTRONE_REGISTER(record->dst) = record->value;
    KESTRONE_REGISTER(second->dst) = second->value;
    programCounter += Record::LoadLiteralPair::size + Record::LoadLiteral::size;
    KESTRONE_NEXT_INSTRUCTION();
}

// A copy, then the jump after it.
KESTRONE_DEFINE_OPCODE(MoveThenJump)
{
    KESTRONE_LOCAL_RECORD(MoveThenJump);
    KESTRONE_REGISTER(record->dst) = KESTRONE_REGISTER(record->source);
    programCounter += Record::MoveThenJump::size;
    KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(reinterpret_cast<Record::Jump*>(programCounter)->target));
}

// A literal, then the jump after it.
KESTRONE_DEFINE_OPCODE(LoadLiteralThenJump)
{
    KESTRONE_LOCAL_RECORD(LoadLiteralThenJump);
    KESTRONE_REGISTER(record->dst) = record->value;
    programCounter += Record::LoadLiteralThenJump::size;
    KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(reinterpret_cast<Record::Jump*>(programCounter)->target));
}

KESTRONE_DEFINE_OPCODE(InitializeIdentifier)
{
    KESTRONE_RECORD(InitializeIdentifier);
    if (record->flags & 2)
        ByteCodeInterpreter::writeVarScopeName(*state, record->name, KESTRONE_REGISTER(record->source));
    else
        ByteCodeInterpreter::initializeNameSlow(*state, record->name, KESTRONE_REGISTER(record->source), record->flags & 1);
    KESTRONE_ADVANCE(InitializeIdentifier);
}

KESTRONE_DEFINE_OPCODE(ResolveNameDepth)
{
    KESTRONE_RECORD(ResolveNameDepth);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::findNameDepth(*state, record->name);
    KESTRONE_ADVANCE(ResolveNameDepth);
}

KESTRONE_DEFINE_OPCODE(StoreIdentifierAtDepth)
{
    KESTRONE_RECORD(StoreIdentifierAtDepth);
    ByteCodeInterpreter::writeNameAtDepth(
        *state, KESTRONE_REGISTER(record->depth), record->name, KESTRONE_REGISTER(record->source));
    KESTRONE_ADVANCE(StoreIdentifierAtDepth);
}

KESTRONE_DEFINE_OPCODE(LoadIdentifierAtDepth)
{
    KESTRONE_RECORD(LoadIdentifierAtDepth);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::readNameAtDepth(*state, KESTRONE_REGISTER(record->depth), record->name);
    KESTRONE_ADVANCE(LoadIdentifierAtDepth);
}

KESTRONE_DEFINE_OPCODE(LoadGlobal)
{
    KESTRONE_LOCAL_RECORD(LoadGlobal);
    GlobalVariableCacheRecord* cache = record->cache;
    Context* context = state->context();
    if (cache->structure) {
        if (cache->lexicalIndex == context->globalLexicalDeclarations().size()
            && context->globalObject()->structure() == cache->structure) {
            KESTRONE_REGISTER(record->dst) = static_cast<StoredValue*>(cache->slot)->toValue();
            KESTRONE_ADVANCE(LoadGlobal);
        }
    } else if (cache->lexicalIndex != SIZE_MAX) {
        const StoredValue& slot = context->globalLexicalValues()[cache->lexicalIndex];
        if (!slot.word()) {
            KESTRONE_PUBLISH();
            ByteCodeInterpreter::throwUninitializedGlobal(*state, cache->name);
        }
        KESTRONE_REGISTER(record->dst) = slot.toValue();
        KESTRONE_ADVANCE(LoadGlobal);
    }
    KESTRONE_PUBLISH();
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::readGlobalSlow(*state, context->globalObject(), cache);
    KESTRONE_ADVANCE(LoadGlobal);
}

KESTRONE_DEFINE_OPCODE(StoreGlobal)
{
    KESTRONE_LOCAL_RECORD(StoreGlobal);
    GlobalVariableCacheRecord* cache = record->cache;
    Context* context = state->context();
    const Value& value = KESTRONE_REGISTER(record->source);
    if (cache->structure) {
        if (cache->lexicalIndex == context->globalLexicalDeclarations().size()
            && context->globalObject()->structure() == cache->structure) {
            static_cast<StoredValue*>(cache->slot)->set(value);
            KESTRONE_ADVANCE(StoreGlobal);
        }
    } else if (cache->lexicalIndex != SIZE_MAX) {
        StoredValue& slot = context->globalLexicalValues()[cache->lexicalIndex];
        if (!slot.word()) {
            KESTRONE_PUBLISH();
            ByteCodeInterpreter::throwUninitializedGlobal(*state, cache->name);
        }
        if (!(context->globalLexicalDeclarations()[cache->lexicalIndex].flags & GlobalLexicalDeclaration::isMutable)) {
            KESTRONE_PUBLISH();
            ByteCodeInterpreter::throwConstantAssignment(*state, cache->name);
        }
        slot.set(value);
        KESTRONE_ADVANCE(StoreGlobal);
    }
    KESTRONE_PUBLISH();
    ByteCodeInterpreter::writeGlobalSlow(*state, context->globalObject(), cache, value);
    KESTRONE_ADVANCE(StoreGlobal);
}

KESTRONE_DEFINE_OPCODE(InitializeGlobalLexical)
{
    KESTRONE_RECORD(InitializeGlobalLexical);
    ByteCodeInterpreter::initializeGlobalLexical(*state, record->name, KESTRONE_REGISTER(record->source));
    KESTRONE_ADVANCE(InitializeGlobalLexical);
}

// Jumps --------------------------------------------------------------------

KESTRONE_DEFINE_OPCODE(Jump)
{
    KESTRONE_LOCAL_RECORD(Jump);
    KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(record->target));
}

KESTRONE_DEFINE_OPCODE(JumpIfTrue)
{
    KESTRONE_LOCAL_RECORD(JumpIfTrue);
    if (KESTRONE_REGISTER(record->condition).toBoolean()) {
        KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(record->target));
    }
    KESTRONE_ADVANCE(JumpIfTrue);
}

KESTRONE_DEFINE_OPCODE(JumpIfFalse)
{
    KESTRONE_LOCAL_RECORD(JumpIfFalse);
    if (!KESTRONE_REGISTER(record->condition).toBoolean()) {
        KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(record->target));
    }
    KESTRONE_ADVANCE(JumpIfFalse);
}

KESTRONE_DEFINE_OPCODE(JumpIfNullish)
{
    KESTRONE_LOCAL_RECORD(JumpIfNullish);
    if (KESTRONE_REGISTER(record->value).isUndefinedOrNull() != static_cast<bool>(record->negate)) {
        KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(record->target));
    }
    KESTRONE_ADVANCE(JumpIfNullish);
}

KESTRONE_DEFINE_OPCODE(JumpIfNull)
{
    KESTRONE_LOCAL_RECORD(JumpIfNull);
    if (KESTRONE_REGISTER(record->value).isNull() != static_cast<bool>(record->negate)) {
        KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(record->target));
    }
    KESTRONE_ADVANCE(JumpIfNull);
}

// Whether left < right (or <=) holds, swapped telling the slow path which
// operand the program wrote first, decides the record's jump.
#define KESTRONE_JUMP_ON_RELATION(Name, left, right, swapped, jumpWhenHolds)                                          \
    bool holds;                                                                                                       \
    if (bothInt32(left, right)) {                                                                                     \
        holds = record->orEqual ? left.asInt32() <= right.asInt32() : left.asInt32() < right.asInt32();               \
    } else if (left.isNumber() && right.isNumber()) {                                                                 \
        holds = record->orEqual ? left.asNumber() <= right.asNumber() : left.asNumber() < right.asNumber();           \
    } else {                                                                                                          \
        KESTRONE_PUBLISH();                                                                                           \
        Value slowLeft = left;                                                                                        \
        Value slowRight = right;                                                                                      \
        holds = record->orEqual ? ByteCodeInterpreter::slowLessThanOrEqual(*state, slowLeft, slowRight, swapped)      \
                                : ByteCodeInterpreter::slowLessThan(*state, slowLeft, slowRight, swapped);            \
    }                                                                                                                 \
    if (holds == (jumpWhenHolds)) {                                                                                   \
        KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(record->target));                                                 \
    }                                                                                                                 \
    KESTRONE_ADVANCE(Name);

// `left < right` (or `<=`) decides a jump: JumpIfNotRelation jumps when the
// relation does not hold (a loop's or an if's exit), JumpIfRelation when it
// holds (the test at the bottom of a loop jumps back to the body).
#define KESTRONE_RELATION_JUMP_HANDLER(Name, jumpWhenHolds)                                                           \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        Value left = KESTRONE_REGISTER(record->left);                                                                 \
        Value right = KESTRONE_REGISTER(record->right);                                                               \
        KESTRONE_JUMP_ON_RELATION(Name, left, right, record->swapped, jumpWhenHolds)                                  \
    }

KESTRONE_RELATION_JUMP_HANDLER(JumpIfNotRelation, false)
KESTRONE_RELATION_JUMP_HANDLER(JumpIfRelation, true)

// The same with `>>> 0` of the operand written on the right done first: two
// int32 operands compare as the int32 and the uint32 they stand for; other
// numbers through the double compare, and other kinds take the shift's
// routine and then the relation's.
#define KESTRONE_UINT32_RELATION_JUMP_HANDLER(Name, jumpWhenHolds)                                                    \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        Value plain = KESTRONE_REGISTER(record->swapped ? record->right : record->left);                             \
        Value shifted = KESTRONE_REGISTER(record->swapped ? record->left : record->right);                            \
        if (bothInt32(plain, shifted)) {                                                                              \
            int64_t a = plain.asInt32();                                                                              \
            int64_t b = static_cast<uint32_t>(shifted.asInt32());                                                     \
            bool holds = record->swapped ? (record->orEqual ? b <= a : b < a) : (record->orEqual ? a <= b : a < b);   \
            if (holds == (jumpWhenHolds)) {                                                                           \
                KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(record->target));                                         \
            }                                                                                                         \
            KESTRONE_ADVANCE(Name);                                                                                   \
        }                                                                                                             \
        Value converted;                                                                                              \
        if (shifted.isNumber()) {                                                                                     \
            converted = Value(static_cast<uint32_t>(numberToInt32(shifted)));                                         \
        } else {                                                                                                      \
            KESTRONE_PUBLISH();                                                                                       \
            converted = ByteCodeInterpreter::slowShift(*state, shifted, Value(0), 2);                                 \
        }                                                                                                             \
        Value other = plain;                                                                                          \
        const Value& left = record->swapped ? converted : other;                                                      \
        const Value& right = record->swapped ? other : converted;                                                     \
        KESTRONE_JUMP_ON_RELATION(Name, left, right, record->swapped, jumpWhenHolds)                                  \
    }

KESTRONE_UINT32_RELATION_JUMP_HANDLER(JumpIfNotRelationToUint32, false)
KESTRONE_UINT32_RELATION_JUMP_HANDLER(JumpIfRelationToUint32, true)
#undef KESTRONE_UINT32_RELATION_JUMP_HANDLER

// The same with `>>> 0` of both operands, the left one first: the uint32
// each number stands for, other kinds through the shift's routine (which
// may run valueOf or throw); swapped for > and >=. Two int32 operands (the
// common case) are their own uint32 values, with one test of both.
#define KESTRONE_UINT32_OPERAND(value, slot)                                                                          \
    if (const Value& operand = KESTRONE_REGISTER(slot); __builtin_expect(operand.isNumber(), 1)) {                    \
        value = static_cast<uint32_t>(numberToInt32(operand));                                                        \
    } else {                                                                                                          \
        KESTRONE_PUBLISH();                                                                                           \
        value = static_cast<uint32_t>(ByteCodeInterpreter::slowShift(*state, operand, Value(0), 2).asNumber());       \
    }
#define KESTRONE_UINT32_PAIR_RELATION_JUMP_HANDLER(Name, jumpWhenHolds)                                               \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        uint32_t a;                                                                                                   \
        uint32_t b;                                                                                                   \
        if (Value left = KESTRONE_REGISTER(record->left), right = KESTRONE_REGISTER(record->right);                   \
            __builtin_expect(bothInt32(left, right), 1)) {                                                            \
            a = static_cast<uint32_t>(left.asInt32());                                                                \
            b = static_cast<uint32_t>(right.asInt32());                                                               \
        } else {                                                                                                      \
            KESTRONE_UINT32_OPERAND(a, record->left)                                                                  \
            KESTRONE_UINT32_OPERAND(b, record->right)                                                                 \
        }                                                                                                             \
        /* x <= y is x < y + 1 over 64 bits: one comparison for both. */                                              \
        uint64_t x = record->swapped ? b : a;                                                                         \
        uint64_t y = record->swapped ? a : b;                                                                         \
        if ((x < y + (record->orEqual != 0)) == (jumpWhenHolds))                                                      \
            KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(record->target));                                             \
        KESTRONE_ADVANCE(Name);                                                                                       \
    }

KESTRONE_UINT32_PAIR_RELATION_JUMP_HANDLER(JumpIfNotRelationOfUint32s, false)
KESTRONE_UINT32_PAIR_RELATION_JUMP_HANDLER(JumpIfRelationOfUint32s, true)
#undef KESTRONE_UINT32_PAIR_RELATION_JUMP_HANDLER
#undef KESTRONE_UINT32_OPERAND

// The same with the right operand a name of the scope chain (a loop's bound
// kept by an enclosing function), read first.
#define KESTRONE_RELATION_TO_ENVIRONMENT_HANDLER(Name, jumpWhenHolds)                                                 \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        Value right;                                                                                                  \
        KESTRONE_READ_ENVIRONMENT(right, Name##Read)                                                                  \
        const Value& left = KESTRONE_REGISTER(record->left);                                                          \
        KESTRONE_JUMP_ON_RELATION(Name, left, right, false, jumpWhenHolds)                                            \
    }

KESTRONE_RELATION_TO_ENVIRONMENT_HANDLER(JumpIfNotRelationToEnvironment, false)
KESTRONE_RELATION_TO_ENVIRONMENT_HANDLER(JumpIfRelationToEnvironment, true)

// `left == right` (or `===`) decides a jump. JumpOnEqualityElseJump, a
// JumpOnEquality record right before a Jump record, goes on at that Jump's
// target when it does not jump (see KESTRONE_PAST_EQUALITY); the plain
// record goes on after itself.
#define KESTRONE_EQUALITY_JUMP_HANDLER(Name, goOn)                                                                     \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_LOCAL_RECORD(Name);                                                                                  \
        Value left = KESTRONE_REGISTER(record->left);                                                                 \
        Value right = KESTRONE_REGISTER(record->right);                                                               \
        bool equal;                                                                                                   \
        /* One word is one value, equal to itself unless a NaN: lists' */                                             \
        /* `x === null` at their ends and the same record met again. */                                               \
        if (bothInt32(left, right))                                                                                   \
            equal = left == right;                                                                                    \
        else if (left.word() == right.word())                                                                         \
            equal = sameWordEquals(left);                                                                             \
        else if (left.isUndefinedOrNull() || right.isUndefinedOrNull())                                               \
            /* undefined and null have one word each, and loosely equal */                                            \
            /* each other and nothing else. */                                                                        \
            equal = record->strict ? left == right : left.isUndefinedOrNull() && right.isUndefinedOrNull();          \
        else if (!decideEquality(left, right, record->strict, equal)                                                  \
                 && !decideStringEquality(left, right, equal)) {                                                      \
            KESTRONE_PUBLISH();                                                                                       \
            Value slowLeft = left;                                                                                    \
            equal = record->strict ? slowLeft.strictEqualsTo(*state, Value(right))                                    \
                                   : slowLeft.abstractEqualsTo(*state, Value(right));                                 \
        }                                                                                                             \
        if (equal != static_cast<bool>(record->jumpWhen)) {                                                           \
            KESTRONE_JUMP_TO(reinterpret_cast<uint8_t*>(record->target));                                             \
        }                                                                                                             \
        goOn;                                                                                                         \
    }

KESTRONE_EQUALITY_JUMP_HANDLER(JumpOnEquality, KESTRONE_ADVANCE(JumpOnEquality))
KESTRONE_EQUALITY_JUMP_HANDLER(JumpOnEqualityElseJump, KESTRONE_PAST_EQUALITY(record))
#undef KESTRONE_EQUALITY_JUMP_HANDLER

// Calls --------------------------------------------------------------------

// A run that takes its callees' throws as values (see s_throwTaker) goes on
// with the calls it can take itself as any run does (a throw in them reaches
// the Throw handler below); a script function it calls the native way gives
// its throw back as a value, and the run then ends with the empty value.
#define KESTRONE_CALL_HANDLER(Name, receiverValue)                                                                   \
    KESTRONE_DEFINE_OPCODE(Name)                                                                                      \
    {                                                                                                                 \
        KESTRONE_RECORD(Name);                                                                                        \
        const Value& callee = KESTRONE_REGISTER(record->callee);                                                      \
        if (!callee.isPointerValue())                                                                                 \
            ByteCodeInterpreter::throwCalleeIsNotAFunction(*state);                                                   \
        PointerValue* target = callee.asPointerValue();                                                               \
        KESTRONE_ENTER_SCRIPT_CALL(target, receiverValue, record->argumentCount,                                      \
            &KESTRONE_REGISTER(record->firstArgument), &KESTRONE_REGISTER(record->dst),                               \
            programCounter + Record::Name::size);                                                                     \
        KESTRONE_ENTER_FORWARDED_CALL(target, receiverValue, record->argumentCount,                                   \
            &KESTRONE_REGISTER(record->firstArgument), &KESTRONE_REGISTER(record->dst),                               \
            programCounter + Record::Name::size);                                                                     \
        if (__builtin_expect(ByteCodeInterpreter::takesCalleeThrows(publisher.state(), publisher.previous()), 0)      \
            && target->isScriptFunctionObject()) {                                                                    \
            ByteCodeInterpreter::s_throwTaker = state;                                                                \
            Value result = target->call(*state, receiverValue, record->argumentCount,                                 \
                &KESTRONE_REGISTER(record->firstArgument));                                                           \
            if (ByteCodeInterpreter::s_directCatch->threw)                                                            \
                return Value(Value::EmptyValue);                                                                      \
            KESTRONE_REGISTER(record->dst) = result;                                                                  \
            KESTRONE_ADVANCE(Name);                                                                                   \
        }                                                                                                             \
        /* `native.call(thisArgument, ...)` with this realm's call: libraries' */                                     \
        /* type tests (`toString.call(value)`) and borrowed methods. */                                               \
        if (target == state->context()->globalObject()->functionCallIfMade() && receiverValue.isPointerValue()        \
            && receiverValue.asPointerValue()->isNativeFunctionObject()) {                                           \
            KESTRONE_REGISTER(record->dst) = callNativeThroughCall(*state, static_cast<NativeFunctionObject*>(target), \
                static_cast<NativeFunctionObject*>(receiverValue.asPointerValue()), record->argumentCount,             \
                &KESTRONE_REGISTER(record->firstArgument));                                                           \
            KESTRONE_ADVANCE(Name);                                                                                   \
        }                                                                                                             \
        KESTRONE_REGISTER(record->dst)                                                                                \
            = target->call(*state, receiverValue, record->argumentCount, &KESTRONE_REGISTER(record->firstArgument)); \
        KESTRONE_ADVANCE(Name);                                                                                       \
    }

KESTRONE_CALL_HANDLER(CallFunction, Value())
KESTRONE_CALL_HANDLER(CallMethod, KESTRONE_REGISTER(record->receiver))
#undef KESTRONE_CALL_HANDLER

KESTRONE_DEFINE_OPCODE(NewClosure)
{
    KESTRONE_RECORD(NewClosure);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::createClosure(
        *state, record->codeBlock, registerFile[block->requiredOperandRegisters()]);
    // Only a method, or a function made by one with a class scope, takes
    // one: a plain function made by a plain function skips the call.
    const Value& running = registerFile[block->requiredOperandRegisters() + 1];
    if (record->homeObject != 0xFFFF || ScriptFunctionObject::hasClassScope(running))
        ByteCodeLiteralRoutines::attachClassScope(KESTRONE_REGISTER(record->dst),
            record->homeObject != 0xFFFF ? KESTRONE_REGISTER(record->homeObject) : Value(), running);
    KESTRONE_ADVANCE(NewClosure);
}

KESTRONE_DEFINE_OPCODE(NewArray)
{
    KESTRONE_RECORD(NewArray);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::createArrayOfLength(*state, record->length);
    KESTRONE_ADVANCE(NewArray);
}

KESTRONE_DEFINE_OPCODE(NewArgumentsObject)
{
    KESTRONE_RECORD(NewArgumentsObject);
    if (!record->skip)
        KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::createArgumentsObject(*state, block, registerFile);
    KESTRONE_ADVANCE(NewArgumentsObject);
}

KESTRONE_DEFINE_OPCODE(CollectRestParameters)
{
    KESTRONE_RECORD(CollectRestParameters);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::createRestArray(*state, block);
    KESTRONE_ADVANCE(CollectRestParameters);
}

KESTRONE_DEFINE_OPCODE(DefineArrayElements)
{
    KESTRONE_RECORD(DefineArrayElements);
    ByteCodeInterpreter::arrayLiteralDefine(
        *state, KESTRONE_REGISTER(record->array), record->firstIndex, record->count, record->elements, registerFile);
    KESTRONE_ADVANCE(DefineArrayElements);
}

KESTRONE_DEFINE_OPCODE(Construct)
{
    KESTRONE_RECORD(Construct);
    KESTRONE_ENTER_SCRIPT_CONSTRUCT(KESTRONE_REGISTER(record->callee), record->argumentCount,
        &KESTRONE_REGISTER(record->firstArgument), &KESTRONE_REGISTER(record->dst),
        programCounter + Record::Construct::size);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::constructSlow(
        *state, KESTRONE_REGISTER(record->callee), record->argumentCount, &KESTRONE_REGISTER(record->firstArgument));
    KESTRONE_ADVANCE(Construct);
}

KESTRONE_DEFINE_OPCODE(ConstructWithSpread)
{
    KESTRONE_RECORD(ConstructWithSpread);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::constructWithSpread(
        *state, KESTRONE_REGISTER(record->callee), record->argumentCount, &KESTRONE_REGISTER(record->firstArgument));
    KESTRONE_ADVANCE(ConstructWithSpread);
}

KESTRONE_DEFINE_OPCODE(CollectSpreadElements)
{
    KESTRONE_RECORD(CollectSpreadElements);
    KESTRONE_REGISTER(record->dst)
        = ByteCodeInterpreter::collectSpreadElements(*state, KESTRONE_REGISTER(record->iterable));
    KESTRONE_ADVANCE(CollectSpreadElements);
}

KESTRONE_DEFINE_OPCODE(CallSpecial)
{
    KESTRONE_RECORD(CallSpecial);
    // `arguments.length` in code that makes its arguments object on demand,
    // while the object does not exist: the call's own count; `arguments[i]`
    // for an argument tied to no parameter, the argument (as
    // ByteCodeInterpreter::callSlow answers them).
    constexpr uint8_t readKind
        = ByteCodeGenerator::callSpecialArgumentsRead | ByteCodeGenerator::callSpecialArgumentsOnDemand;
    if ((record->kind & (ByteCodeGenerator::callSpecialKindMask | ByteCodeGenerator::callSpecialArgumentsOnDemand))
        == readKind) {
        auto* read = reinterpret_cast<Record::CallSpecialForwardingArguments*>(programCounter);
        if (KESTRONE_REGISTER(read->argumentsSlot).isUndefined()) {
            if (record->firstArgument == ByteCodeGenerator::noRegister && state->argc() < (size_t(1) << 30)) {
                KESTRONE_REGISTER(record->dst) = Value(static_cast<int32_t>(state->argc()));
                KESTRONE_ADVANCE(CallSpecial);
            }
            if ((record->kind & ByteCodeGenerator::callSpecialArgumentsUntied)
                && record->firstArgument != ByteCodeGenerator::noRegister) {
                const Value& key = KESTRONE_REGISTER(record->firstArgument);
                if (key.isInt32() && static_cast<uint32_t>(key.asInt32()) < state->argc()) {
                    KESTRONE_REGISTER(record->dst) = state->argv()[key.asInt32()];
                    KESTRONE_ADVANCE(CallSpecial);
                }
            }
        }
    }
    KESTRONE_ENTER_SUPER_CALL(programCounter, record->argumentCount, &KESTRONE_REGISTER(record->firstArgument),
        &KESTRONE_REGISTER(record->dst), programCounter + Record::CallSpecial::size);
    KESTRONE_ENTER_FORWARDING_APPLY(programCounter, KESTRONE_REGISTER(record->firstArgument),
        &KESTRONE_REGISTER(record->dst), programCounter + Record::CallSpecial::size);
    KESTRONE_REGISTER(record->dst) = ByteCodeInterpreter::callSlow(*state, block, programCounter, registerFile);
    KESTRONE_ADVANCE(CallSpecial);
}

// kind 0: new.target.
KESTRONE_DEFINE_OPCODE(LoadMetaProperty)
{
    KESTRONE_RECORD(LoadMetaProperty);
    // Kind 2, import.meta, belongs to the module whose code this is.
    KESTRONE_REGISTER(record->dst) = record->kind == 2 ? DynamicImport::importMeta(*state, block)
                                                       : ByteCodeInterpreter::readMetaProperty(*state, record->kind);
    KESTRONE_ADVANCE(LoadMetaProperty);
}

// Leaving the loop ---------------------------------------------------------

// A return to a caller in the same run goes on there without publishing:
// the caller's next handler publishes its own record before it calls out.
KESTRONE_DEFINE_OPCODE(Return)
{
    KESTRONE_LOCAL_RECORD(Return);
    KESTRONE_LEAVE_SCRIPT_CALL(KESTRONE_REGISTER(record->value));
    KESTRONE_PUBLISH();
    return KESTRONE_REGISTER(record->value);
}

// try/catch/finally: the parts run as nested runs of this loop; the outcome
// says where this run goes on, or that it ends (a return out of the code, a
// completion an enclosing nested run takes over, or a throw that the finally
// part let through). That throw goes on as from a throw instruction here,
// to an enclosing part's DirectCatch without unwinding where one takes it;
// its stack trace is the one taken where it was first thrown.
KESTRONE_DEFINE_OPCODE(RunTry)
{
    KESTRONE_RECORD(RunTry);
    ByteCodeInterpreter::NestedOutcome outcome = ByteCodeInterpreter::runTryStatement(state, block, record, registerFile);
    if (__builtin_expect(outcome.throws, 0)) {
        if (ByteCodeInterpreter::takesCalleeThrows(publisher.state(), publisher.previous())) {
            ByteCodeInterpreter::DirectCatch* directCatch = ByteCodeInterpreter::s_directCatch;
            *directCatch->thrown = outcome.value;
            directCatch->threw = true;
            return Value(Value::EmptyValue);
        }
        throw Value(outcome.value);
    }
    if (outcome.leavesRun)
        return outcome.value;
    KESTRONE_JUMP_TO(block->code() + outcome.position);
}

// A block whose lexical names live in an environment record runs as a nested
// run under a fresh record, which any way out of it takes off again.
KESTRONE_DEFINE_OPCODE(RunBlockScope)
{
    KESTRONE_RECORD(RunBlockScope);
    ByteCodeInterpreter::NestedOutcome outcome
        = ByteCodeInterpreter::runBlockWithEnvironment(state, block, record, registerFile);
    if (outcome.leavesRun)
        return outcome.value;
    KESTRONE_JUMP_TO(block->code() + outcome.position);
}

// `with (object) body`: the body runs as a nested run under the object's record.
KESTRONE_DEFINE_OPCODE(RunWithStatement)
{
    KESTRONE_RECORD(RunWithStatement);
    ByteCodeInterpreter::NestedOutcome outcome = ByteCodeInterpreter::runWithStatement(state, block, record, registerFile);
    if (outcome.leavesRun)
        return outcome.value;
    KESTRONE_JUMP_TO(block->code() + outcome.position);
}

// yield, await and a generator's first stop: the body pauses here, and every
// nested run of it returns up to the pauser.
KESTRONE_DEFINE_OPCODE(SuspendExecution)
{
    KESTRONE_PUBLISH();
    ByteCodeInterpreter::pauseExecution(state, block, programCounter, registerFile);
    return Value();
}

// The end of a pauser's tail code: the runs around the pause point are open
// again; the body goes on after its suspension record.
KESTRONE_DEFINE_OPCODE(ResumeExecution)
{
    KESTRONE_RECORD(ResumeExecution);
    Value returned;
    size_t position = ByteCodeInterpreter::resumeExecution(state, record, returned);
    if (position == SIZE_MAX)
        return returned;
    programCounter = block->code() + position;
    KESTRONE_NEXT_INSTRUCTION();
}

// A `for` loop's next iteration: a fresh record with the current values.
KESTRONE_DEFINE_OPCODE(ReplaceBlockEnvironment)
{
    KESTRONE_RECORD(ReplaceBlockEnvironment);
    ByteCodeInterpreter::renewBlockEnvironment(state, record->scope);
    KESTRONE_ADVANCE(ReplaceBlockEnvironment);
}

// The end of a nested body: the opener reads why from its completion slot.
KESTRONE_DEFINE_OPCODE(LeaveNestedBody)
{
    KESTRONE_PUBLISH();
    ByteCodeInterpreter::leaveNestedBody(state);
    return Value(Value::EmptyValue);
}

KESTRONE_DEFINE_OPCODE(ReturnOutOfNested)
{
    KESTRONE_RECORD(ReturnOutOfNested);
    ByteCodeInterpreter::recordReturnOutOfNested(state, KESTRONE_REGISTER(record->value));
    return Value(Value::EmptyValue);
}

KESTRONE_DEFINE_OPCODE(JumpOutOfNested)
{
    KESTRONE_RECORD(JumpOutOfNested);
    ByteCodeInterpreter::recordJumpOutOfNested(state, block, record->index);
    return Value(Value::EmptyValue);
}

// A throw in the run of a try or catch part, or in the outermost run of a
// callee whose caller takes its throw, also from a call such a run goes on
// with itself: the value goes to the part's DirectCatch and the run ends
// (the calls' frames come off as it leaves). The stack trace is taken where
// the throw is, for the sandbox to give an uncaught value; a value the
// statement's catch clause takes never gets there, and costs only the
// execution budget's steps.
KESTRONE_DEFINE_OPCODE(Throw)
{
    KESTRONE_RECORD(Throw);
    if (ByteCodeInterpreter::takesCalleeThrows(publisher.state(), publisher.previous())) {
        ByteCodeInterpreter::DirectCatch* directCatch = ByteCodeInterpreter::s_directCatch;
        if (directCatch->caught)
            ExecutionBudget::spend(ExecutionBudget::throwSteps);
        else
            state->context()->recordException(*state, KESTRONE_REGISTER(record->value));
        *directCatch->thrown = KESTRONE_REGISTER(record->value);
        directCatch->threw = true;
        return Value(Value::EmptyValue);
    }
    state->context()->throwException(*state, KESTRONE_REGISTER(record->value));
}

KESTRONE_DEFINE_OPCODE(ThrowError)
{
    KESTRONE_RECORD(ThrowError);
    ByteCodeInterpreter::throwError(*state, record->errorCode, record->message, record->argument);
}

// Opcodes whose semantics join with later parts of the engine. The loop has
// no clean-up on exception paths: objects a handler has half built when a
// throw passes (the RegExp of NewRegExp, the object or array of
// CollectRestBinding, the argument vector of ConstructWithSpread) live in
// collected memory and are left to the collector, never freed by hand.
#include "interpreter/ByteCodeInterpreterLiteralHandlers.h"
#include "bytecode/ByteCodeStubHandlers.inc"

#undef KESTRONE_BITWISE_HANDLER
#undef KESTRONE_RELATION_HANDLER
#undef KESTRONE_ARITHMETIC_HANDLER
#undef KESTRONE_ARITHMETIC_BODY
#undef KESTRONE_MULTIPLY_BODY
#undef KESTRONE_READ_ELEMENT
#undef KESTRONE_READ_ELEMENT_NOTING
#undef KESTRONE_SPECIALIZE_ELEMENT_SITE
#undef KESTRONE_NO_KEY_UPDATE
#undef KESTRONE_NO_KEY_UPDATE_Get
#undef KESTRONE_NO_KEY_UPDATE_Set
#undef KESTRONE_READ_ENVIRONMENT
#undef KESTRONE_READ_ENVIRONMENT_BY
#undef KESTRONE_RELATION_TO_ENVIRONMENT_HANDLER
#undef KESTRONE_ADVANCE
#undef KESTRONE_REGISTER
#undef KESTRONE_RECORD
#undef KESTRONE_LOCAL_RECORD
