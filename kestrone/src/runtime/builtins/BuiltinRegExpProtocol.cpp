// RegExp.prototype[Symbol.search], [Symbol.split], [Symbol.replace],
// [Symbol.match] and [Symbol.matchAll], and the next method of the RegExp
// String Iterator. Every match runs through RegExpExec, so a subclass or an
// object with its own exec sees each call; only [Symbol.match] of a global
// RegExp whose protocol is untouched collects its matches natively, which
// nothing a script can observe tells apart.
#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/RegExpObject.h"
#include "runtime/RegExpStringIteratorObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringOperations.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/builtins/BuiltinRegExp.h"
#include "runtime/builtins/BuiltinTypedArray.h"

#include <cmath>
#include <vector>

namespace Kestrone {

namespace {

using GCValueVector = std::vector<Value, GCAllocator<Value>>;

// The index travels as a double, which is exact up to 2^53 - 1, the highest value ToLength can
// give. The read is an ordinary property get, so it can run a getter of a foreign exec result and
// throw.
Value getIndex(ExecutionState& state, Object* object, uint64_t index)
{
    return getProperty(state, object, ObjectPropertyName(state, Value(static_cast<double>(index))));
}

ObjectPropertyName lastIndexName(ExecutionState& state)
{
    return ObjectPropertyName(state.context()->staticStrings().lastIndex);
}

// The write throws when the property refuses it, so a read-only lastIndex ends the calling method
// with an exception instead of letting its loop run on with a stale position.
void setLastIndex(ExecutionState& state, Object* object, const Value& value)
{
    object->setThrowsException(state, lastIndexName(state), value, Value(object));
}

// Get(object, "flags") as text. For a RegExp without own flag properties
// whose prototype is the realm's, with exec and the flag getters as
// installed, the installed getter's answer is read from the object without
// calling it; a getter a script defined is called.
String* flagsOf(ExecutionState& state, Object* object)
{
    // The check must come before the cast: it is what establishes that the object is a
    // RegExpObject with an option() to read.
    if (hasUntouchedFlags(state, object))
        return RegExpObject::flagsStringOf(state, static_cast<RegExpObject*>(object)->option());
    return getProperty(state, object, ObjectPropertyName(state.context()->staticStrings().flags)).toString(state);
}

// After an empty match: lastIndex := AdvanceStringIndex(S, ToLength(lastIndex)).
void stepPastEmptyMatch(ExecutionState& state, Object* object, String* subject, bool fullUnicode)
{
    // lastIndex is read back from the object, since a custom exec may have changed it. From 2 it
    // moves to 3, or to 4 when fullUnicode is set and a surrogate pair starts at 2. Without this
    // step a global loop would find the same empty match forever.
    uint64_t index = ArrayLike::toLength(state, getProperty(state, object, lastIndexName(state)));
    setLastIndex(state, object, Value(static_cast<double>(subject->advanceStringIndex(index, fullUnicode))));
}

// Defines an own element rather than assigning it, so setters or read-only indices on
// Array.prototype have no effect on the result. A refused definition throws.
void pushElement(ExecutionState& state, ArrayObject* array, uint64_t index, const Value& value)
{
    ObjectPropertyName name(state, Value(static_cast<double>(index)));
    if (!array->defineOwnProperty(state, name, ObjectPropertyDescriptor(value, Builtins::dataPropertyAttributes)))
        Object::throwCannotDefineError(state, name);
}

// The matched strings of a global RegExp with an untouched protocol, as the
// exec loop of [Symbol.match] would collect them: null for none. They wait
// in batches on the stack, where the collector sees them.
Value collectMatchedStrings(ExecutionState& state, RegExpObject* regexp, String* subject)
{
    // The loop keeps its position in the local index, so the object's lastIndex is only written
    // here and after the loop, where 0 is also what a final failed exec would leave.
    regexp->setLastIndex(state, Value(0));
    bool fullUnicode = regexp->option() & (RegExpObject::Unicode | RegExpObject::UnicodeSets);
    size_t length = subject->length();
    RegExpMatchOutput output;
    constexpr size_t batchSize = 32;
    Value batch[batchSize];
    size_t batched = 0;
    uint32_t count = 0;
    ArrayObject* array = nullptr;
    // Moves the waiting strings into the array, which is created on the first flush. count already
    // includes the batch, so the batch starts at count - batched: with 40 matches the first flush
    // writes 32 elements from 0 and the second writes 8 from 32.
    auto flush = [&]() {
        if (!array)
            array = ArrayObject::createForLiteral(state, count);
        array->defineLiteralElements(state, count - static_cast<uint32_t>(batched), batched, batch);
        batched = 0;
    };
    RegExpObject::SubjectSearch search(regexp, subject);
    RegExpObject::SubjectTexts texts(state, subject);
    size_t index = 0;
    // The bound includes length because an empty match can still occur at the very end. On "ab" a
    // pattern matching only empty text succeeds at 0, 1 and 2; the index then becomes 3 and the
    // loop stops with three empty strings.
    while (index <= length && search.matchFrom(state, index, output)) {
        uint32_t start = output[0], end = output[1];
        // (A match of the whole subject is the subject itself.)
        batch[batched++] = Value(texts.text(start, end));
        count++;
        if (batched == batchSize)
            flush();
        index = start == end ? subject->advanceStringIndex(end, fullUnicode) : end;
    }
    regexp->setLastIndex(state, Value(0));
    if (!count)
        return Value(Value::Null);
    // Writes the remainder. After an exact multiple of batchSize nothing is waiting, and the call
    // adds zero elements to the existing array.
    flush();
    return Value(array);
}

} // namespace

bool flagsContain(String* flags, char16_t letter)
{
    // The loop ends through the found flag instead of an early return, so the buffer access is
    // released on both outcomes.
    StringBufferAccess access = flags->bufferAccess();
    bool found = false;
    for (size_t i = 0; !found && i < access.length; i++)
        found = access.charAt(i) == letter;
    access.release();
    return found;
}

bool flagsAreFullUnicode(String* flags)
{
    return flagsContain(flags, 'u') || flagsContain(flags, 'v');
}

namespace RegExpProtocol {

Value search(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    Object* rx = thisValue.toObject(state);
    String* subject = argv[0].toString(state);
    // lastIndex is saved, set to 0 for the search and put back afterwards, so a search leaves the
    // object's position as it found it. Both writes are skipped when the value is already right,
    // which matters because setLastIndex throws on a read-only property. SameValue tells -0 from
    // 0, so a -0 is rewritten.
    Value previous = getProperty(state, rx, lastIndexName(state));
    if (!previous.equalsToBySameValue(state, Value(0)))
        setLastIndex(state, rx, Value(0));
    Value result = regExpExec(state, rx, subject);
    Value current = getProperty(state, rx, lastIndexName(state));
    if (!current.equalsToBySameValue(state, previous))
        setLastIndex(state, rx, previous);
    if (result.isNull())
        return Value(-1);
    return getProperty(
        state, static_cast<Object*>(result.asPointerValue()), ObjectPropertyName(state.context()->staticStrings().index));
}

Value split(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "object", true, "split", "%s: this value is undefined or null");
    auto* rx = static_cast<Object*>(thisValue.asPointerValue());
    String* subject = argv[0].toString(state);
    Object* constructor = Builtins::speciesConstructor(state, rx, state.context()->globalObject()->regexp(state));
    String* flags = flagsOf(state, rx);
    bool unicodeMatching = flagsAreFullUnicode(flags);
    String* newFlags = flags;
    // The splitter needs y so that each exec tests only the position in lastIndex, which lets the
    // loop below decide where a separator may start. Flags "i" become "iy"; flags that already
    // hold y are passed on unchanged.
    if (!flagsContain(flags, 'y')) {
        StringBuilder builder;
        builder.appendString(flags);
        builder.appendChar('y');
        newFlags = builder.finalize(&state);
    }
    Value arguments[2] = { Value(rx), Value(newFlags) };
    Object* splitter = constructor->construct(state, 2, arguments, constructor).toObject(state);

    auto* array = new ArrayObject(state);
    uint64_t count = 0;
    // The limit is converted only after the splitter exists, an order script can observe through
    // valueOf. Undefined means 2^53 - 1, other values wrap to 32 bits, so -1 gives 4294967295, and
    // 0 returns the empty array without matching.
    uint64_t lim = argc < 2 || argv[1].isUndefined() ? 9007199254740991ull : argv[1].toUint32(state);
    if (!lim)
        return Value(array);
    size_t size = subject->length();
    // An empty subject never enters the loop, so one exec decides: a separator that matches empty
    // text gives an empty array, otherwise the result is one empty string.
    if (!size) {
        if (!regExpExec(state, splitter, subject).isNull())
            return Value(array);
        pushElement(state, array, 0, Value(subject));
        return Value(array);
    }
    // p is the end of the last separator and q the position being tried. Splitting "ab" on an
    // empty pattern: at q 0 the match ends at p, so q becomes 1; there e is 1, "a" is pushed and p
    // becomes 1; the next try ends at p again, q becomes 2, and the tail "b" is added after the
    // loop.
    size_t p = 0, q = 0;
    while (q < size) {
        setLastIndex(state, splitter, Value(static_cast<double>(q)));
        Value z = regExpExec(state, splitter, subject);
        if (z.isNull()) {
            q = subject->advanceStringIndex(q, unicodeMatching);
            continue;
        }
        uint64_t end = ArrayLike::toLength(state, getProperty(state, splitter, lastIndexName(state)));
        // A foreign exec can leave any lastIndex, so the end is capped at the subject's size
        // before it is used as a substring bound.
        size_t e = end < size ? static_cast<size_t>(end) : size;
        if (e == p) {
            q = subject->advanceStringIndex(q, unicodeMatching);
            continue;
        }
        // The piece runs from the end of the last separator to where this
        // match was tried, whatever "index" a foreign exec reports.
        pushElement(state, array, count++, Value(subject->substring(p, q)));
        if (count == lim)
            return Value(array);
        p = e;
        auto* result = static_cast<Object*>(z.asPointerValue());
        uint64_t resultLength
            = ArrayLike::toLength(state, getProperty(state, result, ObjectPropertyName(state.context()->staticStrings().length)));
        // A foreign result may report length 0, and subtracting 1 from that unsigned value would
        // wrap to a huge count. Captures are added after their piece and count toward the limit:
        // "a1b" split on a captured digit gives "a", "1", "b".
        uint64_t captures = resultLength ? resultLength - 1 : 0;
        for (uint64_t i = 1; i <= captures; i++) {
            pushElement(state, array, count++, getIndex(state, result, i));
            if (count == lim)
                return Value(array);
        }
        q = p;
    }
    // The tail is added even when empty, so "a," split on a comma gives "a" and "".
    pushElement(state, array, count, Value(subject->substring(p, size)));
    return Value(array);
}

Value replace(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "object", true, "replace", "%s: this value is undefined or null");
    auto* rx = static_cast<Object*>(thisValue.asPointerValue());
    StaticStrings& strings = state.context()->staticStrings();
    String* subject = argv[0].toString(state);
    size_t lengthS = subject->length();
    Value replaceValue = argv[1];
    bool functional = isCallable(replaceValue);
    // A template that is not callable is converted once, before flags are read or anything is
    // matched, so its toString runs even when there is no match.
    String* replaceTemplate = functional ? nullptr : replaceValue.toString(state);
    String* flags = flagsOf(state, rx);
    bool global = flagsContain(flags, 'g');
    bool fullUnicode = false;
    if (global) {
        fullUnicode = flagsAreFullUnicode(flags);
        setLastIndex(state, rx, Value(0));
    }

    // All results are gathered before the first replacement is computed, so a replacer function
    // cannot influence the matching by changing lastIndex. The vector uses the collector's
    // allocator because it holds the only references to the results in between.
    GCValueVector results;
    while (true) {
        Value result = regExpExec(state, rx, subject);
        if (result.isNull())
            break;
        results.push_back(result);
        if (!global)
            break;
        // The matched text is converted here to detect an empty match, and read again from the
        // result in the second loop, so a getter on a foreign result runs twice.
        String* matched = getIndex(state, static_cast<Object*>(result.asPointerValue()), 0).toString(state);
        if (!matched->length())
            stepPastEmptyMatch(state, rx, subject, fullUnicode);
    }

    StringBuilder builder;
    size_t nextSourcePosition = 0;
    GCStringVector captures;
    GCValueVector callArguments;
    for (const Value& resultValue : results) {
        auto* result = static_cast<Object*>(resultValue.asPointerValue());
        uint64_t resultLength = ArrayLike::toLength(state, getProperty(state, result, ObjectPropertyName(strings.length)));
        uint64_t captureCount = resultLength ? resultLength - 1 : 0;
        String* matched = getIndex(state, result, 0).toString(state);
        size_t matchLength = matched->length();
        double index = ArrayLike::toIntegerOrInfinity(state, getProperty(state, result, ObjectPropertyName(strings.index)));
        // The reported index is forced into 0 to lengthS, infinities included, so the later cuts
        // of the subject stay within its bounds.
        size_t position = index <= 0 ? 0 : index >= lengthS ? lengthS : static_cast<size_t>(index);
        Value namedCaptures = getProperty(state, result, ObjectPropertyName(strings.groups));
        captures.clear();
        callArguments.clear();
        callArguments.push_back(Value(matched));
        for (uint64_t n = 1; n <= captureCount; n++) {
            Value capture = getIndex(state, result, n);
            // A group that took no part is an empty string for the template but undefined for a
            // replacer function. Capture n is stored at captures[n - 1], while callArguments keeps
            // the full match at 0.
            String* text = capture.isUndefined() ? nullptr : capture.toString(state);
            captures.push_back(text ? text : String::emptyString());
            callArguments.push_back(text ? Value(text) : Value());
        }
        String* replacement;
        if (functional) {
            // The replacer receives the match, the captures, the position and the subject, then
            // the groups object if there is one. For "x1" and a captured digit that is "1", "1",
            // 1, "x1".
            callArguments.push_back(Value(static_cast<double>(position)));
            callArguments.push_back(Value(subject));
            if (!namedCaptures.isUndefined())
                callArguments.push_back(namedCaptures);
            replacement = Object::call(state, replaceValue, Value(), callArguments.size(), callArguments.data())
                              .toString(state);
        } else {
            if (!namedCaptures.isUndefined())
                namedCaptures = Value(namedCaptures.toObject(state));
            replacement = getSubstitution(state, matched, subject, position, captures, namedCaptures, replaceTemplate);
        }
        // A result that starts before the text already consumed is dropped, although its replacer
        // has run by then. Normally the gap and the replacement are appended: in "abcd" with "b"
        // replaced by "X", "a" and "X" go in, nextSourcePosition becomes 2, and "cd" follows after
        // the loop.
        if (position >= nextSourcePosition) {
            builder.appendString(subject, nextSourcePosition, position);
            builder.appendString(replacement);
            nextSourcePosition = position + matchLength;
        }
        if (builder.length() > String::maximumLength)
            break;
    }
    // nextSourcePosition can pass the end when a foreign exec reports a match longer than the
    // remaining text, so the tail is guarded by this comparison.
    if (nextSourcePosition < lengthS)
        builder.appendString(subject, nextSourcePosition, lengthS);
    return Value(builder.finalize(&state));
}

Value match(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "RegExp", true, "[Symbol.match]", "%s: this value is not an object");
    auto* rx = static_cast<Object*>(thisValue.asPointerValue());
    String* subject = argv[0].toString(state);
    // Tested after the subject's toString, which can run script that alters the RegExp or its
    // prototype. A true answer also justifies the cast to RegExpObject below.
    if (hasInitialRegExpProtocol(state, thisValue, false)) {
        auto* regexp = static_cast<RegExpObject*>(rx);
        if (regexp->option() & RegExpObject::Global)
            return collectMatchedStrings(state, regexp, subject);
        return regExpExec(state, rx, subject);
    }
    String* flags = flagsOf(state, rx);
    if (!flagsContain(flags, 'g'))
        return regExpExec(state, rx, subject);
    bool fullUnicode = flagsAreFullUnicode(flags);
    setLastIndex(state, rx, Value(0));
    auto* array = new ArrayObject(state);
    uint64_t count = 0;
    while (true) {
        Value result = regExpExec(state, rx, subject);
        // The loop ends only here or by an exception. With no matches the answer is null, not the
        // empty array created above.
        if (result.isNull())
            return count ? Value(array) : Value(Value::Null);
        String* matched = getIndex(state, static_cast<Object*>(result.asPointerValue()), 0).toString(state);
        pushElement(state, array, count++, Value(matched));
        if (!matched->length())
            stepPastEmptyMatch(state, rx, subject, fullUnicode);
    }
}

Value matchAll(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "RegExp", true, "[Symbol.matchAll]", "%s: this value is not an object");
    auto* rx = static_cast<Object*>(thisValue.asPointerValue());
    String* subject = argv[0].toString(state);
    String* flags = flagsOf(state, rx);
    Object* constructor = Builtins::speciesConstructor(state, rx, state.context()->globalObject()->regexp(state));
    Value arguments[2] = { Value(rx), Value(flags) };
    Object* matcher = constructor->construct(state, 2, arguments, constructor).toObject(state);
    // The matcher continues from the original object's lastIndex, so matchAll on a RegExp whose
    // lastIndex is 3 starts looking at 3. Later steps use the matcher.
    uint64_t lastIndex = ArrayLike::toLength(state, getProperty(state, rx, lastIndexName(state)));
    // A plain Set: the matcher may be an object of any kind.
    setLastIndex(state, matcher, Value(static_cast<double>(lastIndex)));
    // Whether to go on after a match and how to step past empty ones is settled now from the flags
    // text, so the iterator is handed both answers along with the matcher and the subject.
    return Value(new RegExpStringIteratorObject(
        state, flagsContain(flags, 'g'), flagsAreFullUnicode(flags), matcher, subject));
}

Value iteratorNext(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isRegExpStringIteratorObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "RegExpStringIterator", true, "next", "%s: called on incompatible receiver");
    return static_cast<RegExpStringIteratorObject*>(thisValue.asPointerValue())->next(state);
}

} // namespace RegExpProtocol

} // namespace Kestrone
