#include "core/html/parser/HTMLAtomCache.h"

#include "core/dom/CollectedArray.h"
#include "core/html/parser/HTMLNameHash.h"
#include "core/html/parser/HTMLTreeBuilder.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <cstring>

namespace Quendril {

namespace {

    // Whether the Word-sized pieces of a and b at offset are equal.
    template <typename Word> inline bool sameWord(const char* a, const char* b, size_t offset)
    {
        Word x;
        Word y;
        std::memcpy(&x, a + offset, sizeof(Word));
        std::memcpy(&y, b + offset, sizeof(Word));
        return x == y;
    }

    // The bytes of a key and of a text of the same length (at most
    // maximumLength) are equal: eight at a time, then four, two and one,
    // with no library call for texts this short.
    inline bool sameBytes(const char* a, const char* b, size_t length)
    {
        size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            if (!sameWord<uint64_t>(a, b, i))
                return false;
        }
        if (length - i >= 4) {
            if (!sameWord<uint32_t>(a, b, i))
                return false;
            i += 4;
        }
        if (length - i >= 2) {
            if (!sameWord<uint16_t>(a, b, i))
                return false;
            i += 2;
        }
        return i == length || a[i] == b[i];
    }

} // namespace

inline bool HTMLAtomCache::holds(size_t slot, const char* bytes, size_t length) const
{
    const Key& key = m_keys[slot];
    return key.length == length && m_atoms[slot] && sameBytes(key.bytes, bytes, length);
}

size_t HTMLAtomCache::slotFor(AtomicStringTable* table, const char* bytes, size_t length)
{
    uint32_t hash = hashHTMLNameBytes(bytes, length);
    size_t first = (hash ^ (hash >> 15)) & (slotCount - 2);
    // Nearly every call is a hit: it is answered here, and only a miss pays
    // for the fill's larger frame.
    if (m_atoms) {
        size_t slot = first;
        bool hit = holds(slot, bytes, length) || holds(++slot, bytes, length);
        if (hit && (m_keys[slot].atom || !table)) {
            m_keys[slot].repeated = true;
            return slot;
        }
    }
    return fillSlot(table, bytes, length, first);
}

size_t HTMLAtomCache::fillSlot(AtomicStringTable* table, const char* bytes, size_t length, size_t first)
{
    if (!m_atoms)
        m_atoms = allocateCollectedItems<String*>(slotCount);
    // Two slots per hash: a page's common texts and names that share a
    // hash slot would otherwise push each other out on every use, and each
    // text would get a new copy every time.
    size_t slot = first;
    bool hit = holds(first, bytes, length);
    if (!hit && holds(first + 1, bytes, length)) {
        slot = first + 1;
        hit = true;
    }
    if (hit && (m_keys[slot].atom || !table)) {
        m_keys[slot].repeated = true;
        return slot;
    }
    if (!hit) {
        // An empty slot first, then the one whose string was not handed
        // out again since it came (a text seen once gives way before a
        // common one), then the one filled earlier. Where both strings were
        // handed out again, a text keeps out of the slots: two common texts
        // of one hash stay. Either way the slots kept must be repeated again
        // before the next miss to be kept again, so a text that becomes
        // common later gets in.
        Key& firstKey = m_keys[first];
        Key& secondKey = m_keys[first + 1];
        bool bothRepeated = firstKey.repeated && secondKey.repeated;
        bool useSecond;
        if (!m_atoms[first] || !m_atoms[first + 1])
            useSecond = m_atoms[first] != nullptr;
        else if (firstKey.repeated != secondKey.repeated)
            useSecond = firstKey.repeated;
        else
            useSecond = firstKey.filledLast;
        firstKey.repeated = false;
        secondKey.repeated = false;
        if (bothRepeated && !table)
            return noSlot;
        slot = first + (useSecond ? 1 : 0);
        m_keys[useSecond ? first : first + 1].filledLast = false;
    }
    Key& filled = m_keys[slot];
    if (table) {
        m_atoms[slot] = AtomicString::createAtomicString(*table, bytes, length);
        filled.atom = true;
    } else {
        m_atoms[slot] = String::fromASCII(bytes, length);
        filled.atom = false;
    }
    if (!hit) {
        filled.filledLast = true;
        filled.length = static_cast<uint32_t>(length);
        filled.tag = unknownTag;
        filled.repeated = false;
        std::memcpy(filled.bytes, bytes, length);
    }
    return slot;
}

String* HTMLAtomCache::intern(AtomicStringTable& table, const char* bytes, size_t length)
{
    size_t slot = slotFor(&table, bytes, length);
    return m_atoms[slot];
}

String* HTMLAtomCache::share(const char* bytes, size_t length)
{
    // The slot first: it makes the atom block on first use.
    size_t slot = slotFor(nullptr, bytes, length);
    return slot == noSlot ? String::fromASCII(bytes, length) : m_atoms[slot];
}

String* HTMLAtomCache::internClassName(AtomicStringTable& table)
{
    m_className = AtomicString::createAtomicString(table, "class", 5);
    return m_className;
}

String* HTMLAtomCache::internTagName(
    AtomicStringTable& table, const char* bytes, size_t length, HTMLTreeTag& tag)
{
    size_t slot = slotFor(&table, bytes, length);
    Key& key = m_keys[slot];
    if (key.tag == unknownTag)
        key.tag = static_cast<uint8_t>(HTMLTreeBuilder::tagForASCII(bytes, length));
    tag = static_cast<HTMLTreeTag>(key.tag);
    return m_atoms[slot];
}

} // namespace Quendril
