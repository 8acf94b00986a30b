/*
 * Keeps a small list of open ICU line-break iterators and hands them out by locale and strictness.
 * A request scans the list first and opens an iterator only on a miss, trying the locale with a
 * break keyword and then the plain locale. The list owns what it hands out, so eviction, clearing
 * or destruction ends the life of those pointers.
 */
#include "core/util/LineBreakerIteratorPool.h"

#include "platform/logging/Logging.h"
#include "runtime_icu_binder/ICUSignatures.h"

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;
using RuntimeICUBinder::UErrorCode;

LineBreakerIteratorPool::LineBreakerIteratorPool(CloseFunction closeIterator)
    : m_closeIterator(closeIterator ? closeIterator : closeLineBreakIterator)
{
    m_entries.reserve(capacity);
}

LineBreakerIteratorPool::~LineBreakerIteratorPool()
{
    clear();
}

UBreakIterator* LineBreakerIteratorPool::take(const std::string& locale, int32_t strictness)
{
    // A hit does not move the entry, so eviction follows the order of opening, not of use. Callers
    // with the same key share one iterator and its current position.
    for (const Entry& entry : m_entries) {
        if (entry.strictness == strictness && entry.locale == locale)
            return entry.iterator;
    }
    Entry entry;
    entry.locale = locale;
    entry.strictness = strictness;
    entry.iterator = openLineBreakIterator(entry);
    // Checked before eviction, so a failed open costs no pooled iterator and a null one is never
    // stored.
    if (!entry.iterator)
        return nullptr;
    // With four entries held, a fifth key closes the first one opened, and any pointer to it still
    // held by a caller becomes invalid.
    if (m_entries.size() >= capacity) {
        m_closeIterator(m_entries.front().iterator);
        m_entries.erase(m_entries.begin());
    }
    m_entries.push_back(std::move(entry));
    return m_entries.back().iterator;
}

void LineBreakerIteratorPool::clear()
{
    for (Entry& entry : m_entries)
        m_closeIterator(entry.iterator);
    m_entries.clear();
}

String* LineBreakerIteratorPool::localeWithBreakType(const Entry& key)
{
    // Asked once for the length, then into a buffer of that length + 1.
    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    int32_t length = call<ICU::uloc_getBaseName>(key.locale.c_str(), nullptr, 0, &status);
    std::string name;
    if (length > 0) {
        std::vector<char> buffer(length + 1);
        // The length query reports a buffer overflow through the status, and ICU functions do
        // nothing when handed a failed status, so it must be reset.
        status = RuntimeICUBinder::U_ZERO_ERROR;
        int32_t written = call<ICU::uloc_getBaseName>(key.locale.c_str(), buffer.data(), length + 1, &status);
        if (RuntimeICUBinder::U_SUCCESS(status) && written > 0)
            name.assign(buffer.data(), written < length ? written : length);
    }
    // Added even when no base name was found. For en_US, strict gives "en_US@break=strict".
    name += "@break=";
    switch (key.strictness) {
    case LineBreakLoose:
        name += "loose";
        break;
    case LineBreakNormal:
        name += "normal";
        break;
    case LineBreakStrict:
        name += "strict";
        break;
    default:
        break;
    }
    return String::fromUTF8(name);
}

UBreakIterator* openLineBreakIterator(const LineBreakerIteratorPool::Entry& key)
{
    std::string localeID = LineBreakerIteratorPool::localeWithBreakType(key)->toUTF8String();
    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    UBreakIterator* iterator = call<ICU::ubrk_open>(RuntimeICUBinder::UBRK_LINE, localeID.c_str(), nullptr, 0, &status);
    if (iterator && RuntimeICUBinder::U_SUCCESS(status))
        return iterator;
    // ICU may hand back an iterator along with a failure status; it is closed here before the
    // pointer is reused.
    if (iterator)
        call<ICU::ubrk_close>(iterator);

    status = RuntimeICUBinder::U_ZERO_ERROR;
    iterator = call<ICU::ubrk_open>(RuntimeICUBinder::UBRK_LINE, key.locale.c_str(), nullptr, 0, &status);
    if (iterator && RuntimeICUBinder::U_SUCCESS(status))
        return iterator;
    if (iterator)
        call<ICU::ubrk_close>(iterator);

    // The status logged is that of the second attempt; the first one's has been overwritten.
    QUENDRIL_LOG_ERROR("WARNING: Falling back to the default locale. Status code: %d", status);
    return nullptr;
}

void closeLineBreakIterator(UBreakIterator* iterator)
{
    if (iterator)
        call<ICU::ubrk_close>(iterator);
}

} // namespace Quendril
