// A small cache in front of the atom table for one parse. A page repeats
// the same short ASCII texts over and over (tag and attribute names, class
// names, the white space between tags, the words of cells and list items),
// and the atom table, which holds every atom of the process, costs a
// seeded hash and a probe that usually misses the processor's caches. The
// cache maps a cheap hash of the bytes to two slots, each holding an atom
// made for its bytes, in a few kilobytes that stay cached; a miss goes on
// to the table.
//
// Texts and attribute values need no atom, only a string shared by their
// repeats: share() hands those out from the same slots, and a miss makes a
// plain string rather than adding to the table a text the page may never
// repeat (a heading, a link target, a number).
#pragma once

#include "core/html/parser/HTMLTreeBuilderTags.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class AtomicStringTable;
class String;

class HTMLAtomCache {
public:
    // The longest text the cache holds.
    static constexpr size_t maximumLength = 32;
    // The longest numbered text that callers still share through the
    // cache. Longer ones (row numbers, "Item 17", link targets and ids such
    // as "/item/4711") rarely repeat: each would miss, fill a slot and push
    // out a text that does repeat, so callers make plain strings of them.
    // Short numbers (counts, sizes, cell numbers) do repeat.
    static constexpr size_t maximumLengthWithDigits = 3;

    HTMLAtomCache() = default;
    HTMLAtomCache(const HTMLAtomCache&) = delete;
    HTMLAtomCache& operator=(const HTMLAtomCache&) = delete;

    // The cache every fragment parse (innerHTML, insertAdjacentHTML, a
    // range's fragment) shares. Pages set short markup over and over, often
    // once an element: a cache of its own each time would clear its keys
    // (20 KB) and allocate its blocks again, and meet every name as a miss,
    // for the few names and texts of a snippet, far more work than the parse.
    // Its atoms are table's: made afresh when the engine's table is another
    // than the one of the last call. Lives in an uncollectable block, which
    // the collector scans; only the engine thread parses.
    static HTMLAtomCache& sharedForFragments(const AtomicStringTable& table);

    // The atom of table for the bytes (ASCII, at most maximumLength).
    String* intern(AtomicStringTable&, const char* bytes, size_t length);
    // The same for a lower-case tag name, with its tree builder tag in tag.
    // The tag is looked up once per fill of the name's slot, not per token.
    String* internTagName(AtomicStringTable&, const char* bytes, size_t length, HTMLTreeTag& tag);
    // The same for a name of at most eight bytes, given also as a word (the
    // bytes from the lowest, zero past the length). A tag's name comes with
    // nearly every token and a page uses few names: the atom and tag last
    // found for a word are kept in a small direct-mapped table, which
    // answers with one multiplication and one comparison before the slots'
    // hash.
    String* internShortTagName(
        AtomicStringTable& table, uint64_t word, const char* bytes, size_t length, HTMLTreeTag& tag)
    {
        if (const RecentWord* recent = recentEntry(m_recentTags, word, length)) {
            tag = recent->tag;
            return recent->string;
        }
        return internRecentTagName(table, word, bytes, length, tag);
    }
    // The atom of an attribute's name of at most eight bytes, given also as
    // a word as for internShortTagName. Attribute names repeat as tag names
    // do, from a few more per page; they keep a table of their own, so they
    // do not push the tags out of theirs.
    String* internShortAttributeName(AtomicStringTable& table, uint64_t word, const char* bytes, size_t length)
    {
        if (const RecentWord* recent = recentEntry(m_recentAttributeNames, word, length))
            return recent->string;
        return internRecentAttributeName(table, word, bytes, length);
    }
    // A string of the bytes (ASCII, at most maximumLength), the one given
    // out last for them where the slot still holds it: an atom or a plain
    // string.
    String* share(const char* bytes, size_t length);
    // share()'s answer for a text of at most eight bytes, given also as a
    // word (the bytes in memory order, zero past the length). The short
    // texts of a page (the white space between tags, the words of cells and
    // list items) repeat the most: the string last given out for a word is
    // kept in a small direct-mapped table, which answers with one
    // multiplication and one comparison before the slots' hash.
    String* shareShort(uint64_t word, const char* bytes, size_t length)
    {
        if (const RecentWord* recent = recentEntry(m_recentTexts, word, length))
            return recent->string;
        return shareRecentText(word, bytes, length);
    }
    // The atom of the name "class" in table (looked up once per parse).
    String* classNameAtom(AtomicStringTable& table)
    {
        return m_className ? m_className : internClassName(table);
    }

private:
    static constexpr size_t slotCount = 512;
    // A slot whose tag is not looked up yet (no tag has this value).
    static constexpr uint8_t unknownTag = 0xFF;
    static_assert(htmlTreeTagCount < unknownTag, "tags fit below the unknown mark");

    // What slotFor gives for a text that is to stay out of the cache.
    static constexpr size_t noSlot = slotCount;

    // The slot for the bytes, filled on a miss: from the table when atom
    // is set (or the slot's string is no atom), else with a plain string.
    // Each hash has two slots. A text (no table) that misses two slots whose
    // strings were both handed out again since the last miss gets noSlot.
    size_t slotFor(AtomicStringTable*, const char* bytes, size_t length);
    // slotFor's miss (and a hit that needs the table's atom), with first the
    // first of the hash's two slots. Kept out of line, so the hit's path
    // stays short.
    __attribute__((noinline)) size_t fillSlot(AtomicStringTable*, const char* bytes, size_t length, size_t first);
    // The slot holds a string of the bytes.
    bool holds(size_t slot, const char* bytes, size_t length) const;
    // The same for a text of at most sixteen bytes given as two words (the
    // bytes in order from the lowest, zero past the length).
    bool holdsShort(size_t slot, uint64_t low, uint64_t high, size_t length) const;
    String* internClassName(AtomicStringTable&);

    // An entry of a table of recent words: a short name or text given as
    // one word, the string last given out for it and, for a tag name, its
    // tag.
    struct RecentWord {
        uint64_t word;
        String* string;
        uint32_t length;
        HTMLTreeTag tag;
    };
    static constexpr size_t recentWordCount = 64;
    static size_t recentWordIndex(uint64_t word) { return static_cast<size_t>((word * 0x9E3779B97F4A7C15ull) >> 58); }
    // The entry of a table of recent words (null before its first use) that
    // holds the word of this length, or null.
    static const RecentWord* recentEntry(const RecentWord* recent, uint64_t word, size_t length)
    {
        if (!recent)
            return nullptr;
        const RecentWord& entry = recent[recentWordIndex(word)];
        return entry.word == word && entry.length == length && entry.string ? &entry : nullptr;
    }
    // Keeps string as the entry of the word in a table of recent words,
    // made on first use.
    static void remember(RecentWord*& recent, uint64_t word, String* string, size_t length, HTMLTreeTag tag);
    // internShortTagName's miss: the slots' answer, kept in the table.
    __attribute__((noinline)) String* internRecentTagName(
        AtomicStringTable&, uint64_t word, const char* bytes, size_t length, HTMLTreeTag& tag);

    // internShortAttributeName's miss.
    __attribute__((noinline)) String* internRecentAttributeName(
        AtomicStringTable&, uint64_t word, const char* bytes, size_t length);

    // shareShort's miss: share()'s answer, kept in the table.
    __attribute__((noinline)) String* shareRecentText(uint64_t word, const char* bytes, size_t length);

    struct Key {
        uint32_t length;
        uint8_t tag;
        // The slot's string is the table's atom.
        bool atom;
        // The slot's string was handed out again since the slot was
        // filled (or since its partner slot was last refilled).
        bool repeated;
        // Of the two slots of a hash, this one was filled more recently.
        bool filledLast;
        char bytes[maximumLength];
    };

    // The atoms in a scanned collected block made on first use (the keys
    // hold no pointers).
    String** m_atoms { nullptr };
    String* m_className { nullptr };
    // recentWordCount entries in a scanned collected block made on first
    // use (they hold atoms).
    RecentWord* m_recentTags { nullptr };
    // The same for attribute names (their tag unused).
    RecentWord* m_recentAttributeNames { nullptr };
    // The same for short texts (the entry's string an atom or not).
    RecentWord* m_recentTexts { nullptr };
    Key m_keys[slotCount] {};
};

} // namespace Quendril
