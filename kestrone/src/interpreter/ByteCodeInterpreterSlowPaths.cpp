// The interpreter's out-of-line routines for the operators, property access
// and global variables: every case the handlers' inline paths leave out.

#include "interpreter/ByteCodeInterpreter.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerator.h"
#include "interpreter/PendingCompletion.h"
#include "interpreter/PropertyInlineCaches.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/ArgumentsObject.h"
#include "runtime/ArrayObject.h"
#include "runtime/AwaitResumeFunctionObject.h"
#include "runtime/BigInt.h"
#include "runtime/Context.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/EnvironmentRecord.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionPauser.h"
#include "runtime/ExecutionState.h"
#include "runtime/Global.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/Object.h"
#include "runtime/ObjectEnvironmentRecord.h"
#include "runtime/ObjectStructure.h"
#include "runtime/PrivateMembers.h"
#include "runtime/RegExpObject.h"
#include "runtime/RopeString.h"
#include "runtime/SandBox.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

#include <cmath>
#include <new>

namespace Kestrone {

void ByteCodeInterpreter::notYetSupported(const char* opcode, const char* routine)
{
    if (*routine)
        logError("%s is not yet supported by the interpreter (%s)\n", opcode, routine);
    else
        logError("%s is not yet supported by the interpreter\n", opcode);
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

// ToNumeric of both operands, left first. Either both are BigInts (`bigInts`
// set, in `a` and `b`) or both are numbers (in `x` and `y`); a mix throws.
struct NumericOperands {
    bool bigInts = false;
    double x = 0, y = 0;
    BigInt* a = nullptr;
    BigInt* b = nullptr;
};

// The general conversion, out of the operators' way.
static __attribute__((noinline)) NumericOperands convertNumericOperands(
    ExecutionState& state, const Value& left, const Value& right)
{
    NumericOperands operands;
    Value::NumericResult first = left.toNumeric(state);
    Value::NumericResult second = right.toNumeric(state);
    if (first.isBigInt != second.isBigInt) {
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "",
            "Cannot mix BigInt and other types, use explicit conversions");
    }
    operands.bigInts = first.isBigInt;
    if (operands.bigInts) {
        operands.a = static_cast<BigInt*>(first.value.asPointerValue());
        operands.b = static_cast<BigInt*>(second.value.asPointerValue());
    } else {
        operands.x = first.value.asNumber();
        operands.y = second.value.asNumber();
    }
    return operands;
}

// Inline in each operator: numbers, and booleans, null and undefined (a
// script's `!a - !b`, a flag added to a count), which convert without a
// call and without side effects; only strings, objects, symbols and
// BigInts take the general conversion.
static __attribute__((always_inline)) inline NumericOperands numericOperands(
    ExecutionState& state, const Value& left, const Value& right)
{
    if (__builtin_expect(left.isPointerValue() || right.isPointerValue(), 0))
        return convertNumericOperands(state, left, right);
    NumericOperands operands;
    operands.x = left.toNumber(state);
    operands.y = right.toNumber(state);
    return operands;
}

Value ByteCodeInterpreter::toNumeric(ExecutionState& state, const Value& value)
{
    if (value.isNumber())
        return value;
    return value.toNumeric(state).value;
}

Value ByteCodeInterpreter::slowAdd(ExecutionState& state, const Value& left, const Value& right)
{
    // A string and an integer (a key built as "name" + index): the digits
    // go straight into the result.
    if (left.isString() && right.isInt32())
        return Value(RopeString::concatenateWithInt32(state, left.asString(), right.asInt32(), false));
    if (left.isInt32() && right.isString())
        return Value(RopeString::concatenateWithInt32(state, right.asString(), left.asInt32(), true));
    Value leftPrimitive = left.toPrimitive(state);
    Value rightPrimitive = right.toPrimitive(state);
    if (leftPrimitive.isString() || rightPrimitive.isString()) {
        String* leftString = leftPrimitive.toString(state);
        String* rightString = rightPrimitive.toString(state);
        return Value(RopeString::createRopeString(leftString, rightString, &state));
    }
    NumericOperands operands = numericOperands(state, leftPrimitive, rightPrimitive);
    if (operands.bigInts)
        return Value(BigInt::addition(state, operands.a, operands.b));
    return Value(operands.x + operands.y);
}

Value ByteCodeInterpreter::slowSubtract(ExecutionState& state, const Value& left, const Value& right)
{
    NumericOperands operands = numericOperands(state, left, right);
    if (operands.bigInts)
        return Value(BigInt::subtraction(state, operands.a, operands.b));
    return Value(operands.x - operands.y);
}

Value ByteCodeInterpreter::slowMultiply(ExecutionState& state, const Value& left, const Value& right)
{
    NumericOperands operands = numericOperands(state, left, right);
    if (operands.bigInts)
        return Value(BigInt::multiply(state, operands.a, operands.b));
    return Value(operands.x * operands.y);
}

Value ByteCodeInterpreter::slowDivide(ExecutionState& state, const Value& left, const Value& right)
{
    NumericOperands operands = numericOperands(state, left, right);
    if (operands.bigInts)
        return Value(BigInt::division(state, operands.a, operands.b));
    return Value(operands.x / operands.y);
}

Value ByteCodeInterpreter::slowPower(ExecutionState& state, const Value& left, const Value& right)
{
    NumericOperands operands = numericOperands(state, left, right);
    if (operands.bigInts)
        return Value(BigInt::pow(state, operands.a, operands.b));
    double base = operands.x;
    double exponent = operands.y;
    // Where the C library answers 1, the language answers NaN.
    if (std::isnan(exponent) || (std::fabs(base) == 1 && std::isinf(exponent)))
        return Value(std::nan(""));
    return Value(std::pow(base, exponent));
}

Value ByteCodeInterpreter::slowRemainder(ExecutionState& state, const Value& left, const Value& right)
{
    NumericOperands operands = numericOperands(state, left, right);
    if (operands.bigInts)
        return Value(BigInt::remainder(state, operands.a, operands.b));
    return Value(std::fmod(operands.x, operands.y));
}

Value ByteCodeInterpreter::slowBitwise(ExecutionState& state, const Value& left, const Value& right, unsigned kind)
{
    NumericOperands operands = numericOperands(state, left, right);
    if (operands.bigInts) {
        switch (kind) {
        case 0:
            return Value(BigInt::bitwiseAnd(state, operands.a, operands.b));
        case 1:
            return Value(BigInt::bitwiseOr(state, operands.a, operands.b));
        default:
            return Value(BigInt::bitwiseXor(state, operands.a, operands.b));
        }
    }
    int32_t a = Value::doubleToInt32(operands.x);
    int32_t b = Value::doubleToInt32(operands.y);
    switch (kind) {
    case 0:
        return Value(a & b);
    case 1:
        return Value(a | b);
    default:
        return Value(a ^ b);
    }
}

Value ByteCodeInterpreter::slowShift(ExecutionState& state, const Value& left, const Value& right, unsigned kind)
{
    NumericOperands operands = numericOperands(state, left, right);
    if (operands.bigInts) {
        switch (kind) {
        case 0:
            return Value(BigInt::leftShift(state, operands.a, operands.b));
        case 1:
            return Value(BigInt::rightShift(state, operands.a, operands.b));
        default:
            ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "",
                "BigInts have no unsigned right shift, use >> instead");
        }
    }
    int32_t a = Value::doubleToInt32(operands.x);
    unsigned count = static_cast<uint32_t>(Value::doubleToInt32(operands.y)) & 31;
    switch (kind) {
    case 0:
        return Value(static_cast<int32_t>(static_cast<uint32_t>(a) << count));
    case 1:
        return Value(a >> count);
    default:
        return Value(static_cast<uint32_t>(a) >> count);
    }
}

// ToPrimitive of both operands in source order: `swapped` means the second
// operand came first in the source.
static void relationPrimitives(
    ExecutionState& state, const Value& first, const Value& second, bool swapped, Value& x, Value& y)
{
    if (swapped) {
        y = second.toPrimitive(state, PreferredType::HintNumber);
        x = first.toPrimitive(state, PreferredType::HintNumber);
    } else {
        x = first.toPrimitive(state, PreferredType::HintNumber);
        y = second.toPrimitive(state, PreferredType::HintNumber);
    }
}

// The order of two primitives that are not both strings: -1, 0 or 1, or 2
// when they are unordered (NaN, or a string that is no BigInt literal met by
// a BigInt).
static int comparePrimitives(ExecutionState& state, const Value& x, const Value& y)
{
    if (x.isBigInt() && y.isString()) {
        BigInt* parsed = BigInt::parseString(y.asString()->trim(TrimMode::Both), 10);
        return parsed ? bf_compare_values(static_cast<BigInt*>(x.asPointerValue())->number(), parsed->number()) : 2;
    }
    if (x.isString() && y.isBigInt()) {
        int reverse = comparePrimitives(state, y, x);
        return reverse == 2 ? 2 : -reverse;
    }
    Value::NumericResult first = x.toNumeric(state);
    Value::NumericResult second = y.toNumeric(state);
    if (first.isBigInt && second.isBigInt) {
        return bf_compare_values(static_cast<BigInt*>(first.value.asPointerValue())->number(),
            static_cast<BigInt*>(second.value.asPointerValue())->number());
    }
    if (first.isBigInt)
        return static_cast<BigInt*>(first.value.asPointerValue())->compare(second.value.asNumber());
    if (second.isBigInt) {
        int reverse = static_cast<BigInt*>(second.value.asPointerValue())->compare(first.value.asNumber());
        return reverse == 2 ? 2 : -reverse;
    }
    double a = first.value.asNumber(), b = second.value.asNumber();
    if (std::isnan(a) || std::isnan(b))
        return 2;
    return a < b ? -1 : a > b ? 1 : 0;
}

bool ByteCodeInterpreter::slowLessThan(ExecutionState& state, const Value& first, const Value& second, bool swapped)
{
    Value x, y;
    relationPrimitives(state, first, second, swapped, x, y);
    if (x.isString() && y.isString())
        return stringCompare(x.asString(), y.asString()) < 0;
    if (!x.isPointerValue() && !y.isPointerValue())
        return x.toNumber(state) < y.toNumber(state);
    return comparePrimitives(state, x, y) == -1;
}

bool ByteCodeInterpreter::slowLessThanOrEqual(
    ExecutionState& state, const Value& first, const Value& second, bool swapped)
{
    Value x, y;
    relationPrimitives(state, first, second, swapped, x, y);
    if (x.isString() && y.isString())
        return stringCompare(x.asString(), y.asString()) <= 0;
    if (!x.isPointerValue() && !y.isPointerValue())
        return x.toNumber(state) <= y.toNumber(state);
    int order = comparePrimitives(state, x, y);
    return order == -1 || order == 0;
}

Value ByteCodeInterpreter::slowIncrement(ExecutionState& state, const Value& value)
{
    Value numeric = toNumeric(state, value);
    if (numeric.isBigInt())
        return Value(BigInt::increment(state, static_cast<BigInt*>(numeric.asPointerValue())));
    return Value(numeric.asNumber() + 1);
}

Value ByteCodeInterpreter::slowDecrement(ExecutionState& state, const Value& value)
{
    Value numeric = toNumeric(state, value);
    if (numeric.isBigInt())
        return Value(BigInt::decrement(state, static_cast<BigInt*>(numeric.asPointerValue())));
    return Value(numeric.asNumber() - 1);
}

Value ByteCodeInterpreter::slowNegate(ExecutionState& state, const Value& value)
{
    Value numeric = toNumeric(state, value);
    if (numeric.isBigInt())
        return Value(static_cast<BigInt*>(numeric.asPointerValue())->negativeValue(state));
    return Value(-numeric.asNumber());
}

Value ByteCodeInterpreter::slowBitNot(ExecutionState& state, const Value& value)
{
    Value numeric = toNumeric(state, value);
    if (numeric.isBigInt())
        return Value(BigInt::bitwiseNot(state, static_cast<BigInt*>(numeric.asPointerValue())));
    return Value(~Value::doubleToInt32(numeric.asNumber()));
}

Value ByteCodeInterpreter::slowInstanceof(ExecutionState& state, const Value& value, const Value& constructor)
{
    // Most tests: a script function without symbol keys of its own whose
    // prototype is Function.prototype (its fixed Symbol.hasInstance answers
    // OrdinaryHasInstance, see Value::instanceOf) and an object "prototype"
    // in its slot. A primitive is no instance; an object's chain is walked
    // here. Everything else takes the full operator.
    // (A plain function and a plain object or prototype object are told by
    // their class tags, without the virtual calls.)
    if (constructor.isPointerValue()
        && (ScriptFunctionObject::isScriptFunction(constructor.asPointerValue())
            || constructor.asPointerValue()->isScriptFunctionObject())) {
        auto* function = static_cast<ScriptFunctionObject*>(constructor.asPointerValue());
        // The function's prototype word is Function.prototype only without
        // rare data; a function that has some takes the full operator.
        Object* functionPrototype = state.context()->globalObject()->functionPrototypeIfMade();
        if (prototypeWordOf(function) == functionPrototype && functionPrototype
            && !function->structure()->hasSymbolKey()) {
            if (!value.isObject())
                return Value(false);
            Value prototype = function->prototypeProperty(state);
            if (prototype.isObject()) {
                const Global::ClassTags& tags = Global::classTags();
                Object* walk = static_cast<Object*>(value.asPointerValue());
                for (;;) {
                    const void* tag = *reinterpret_cast<const void* const*>(walk);
                    walk = tag == tags.object || tag == tags.prototypeObject ? walk->rawPrototype()
                                                                             : walk->getPrototypeObject(state);
                    if (!walk)
                        break;
                    if (walk == prototype.asPointerValue())
                        return Value(true);
                }
                return Value(false);
            }
        }
    }
    return Value(value.instanceOf(state, constructor));
}

Value ByteCodeInterpreter::slowIn(
    ExecutionState& state, const Value& key, const Value& object, bool privateName, const Value& runningFunction)
{
    if (!object.isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), false, String::emptyString(),
            "type of rvalue is not Object");
    if (privateName) {
        auto* function = runningFunction.isObject()
            ? dynamic_cast<ScriptFunctionObject*>(static_cast<Object*>(runningFunction.asPointerValue()))
            : nullptr;
        Object* classKey = function ? function->classKey() : nullptr;
        if (!classKey)
            classKey = state.findPrivateMemberContextObject();
        return Value(PrivateMembers::has(object, classKey, key.asString()));
    }
    // ToPropertyKey runs before the lookup (user code of a key object first).
    ObjectPropertyName name = ObjectPropertyName::fromKeyValue(state, key);
    return Value(static_cast<Object*>(object.asPointerValue())->hasProperty(state, name).hasProperty());
}

Value ByteCodeInterpreter::typeOfValue(ExecutionState& state, const Value& value)
{
    StaticStrings& strings = state.context()->staticStrings();
    if (value.isUndefined())
        return Value(strings.undefined.string());
    if (value.isNull())
        return Value(strings.object.string());
    if (value.isBoolean())
        return Value(strings.boolean.string());
    if (value.isNumber())
        return Value(strings.number.string());
    PointerValue* pointer = value.asPointerValue();
    if (pointer->isString())
        return Value(strings.string.string());
    if (pointer->isSymbol())
        return Value(strings.symbol.string());
    if (pointer->isBigInt())
        return Value(strings.bigint.string());
    return Value(pointer->isCallable() ? strings.function.string() : strings.object.string());
}

Value ByteCodeInterpreter::concatToStrings(ExecutionState& state, const Value& left, const Value& right)
{
    String* leftString = left.toString(state);
    String* rightString = right.toString(state);
    return Value(RopeString::createRopeString(leftString, rightString, &state));
}

// Property access ----------------------------------------------------------

static ObjectPropertyName atomName(String* atom)
{
    return ObjectPropertyName::fromWord(reinterpret_cast<uintptr_t>(atom) | 1);
}

Value ByteCodeInterpreter::createArrayOfLength(ExecutionState& state, uint64_t length)
{
    return Value(ArrayObject::createForLiteral(state, length));
}

Value ByteCodeInterpreter::createRestArray(ExecutionState& state, ByteCodeBlock* block)
{
    // The rest parameter's position (patterns before it bind several names).
    size_t start = block->codeBlock()->info()->parameterCount - 1;
    size_t count = state.argc() > start ? state.argc() - start : 0;
    auto* array = new ArrayObject(state, count);
    if (count)
        array->defineLiteralElements(state, 0, count, state.argv() + start);
    return Value(array);
}

Value ByteCodeInterpreter::createArgumentsObject(ExecutionState& state, ByteCodeBlock* block, Value* registerFile)
{
    // The function's own object sits in the slot after the receiver's.
    auto* function = static_cast<ScriptFunctionObject*>(registerFile[block->requiredOperandRegisters() + 1].asPointerValue());
    return function->createArgumentsObject(state, state.argc(), state.argv());
}

void ByteCodeInterpreter::arrayLiteralDefine(
    ExecutionState& state, const Value& array, uint32_t firstIndex, size_t count, const uint16_t* elements, Value* registerFile)
{
    auto valueAt = [elements, registerFile](size_t index) {
        return elements[index] == ByteCodeGenerator::noRegister ? Value(Value::EmptyValue) : registerFile[elements[index]];
    };
    auto* target = static_cast<ArrayObject*>(array.asPointerValue());
    // The common case reads the registers straight into the vector.
    if (target->tryDefineLiteralElementsInVector(firstIndex, count, valueAt))
        return;
    Value values[8];
    for (size_t index = 0; index < count; index++)
        values[index] = valueAt(index);
    target->defineLiteralElements(state, firstIndex, count, values);
}

void ByteCodeInterpreter::leaveElementSite(uint8_t* record, uint8_t& returns, Opcode generic)
{
    if (returns < elementSiteReturns)
        returns++;
    rewriteOpcode(record, generic);
}

void ByteCodeInterpreter::chooseOnceInt32ElementPair(uint8_t* nameRecord)
{
    auto* name = reinterpret_cast<Record::LoadFromEnvironmentOnce*>(nameRecord);
    uint8_t* element = nameRecord + Record::LoadFromEnvironmentOnce::size;
    uint8_t* secondName = element + Record::GetInt32Element::size;
    uint8_t* secondElement = secondName + Record::LoadFromEnvironmentOnce::size;
    // The element record is not the last record of the code (a Return
    // follows the code), so the header after it can be read; the second
    // element record only after a once read's record.
    if (!hasOpcode(nameRecord, Opcode::LoadEnvironmentOnceGetInt32Element)
        || reinterpret_cast<Record::GetInt32Element*>(element)->dst == name->dst)
        return;
    if (!hasOpcode(secondName, Opcode::LoadFromEnvironmentOnceForElement)
        && !hasOpcode(secondName, Opcode::LoadEnvironmentOnceGetInt32Element)
        && !hasOpcode(secondName, Opcode::LoadEnvironmentOnceGetInt32ElementPair))
        return;
    if (reinterpret_cast<Record::LoadFromEnvironmentOnce*>(secondName)->dst == name->dst
        && hasOpcode(secondElement, Opcode::GetInt32Element)
        && reinterpret_cast<Record::GetInt32Element*>(secondElement)->object == name->dst)
        rewriteOpcode(nameRecord, Opcode::LoadEnvironmentOnceGetInt32ElementPair);
}

Value ByteCodeInterpreter::getByValueSlow(ExecutionState& state, const Value& base, const Value& key)
{
    if (!base.isObject())
        return readKeyOfPrimitive(state, base, key);
    Object* object = base.toObject(state);
    // An element of a plain array-like object (an own data property at an
    // index key, as a wrapper filled by `object[length++] = value` holds):
    // the structure answers without the generic lookup.
    if (key.isInt32() && key.asInt32() >= 0
        && static_cast<uint32_t>(key.asInt32()) <= ObjectPropertyName::maximumCompactIndex
        && *reinterpret_cast<const void* const*>(object) == Global::classTags().object) {
        Value element;
        if (object->readOwnIndexedDataValue(state, static_cast<uint32_t>(key.asInt32()), element))
            return element;
    }
    // A read past an array's elements (a loop such as `while ((item =
    // list[i++]))` ends on one) that no prototype can answer.
    if (key.isInt32() && key.asInt32() >= 0 && ArrayObject::isArrayObject(object)
        && static_cast<ArrayObject*>(object)->readsNothingAt(state, static_cast<uint32_t>(key.asInt32())))
        return Value();
    // Typed arrays read an int32 key's element directly.
    if (key.isInt32() && object->isTypedArrayObject())
        return object->getIndexedPropertyValue(state, key, base);
    // An arguments object's element that is still a plain argument entry.
    if (key.isInt32() && key.asInt32() >= 0 && object->isArgumentsObject()) {
        Value element = static_cast<ArgumentsObject*>(object)->plainArgumentAt(state, static_cast<uint32_t>(key.asInt32()));
        if (!element.isEmpty())
            return element;
    }
    ObjectPropertyName name = ObjectPropertyName::fromKeyValue(state, key);
    // Index keys (a collection's items) are never in the table. A name no
    // object of the chain has (a library's table of hooks asked for a name
    // it has none for) is remembered too.
    Value cached;
    if (!name.isIndex() && readKeyedPropertyCached(state, object, name, base, cached, true))
        return cached;
    return object->get(state, name, base).value(state, base);
}

void ByteCodeInterpreter::setByValueSlow(ExecutionState& state, const Value& base, const Value& key, const Value& value)
{
    Object* object = base.toObject(state);
    // A store into a hole or at or near the length of an array goes into
    // its vector when nothing else can take part (see
    // ArrayObject::tryAppendFast).
    if (key.isInt32() && key.asInt32() >= 0 && ArrayObject::isArrayObject(object)
        && static_cast<ArrayObject*>(object)->tryStoreFast(state, static_cast<uint32_t>(key.asInt32()), value))
        return;
    // Typed arrays store through an int32 key directly (such a store never
    // fails).
    if (key.isInt32() && object->isTypedArrayObject()) {
        object->setIndexedProperty(state, key, value, base);
        return;
    }
    // An index a plain object lacks, added as before from the same structure.
    bool addsIndex = key.isInt32() && key.asInt32() >= 0
        && static_cast<uint32_t>(key.asInt32()) <= ObjectPropertyName::maximumCompactIndex;
    if (addsIndex && addIndexedDataCached(state, object, static_cast<uint32_t>(key.asInt32()), value))
        return;
    ObjectPropertyName name = ObjectPropertyName::fromKeyValue(state, key);
    // An expando stored again and again (`element[name] = value`): the
    // keyed table knows its slot.
    if (writeKeyedDataCached(object, name, value))
        return;
    ObjectStructure* structure = object->structure();
    object->setThrowsExceptionWhenStrictMode(state, name, value, base);
    if (object->structure() == structure)
        rememberKeyedWrite(state, object, name);
    else if (addsIndex)
        rememberIndexedAddition(state, object, structure, static_cast<uint32_t>(key.asInt32()));
}

bool ByteCodeInterpreter::slowDelete(ExecutionState& state, const Value& base, String* atom, const Value& key)
{
    // The base is checked before the key is converted.
    Object* object = base.toObject(state);
    ObjectPropertyName name = atom ? atomName(atom) : ObjectPropertyName::fromKeyValue(state, key);
    if (state.inStrictMode()) {
        object->deleteOwnPropertyThrowsException(state, name);
        return true;
    }
    return object->deleteOwnProperty(state, name);
}

Value ByteCodeInterpreter::toPropertyKeyForMember(ExecutionState& state, const Value& base, const Value& key)
{
    if (base.isUndefinedOrNull())
        base.toObject(state);
    return ObjectPropertyName(state, key).toPropertyKeyValue(state);
}

Value ByteCodeInterpreter::getNamedSlow(ExecutionState& state, const Value& base, String* name)
{
    Object* object = base.toObject(state);
    return object->get(state, atomName(name), base).value(state, base);
}

void ByteCodeInterpreter::setNamedSlow(ExecutionState& state, const Value& base, String* name, const Value& value)
{
    if (base.isObject()) {
        auto* object = static_cast<Object*>(base.asPointerValue());
        if (RegExpObject::storeLastIndexField(state, object, name, value))
            return;
        object->setThrowsExceptionWhenStrictMode(state, atomName(name), value, base);
        return;
    }
    // A write to a primitive may run a setter on the prototype chain but can
    // never add a property to the temporary wrapper.
    Object* wrapper = base.toObject(state);
    wrapper->preventExtensions(state);
    wrapper->setThrowsExceptionWhenStrictMode(state, atomName(name), value, base);
}

// Global variables ---------------------------------------------------------

void ByteCodeInterpreter::throwUninitializedGlobal(ExecutionState& state, String* name)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::ReferenceError, name, false, String::emptyString(),
        "Cannot access '%s' before initialization");
}

void ByteCodeInterpreter::throwConstantAssignment(ExecutionState& state, String* name)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, name, false, String::emptyString(), "Assignment to constant variable '%s'");
}

static size_t findGlobalLexical(Context* context, String* name)
{
    auto& declarations = context->globalLexicalDeclarations();
    for (size_t index = 0; index < declarations.size(); index++) {
        if (declarations[index].name == name)
            return index;
    }
    return SIZE_MAX;
}

static void emptyCache(GlobalVariableCacheRecord* cache)
{
    cache->lexicalIndex = SIZE_MAX;
    cache->structure = nullptr;
    cache->slot = nullptr;
}

// Caches the global object's own writable data property of the name and
// answers its slot, or empties the cache and answers null.
static StoredValue* cacheGlobalObjectSlot(Context* context, Object* globalObject, GlobalVariableCacheRecord* cache)
{
    ObjectStructure* structure = globalObject->structure();
    ObjectStructure::FindResult found
        = structure->findProperty(StructureKey::fromWord(reinterpret_cast<uintptr_t>(cache->name) | 1));
    StructureAttributes attributes = found.found() ? found.entry->attributes : StructureAttributes();
    if (!found.found() || !attributes.isInlineWord() || attributes.isAccessorPair() || !attributes.isWritable()) {
        emptyCache(cache);
        // An accessor (a getter/setter pair, or a native one as the
        // window's lazily made interface objects) is remembered by its slot.
        if (found.found() && (attributes.isAccessorPair() || attributes.isNativeAccessor())) {
            cache->accessorStructure = structure;
            cache->accessorSlot = found.index;
            cache->accessorLexicalCount = context->globalLexicalDeclarations().size();
        }
        return nullptr;
    }
    StoredValue* slot = &globalObject->values()[found.index];
    cache->lexicalIndex = context->globalLexicalDeclarations().size();
    cache->structure = structure;
    cache->slot = slot;
    return slot;
}

Value ByteCodeInterpreter::readGlobalSlow(ExecutionState& state, Object* globalObject, GlobalVariableCacheRecord* cache)
{
    Context* context = state.context();
    // The global object's own accessor met before, still in its slot: no
    // lexical declaration came in since, and the structure says the slot
    // still holds that accessor of this name.
    if (cache->accessorStructure && cache->accessorStructure == globalObject->structure()
        && cache->accessorLexicalCount == context->globalLexicalDeclarations().size())
        return readCachedAccessor(state, globalObject, cache->accessorSlot, Value(globalObject));
    cache->accessorStructure = nullptr;
    size_t lexical = findGlobalLexical(context, cache->name);
    if (lexical != SIZE_MAX) {
        emptyCache(cache);
        cache->lexicalIndex = lexical;
        const StoredValue& slot = context->globalLexicalValues()[lexical];
        if (!slot.word())
            throwUninitializedGlobal(state, cache->name);
        return slot.toValue();
    }
    if (StoredValue* slot = cacheGlobalObjectSlot(context, globalObject, cache))
        return slot->toValue();
    Value receiver(globalObject);
    ObjectGetResult result = globalObject->get(state, atomName(cache->name), receiver);
    if (result.hasValue())
        return result.value(state, receiver);
    if (Context::IdentifierHook hook = context->identifierHook()) {
        Value answer = hook(state, context, cache->name, context->identifierHookData());
        if (!answer.isEmpty())
            return answer;
    }
    ErrorObject::throwBuiltinError(
        state, ErrorCode::ReferenceError, cache->name, false, String::emptyString(), "%s is not defined");
}

void ByteCodeInterpreter::writeGlobalSlow(
    ExecutionState& state, Object* globalObject, GlobalVariableCacheRecord* cache, const Value& value)
{
    Context* context = state.context();
    size_t lexical = findGlobalLexical(context, cache->name);
    if (lexical != SIZE_MAX) {
        emptyCache(cache);
        cache->lexicalIndex = lexical;
        StoredValue& slot = context->globalLexicalValues()[lexical];
        if (!slot.word())
            throwUninitializedGlobal(state, cache->name);
        if (!(context->globalLexicalDeclarations()[lexical].flags & GlobalLexicalDeclaration::isMutable))
            throwConstantAssignment(state, cache->name);
        slot.set(value);
        return;
    }
    if (StoredValue* slot = cacheGlobalObjectSlot(context, globalObject, cache)) {
        slot->set(value);
        return;
    }
    ObjectPropertyName name = atomName(cache->name);
    Value receiver(globalObject);
    bool present = globalObject->hasProperty(state, name).hasProperty();
    if (!present && state.inStrictMode())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::ReferenceError, cache->name, false, String::emptyString(), "%s is not defined");
    globalObject->setThrowsExceptionWhenStrictMode(state, name, value, receiver);
}

void ByteCodeInterpreter::initializeGlobalLexical(ExecutionState& state, String* name, const Value& value)
{
    Context* context = state.context();
    size_t lexical = findGlobalLexical(context, name);
    if (lexical != SIZE_MAX)
        context->globalLexicalValues()[lexical].set(value);
}

// Ends of nested bodies ---------------------------------------------------
// Only bodies that a nested-run routine opened contain these records, and the
// routine pushed their slot first; a missing slot is an internal error.

static CompletionStack& innermostCompletionSlots(ExecutionState* state)
{
    ExtendedExecutionState* extended = ExtendedExecutionState::from(state);
    KESTRONE_RELEASE_ASSERT(extended && !extended->completionStack()->empty());
    return *extended->completionStack();
}

void ByteCodeInterpreter::leaveNestedBody(ExecutionState* state)
{
    CompletionStack& slots = innermostCompletionSlots(state);
    slots[slots.size() - 1] = nullptr;
}

void ByteCodeInterpreter::recordReturnOutOfNested(ExecutionState* state, const Value& value)
{
    ExtendedExecutionState* extended = ExtendedExecutionState::from(state);
    CompletionStack* slots = extended ? extended->completionStack() : nullptr;
    if (!slots || slots->empty())
        return;
    slots->setReturnValue(value.word());
    (*slots)[slots->size() - 1] = PendingCompletion::returnMarker();
}

void ByteCodeInterpreter::recordJumpOutOfNested(ExecutionState* state, ByteCodeBlock* block, uint64_t index)
{
    const JumpOutRecord& jump = block->jumpOutTable()[index];
    CompletionStack& slots = innermostCompletionSlots(state);
    slots[slots.size() - 1] = PendingCompletion::create(PendingCompletion::Jump, jump.target, jump.fromDepth, jump.toDepth);
}

namespace {

// Takes the innermost completion slot off the stack however the statement ends.
class CompletionSlotScope {
public:
    explicit CompletionSlotScope(CompletionStack* slots)
        : m_slots(slots)
    {
        m_slots->append(nullptr);
        m_depth = m_slots->size();
    }
    ~CompletionSlotScope() { m_slots->removeLast(); }
    PendingCompletion*& slot() const { return (*m_slots)[m_depth - 1]; }

private:
    CompletionStack* m_slots;
    size_t m_depth;
};

// Runs one part; answers false, with the value, when it threw. A throw in
// the part's own run comes back through `directCatch` without unwinding.
bool runNestedPart(
    ExecutionState* state, ByteCodeBlock* block, uint8_t* start, Value* registerFile, Value& thrown, bool caught)
{
    ByteCodeInterpreter::DirectCatch directCatch { state, state->programCounterSlot(), &thrown, false, caught };
    struct DirectCatchScope {
        explicit DirectCatchScope(ByteCodeInterpreter::DirectCatch* innermost)
            : outer(ByteCodeInterpreter::s_directCatch)
        {
            ByteCodeInterpreter::s_directCatch = innermost;
        }
        ~DirectCatchScope() { ByteCodeInterpreter::s_directCatch = outer; }
        ByteCodeInterpreter::DirectCatch* outer;
    };
    try {
        {
            DirectCatchScope scope(&directCatch);
            ByteCodeInterpreter::interpret(state, block, start, registerFile);
        }
        return !directCatch.threw;
    } catch (const Value& value) {
        thrown = value;
        return false;
    } catch (const std::bad_alloc&) {
        // The heap could not grow: a RangeError the script may catch (what
        // it held is still held, so it may fail again).
        thrown = SandBox::outOfMemoryError(*state);
        if (thrown.isUndefined())
            throw;
        return false;
    }
}

// Puts the running environment back however a nested part ends.
class EnvironmentScope {
public:
    explicit EnvironmentScope(ExecutionState* state)
        : m_state(state)
        , m_saved(state->lexicalEnvironment())
    {
    }
    ~EnvironmentScope() { m_state->setLexicalEnvironment(m_saved); }

private:
    ExecutionState* m_state;
    LexicalEnvironment* m_saved;
};

// Where the statement that opened nested runs goes on once its slot is gone.
ByteCodeInterpreter::NestedOutcome nestedOutcome(CompletionStack* slots, PendingCompletion* pending, size_t endPosition)
{
    ByteCodeInterpreter::NestedOutcome outcome;
    if (!pending) {
        outcome.position = endPosition;
        return outcome;
    }
    if (pending->kind == PendingCompletion::Jump && pending->targetDepth >= slots->size()) {
        outcome.position = pending->valueOrTarget;
        return outcome;
    }
    // A return, or a jump past an enclosing nested run: this run ends, and the
    // enclosing opener (if any) takes the completion over.
    outcome.leavesRun = true;
    if (slots->empty()) {
        outcome.value = pending == PendingCompletion::returnMarker() ? Value::fromWord(slots->returnValue()) : pending->value();
        return outcome;
    }
    (*slots)[slots->size() - 1] = pending;
    outcome.value = Value(Value::EmptyValue);
    return outcome;
}

// The outcome of a statement whose nested run paused: this run returns too,
// up to the pauser.
ByteCodeInterpreter::NestedOutcome pausedOutcome()
{
    ByteCodeInterpreter::NestedOutcome outcome;
    outcome.leavesRun = true;
    return outcome;
}

// Runs a body as a nested run under `record`, put over the running
// environment and taken off however the body ends. A resumed body (`record`
// null) opens the environment it had when it paused.
ByteCodeInterpreter::NestedOutcome runUnderRecord(ExecutionState* state, ByteCodeBlock* block, uint8_t* body,
    Value* registerFile, EnvironmentRecord* record, size_t endPosition)
{
    ExtendedExecutionState* extended = ExtendedExecutionState::from(state);
    KESTRONE_RELEASE_ASSERT(extended && state->lexicalEnvironment());
    CompletionStack* slots = extended->completionStack();
    PendingCompletion* pending;
    {
        EnvironmentScope environment(state);
        if (record)
            state->setLexicalEnvironment(new LexicalEnvironment(record, state->lexicalEnvironment()));
        else
            state->setLexicalEnvironment(ExecutionPauser::of(state)->nextReplayEnvironment());
        CompletionSlotScope slot(slots);
        ByteCodeInterpreter::interpret(state, block, body, registerFile);
        if (state->isPausing())
            return pausedOutcome();
        pending = slot.slot();
    }
    return nestedOutcome(slots, pending, endPosition);
}

// Whether a run-opening record is a copy in a pauser's tail code (the body
// is resuming inside it) rather than part of the block's code.
bool isResumeCopy(ByteCodeBlock* block, const void* record)
{
    const uint8_t* start = block->code();
    const uint8_t* at = static_cast<const uint8_t*>(record);
    return at < start || at >= start + block->codeSize();
}

} // namespace

ByteCodeInterpreter::NestedOutcome ByteCodeInterpreter::runTryStatement(
    ExecutionState* state, ByteCodeBlock* block, Record::RunTry* record, Value* registerFile)
{
    ExtendedExecutionState* extended = ExtendedExecutionState::from(state);
    KESTRONE_RELEASE_ASSERT(extended);
    CompletionStack* slots = extended->completionStack();
    uint8_t* code = block->code();
    uint8_t* next = reinterpret_cast<uint8_t*>(record) + Record::RunTry::size;
    // Bits 2, 3 and 4: a resumed body goes on inside the try, catch or
    // finally part; the parts before it have run.
    unsigned resumePart = (record->flags >> 2) & 7;
    PendingCompletion* pending = nullptr;
    bool threw = false;
    Value thrown;
    {
        // A throw out of a block with an environment leaves it installed.
        EnvironmentScope environment(state);
        LexicalEnvironment* outside = state->lexicalEnvironment();
        CompletionSlotScope scope(slots);
        if (!resumePart || resumePart == 1) {
            threw = !runNestedPart(state, block, next, registerFile, thrown, record->flags & 1);
            if (state->isPausing())
                return pausedOutcome();
            pending = threw ? nullptr : scope.slot();
            state->setLexicalEnvironment(outside);
        }
        if ((threw && (record->flags & 1)) || resumePart == 2) {
            scope.slot() = nullptr;
            if (resumePart != 2 && record->catchVariable != ByteCodeGenerator::noRegister)
                registerFile[record->catchVariable] = thrown;
            threw = !runNestedPart(
                state, block, resumePart == 2 ? next : code + record->catchPosition, registerFile, thrown, false);
            if (state->isPausing())
                return pausedOutcome();
            pending = threw ? nullptr : scope.slot();
            state->setLexicalEnvironment(outside);
        }
        if (record->flags & 2) {
            if (resumePart == 4) {
                ExecutionPauser::PendingFinally saved;
                if (ExecutionPauser::of(state)->takeFinallyState(slots->size(), saved)) {
                    pending = saved.pending;
                    threw = saved.threw;
                    thrown = Value::fromWord(saved.thrownWord);
                }
            }
            // The finally part may return again: a return it lets through
            // keeps its value in a record of its own.
            if (pending == PendingCompletion::returnMarker())
                pending = PendingCompletion::create(PendingCompletion::Return, slots->returnValue(), slots->size(), SIZE_MAX);
            scope.slot() = nullptr;
            // A throw out of the finally part replaces whatever was pending.
            interpret(state, block, resumePart == 4 ? next : code + record->finallyPosition, registerFile);
            if (state->isPausing()) {
                // What the part will go on with once the body resumes in it.
                ExecutionPauser::of(state)->saveFinallyState(
                    ExecutionPauser::PendingFinally { slots->size(), pending, threw, thrown.word() });
                return pausedOutcome();
            }
            if (scope.slot()) {
                pending = scope.slot();
                threw = false;
            }
        }
    }
    if (threw) {
        ByteCodeInterpreter::NestedOutcome outcome;
        outcome.throws = true;
        outcome.value = thrown;
        return outcome;
    }
    return nestedOutcome(slots, pending, record->endPosition);
}

ByteCodeInterpreter::NestedOutcome ByteCodeInterpreter::runBlockWithEnvironment(
    ExecutionState* state, ByteCodeBlock* block, Record::RunBlockScope* record, Value* registerFile)
{
    uint8_t* body = reinterpret_cast<uint8_t*>(record) + Record::RunBlockScope::size;
    if (isResumeCopy(block, record))
        return runUnderRecord(state, block, body, registerFile, nullptr, record->endPosition);
    auto* scope = static_cast<CodeBlockBlock*>(record->scope);
    auto* environmentRecord = new DeclarativeEnvironmentRecord();
    if (scope->isCatchBlock)
        environmentRecord->setCatchParameterRecord();
    InterpretedCodeBlock* codeBlock = block->codeBlock();
    // A function body's copy of a parameter is a var (sloppy eval may declare it again).
    for (const CodeBlockIdentifier& identifier : scope->identifiers) {
        environmentRecord->createBinding(
            *state, identifier.name, false, identifier.isMutable, identifier.isRedeclaredParameter, codeBlock);
    }
    return runUnderRecord(state, block, body, registerFile, environmentRecord, record->endPosition);
}

ByteCodeInterpreter::NestedOutcome ByteCodeInterpreter::runWithStatement(
    ExecutionState* state, ByteCodeBlock* block, Record::RunWithStatement* record, Value* registerFile)
{
    uint8_t* body = reinterpret_cast<uint8_t*>(record) + Record::RunWithStatement::size;
    if (isResumeCopy(block, record))
        return runUnderRecord(state, block, body, registerFile, nullptr, record->endPosition);
    Object* object = registerFile[record->object].toObject(*state);
    return runUnderRecord(state, block, body, registerFile, new ObjectEnvironmentRecord(object), record->endPosition);
}

// Pausing and resuming -------------------------------------------------------

void ByteCodeInterpreter::pauseExecution(ExecutionState* state, ByteCodeBlock* block, uint8_t* record, Value* registerFile)
{
    size_t position = static_cast<size_t>(record - block->code());
    uint8_t* tail = record + Record::SuspendExecutionYield::size;
    switch (reinterpret_cast<Record::SuspendExecutionYield*>(record)->kind) {
    case 0: {
        auto* yield = reinterpret_cast<Record::SuspendExecutionYield*>(record);
        Value value = yield->value == ByteCodeGenerator::noRegister ? Value() : registerFile[yield->value];
        if (yield->wrapInIteratorResult)
            value = Value(IteratorObject::createIterResultObject(*state, value, false));
        ExecutionPauser::pause(state, value, tail, yield->tailLength, position + Record::SuspendExecutionYield::size + yield->tailLength,
            yield->resumeValue, yield->resumeKind, ExecutionPauser::PauseReason::Yield);
        return;
    }
    case 1: {
        auto* await = reinterpret_cast<Record::SuspendExecutionAwait*>(record);
        Value value = await->value == ByteCodeGenerator::noRegister ? Value() : registerFile[await->value];
        ExecutionPauser* pauser = ExecutionPauser::of(state);
        Value promise = AwaitResumeFunctionObject::awaitValue(*state, pauser, value, pauser->sourceObject());
        ExecutionPauser::pause(state, promise, tail, await->tailLength, position + Record::SuspendExecutionAwait::size + await->tailLength,
            await->resumeValue, await->resumeKind, ExecutionPauser::PauseReason::Await);
        return;
    }
    default: {
        auto* start = reinterpret_cast<Record::SuspendExecutionStart*>(record);
        ExecutionPauser::pause(state, Value(), tail, start->tailLength, position + Record::SuspendExecutionStart::size + start->tailLength,
            ExecutionPauser::noRegister, ExecutionPauser::noRegister, ExecutionPauser::PauseReason::GeneratorsInitialize);
        return;
    }
    }
}

size_t ByteCodeInterpreter::resumeExecution(ExecutionState* state, Record::ResumeExecution* record, Value& returned)
{
    ExecutionPauser* pauser = ExecutionPauser::of(state);
    // A resume kind the code reads from a register is its own business.
    if (!pauser->resumeKindInRegister()) {
        if (record->resumeWithThrow)
            state->context()->throwException(*state, pauser->resumeValue());
        if (record->resumeWithReturn) {
            ExtendedExecutionState* extended = ExtendedExecutionState::from(state);
            CompletionStack* slots = extended ? extended->completionStack() : nullptr;
            if (slots && !slots->empty()) {
                recordReturnOutOfNested(state, pauser->resumeValue());
                returned = Value(Value::EmptyValue);
            } else {
                returned = pauser->resumeValue();
            }
            return SIZE_MAX;
        }
    }
    return pauser->resumePosition();
}

void ByteCodeInterpreter::renewBlockEnvironment(ExecutionState* state, void* scope)
{
    LexicalEnvironment* current = state->lexicalEnvironment();
    const auto& identifiers = static_cast<CodeBlockBlock*>(scope)->identifiers;
    LexicalEnvironment* renewed = DeclarativeEnvironmentRecord::createWithEnvironment(current->outer(), identifiers.size());
    auto* fresh = static_cast<DeclarativeEnvironmentRecord*>(renewed->record());
    InterpretedCodeBlock* codeBlock = nullptr;
    for (const CodeBlockIdentifier& identifier : identifiers) {
        BindingValueResult value = current->record()->getBindingValue(*state, identifier.name);
        fresh->createBinding(*state, identifier.name, false, identifier.isMutable, false, codeBlock);
        fresh->initializeBinding(*state, identifier.name, value.value);
    }
    state->setLexicalEnvironment(renewed);
}

// Calls -------------------------------------------------------------------

Value ByteCodeInterpreter::constructSlow(ExecutionState& state, const Value& callee, size_t argc, Value* argv)
{
    if (callee.isConstructor()) {
        Object* constructor = static_cast<Object*>(callee.asPointerValue());
        return constructor->construct(state, argc, argv, constructor);
    }
    if (!callee.isObject() || !callee.asPointerValue()->isCallable())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, String::emptyString(), false, String::emptyString(), "Callee is not a constructor");
    // A function that cannot construct is named in the message.
    Object* function = static_cast<Object*>(callee.asPointerValue());
    Value name = function->get(state, ObjectPropertyName(state.context()->staticStrings().name)).value(state, callee);
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, name.isString() ? name.asString() : String::emptyString(),
        false, String::emptyString(), "%s is not a constructor");
}

// Errors -------------------------------------------------------------------

void ByteCodeInterpreter::throwCalleeIsNotAFunction(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, String::emptyString(), false, String::emptyString(), "Callee is not a function object");
}

void ByteCodeInterpreter::throwError(ExecutionState& state, uint8_t code, const char* message, String* argument)
{
    ErrorObject::throwBuiltinError(state, static_cast<ErrorCode>(code), argument ? argument : String::emptyString(),
        false, String::emptyString(), message);
}

} // namespace Kestrone
