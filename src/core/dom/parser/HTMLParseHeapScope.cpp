/*
 * Raises the collector's allocation threshold in the constructor and restores it in the destructor
 * if it was raised.
 */
#include "core/dom/parser/HTMLParseHeapScope.h"

#include <gc.h>

#include <algorithm>

namespace Quendril {

HTMLParseHeapScope::HTMLParseHeapScope(size_t textLength)
{
    // Clamping before multiplying rules out overflow: at most 32 Mi input bytes count, giving 256
    // MiB.
    size_t bytes = std::min(textLength, maximumBytesBetweenCollections / bytesPerInputByte)
        * bytesPerInputByte;
    m_savedMinimum = GC_get_min_bytes_allocd();
    if (bytes <= m_savedMinimum)
        return;
    m_raised = true;
    GC_set_min_bytes_allocd(bytes);
    size_t free = GC_get_free_bytes();
    if (free < bytes)
        GC_expand_hp(bytes - free);
}

HTMLParseHeapScope::~HTMLParseHeapScope()
{
    if (m_raised)
        GC_set_min_bytes_allocd(m_savedMinimum);
}

} // namespace Quendril
