// String: the constructor with fromCharCode, fromCodePoint and raw, the
// property table of String.prototype (its search natives live in
// BuiltinStringSearch.cpp, the transforms in BuiltinStringTransforms.cpp),
// the natives that read characters, and the String Iterator prototype.
#include "runtime/builtins/BuiltinString.h"

#include "runtime/ArrayLikeOperations.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringConversions.h"
#include "runtime/StringObject.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include "runtime_icu_binder/ICUSignatures.h"

#include <cmath>
#include <iterator>
#include <string>

namespace Kestrone {

namespace StringBuiltins {

// Installs String on a global object and answers the calls that build strings from codes or read
// single characters. installString does its work once: it creates the constructor and both
// prototypes and fills them from tables that mix the natives below with those of the sibling
// files. The character readers pass their receiver through thisString before they convert a
// position, an order scripts can observe because either conversion may run their code.
// installString also keeps the two iteration functions it creates, and hasInitialStringIteration
// later compares the current properties with them.
void requireObjectCoercible(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    if (thisValue.isUndefinedOrNull())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "String", true, functionName, "%s: this value is undefined or null");
}

String* thisString(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    if (thisValue.isString())
        return thisValue.asString();
    // This check has to come before toString, since ToString would turn undefined into the text
    // "undefined" instead of raising the TypeError.
    requireObjectCoercible(state, thisValue, functionName);
    return thisValue.toString(state);
}

} // namespace StringBuiltins

namespace {

using StringBuiltins::argumentString;
using StringBuiltins::thisString;

Value builtinStringConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    String* string = String::emptyString();
    // The test is on the argument count, not on undefined: String() gives the empty string, while
    // String(undefined) gives "undefined".
    if (argc) {
        // Only a plain call describes a symbol. With new, the symbol goes on to ToString, which
        // throws a TypeError for symbols.
        if (!newTarget && argv[0].isSymbol())
            return Value(static_cast<Symbol*>(argv[0].asPointerValue())->symbolDescriptiveString());
        string = argumentString(state, argv[0]);
    }
    if (!newTarget)
        return Value(string);
    // The prototype is looked up after the argument's conversion, because both steps can run
    // script code and their order shows.
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::stringPrototype);
    return Value(new StringObject(state, prototype, string));
}

char16_t toUint16(ExecutionState& state, const Value& value)
{
    // Keeps the low 16 bits, so values wrap instead of failing: 65601 (0x10041) becomes 0x41, "A",
    // and -1 becomes 0xFFFF.
    return static_cast<char16_t>(value.toUint32(state) & 0xFFFF);
}

// The string of units gathered by fromCharCode and fromCodePoint, 8-bit when
// every unit fits. The units go to one buffer rather than a string builder,
// which would spend a piece on every unit above 0xFF (String.fromCodePoint
// applied to thousands of code points).
String* stringFromUnits(ExecutionState& state, const std::u16string& units)
{
    // The limit counts UTF-16 units, not code points, so a code point above 0xFFFF counts twice.
    if (units.size() > String::maximumLength)
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid string length");
    // The first unit above 0xFF settles the choice of a 16-bit string; only when the loop runs to
    // its end do all units fit in 8 bits.
    for (char16_t unit : units) {
        if (unit > 0xFF)
            return String::createUTF16(units.data(), units.size());
    }
    return String::fromUTF16(units.data(), units.size());
}

// fromCharCode of any other count of units. Kept apart, so that the one
// unit of a decoder's loop is answered without this buffer's frame.
__attribute__((noinline)) Value stringFromCharCodes(ExecutionState& state, size_t argc, Value* argv)
{
    std::u16string units;
    units.reserve(argc);
    // Arguments are converted from left to right, as each conversion may run script code or throw.
    // With no arguments the loop is skipped and the units stay empty.
    for (size_t i = 0; i < argc; i++)
        units.push_back(toUint16(state, argv[i]));
    return Value(stringFromUnits(state, units));
}

Value builtinStringFromCharCode(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    // The single unit goes to unitString, which needs neither the vector nor the scan for wide
    // units.
    if (argc == 1)
        return Value(StringObject::unitString(state, toUint16(state, argv[0])));
    return stringFromCharCodes(state, argc, argv);
}

Value builtinStringFromCodePoint(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    std::u16string units;
    // Room for one unit per argument is only a first estimate; code points above 0xFFFF push two
    // units and may make the buffer grow.
    units.reserve(argc);
    for (size_t i = 0; i < argc; i++) {
        double number = argv[i].toNumber(state);
        // The range test is written negated so that NaN, for which both comparisons are false, is
        // refused too. The trunc test then refuses fractions such as 65.5. Past this line the cast
        // to char32_t is exact.
        if (!(number >= 0 && number <= 0x10FFFF) || number != std::trunc(number))
            ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "invalid code point");
        auto codePoint = static_cast<char32_t>(number);
        if (codePoint < 0x10000) {
            units.push_back(static_cast<char16_t>(codePoint));
        } else {
            // Splits the code point into a surrogate pair. For 0x1F600, subtracting 0x10000 leaves
            // 0xF600, whose upper bits (0x3D) give the high surrogate 0xD83D. The low surrogate
            // takes the last ten bits, 0x200, and becomes 0xDE00; the subtraction can be left out
            // there because 0x10000 has those ten bits clear.
            units.push_back(static_cast<char16_t>(((codePoint - 0x10000) >> 10) + 0xD800));
            units.push_back(static_cast<char16_t>((codePoint & 0x3FF) + 0xDC00));
        }
    }
    return Value(stringFromUnits(state, units));
}

Value builtinStringRaw(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    // The first argument is the template object, so the substitutions are argv[1] onwards. The
    // guard keeps argc - 1 from wrapping round when there are no arguments.
    size_t substitutions = argc > 1 ? argc - 1 : 0;
    Object* cooked = argv[0].toObject(state);
    Object* raw = cooked->get(state, ObjectPropertyName(AtomicString(state, "raw")))
                      .value(state, Value(cooked))
                      .toObject(state);
    // The number of segments comes from the raw object alone. Surplus substitutions are ignored,
    // and missing ones add nothing between their segments.
    uint64_t literalCount = ArrayLike::length(state, raw);
    StringBuilder builder;
    for (uint64_t index = 0; index < literalCount; index++) {
        // A step per segment: a raw array-like of length 2^53 - 1 whose
        // segments are empty ends with the script's budget.
        ExecutionBudget::spend();
        Value segment = raw->get(state, ObjectPropertyName::fromKeyValue(state, ArrayLike::indexValue(index)))
                            .value(state, Value(raw));
        builder.appendString(argumentString(state, segment));
        // No substitution follows the last segment. With segments "a" and "b" and the substitution
        // 1, the first round appends "a" and "1", the second appends "b" and leaves here, giving
        // "a1b".
        if (index + 1 == literalCount)
            break;
        if (index < substitutions)
            builder.appendString(argumentString(state, argv[index + 1]));
        // Stops reading further segments once the text is over the limit; the oversized builder is
        // then left to finalize.
        if (builder.length() > String::maximumLength)
            break;
    }
    return Value(builder.finalize(&state));
}

// thisStringValue: a string, or the primitive of a String wrapper.
String* thisStringValue(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    // Other receivers are refused rather than converted: ToString of an object looks up its
    // toString method, which may be this very native.
    if (thisValue.isString())
        return thisValue.asString();
    if (thisValue.isObject() && thisValue.asPointerValue()->isStringObject())
        return static_cast<StringObject*>(thisValue.asPointerValue())->primitiveValue();
    // No return follows, so this relies on throwBuiltinError not coming back.
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "String", true, functionName, "%s: this value is not String nor String object");
}

Value builtinStringToString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisStringValue(state, thisValue, "toString"));
}

Value builtinStringValueOf(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisStringValue(state, thisValue, "valueOf"));
}

// The position of charAt and charCodeAt in the this string (set), -1 when
// it lies outside. A string and an int32 position, as a scanner's loop
// passes them, need no conversion.
inline int64_t unitPosition(
    ExecutionState& state, const Value& thisValue, const Value& argument, const char* functionName, String*& string)
{
    // On this path nothing can run script code or throw. A negative position is ruled out before
    // the cast to size_t, which would turn it into a huge number.
    if (thisValue.isString() && argument.isInt32()) {
        string = thisValue.asString();
        int32_t position = argument.asInt32();
        return position >= 0 && static_cast<size_t>(position) < string->length() ? position : -1;
    }
    // The receiver is converted before the argument, and string is set even when the position
    // turns out to lie outside.
    string = thisString(state, thisValue, functionName);
    double position = Builtins::toIntegerOrInfinity(state, argument);
    // The comparison is made on doubles, so infinities and huge values are rejected before the
    // cast. For "abc", 2 stays 2, while 3 and -1 both answer -1.
    return position >= 0 && position < string->length() ? static_cast<int64_t>(position) : -1;
}

Value builtinStringCharAt(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    String* string;
    int64_t position = unitPosition(state, thisValue, argv[0], "charAt", string);
    // An outside position is no error: charAt gives the empty string where charCodeAt gives NaN.
    if (position < 0)
        return Value(String::emptyString());
    return Value(StringObject::unitString(state, string->charAt(static_cast<size_t>(position))));
}

Value builtinStringCharCodeAt(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    String* string;
    int64_t position = unitPosition(state, thisValue, argv[0], "charCodeAt", string);
    if (position < 0)
        return Value(std::nan(""));
    return Value(static_cast<int32_t>(string->charAt(static_cast<size_t>(position))));
}

Value builtinStringCodePointAt(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "codePointAt");
    double position = Builtins::toIntegerOrInfinity(state, argv[0]);
    // Unlike charCodeAt, an outside position gives undefined. The test also makes the cast to
    // size_t below valid, since an infinity never gets past it.
    if (position < 0 || position >= string->length())
        return Value();
    return Value(static_cast<int32_t>(string->codePointAt(static_cast<size_t>(position)).codePoint));
}

Value builtinStringAt(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "at");
    // Kept as a double so that adding it to an index of -Infinity is well defined.
    double length = string->length();
    double index = Builtins::toIntegerOrInfinity(state, argv[0]);
    // Negative indexes count from the end: in "abc", -1 becomes 2 and reads "c", while -4 becomes
    // -1 and gives undefined below.
    if (index < 0)
        index += length;
    if (index < 0 || index >= length)
        return Value();
    return Value(StringObject::unitString(state, string->charAt(static_cast<size_t>(index))));
}

Value builtinStringIterator(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new StringIteratorObject(state, thisString(state, thisValue, "iterator")));
}

Value builtinStringIteratorNext(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    // The cast below is valid only for a real String Iterator object, and a script can call next
    // on any receiver, so the kind is checked first.
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isStringIteratorObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "StringIterator", true, "next", "%s: called on incompatible receiver");
    return static_cast<StringIteratorObject*>(thisValue.asPointerValue())->next(state);
}

struct PrototypeMethod {
    const char* name;
    NativeFunctionPointer function;
    // The value given to defineMethod as the function's length, not a limit on arguments: indexOf
    // is listed with 1 but also reads a second one.
    size_t length;
};

// String.prototype's methods in definition order, the constructor link
// first and the trim aliases and Symbol.iterator where the table marks them.
const PrototypeMethod beforeTrimAliases[] = {
    { "toString", builtinStringToString, 0 },
    { "concat", StringBuiltins::concat, 1 },
    { "indexOf", StringBuiltins::indexOf, 1 },
    { "lastIndexOf", StringBuiltins::lastIndexOf, 1 },
    { "localeCompare", StringBuiltins::localeCompare, 1 },
    { "slice", StringBuiltins::slice, 2 },
    { "substring", StringBuiltins::substring, 2 },
    { "substr", StringBuiltins::substr, 2 },
    { "match", StringBuiltins::match, 1 },
    { "matchAll", StringBuiltins::matchAll, 1 },
    { "normalize", StringBuiltins::normalize, 0 },
    { "repeat", StringBuiltins::repeat, 1 },
    { "replace", StringBuiltins::replace, 2 },
    { "replaceAll", StringBuiltins::replaceAll, 2 },
    { "search", StringBuiltins::search, 1 },
    { "split", StringBuiltins::split, 2 },
    { "charCodeAt", builtinStringCharCodeAt, 1 },
    { "codePointAt", builtinStringCodePointAt, 1 },
    { "charAt", builtinStringCharAt, 1 },
    { "toLowerCase", StringBuiltins::toLowerCase, 0 },
    { "toUpperCase", StringBuiltins::toUpperCase, 0 },
    { "toLocaleLowerCase", StringBuiltins::toLocaleLowerCase, 0 },
    { "toLocaleUpperCase", StringBuiltins::toLocaleUpperCase, 0 },
    { "trim", StringBuiltins::trim, 0 },
    { "padStart", StringBuiltins::padStart, 1 },
    { "padEnd", StringBuiltins::padEnd, 1 },
};

const PrototypeMethod beforeIterator[] = {
    { "valueOf", builtinStringValueOf, 0 },
    { "startsWith", StringBuiltins::startsWith, 1 },
    { "endsWith", StringBuiltins::endsWith, 1 },
    { "includes", StringBuiltins::includes, 1 },
};

// Scripts can see the order of these rows, since own string keys are listed in the order they were
// created.
const PrototypeMethod afterIterator[] = {
    { "at", builtinStringAt, 1 },
    { "isWellFormed", StringBuiltins::isWellFormed, 0 },
    { "toWellFormed", StringBuiltins::toWellFormed, 0 },
    { "anchor", StringBuiltins::anchor, 1 },
    { "big", StringBuiltins::big, 0 },
    { "blink", StringBuiltins::blink, 0 },
    { "bold", StringBuiltins::bold, 0 },
    { "fixed", StringBuiltins::fixed, 0 },
    { "fontcolor", StringBuiltins::fontcolor, 1 },
    { "fontsize", StringBuiltins::fontsize, 1 },
    { "italics", StringBuiltins::italics, 0 },
    { "link", StringBuiltins::link, 1 },
    { "small", StringBuiltins::small, 0 },
    { "strike", StringBuiltins::strike, 0 },
    { "sub", StringBuiltins::sub, 0 },
    { "sup", StringBuiltins::sup, 0 },
};

// The row count is deduced from the array, so a table can grow without a terminator or a separate
// count.
template <size_t count>
void defineMethods(ExecutionState& state, Object* target, const PrototypeMethod (&methods)[count])
{
    for (const PrototypeMethod& method : methods)
        Builtins::defineMethod(state, target, AtomicString(state, method.name), method.function, method.length);
}

// The value of a data property found along `object`'s chain, or empty when
// the property is an accessor (reading it would run script code).
Value plainDataValue(ExecutionState& state, Object* object, const ObjectPropertyName& name)
{
    ObjectGetResult found = object->get(state, name);
    // Native accessors are refused along with script ones. The empty value returned cannot equal
    // an installed function, so the caller's comparison fails as it should.
    if (!found.isDataProperty() || found.isNativeAccessor())
        return Value(Value::EmptyValue);
    return found.value(state, Value(object));
}


} // namespace

bool GlobalObject::hasInitialStringIteration(ExecutionState& state)
{
    // Both remembered functions are set by the installation, so it must have run before they are
    // compared.
    installString(state);
    VMInstance* vm = m_context->vmInstance();
    Object* prototype = m_context->stringPrototype(state);
    // Compares the present value rather than a flag: replacing String.prototype[Symbol.iterator]
    // makes the answer false, and putting the same function back makes it true again.
    if (plainDataValue(state, prototype, ObjectPropertyName(vm->iteratorSymbol())) != Value(m_stringIterator))
        return false;
    // The first check alone is not enough, since a script can leave Symbol.iterator untouched and
    // still replace next on the iterator prototype.
    Object* iteratorPrototype = m_context->stringIteratorPrototype(state);
    return plainDataValue(state, iteratorPrototype, ObjectPropertyName(m_context->staticStrings().next))
        == Value(m_stringIteratorNext);
}


void GlobalObject::installString(ExecutionState& state)
{
    if (m_string)
        return;
    StaticStrings& strings = m_context->staticStrings();
    VMInstance* vm = m_context->vmInstance();
    NativeFunctionObject* constructor = Builtins::createConstructor(state, strings.String, builtinStringConstructor, 1);
    // Set this early, the field makes a nested call return at once, but the prototype is not
    // registered with the context until a few lines further on.
    m_string = constructor;

    // String.prototype is itself a String wrapper over the empty string.
    auto* prototype = new StringObject(state, m_objectPrototype, String::emptyString());
    prototype->convertToNonTransitionStructure(state, true);
    m_context->setStringPrototype(prototype);

    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    defineMethods(state, prototype, beforeTrimAliases);
    // Both function objects are kept because trimLeft and trimRight must be the same objects as
    // trimStart and trimEnd, not new functions with equal behaviour; comparing them with === gives
    // true.
    NativeFunctionObject* trimStart
        = Builtins::defineMethod(state, prototype, AtomicString(state, "trimStart"), StringBuiltins::trimStart, 0);
    NativeFunctionObject* trimEnd
        = Builtins::defineMethod(state, prototype, AtomicString(state, "trimEnd"), StringBuiltins::trimEnd, 0);
    Builtins::defineValue(state, prototype, ObjectPropertyName(AtomicString(state, "trimRight")), Value(trimEnd));
    Builtins::defineValue(state, prototype, ObjectPropertyName(AtomicString(state, "trimLeft")), Value(trimStart));
    defineMethods(state, prototype, beforeIterator);
    // Remembered for hasInitialStringIteration, as is the next function below; defining either
    // again without updating its field would make that check answer false.
    m_stringIterator = Builtins::defineSymbolMethod(
        state, prototype, vm->iteratorSymbol(), AtomicString(state, "[Symbol.iterator]"), builtinStringIterator, 0);
    defineMethods(state, prototype, afterIterator);

    Builtins::defineMethod(state, constructor, AtomicString(state, "fromCharCode"), builtinStringFromCharCode, 1);
    Builtins::defineMethod(state, constructor, AtomicString(state, "fromCodePoint"), builtinStringFromCodePoint, 1);
    Builtins::defineMethod(state, constructor, AtomicString(state, "raw"), builtinStringRaw, 1);

    // The local variable hides the method of the same name even in its own initializer, so this->
    // is needed to reach the method.
    auto* iteratorPrototype = new PrototypeObject(state, this->iteratorPrototype(state));
    iteratorPrototype->convertToNonTransitionStructure(state, true);
    m_stringIteratorNext = Builtins::defineMethod(state, iteratorPrototype, strings.next, builtinStringIteratorNext, 0);
    // The tag makes Object.prototype.toString answer "[object String Iterator]"; it passes its own
    // attributes instead of the defaults.
    Builtins::defineValue(state, iteratorPrototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(AtomicString(state, "String Iterator").string()), Builtins::toStringTagAttributes);
    m_context->setStringIteratorPrototype(iteratorPrototype);

    // The global name is published last, when the constructor and both prototypes are complete.
    Builtins::publishGlobal(state, this, strings.String, Value(constructor));
}

} // namespace Kestrone
