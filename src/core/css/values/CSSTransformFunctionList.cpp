/*
 * Stores the functions of a transform value in order and compares or writes them one at a time.
 * Argument values are handled by CSSStyleValuePair, so their text and equality follow the same
 * rules as other values. A null argument list is accepted throughout and counts as having no
 * arguments.
 */
#include "core/css/values/CSSTransformFunctionList.h"

#include "core/css/values/CSSHeapPointerList.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstring>
#include <new>
#include <string>

namespace Quendril {

CSSTransformFunctionList* CSSTransformFunctionList::create()
{
    void* memory = GC_MALLOC(sizeof(CSSTransformFunctionList));
    RELEASE_ASSERT(memory);
    return new (memory) CSSTransformFunctionList();
}

void CSSTransformFunctionList::append(uint32_t kind, CSSStyleValueList* arguments)
{
    void* entries = m_entries;
    // Entries hold real pointers to their argument lists, so this passes true where the value list
    // passes false: the array must be scanned, as no separate pointer list keeps the arguments
    // alive.
    cssReserveOneMore(entries, m_count, m_capacity, sizeof(Entry), true);
    m_entries = static_cast<Entry*>(entries);
    m_entries[m_count++] = { kind, arguments };
}

const char* CSSTransformFunctionList::functionName(uint32_t kind)
{
    // The position is the FunctionKind number, so both orders must change together: Rotate is 13
    // and names[13] is rotate.
    static const char* const names[functionKindCount] = { "", "matrix", "matrix3d", "translate", "translate3d",
        "translateX", "translateY", "translateZ", "scale", "scale3d", "scaleX", "scaleY", "scaleZ", "rotate",
        "rotate3d", "skew", "skewX", "skewY", "perspective" };
    return kind < functionKindCount ? names[kind] : "";
}

String* CSSTransformFunctionList::toString() const
{
    std::string text;
    for (uint64_t i = 0; i < m_count; ++i) {
        const Entry& entry = m_entries[i];
        if (entry.kind >= functionKindCount) {
            QUENDRIL_LOG_WARN("transform function kind %u has no name", entry.kind);
            // Skips the entry before a space is added, so an unknown kind leaves no gap in the
            // text.
            continue;
        }
        // One space between functions: the text reads back as the same list.
        if (!text.empty())
            text += ' ';
        text += functionName(entry.kind);
        text += '(';
        uint64_t count = entry.arguments ? entry.arguments->size() : 0;
        for (uint64_t j = 0; j < count; ++j) {
            if (j)
                text += ", ";
            text += CSSStyleValuePair::toString(entry.arguments->at(j))->toUTF8String();
        }
        if (count)
            text += ')';
    }
    return String::fromUTF8(text);
}

bool CSSTransformFunctionList::equals(const CSSTransformFunctionList& other) const
{
    if (m_count != other.m_count)
        return false;
    for (uint64_t i = 0; i < m_count; ++i) {
        const Entry& a = m_entries[i];
        const Entry& b = other.m_entries[i];
        uint64_t countA = a.arguments ? a.arguments->size() : 0;
        uint64_t countB = b.arguments ? b.arguments->size() : 0;
        // Checking the counts first keeps the loop below within both lists. It also makes a null
        // list equal to an empty one, since both count as 0 and neither is then read.
        if (a.kind != b.kind || countA != countB)
            return false;
        for (uint64_t j = 0; j < countA; ++j) {
            const CSSStyleValuePair& first = a.arguments->at(j);
            const CSSStyleValuePair& second = b.arguments->at(j);
            if (first.important != second.important || !CSSStyleValuePair::valueEquals(first, second))
                return false;
        }
    }
    return true;
}

} // namespace Quendril
