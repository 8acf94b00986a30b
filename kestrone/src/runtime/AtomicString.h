// Interned strings: one String object per distinct text in a VM, so that two
// atoms are equal exactly when their pointers are. A string caches its atom in
// its tag word (atom address | 1).
//
// The set holds two kinds of atom. Pinned atoms (the engine's own names, the
// program text's identifiers and anything the parser or C++ code asks for by
// text) are held strongly for the VM's life, since their holders include
// memory the collector does not scan (byte code, syntax trees). Atoms made at
// run time from arbitrary strings (computed property keys) are held weakly:
// once nothing references them, the end of a collection's marking drops them
// from the set, so scripts that make unique keys do not grow the heap for
// ever. Their holders (structures, property names, cached tags) keep them
// alive through words the collector scans, where atom | 1 counts as a
// reference (Heap::initialize registers that displacement).
#pragma once

#include "heap/SmallBlocks.h"
#include "runtime/String.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class Context;
class ExecutionState;

// The string hash both engines use: seed 0xc70f6907, h = h * 131 + unit, and
// 1 added when the low three bits end up zero.
uint64_t stringHash(const StringBufferAccess& access);

// The set of a VM's atoms: one open-addressed table with linear probing in a
// single collected block, the entry words first and then one byte per entry
// holding seven bits of the entry's placement hash (seededStringHash, keyed
// per process, never stringHash), so that a probe reads only bytes until a
// byte matches. Both kinds of atom share the table: a pinned atom's word is
// the atom itself, which the collector takes as a reference; a weak atom's
// word is the atom complemented, which it does not. Dropped atoms leave
// deleted marks that probes step over and that the next rebuild removes.
// Entries hold only the atom's address, so a rebuild hashes the atoms again;
// a set made for the atoms of a start fits in three pages.
class AtomicStringMap {
public:
    AtomicStringMap() = default;
    ~AtomicStringMap();
    AtomicStringMap(const AtomicStringMap&) = delete;
    AtomicStringMap& operator=(const AtomicStringMap&) = delete;

    // The placement hash of `string`'s text (its characters must be at hand:
    // a flat string, or one held through bufferAccess).
    static size_t hashOf(String* string);

    // The atom with `key`'s text, or null. With `pin` a weak atom found
    // becomes pinned. `isPinned` (optional) tells whether the atom found is
    // pinned; `hash` (optional) receives the key's placement hash, which
    // insert takes for an atom of the same text.
    String* find(String* key, bool pin = false, bool* isPinned = nullptr, size_t* hash = nullptr);
    bool contains(String* key) { return find(key); }
    // Adds `atom`, whose text must not be in the set yet.
    void insert(String* atom, bool pinned) { insert(atom, pinned, hashOf(atom)); }
    void insert(String* atom, bool pinned, size_t hash);
    // Makes `atom` (an atom of this set) pinned, adding it back when the set
    // has lost it (only clear() does that).
    void pin(String* atom);

    size_t size() const { return m_count; }
    // Makes room for `count` more pinned atoms, so that adding them does not
    // grow the set step by step.
    void reservePinned(size_t count);
    size_t weakCount() const { return m_weakCount; }
    size_t bucket_count() const { return m_mask ? m_mask + 1 : 0; }
    void clear();

    // The run-time key path's short cut for short 8-bit texts: the atom a
    // recent lookup of the same text gave, or null. A probe of the set hashes
    // with the keyed hash; keys made afresh in a loop ("id" + n) repeat one
    // text, which a small table under a cheap hash answers with one compare.
    // The table only ever answers for texts that are in the set; a text that
    // shares a slot just misses.
    String* findRecent(const StringBufferAccess& access) const;
    void rememberRecent(const StringBufferAccess& access, String* atom);

    // The atom an earlier lookup of the string `key` itself gave, when no
    // collection has run since (one may free the string and reuse its
    // address, or drop the atom); else null. A string whose tag word the
    // collector does not trace (a short text the script built, as
    // "on" + type) caches no atom there: a loop that reads through that one
    // key again and again (`cur[ontype]` along an event's path) finds its
    // atom here by address instead of hashing the text for every read. The
    // entries hold nothing alive.
    String* findRecentKey(String* key) const
    {
        const RecentKey& entry = m_recentKeys[recentKeySlot(key)];
        return entry.hiddenKey == hidden(key) && entry.collection == currentCollection()
            ? revealed(entry.hiddenAtom)
            : nullptr;
    }
    void rememberRecentKey(String* key, String* atom)
    {
        m_recentKeys[recentKeySlot(key)] = { hidden(key), hidden(atom), currentCollection() };
    }

    // The string a recent text-and-number join (text + number, or number +
    // text when numberFirst) gave, when these are its parts again and no
    // collection has run since (one may free the text or the string and
    // reuse its address); else null. It is the key's atom when the join was
    // one, else the flat string built then: strings are immutable, so a loop
    // that builds "test" + n with the same n again and again (to store
    // through it, or to hand it to a host function, whose conversion
    // remembers the string's address) skips building and probing its text.
    // A few joins of different texts take turns in a small table. A built
    // string that has become a key by the next hit (it has a recent atom
    // then) gives way to its atom.
    // `collection` is the collector's count of collections now
    // (SmallBlocks::collectionCount(), which the entries are stamped with);
    // a hit on an atom, or on a string looked at once, is answered here in
    // the caller's code.
    String* findRecentConcatenation(String* text, int32_t number, bool numberFirst, uintptr_t collection)
    {
        Concatenation& last = m_concatenations[concatenationSlot(text, number, numberFirst)];
        if (last.hiddenText != hidden(text) || last.number != number || last.numberFirst != numberFirst || !text
            || last.collection != collection)
            return nullptr;
        if (last.isAtom || last.probed)
            return revealed(last.hiddenResult);
        return probeConcatenation(last);
    }
    void rememberConcatenation(String* text, int32_t number, bool numberFirst, String* result, bool isAtom);

    // Runs when the collector has marked everything live, with the world
    // stopped: drops the weak atoms left unmarked. Allocates nothing; a set
    // left mostly empty shrinks on the next insertion.
    void dropUnmarkedAtoms();

private:
    static constexpr uint8_t emptyByte = 0x80;
    static constexpr uint8_t deletedByte = 0x81;
    // The hash's top seven bits under the top bit, the two marks' values
    // moved up. Every byte has its top bit set, so no word of the byte area
    // reads as a reference to the collector.
    static uint8_t hashByte(size_t hash)
    {
        uint8_t byte = static_cast<uint8_t>(0x80 | (static_cast<uint64_t>(hash) >> 57));
        return byte <= deletedByte ? byte + 2 : byte;
    }
    static bool isWeakEntry(uintptr_t entry) { return static_cast<intptr_t>(entry) < 0; }
    static String* atomOf(uintptr_t entry) { return reinterpret_cast<String*>(isWeakEntry(entry) ? ~entry : entry); }
    static uintptr_t entryOf(String* atom, bool pinned)
    {
        uintptr_t address = reinterpret_cast<uintptr_t>(atom);
        return pinned ? address : ~address;
    }
    // Entries the table may hold (live and deleted) before it is rebuilt.
    static size_t loadLimit(size_t capacity) { return capacity * 7 / 10; }

    uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(m_entries + m_mask + 1); }
    // The index of the entry with `key`'s text, or SIZE_MAX.
    size_t findIndex(String* key, size_t hash) const;
    void makeRoomForOne();
    void rebuild(size_t capacity);

    uintptr_t* m_entries = nullptr;
    size_t m_mask = 0;
    size_t m_count = 0;
    size_t m_weakCount = 0;
    size_t m_deletedCount = 0;
    // Set when dropping left the table mostly empty.
    bool m_shrinkDue = false;
    // findRecent's table: atoms by a cheap hash of their text. Emptied when
    // the collector drops atoms, so it never names a dropped one; the atoms
    // it names live on until that collection's end.
    static constexpr size_t recentLimit = 24;
    static constexpr size_t recentBits = 8;
    static size_t recentSlot(const StringBufferAccess& access);
    String* m_recent[size_t(1) << recentBits] = {};
    // findRecentConcatenation's entries, by the text's address and the
    // number. The set lives in scanned memory: the two strings are kept
    // complemented, so the entries hold nothing alive (a stamp from before
    // the last collection makes an entry stale).
    struct Concatenation {
        uintptr_t hiddenText = 0;
        uintptr_t hiddenResult = 0;
        uintptr_t collection = 0;
        int32_t number = 0;
        bool numberFirst = false;
        bool isAtom = false;
        // Whether a hit has looked for an atom of a built string yet.
        bool probed = false;
    };
    // The first hit on a built string: its atom when it has become a key.
    String* probeConcatenation(Concatenation& last);
    static constexpr size_t concatenationBits = 5;
    static size_t concatenationSlot(String* text, int32_t number, bool numberFirst)
    {
        uint64_t hash = (reinterpret_cast<uintptr_t>(text) >> 4) ^ static_cast<uint32_t>(number)
            ^ (static_cast<uint64_t>(numberFirst) << 40);
        return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - concatenationBits));
    }
    Concatenation m_concatenations[size_t(1) << concatenationBits];
    // findRecentKey's entries, by the key's address. The set lives in
    // scanned memory: the two strings are kept complemented, which the
    // collector does not take as references.
    struct RecentKey {
        uintptr_t hiddenKey = 0;
        uintptr_t hiddenAtom = 0;
        uintptr_t collection = 0;
    };
    static uintptr_t hidden(String* string) { return ~reinterpret_cast<uintptr_t>(string); }
    static String* revealed(uintptr_t hidden) { return reinterpret_cast<String*>(~hidden); }
    static constexpr size_t recentKeyBits = 4;
    static size_t recentKeySlot(String* key)
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) >> 4) & ((size_t(1) << recentKeyBits) - 1));
    }
    static uintptr_t currentCollection() { return static_cast<uintptr_t>(SmallBlocks::collectionCount()); }
    RecentKey m_recentKeys[size_t(1) << recentKeyBits];
};

class AtomicString {
public:
    AtomicString()
        : m_string(String::emptyString())
    {
    }
    // Interns 8-bit characters. With `isStatic` the stored string refers to
    // the caller's characters, which must outlive the VM; otherwise it copies.
    AtomicString(AtomicStringMap& map, const char* characters, size_t length, bool isStatic = false);
    // Interns an existing string; a string that caches its atom answers from
    // its tag word. On a miss a flat copy is stored, never `string` itself.
    AtomicString(AtomicStringMap& map, String* string);

    // Through a realm's VM: 8-bit characters (copied on a miss), and an
    // existing string by the parser's path (as the map form above).
    AtomicString(Context* context, const char* characters, size_t length);
    AtomicString(Context* context, String* string);
    AtomicString(ExecutionState& state, const char* characters, size_t length);
    AtomicString(ExecutionState& state, const char* text);
    // The builtins' path (property keys made at run time): always looks the
    // content up (no cached-atom shortcut); a hit is cached in `string`; on a
    // miss `string` itself is stored, or a flat copy when it only views
    // another string's characters. The only path that makes weak atoms; the
    // others pin what they return.
    AtomicString(ExecutionState& state, String* string);

    // Stores `string` itself as the atom of its text (used while a VM's static
    // strings are made, for texts not in the set yet).
    static AtomicString registerStaticString(AtomicStringMap& map, String* string);
    // The atom of a name that byte code records hold (interned and pinned
    // by the compiler): the string itself when it is its own atom, with no
    // hashing; otherwise as AtomicString(Context*, String*).
    static AtomicString ofInternedName(Context* context, String* name)
    {
        if (name->tag() == (reinterpret_cast<uintptr_t>(name) | 1))
            return AtomicString(name);
        return AtomicString(context, name);
    }

    String* string() const { return m_string; }
    bool operator==(const AtomicString& other) const { return m_string == other.m_string; }
    bool operator!=(const AtomicString& other) const { return m_string != other.m_string; }

private:
    explicit AtomicString(String* atom)
        : m_string(atom)
    {
    }
    String* m_string;
};

} // namespace Kestrone
