/*
 * Builds value lists in collected memory and hands them to the pair code for their text. The
 * helpers for times, numbers and raw payloads fill a temporary pair and pass it to append, which
 * grows the array, copies the pair and records its heap objects. Code that adds members should go
 * through append as well.
 */
#include "core/css/values/CSSStyleValueList.h"

#include "core/css/values/CSSTime.h"
#include "platform/logging/Assertions.h"

#include <gc.h>

#include <cstring>
#include <new>

namespace Quendril {

CSSStyleValueList* CSSStyleValueList::create(Separator separator)
{
    void* memory = GC_MALLOC(sizeof(CSSStyleValueList));
    RELEASE_ASSERT(memory);
    CSSStyleValueList* list = new (memory) CSSStyleValueList();
    list->m_separator = separator;
    return list;
}

void CSSStyleValueList::append(const CSSStyleValuePair& pair)
{
    void* members = m_members;
    cssReserveOneMore(members, m_count, m_capacity, sizeof(CSSStyleValuePair), false);
    m_members = static_cast<CSSStyleValuePair*>(members);
    new (&m_members[m_count++]) CSSStyleValuePair(pair);
    // The collector does not scan the member array, so this record is what keeps the pair's
    // objects alive while the list lives.
    CSSStyleValuePair::registerHeapPointers(pair, m_heapPointers);
}

void CSSStyleValueList::appendTime(const CSSTime& time)
{
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kTime;
    pair.secondaryValueKind = CSSStyleValuePair::kNone;
    pair.value = time.unitPayload();
    pair.value2 = time.numberPayload();
    append(pair);
}

void CSSStyleValueList::appendNumber(float number)
{
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kNumber;
    pair.secondaryValueKind = CSSStyleValuePair::kNone;
    pair.setFloatValue(number);
    append(pair);
}

void CSSStyleValueList::appendValue(CSSStyleValuePair::ValueKind kind, uint64_t value, uint64_t value2)
{
    CSSStyleValuePair pair;
    pair.valueKind = kind;
    pair.value = value;
    pair.value2 = value2;
    append(pair);
}

String* CSSStyleValueList::toString() const
{
    // Wraps the list in a temporary pair to reuse the shared text code.
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(this);
    return CSSStyleValuePair::toString(pair);
}

} // namespace Quendril
