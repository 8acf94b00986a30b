#include "runtime/RegExpPatternCache.h"

#include "runtime/KestroneAssert.h"
#include "runtime/String.h"

#include <gc.h>

#include <new>

namespace Kestrone {

bool RegExpCacheKey::operator==(const RegExpCacheKey& other) const
{
    return options == other.options && (source == other.source || source->equals(other.source));
}

RegExpPatternCache::RegExpPatternCache()
{
    m_map.min_load_factor(0.0f);
    m_map.max_load_factor(0.5f);
}

RegExpPatternCache* RegExpPatternCache::create()
{
    void* memory = GC_MALLOC(sizeof(RegExpPatternCache));
    KESTRONE_RELEASE_ASSERT(memory);
    return new (memory) RegExpPatternCache();
}

size_t RegExpPatternCache::hashText(String* text)
{
    uint64_t hash = 0xc70f6907u;
    size_t length = text->length();
    if (!length)
        return hash;
    StringBufferAccess access = text->bufferAccess();
    if (access.has8BitContent) {
        for (size_t i = 0; i < length; i++)
            hash = hash * 131 + access.latin1()[i];
    } else {
        for (size_t i = 0; i < length; i++)
            hash = hash * 131 + access.utf16()[i];
    }
    access.release();
    if (!(hash & 7))
        hash += 1;
    return static_cast<size_t>(hash);
}

RegExpCacheEntry* RegExpPatternCache::find(String* source, uint8_t options)
{
    return find(source, options, hashText(source));
}

RegExpCacheEntry* RegExpPatternCache::find(String* source, uint8_t options, size_t hash)
{
    auto found = m_map.find(RegExpCacheKey { source, static_cast<uint8_t>(options & keyOptionMask) }, hash);
    if (found == m_map.end())
        return nullptr;
    found.value().lastUse = m_trims;
    return &found.value();
}

void RegExpPatternCache::trim()
{
    if (m_inserting)
        return;
    m_recentSource = RecentSource();
    // Erasing shifts later entries back into the erased bucket, which the
    // returned iterator then visits; one shifted around the end of the
    // bucket array is visited a second time. The test reads the entry and
    // changes nothing in it, so a second visit decides as the first.
    for (auto entry = m_map.begin(); entry != m_map.end();) {
        if (entry->second.lastUse != m_trims)
            entry = m_map.erase(entry);
        else
            ++entry;
    }
    if (m_map.size() > maximumKeptEntries)
        m_map.clear();
    m_trims++;
}

RegExpCacheEntry* RegExpPatternCache::insert(String* source, uint8_t options, const RegExpCacheEntry& entry)
{
    RegExpCacheKey key { source, static_cast<uint8_t>(options & keyOptionMask) };
    m_inserting = true;
    auto result = m_map.insert_or_assign(key, entry);
    m_inserting = false;
    result.first.value().lastUse = m_trims;
    return &result.first.value();
}

} // namespace Kestrone
