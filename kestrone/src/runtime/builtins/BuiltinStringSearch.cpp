// The String.prototype natives that search a string or cut it at matches:
// indexOf, lastIndexOf, includes, startsWith, endsWith, search, match,
// matchAll, replace, replaceAll and split. Six of them hand their work to a
// protocol method of the argument (Symbol.match ... Symbol.split) when it has
// one; match, matchAll and search of any other argument build a RegExp of it.
// replace and split match a RegExp whose protocol is untouched natively, with
// the outcome the protocol methods would give, without their property reads
// and result arrays.
#include "runtime/RuntimeHelpers.h"
#include "runtime/builtins/BuiltinString.h"

#include "grex/GrexRequiredLiteral.h"

#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/RegExpObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringKinds.h"
#include "runtime/StringObject.h"
#include "runtime/StringOperations.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/builtins/BuiltinRegExp.h"

#include <cmath>
#include <cstring>
#include <gc.h>
#include <vector>

namespace Kestrone {
namespace StringBuiltins {

namespace {

VMInstance* vmOf(ExecutionState& state)
{
    return state.context()->vmInstance();
}

// IsRegExp: Symbol.match decides when it is defined, else the object kind.
bool isRegExp(ExecutionState& state, const Value& value)
{
    if (!value.isObject())
        return false;
    auto* object = static_cast<Object*>(value.asPointerValue());
    Value matcher = object->get(state, ObjectPropertyName(vmOf(state)->matchSymbol())).value(state, value);
    if (!matcher.isUndefined())
        return matcher.toBoolean();
    return object->isRegExpObject();
}

// A position argument clamped to [0, length].
size_t clampedPosition(ExecutionState& state, const Value& value, size_t length)
{
    double position = Builtins::toIntegerOrInfinity(state, value);
    if (position <= 0)
        return 0;
    return position >= length ? length : static_cast<size_t>(position);
}

// Whether `needle` occurs in `string` at `start` (which leaves room for it).
bool occursAt(String* string, size_t start, String* needle)
{
    size_t count = needle->length();
    StringBufferAccess hay = string->bufferAccess();
    StringBufferAccess pin = needle->bufferAccess();
    bool result = true;
    for (size_t i = 0; result && i < count; i++)
        result = hay.charAt(start + i) == pin.charAt(i);
    hay.release();
    pin.release();
    return result;
}

// Calls the argument's protocol method under `key` when the argument is
// neither undefined nor null and has one; answers empty otherwise.
Value delegateToProtocol(
    ExecutionState& state, const Value& argument, Symbol* key, const Value& thisValue, const Value* extra = nullptr)
{
    if (argument.isUndefinedOrNull())
        return Value(Value::EmptyValue);
    Value method = regExpProtocolMethod(state, argument, key);
    if (method.isUndefined())
        return Value(Value::EmptyValue);
    Value arguments[2] = { thisValue, extra ? *extra : Value() };
    return Object::call(state, method, argument, extra ? 2 : 1, arguments);
}

bool containsUnit(String* string, char16_t unit)
{
    if (!string->length())
        return false;
    StringBufferAccess access = string->bufferAccess();
    bool found = false;
    if (access.has8BitContent)
        found = unit < 256 && memchr(access.latin1(), unit, access.length);
    for (size_t i = 0; !found && !access.has8BitContent && i < access.length; i++)
        found = access.utf16()[i] == unit;
    access.release();
    return found;
}

// match, matchAll and search of an argument without the protocol method:
// a RegExp of its text (flags as given) answers through its own method.
Value invokeOnNewRegExp(ExecutionState& state, const Value& thisValue, const Value& regexp, Symbol* key,
    const char* functionName, const char* flags)
{
    String* string = thisString(state, thisValue, functionName);
    String* pattern = regexp.isUndefined() ? String::emptyString() : argumentString(state, regexp);
    auto* rx = new RegExpObject(state, pattern, String::fromASCII(flags, strlen(flags)));
    Value method = rx->get(state, ObjectPropertyName(key)).value(state, Value(rx));
    Value argument(string);
    return Object::call(state, method, Value(rx), 1, &argument);
}

// Whether `searchValue`'s protocol method under `key` is `initial` and the
// object lets a String method match it natively; `method` is set to that
// protocol method (known from RegExp.prototype's remembered slots when the
// first check answers, else looked up).
bool nativePathFor(ExecutionState& state, const Value& searchValue, RegExpPrototypeObject::ProtocolMethod which,
    Symbol* key, Object* initial, bool forSplit, Value& method)
{
    if (takesInitialProtocolMethod(state, searchValue, which, initial, forSplit)) {
        method = Value(initial);
        return true;
    }
    method = regExpProtocolMethod(state, searchValue, key);
    return method.isObject() && method.asPointerValue() == initial
        && hasInitialRegExpProtocol(state, searchValue, forSplit);
}

// ToLength of a non-global RegExp's lastIndex, which exec runs only for its
// side effects and errors.
void convertLastIndex(ExecutionState& state, RegExpObject* regexp)
{
    Value lastIndex = regexp->lastIndex();
    if (!lastIndex.isNumber() && !lastIndex.isBoolean() && !lastIndex.isUndefinedOrNull())
        lastIndex.toNumber(state);
}

// Appends the expansion of a replacement template for one match whose
// offsets are `pairs` (groupCount + 1 of them): $$, $&, $`, $', $n and $nn;
// everything else, "$<" included, literally.
void appendExpansion(
    StringBuilder& builder, String* subject, const uint32_t* pairs, uint32_t groupCount, String* replacement)
{
    size_t count = replacement->length();
    size_t copiedUpTo = 0;
    auto appendGroup = [&](uint32_t group) {
        if (pairs[2 * group] != RegExpMatchRecord::unset)
            builder.appendString(subject, pairs[2 * group], pairs[2 * group + 1]);
    };
    for (size_t i = 0; i + 1 < count; i++) {
        if (replacement->charAt(i) != '$')
            continue;
        char16_t next = replacement->charAt(i + 1);
        size_t consumed = 2;
        if (next == '$')
            builder.appendString(replacement, copiedUpTo, i + 1);
        else if (next == '&' || next == '`' || next == '\'' || (next >= '0' && next <= '9')) {
            uint32_t group = 0;
            if (next >= '0' && next <= '9') {
                uint32_t one = next - '0';
                uint32_t two = groupCount + 1;
                if (i + 2 < count && replacement->charAt(i + 2) >= '0' && replacement->charAt(i + 2) <= '9')
                    two = one * 10 + (replacement->charAt(i + 2) - '0');
                if (two >= 1 && two <= groupCount) {
                    group = two;
                    consumed = 3;
                } else if (one >= 1 && one <= groupCount) {
                    group = one;
                } else {
                    continue;
                }
            }
            builder.appendString(replacement, copiedUpTo, i);
            if (group)
                appendGroup(group);
            else if (next == '&')
                appendGroup(0);
            else if (next == '`')
                builder.appendString(subject, 0, pairs[0]);
            else
                builder.appendString(subject, pairs[1], subject->length());
        } else {
            continue;
        }
        copiedUpTo = i + consumed;
        i += consumed - 1;
    }
    builder.appendString(replacement, copiedUpTo, count);
}

// The native replace of a RegExp with an untouched protocol and no named
// groups. A template is expanded as the matches come, so that only the
// result grows; a replacement function is called once all matches are
// known, as the protocol does, from flat offsets.
String* replaceRegExpNatively(ExecutionState& state, RegExpObject* regexp, String* subject, const Value& replaceValue)
{
    bool functional = isCallable(replaceValue);
    String* replacement = functional ? nullptr : argumentString(state, replaceValue);
    bool global = regexp->option() & RegExpObject::Global;
    bool fullUnicode = regexp->option() & (RegExpObject::Unicode | RegExpObject::UnicodeSets);
    size_t length = subject->length();
    if (global)
        regexp->setLastIndex(state, Value(0));
    else
        convertLastIndex(state, regexp);
    bool hasDollar = replacement && containsUnit(replacement, '$');

    StringBuilder builder;
    RegExpMatchOutput output;
    std::vector<uint32_t> found;
    size_t width = 0;
    size_t nextSourcePosition = 0;
    size_t index = 0;
    bool any = false;
    // Whether a template replacement changed the text: empty matches given
    // an empty replacement (as ^\s*|\s*$ finds in a string with no spaces
    // at its ends) leave the subject as it was, which is then the result.
    bool changed = false;
    RegExpObject::SubjectSearch search(regexp, subject);
    // A global replace by a plain text of a literal alone (/NQ_VQ/g) finds
    // each occurrence with the literal's search, as each match attempt
    // would, without the attempt's work around it.
    const StringBufferAccess& units = search.units();
    const RUZ::Grex::RequiredLiteral* literal
        = global && replacement && !hasDollar ? regexp->literalAnsweringSearch(units.has8BitContent) : nullptr;
    if (literal) {
        uint32_t literalLength = literal->length();
        uint32_t lastMatch[2] = { 0, 0 };
        try {
            while (index + literalLength <= length) {
                uint32_t at = units.has8BitContent ? literal->find(units.latin1(), uint32_t(index), uint32_t(length))
                                                   : literal->find(units.utf16(), uint32_t(index), uint32_t(length));
                if (at == length)
                    break;
                any = changed = true;
                lastMatch[0] = at;
                lastMatch[1] = at + literalLength;
                ExecutionBudget::spend();
                builder.appendString(subject, nextSourcePosition, at);
                builder.appendString(replacement);
                nextSourcePosition = index = lastMatch[1];
                if (builder.length() > String::maximumLength)
                    break;
            }
        } catch (...) {
            // The record as it stands when an attempt's caller stops.
            regexp->noteLiteralSearches(state, subject, any ? lastMatch : nullptr);
            throw;
        }
        regexp->noteLiteralSearches(state, subject, any ? lastMatch : nullptr);
    }
    while (!literal && index <= length && search.matchFrom(state, index, output)) {
        ExecutionBudget::spend();
        any = true;
        width = 2 * (size_t(regexp->groupCount()) + 1);
        uint32_t start = output[0], end = output[1];
        if (functional) {
            found.insert(found.end(), output.data(), output.data() + width);
        } else {
            changed = changed || start != end || replacement->length();
            builder.appendString(subject, nextSourcePosition, start);
            if (hasDollar)
                appendExpansion(builder, subject, output.data(), regexp->groupCount(), replacement);
            else
                builder.appendString(replacement);
            nextSourcePosition = end;
            if (builder.length() > String::maximumLength)
                break;
        }
        if (!global)
            break;
        index = start == end ? subject->advanceStringIndex(end, fullUnicode) : end;
    }
    if (global)
        regexp->setLastIndex(state, Value(0));
    if (!any || (!functional && !changed))
        return subject;

    if (functional) {
        uint32_t groupCount = regexp->groupCount();
        size_t argumentCount = groupCount + 3;
        std::vector<Value, GCAllocator<Value>> arguments(argumentCount);
        RegExpObject::SubjectTexts texts(state, subject);
        for (size_t offset = 0; offset < found.size(); offset += width) {
            const uint32_t* pairs = found.data() + offset;
            for (uint32_t k = 0; k <= groupCount; k++) {
                arguments[k] = pairs[2 * k] == RegExpMatchRecord::unset
                    ? Value()
                    : Value(texts.text(pairs[2 * k], pairs[2 * k + 1]));
            }
            arguments[groupCount + 1] = Value(static_cast<double>(pairs[0]));
            arguments[groupCount + 2] = Value(subject);
            String* text = argumentString(state, Object::call(state, replaceValue, Value(), argumentCount, arguments.data()));
            builder.appendString(subject, nextSourcePosition, pairs[0]);
            builder.appendString(text);
            nextSourcePosition = pairs[1];
            if (builder.length() > String::maximumLength)
                break;
        }
    }
    if (nextSourcePosition < length)
        builder.appendString(subject, nextSourcePosition, length);
    return builder.finalize(&state);
}

// Adds strings to a new array in batches that live on the stack, where the
// collector sees them; each element spends a step of the budget.
class ArrayFiller {
public:
    ArrayFiller(ExecutionState& state, uint32_t limit)
        : m_state(state)
        , m_array(new ArrayObject(state))
        , m_limit(limit)
    {
    }
    // Whether the array is full now.
    bool add(const Value& value)
    {
        ExecutionBudget::spend();
        m_batch[m_batched++] = value;
        m_count++;
        if (m_batched == batchSize)
            flush();
        return m_count == m_limit;
    }
    Value finish()
    {
        flush();
        return Value(m_array);
    }

private:
    static constexpr size_t batchSize = 64;
    void flush()
    {
        m_array->defineLiteralElements(m_state, m_count - static_cast<uint32_t>(m_batched), m_batched, m_batch);
        m_batched = 0;
    }

    ExecutionState& m_state;
    ArrayObject* m_array;
    uint32_t m_limit;
    uint32_t m_count = 0;
    size_t m_batched = 0;
    Value m_batch[batchSize];
};

// The native split of a RegExp with an untouched protocol: each search finds
// the next match at or after q, where the protocol's sticky copy would try
// every position in turn; an empty match where the last piece ended steps a
// code unit, or a code point under u or v.
Value splitRegExpNatively(ExecutionState& state, RegExpObject* regexp, String* subject, uint32_t lim)
{
    ArrayFiller filler(state, lim);
    if (!lim)
        return filler.finish();
    RegExpMatchOutput output;
    size_t size = subject->length();
    if (!size) {
        if (!regexp->matchInto(state, subject, 0, output))
            filler.add(Value(subject));
        return filler.finish();
    }
    bool fullUnicode = regexp->option() & (RegExpObject::Unicode | RegExpObject::UnicodeSets);
    size_t p = 0, q = 0;
    RegExpObject::SubjectSearch search(regexp, subject);
    RegExpObject::SubjectTexts texts(state, subject);
    while (q < size && search.matchFrom(state, q, output)) {
        uint32_t start = output[0], end = output[1];
        if (start >= size)
            break;
        if (end == p) {
            q = subject->advanceStringIndex(start, fullUnicode);
            continue;
        }
        if (filler.add(Value(texts.text(p, start))))
            return filler.finish();
        uint32_t groupCount = regexp->groupCount();
        for (uint32_t k = 1; k <= groupCount; k++) {
            Value capture = output[2 * k] == RegExpMatchRecord::unset
                ? Value()
                : Value(texts.text(output[2 * k], output[2 * k + 1]));
            if (filler.add(capture))
                return filler.finish();
        }
        p = q = end;
    }
    filler.add(Value(texts.text(p, size)));
    return filler.finish();
}

[[noreturn]] void throwIllegalFirstArgument(ExecutionState& state, const char* functionName)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "String", true, functionName, "%s: illegal first argument");
}

// The replacement of one match at `position`: the template itself when it
// holds no '$', else its expansion.
void appendReplacement(ExecutionState& state, StringBuilder& builder, String* matched, String* string, size_t position,
    String* replacement, bool hasDollar)
{
    if (!hasDollar) {
        builder.appendString(replacement);
        return;
    }
    GCStringVector noCaptures;
    builder.appendString(getSubstitution(state, matched, string, position, noCaptures, Value(), replacement));
}

// replaceAll's common case, Latin-1 text and a template without '$': the
// result is written once into a buffer of its final size, without a piece
// per match.
String* replaceLatin1Positions(ExecutionState& state, String* string, size_t searchLength,
    const std::vector<size_t>& positions, String* replacement)
{
    size_t length = string->length();
    size_t replacementLength = replacement->length();
    uint64_t resultLength = uint64_t(length) - uint64_t(positions.size()) * searchLength
        + uint64_t(positions.size()) * replacementLength;
    if (resultLength > String::maximumLength)
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid string length");
    if (!resultLength)
        return String::emptyString();
    auto* buffer = static_cast<LChar*>(GC_MALLOC_ATOMIC(resultLength + 1));
    KESTRONE_RELEASE_ASSERT(buffer);
    StringBufferAccess source = string->bufferAccess();
    StringBufferAccess text = replacement->bufferAccess();
    LChar* out = buffer;
    size_t endOfLastMatch = 0;
    for (size_t p : positions) {
        memcpy(out, source.latin1() + endOfLastMatch, p - endOfLastMatch);
        out += p - endOfLastMatch;
        memcpy(out, text.latin1(), replacementLength);
        out += replacementLength;
        endOfLastMatch = p + searchLength;
    }
    memcpy(out, source.latin1() + endOfLastMatch, length - endOfLastMatch);
    source.release();
    text.release();
    buffer[resultLength] = 0;
    if (resultLength <= 24) {
        String* result = String::fromLatin1(buffer, resultLength);
        GC_FREE(buffer);
        return result;
    }
    return Latin1String::adopt(buffer, resultLength);
}

} // namespace

Value indexOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "indexOf");
    String* searchString = argumentString(state, argv[0]);
    size_t start = argc < 2 ? 0 : clampedPosition(state, argv[1], string->length());
    size_t found = string->find(searchString, start);
    return Value(found == String::notFound ? -1 : static_cast<int32_t>(found));
}

Value lastIndexOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "lastIndexOf");
    String* searchString = argumentString(state, argv[0]);
    size_t length = string->length();
    size_t start = length;
    if (argc >= 2) {
        double number = argv[1].toNumber(state);
        if (!std::isnan(number))
            start = clampedPosition(state, Value(number), length);
    }
    size_t found = string->rfind(searchString, start);
    return Value(found == String::notFound ? -1 : static_cast<int32_t>(found));
}

Value includes(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "includes");
    if (isRegExp(state, argv[0]))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "can't use RegExp with includes");
    String* searchString = argumentString(state, argv[0]);
    size_t start = argc < 2 ? 0 : clampedPosition(state, argv[1], string->length());
    return Value(string->find(searchString, start) != String::notFound);
}

Value startsWith(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "startsWith");
    if (isRegExp(state, argv[0]))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "can't use RegExp with startsWith");
    String* searchString = argumentString(state, argv[0]);
    size_t length = string->length();
    size_t start = argc < 2 ? 0 : clampedPosition(state, argv[1], length);
    if (start + searchString->length() > length)
        return Value(false);
    return Value(occursAt(string, start, searchString));
}

Value endsWith(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "endsWith");
    if (isRegExp(state, argv[0]))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "can't use RegExp with endsWith");
    String* searchString = argumentString(state, argv[0]);
    size_t length = string->length();
    size_t end = argc < 2 || argv[1].isUndefined() ? length : clampedPosition(state, argv[1], length);
    size_t needleLength = searchString->length();
    if (needleLength > end)
        return Value(false);
    return Value(occursAt(string, end - needleLength, searchString));
}

Value search(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    requireObjectCoercible(state, thisValue, "search");
    Value delegated = delegateToProtocol(state, argv[0], vmOf(state)->searchSymbol(), thisValue);
    if (!delegated.isEmpty())
        return delegated;
    return invokeOnNewRegExp(state, thisValue, argv[0], vmOf(state)->searchSymbol(), "search", "");
}

Value match(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    requireObjectCoercible(state, thisValue, "match");
    const Value& regexp = argv[0];
    if (regexp.isObject() && regexp.asPointerValue()->isRegExpObject()) {
        // The built-in [Symbol.match] found on a RegExp runs here directly,
        // with the same this value and argument, without a call of its
        // function object.
        Value method = regExpProtocolMethod(state, regexp, vmOf(state)->matchSymbol());
        if (method.isObject() && method.asPointerValue() == state.context()->globalObject()->regexpMatchFunction(state)) {
            Value subject = thisValue;
            return RegExpProtocol::match(state, regexp, 1, &subject, nullptr);
        }
    }
    Value delegated = delegateToProtocol(state, regexp, vmOf(state)->matchSymbol(), thisValue);
    if (!delegated.isEmpty())
        return delegated;
    return invokeOnNewRegExp(state, thisValue, argv[0], vmOf(state)->matchSymbol(), "match", "");
}

Value matchAll(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    requireObjectCoercible(state, thisValue, "matchAll");
    const Value& regexp = argv[0];
    if (regexp.isObject() && regexp.asPointerValue()->isRegExpObject()) {
        auto* object = static_cast<Object*>(regexp.asPointerValue());
        Value flags = object->get(state, ObjectPropertyName(AtomicString(state, "flags"))).value(state, regexp);
        if (!containsUnit(flags.toString(state), 'g'))
            throwIllegalFirstArgument(state, "matchAll");
    }
    Value delegated = delegateToProtocol(state, regexp, vmOf(state)->matchAllSymbol(), thisValue);
    if (!delegated.isEmpty())
        return delegated;
    return invokeOnNewRegExp(state, thisValue, regexp, vmOf(state)->matchAllSymbol(), "matchAll", "g");
}

Value replace(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    requireObjectCoercible(state, thisValue, "replace");
    const Value& searchValue = argv[0];
    Value replaceValue = argv[1];
    if (!searchValue.isUndefinedOrNull()) {
        Object* initial = state.context()->globalObject()->regexpReplaceFunction(state);
        Value method;
        bool native = nativePathFor(state, searchValue, RegExpPrototypeObject::ReplaceMethod,
            vmOf(state)->replaceSymbol(), initial, false, method);
        if (native && !static_cast<RegExpObject*>(searchValue.asPointerValue())->hasNamedGroups()) {
            String* string = thisString(state, thisValue, "replace");
            return Value(replaceRegExpNatively(
                state, static_cast<RegExpObject*>(searchValue.asPointerValue()), string, replaceValue));
        }
        if (!method.isUndefined()) {
            Value arguments[2] = { thisValue, replaceValue };
            return Object::call(state, method, searchValue, 2, arguments);
        }
    }

    String* string = thisString(state, thisValue, "replace");
    String* searchString = argumentString(state, searchValue);
    bool functional = isCallable(replaceValue);
    // Converted before the search, also when nothing will match.
    String* replacement = functional ? nullptr : argumentString(state, replaceValue);
    size_t position = string->find(searchString, 0);
    if (position == String::notFound)
        return Value(string);

    StringBuilder builder;
    builder.appendString(string, 0, position);
    if (functional) {
        Value arguments[3] = { Value(searchString), Value(static_cast<int32_t>(position)), Value(string) };
        builder.appendString(argumentString(state, Object::call(state, replaceValue, Value(), 3, arguments)));
    } else {
        appendReplacement(state, builder, searchString, string, position, replacement, containsUnit(replacement, '$'));
    }
    builder.appendString(string, position + searchString->length(), string->length());
    return Value(builder.finalize(&state));
}

Value replaceAll(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    requireObjectCoercible(state, thisValue, "replaceAll");
    const Value& searchValue = argv[0];
    Value replaceValue = argv[1];
    if (!searchValue.isUndefinedOrNull() && isRegExp(state, searchValue)) {
        auto* object = static_cast<Object*>(searchValue.asPointerValue());
        Value flags = object->get(state, ObjectPropertyName(AtomicString(state, "flags"))).value(state, searchValue);
        if (flags.isUndefinedOrNull() || !containsUnit(flags.toString(state), 'g'))
            throwIllegalFirstArgument(state, "replaceAll");
    }
    Value delegated = delegateToProtocol(state, searchValue, vmOf(state)->replaceSymbol(), thisValue, &replaceValue);
    if (!delegated.isEmpty())
        return delegated;

    String* string = thisString(state, thisValue, "replaceAll");
    String* searchString = argumentString(state, searchValue);
    bool functional = isCallable(replaceValue);
    String* replacement = functional ? nullptr : argumentString(state, replaceValue);

    // Every position first, then the pieces; each match spends a step of the
    // budget, so that a huge receiver ends with the script.
    size_t searchLength = searchString->length();
    size_t advanceBy = searchLength ? searchLength : 1;
    std::vector<size_t> positions;
    for (size_t p = string->find(searchString, 0); p != String::notFound; p = string->find(searchString, p + advanceBy)) {
        ExecutionBudget::spend();
        positions.push_back(p);
    }

    bool hasDollar = replacement && containsUnit(replacement, '$');
    if (replacement && !hasDollar && string->has8BitContent() && replacement->has8BitContent())
        return Value(replaceLatin1Positions(state, string, searchLength, positions, replacement));
    StringBuilder builder;
    size_t endOfLastMatch = 0;
    for (size_t p : positions) {
        builder.appendString(string, endOfLastMatch, p);
        if (functional) {
            Value arguments[3] = { Value(searchString), Value(static_cast<int32_t>(p)), Value(string) };
            builder.appendString(argumentString(state, Object::call(state, replaceValue, Value(), 3, arguments)));
        } else {
            appendReplacement(state, builder, searchString, string, p, replacement, hasDollar);
        }
        endOfLastMatch = p + searchLength;
        // Refused before the pieces reach the collector's limits.
        if (builder.length() > String::maximumLength)
            break;
    }
    builder.appendString(string, endOfLastMatch, string->length());
    return Value(builder.finalize(&state));
}

Value split(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    requireObjectCoercible(state, thisValue, "split");
    const Value& separator = argv[0];
    const Value& limit = argv[1];
    if (!separator.isUndefinedOrNull()) {
        Object* initial = state.context()->globalObject()->regexpSplitFunction(state);
        Value method;
        if (nativePathFor(
                state, separator, RegExpPrototypeObject::SplitMethod, vmOf(state)->splitSymbol(), initial, true, method)) {
            String* string = thisString(state, thisValue, "split");
            uint32_t lim = limit.isUndefined() ? UINT32_MAX : limit.toUint32(state);
            return splitRegExpNatively(state, static_cast<RegExpObject*>(separator.asPointerValue()), string, lim);
        }
        if (!method.isUndefined()) {
            Value arguments[2] = { thisValue, limit };
            return Object::call(state, method, separator, 2, arguments);
        }
    }

    String* string = thisString(state, thisValue, "split");
    auto* array = new ArrayObject(state);
    uint32_t lim = limit.isUndefined() ? UINT32_MAX : limit.toUint32(state);
    String* separatorString = argumentString(state, separator);
    if (!lim)
        return Value(array);
    Value single(string);
    if (separator.isUndefined()) {
        array->defineLiteralElements(state, 0, 1, &single);
        return Value(array);
    }
    size_t length = string->length();
    size_t separatorLength = separatorString->length();
    if (!length) {
        if (separatorLength)
            array->defineLiteralElements(state, 0, 1, &single);
        return Value(array);
    }

    // Pieces go into the array in batches; the batch lives on the stack,
    // where the collector sees it. Each piece spends a step of the budget.
    constexpr size_t batchSize = 64;
    Value batch[batchSize];
    size_t batched = 0;
    uint32_t count = 0;
    auto flush = [&]() {
        array->defineLiteralElements(state, count - static_cast<uint32_t>(batched), batched, batch);
        batched = 0;
    };
    auto add = [&](String* piece) -> bool {
        ExecutionBudget::spend();
        batch[batched++] = Value(piece);
        count++;
        if (batched == batchSize)
            flush();
        return count == lim;
    };

    if (!separatorLength) {
        // Every code unit on its own.
        for (size_t i = 0; i < length; i++) {
            if (add(StringObject::unitString(state, string->charAt(i))))
                break;
        }
        flush();
        return Value(array);
    }
    size_t p = 0;
    for (size_t q = string->find(separatorString, 0); q != String::notFound;
         q = string->find(separatorString, p)) {
        if (add(string->substring(p, q))) {
            flush();
            return Value(array);
        }
        p = q + separatorLength;
    }
    add(string->substring(p, length));
    flush();
    return Value(array);
}

} // namespace StringBuiltins
} // namespace Kestrone
