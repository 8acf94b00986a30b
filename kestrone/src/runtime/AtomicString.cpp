#include "runtime/AtomicString.h"

#include "heap/SmallBlocks.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/SeededStringHash.h"
#include "runtime/VMInstance.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"

#include "kestrone/HeapStress.h"

#include <cstring>
#include <gc.h>
#include <gc/gc_mark.h>
#include <new>

namespace Kestrone {

uint64_t stringHash(const StringBufferAccess& access)
{
    uint64_t hash = 0xc70f6907ull;
    if (access.has8BitContent) {
        const LChar* p = access.latin1();
        for (size_t i = 0; i < access.length; i++)
            hash = hash * 131 + p[i];
    } else {
        const char16_t* p = access.utf16();
        for (size_t i = 0; i < access.length; i++)
            hash = hash * 131 + p[i];
    }
    if (!(hash & 7))
        hash += 1;
    return hash;
}

// Placement in the atom set uses the keyed hash, never stringHash: texts
// that share one stringHash value are easy to make and would otherwise fall
// into one probe run and make the set grow without end.
size_t AtomicStringMap::hashOf(String* string)
{
    StringBufferAccess access = string->bufferAccess();
    uint64_t hash = seededStringHash(access);
    access.release();
    return static_cast<size_t>(hash);
}

AtomicStringMap::~AtomicStringMap()
{
    GC_free(m_entries);
}

size_t AtomicStringMap::findIndex(String* key, size_t hash) const
{
    if (!m_entries)
        return SIZE_MAX;
    const uint8_t* marks = bytes();
    uint8_t wanted = hashByte(hash);
    for (size_t index = hash & m_mask;; index = (index + 1) & m_mask) {
        uint8_t mark = marks[index];
        if (mark == emptyByte)
            return SIZE_MAX;
        if (mark == wanted && atomOf(m_entries[index])->equals(key))
            return index;
    }
}

// Nothing in here may start a collection while a probe runs (the collection
// drops entries): a rope key is flattened and an unloaded key loaded before
// the probe, and the stored atoms are flat strings whose characters are at
// hand.
String* AtomicStringMap::find(String* key, bool pin, bool* isPinned, size_t* hash)
{
    StringBufferAccess held = key->bufferAccess();
    size_t keyHash = seededStringHash(held);
    size_t index = findIndex(key, keyHash);
    held.release();
    if (hash)
        *hash = keyHash;
    if (index == SIZE_MAX)
        return nullptr;
    uintptr_t entry = m_entries[index];
    String* atom = atomOf(entry);
    bool weak = isWeakEntry(entry);
    if (weak && pin) {
        m_entries[index] = entryOf(atom, true);
        m_weakCount--;
        weak = false;
    }
    if (isPinned)
        *isPinned = !weak;
    return atom;
}

void AtomicStringMap::insert(String* atom, bool pinned, size_t hash)
{
    makeRoomForOne();
    uint8_t* marks = bytes();
    size_t index = hash & m_mask;
    while (marks[index] != emptyByte && marks[index] != deletedByte)
        index = (index + 1) & m_mask;
    if (marks[index] == deletedByte)
        m_deletedCount--;
    marks[index] = hashByte(hash);
    m_entries[index] = entryOf(atom, pinned);
    m_count++;
    if (!pinned)
        m_weakCount++;
}

void AtomicStringMap::pin(String* atom)
{
    if (find(atom, true) != atom)
        insert(atom, true);
}

// A rebuild leaves at most six tenths of the entries in use, so that deleted
// marks cannot make rebuilds follow one another closely; a set whose atoms
// have dropped below an eighth of it shrinks the same way.
void AtomicStringMap::makeRoomForOne()
{
    size_t capacity = bucket_count();
    bool full = m_count + m_deletedCount + 1 > loadLimit(capacity);
    bool sparse = m_shrinkDue && m_count < capacity / 8;
    if (!full && !sparse)
        return;
    size_t wanted = 16;
    while ((m_count + 1) * 10 > wanted * 6)
        wanted *= 2;
    rebuild(wanted);
}

void AtomicStringMap::reservePinned(size_t count)
{
    size_t wanted = 16;
    while (m_count + count > loadLimit(wanted))
        wanted *= 2;
    if (wanted > bucket_count())
        rebuild(wanted);
}

// The new block is allocated before any entry moves: a collection it starts
// drops entries from the old table only.
void AtomicStringMap::rebuild(size_t capacity)
{
    HeapStress::countAllocation();
    auto* entries = static_cast<uintptr_t*>(GC_malloc(capacity * (sizeof(uintptr_t) + 1)));
    if (!entries)
        throw std::bad_alloc();
    uint8_t* marks = reinterpret_cast<uint8_t*>(entries + capacity);
    memset(marks, emptyByte, capacity);
    size_t mask = capacity - 1;
    if (m_entries) {
        const uint8_t* oldMarks = bytes();
        for (size_t old = 0; old <= m_mask; ++old) {
            if (oldMarks[old] == emptyByte || oldMarks[old] == deletedByte)
                continue;
            size_t hash = hashOf(atomOf(m_entries[old]));
            size_t index = hash & mask;
            while (marks[index] != emptyByte)
                index = (index + 1) & mask;
            marks[index] = hashByte(hash);
            entries[index] = m_entries[old];
        }
        GC_free(m_entries);
    }
    m_entries = entries;
    m_mask = mask;
    m_deletedCount = 0;
    m_shrinkDue = false;
}

// The first and the last eight characters and the length: texts that agree
// in those share a slot and only take turns in it.
size_t AtomicStringMap::recentSlot(const StringBufferAccess& access)
{
    const LChar* characters = access.latin1();
    size_t length = access.length;
    uint64_t head = 0;
    uint64_t tail = 0;
    if (length >= 8) {
        memcpy(&head, characters, 8);
        memcpy(&tail, characters + length - 8, 8);
    } else {
        for (size_t i = 0; i < length; ++i)
            head |= uint64_t(characters[i]) << (8 * i);
    }
    uint64_t hash = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ length;
    hash ^= hash >> 29;
    return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - recentBits));
}

String* AtomicStringMap::findRecent(const StringBufferAccess& access) const
{
    if (!access.has8BitContent || access.length > recentLimit)
        return nullptr;
    String* atom = m_recent[recentSlot(access)];
    // Atoms are flat strings: their characters are at hand.
    if (!atom || atom->length() != access.length || !atom->has8BitContent() || atom->hasSpecialBuffer())
        return nullptr;
    if (memcmp(atom->bufferWord(), access.buffer, access.length))
        return nullptr;
    return atom;
}

void AtomicStringMap::rememberRecent(const StringBufferAccess& access, String* atom)
{
    if (access.has8BitContent && access.length <= recentLimit && atom->has8BitContent() && !atom->hasSpecialBuffer())
        m_recent[recentSlot(access)] = atom;
}

String* AtomicStringMap::probeConcatenation(Concatenation& last)
{
    // A string built here and made a key since (text + n stored through):
    // its atom from now on, so that the key needs no interning. Looked for
    // once: a string handed elsewhere (to a host function) then costs no
    // probe on every later hit.
    last.probed = true;
    String* result = revealed(last.hiddenResult);
    // The string's own record of its atom first: a short text lives inside
    // its string, which findRecent's table never holds, so a key built
    // again after a collection finds its atom only by the string's address.
    String* atom = result->hasCachedAtom() ? reinterpret_cast<String*>(result->tag() & ~uintptr_t(1))
                                           : findRecentKey(result);
    if (!atom) {
        StringBufferAccess access = result->bufferAccess();
        atom = findRecent(access);
        access.release();
    }
    if (!atom)
        return result;
    last.hiddenResult = hidden(atom);
    last.isAtom = true;
    return atom;
}

void AtomicStringMap::rememberConcatenation(String* text, int32_t number, bool numberFirst, String* result, bool isAtom)
{
    m_concatenations[concatenationSlot(text, number, numberFirst)]
        = { hidden(text), hidden(result), static_cast<uintptr_t>(SmallBlocks::collectionCount()), number, numberFirst,
              isAtom, false };
}

void AtomicStringMap::clear()
{
    for (Concatenation& entry : m_concatenations)
        entry = Concatenation();
    for (RecentKey& entry : m_recentKeys)
        entry = RecentKey();
    memset(m_recent, 0, sizeof(m_recent));
    if (!m_entries)
        return;
    memset(m_entries, 0, (m_mask + 1) * sizeof(uintptr_t));
    memset(bytes(), emptyByte, m_mask + 1);
    m_count = 0;
    m_weakCount = 0;
    m_deletedCount = 0;
}

void AtomicStringMap::dropUnmarkedAtoms()
{
    if (!m_weakCount)
        return;
    memset(m_recent, 0, sizeof(m_recent));
    uint8_t* marks = bytes();
    for (size_t index = 0; index <= m_mask; ++index) {
        uintptr_t entry = m_entries[index];
        if (!isWeakEntry(entry) || marks[index] == deletedByte || GC_is_marked(atomOf(entry)))
            continue;
        marks[index] = deletedByte;
        m_entries[index] = 0;
        m_count--;
        m_weakCount--;
        m_deletedCount++;
    }
    m_shrinkDue = bucket_count() > 64 && m_count < bucket_count() / 8;
}

namespace {

// A lookup key over caller-owned 8-bit characters; lives on the stack. Only
// character access and the 8-bit buffer are ever asked of it.
class LookupKey : public String {
public:
    LookupKey(const char* characters, size_t length)
        : String(makeLengthAndFlags(length, true, false), characters)
    {
    }
    UTF16StringData toUTF16Buffer() override { KESTRONE_RELEASE_ASSERT_NOT_REACHED(); }
    UTF8StringData toUTF8Buffer() override { KESTRONE_RELEASE_ASSERT_NOT_REACHED(); }
    std::string toUTF8StdString(int) override { KESTRONE_RELEASE_ASSERT_NOT_REACHED(); }
};

// A weak atom may only be cached where the collector sees the tag word, so
// that the cache keeps it alive; a pinned one can be cached anywhere.
String* cacheAtom(String* source, String* atom, bool pinned)
{
    if (pinned || source->tracesTagWord())
        source->setTag(reinterpret_cast<uintptr_t>(atom) | 1);
    return atom;
}

// `hash` is the placement hash of `stored`'s text, as find gave it.
String* insertAtom(AtomicStringMap& map, String* stored, bool pinned, size_t hash)
{
    stored->setTag(reinterpret_cast<uintptr_t>(stored) | 1);
    map.insert(stored, pinned, hash);
    return stored;
}

String* flatCopy(String* string)
{
    StringBufferAccess access = string->bufferAccess();
    String* copy;
    if (access.has8BitContent)
        copy = String::fromLatin1(access.latin1(), access.length);
    else
        copy = UTF16String::create(access.utf16(), access.length);
    access.release();
    return copy;
}

} // namespace

AtomicString::AtomicString(AtomicStringMap& map, const char* characters, size_t length, bool isStatic)
{
    LookupKey key(characters, length);
    size_t hash;
    if (String* found = map.find(&key, true, nullptr, &hash)) {
        m_string = found;
        return;
    }
    String* stored;
    if (isStatic && isAllASCIIBytes(characters, length))
        stored = ExternalASCIIString::create(characters, length);
    else if (isStatic)
        stored = ExternalLatin1String::create(reinterpret_cast<const LChar*>(characters), length);
    else
        stored = String::fromLatin1(characters, length);
    m_string = insertAtom(map, stored, true, hash);
}

AtomicString::AtomicString(AtomicStringMap& map, String* string)
{
    if (string->hasCachedAtom()) {
        m_string = reinterpret_cast<String*>(string->tag() & ~uintptr_t(1));
        map.pin(m_string);
        return;
    }
    size_t hash;
    if (String* found = map.find(string, true, nullptr, &hash)) {
        m_string = cacheAtom(string, found, true);
        return;
    }
    m_string = cacheAtom(string, insertAtom(map, flatCopy(string), true, hash), true);
}

AtomicString::AtomicString(Context* context, const char* characters, size_t length)
    : AtomicString(context->vmInstance()->atomicStringSet(), characters, length)
{
}

AtomicString::AtomicString(Context* context, String* string)
    : AtomicString(context->vmInstance()->atomicStringSet(), string)
{
}

AtomicString::AtomicString(ExecutionState& state, const char* characters, size_t length)
    : AtomicString(state.context(), characters, length)
{
}

AtomicString::AtomicString(ExecutionState& state, const char* text)
    : AtomicString(state.context(), text, strlen(text))
{
}

AtomicString::AtomicString(ExecutionState& state, String* string)
{
    AtomicStringMap& map = state.context()->vmInstance()->atomicStringSet();
    if (String* known = map.findRecentKey(string)) {
        m_string = known;
        return;
    }
    if (!string->hasSpecialBuffer()) {
        StringBufferAccess access = string->bufferAccess();
        if (String* recent = map.findRecent(access)) {
            // Whether it is pinned is not known here: cached as a weak one.
            m_string = cacheAtom(string, recent, false);
            if (!string->hasCachedAtom())
                map.rememberRecentKey(string, m_string);
            return;
        }
    }
    bool pinned = false;
    size_t hash;
    if (String* found = map.find(string, false, &pinned, &hash)) {
        m_string = cacheAtom(string, found, pinned);
    } else if (!string->isStringView() && !string->isRopeString() && !string->isReloadableString()) {
        // Only flat strings are stored: their characters are at hand without
        // allocating, which the set's probes rely on.
        m_string = insertAtom(map, string, false, hash);
    } else {
        m_string = cacheAtom(string, insertAtom(map, flatCopy(string), false, hash), false);
    }
    if (!string->hasSpecialBuffer())
        map.rememberRecent(string->bufferAccess(), m_string);
    if (!string->hasCachedAtom())
        map.rememberRecentKey(string, m_string);
}

AtomicString AtomicString::registerStaticString(AtomicStringMap& map, String* string)
{
    KESTRONE_ASSERT(!map.contains(string));
    return AtomicString(insertAtom(map, string, true, AtomicStringMap::hashOf(string)));
}

} // namespace Kestrone
