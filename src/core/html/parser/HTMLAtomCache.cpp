#include "core/html/parser/HTMLAtomCache.h"

#include "core/dom/CollectedArray.h"
#include "core/html/parser/HTMLNameHash.h"
#include "core/html/parser/HTMLTreeBuilder.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

#include <algorithm>
#include <cstring>
#include <new>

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

    // The bytes of a text of at most eight bytes in one word, zero above
    // the length: two overlapping loads for four bytes and more, three
    // single bytes below, never a load past the text.
    inline uint64_t wordOf(const char* bytes, size_t length)
    {
        if (length >= 4) {
            uint32_t low;
            uint32_t high;
            std::memcpy(&low, bytes, 4);
            std::memcpy(&high, bytes + length - 4, 4);
            return low | (static_cast<uint64_t>(high) << ((length - 4) * 8));
        }
        if (!length)
            return 0;
        auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (i * 8); };
        return byte(0) | byte(length / 2) | byte(length - 1);
    }

    // A text of at most shortLength bytes as two words (the second zero for
    // eight bytes or fewer).
    constexpr size_t shortLength = 16;
    struct ShortText {
        uint64_t low;
        uint64_t high;
        ShortText(const char* bytes, size_t length)
            : low(wordOf(bytes, std::min<size_t>(length, 8)))
            , high(length > 8 ? wordOf(bytes + 8, length - 8) : 0)
        {
        }
    };

    // hashHTMLNameBytes of a short text, taken from its words: the same
    // pieces (eight bytes, then four, then the last up to three) mixed the
    // same way, so the text lands in the slots it would by its bytes (which
    // texts share a slot decides which of a page's common texts keep their
    // strings).
    inline uint32_t hashOf(const ShortText& text, size_t length)
    {
        HTMLNameHash hash(length);
        size_t taken = 0;
        // The bytes from taken on, zero above the text's end.
        uint64_t rest = text.low;
        if (length >= 8) {
            hash.mix(text.low);
            taken = 8;
            rest = text.high;
            if (length == 16) {
                hash.mix(text.high);
                taken = 16;
                rest = 0;
            }
        }
        if (length - taken >= 4) {
            hash.mix(rest & 0xFFFFFFFFu);
            taken += 4;
            rest >>= 32;
        }
        if (taken < length)
            hash.mixTail(rest);
        return hash.finish();
    }

    // The first of the two slots of a hash.
    inline size_t firstSlotOf(uint32_t hash, size_t slotCount)
    {
        return (hash ^ (hash >> 15)) & (slotCount - 2);
    }

} // namespace

HTMLAtomCache& HTMLAtomCache::sharedForFragments(const AtomicStringTable& table)
{
    struct Shared {
        // The serial of the table whose atoms the cache holds (serials are
        // never reused, addresses may be).
        uint64_t tableSerial;
        HTMLAtomCache cache;
    };
    static Shared* shared = [] {
        void* block = GC_MALLOC_UNCOLLECTABLE(sizeof(Shared));
        RELEASE_ASSERT(block);
        return ::new (block) Shared { 0, {} };
    }();
    if (shared->tableSerial != table.serial()) {
        shared->cache.~HTMLAtomCache();
        ::new (&shared->cache) HTMLAtomCache;
        shared->tableSerial = table.serial();
    }
    return shared->cache;
}

inline bool HTMLAtomCache::holds(size_t slot, const char* bytes, size_t length) const
{
    const Key& key = m_keys[slot];
    return key.length == length && m_atoms[slot] && sameBytes(key.bytes, bytes, length);
}

inline bool HTMLAtomCache::holdsShort(size_t slot, uint64_t low, uint64_t high, size_t length) const
{
    const Key& key = m_keys[slot];
    uint64_t keyWords[2];
    std::memcpy(keyWords, key.bytes, sizeof(keyWords));
    return key.length == length && keyWords[0] == low && keyWords[1] == high && m_atoms[slot];
}

size_t HTMLAtomCache::slotFor(AtomicStringTable* table, const char* bytes, size_t length)
{
    // Most names and texts met are short (tag names, class names, the
    // white space between tags, the words of cells): they are hashed and
    // compared as two words.
    size_t first;
    size_t slot = 0;
    bool hit = false;
    if (length <= shortLength) {
        ShortText text(bytes, length);
        first = firstSlotOf(hashOf(text, length), slotCount);
        slot = first;
        hit = m_atoms
            && (holdsShort(slot, text.low, text.high, length)
                || holdsShort(++slot, text.low, text.high, length));
    } else {
        first = firstSlotOf(hashHTMLNameBytes(bytes, length), slotCount);
        slot = first;
        hit = m_atoms && (holds(slot, bytes, length) || holds(++slot, bytes, length));
    }
    // Nearly every call is a hit: it is answered here, and only a miss pays
    // for the fill's larger frame.
    if (hit && (m_keys[slot].atom || !table)) {
        m_keys[slot].repeated = true;
        return slot;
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
        // A short text's key is zero past its length, as its words are.
        std::memset(filled.bytes, 0, shortLength);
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

void HTMLAtomCache::remember(RecentWord*& recent, uint64_t word, String* string, size_t length, HTMLTreeTag tag)
{
    if (!recent)
        recent = allocateCollectedItems<RecentWord>(recentWordCount);
    recent[recentWordIndex(word)] = { word, string, static_cast<uint32_t>(length), tag };
}

String* HTMLAtomCache::internRecentTagName(
    AtomicStringTable& table, uint64_t word, const char* bytes, size_t length, HTMLTreeTag& tag)
{
    String* atom = internTagName(table, bytes, length, tag);
    remember(m_recentTags, word, atom, length, tag);
    return atom;
}

String* HTMLAtomCache::internRecentAttributeName(
    AtomicStringTable& table, uint64_t word, const char* bytes, size_t length)
{
    String* atom = intern(table, bytes, length);
    remember(m_recentAttributeNames, word, atom, length, HTMLTreeTag::Other);
    return atom;
}

String* HTMLAtomCache::shareRecentText(uint64_t word, const char* bytes, size_t length)
{
    String* text = share(bytes, length);
    remember(m_recentTexts, word, text, length, HTMLTreeTag::Other);
    return text;
}

} // namespace Quendril
