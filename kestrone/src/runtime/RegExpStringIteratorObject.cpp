/*
 * Each advance() runs at most one exec, and the position between calls lives in the matcher's
 * lastIndex, not in the iterator. The second half of the returned pair is true once iteration has
 * ended; after m_done is set, the matcher is not touched again.
 */
#include "runtime/RegExpStringIteratorObject.h"

#include "runtime/ArrayLikeOperations.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinRegExp.h"

namespace Kestrone {

RegExpStringIteratorObject::RegExpStringIteratorObject(
    ExecutionState& state, bool global, bool fullUnicode, Object* matcher, String* string)
    : IteratorObject(state, state.context()->globalObject()->regexpStringIteratorPrototype(state))
    , m_global(global)
    , m_fullUnicode(fullUnicode)
    , m_matcher(matcher)
    , m_string(string)
{
}

std::pair<Value, bool> RegExpStringIteratorObject::advance(ExecutionState& state)
{
    if (m_done)
        return { Value(), true };
    Value match = regExpExec(state, m_matcher, m_string);
    if (match.isNull()) {
        m_done = true;
        return { Value(), true };
    }
    // The single match is handed out with false; m_done makes the next call report the end.
    if (!m_global) {
        m_done = true;
        return { match, false };
    }
    auto* result = static_cast<Object*>(match.asPointerValue());
    String* matched = result->get(state, ObjectPropertyName(state, Value(0))).value(state, match).toString(state);
    if (!matched->length()) {
        ObjectPropertyName lastIndexName(state.context()->staticStrings().lastIndex);
        Value lastIndex = m_matcher->get(state, lastIndexName).value(state, Value(m_matcher));
        // An empty match leaves lastIndex in place, so the next exec would find it again without
        // end. From 3 it moves to 4, or to 5 when m_fullUnicode is set and a surrogate pair starts
        // at 3.
        uint64_t next = m_string->advanceStringIndex(ArrayLike::toLength(state, lastIndex), m_fullUnicode);
        m_matcher->setThrowsException(state, lastIndexName, Value(static_cast<double>(next)), Value(m_matcher));
    }
    return { match, false };
}

} // namespace Kestrone
