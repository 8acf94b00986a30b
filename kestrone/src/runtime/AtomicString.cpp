#include "runtime/AtomicString.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/SeededStringHash.h"
#include "runtime/VMInstance.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"

#include <cstring>
#include <gc/gc_mark.h>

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
size_t AtomicStringHash::operator()(String* string) const
{
    StringBufferAccess access = string->bufferAccess();
    uint64_t hash = seededStringHash(access);
    access.release();
    return static_cast<size_t>(hash);
}

AtomicStringMap::AtomicStringMap()
{
    m_pinned.max_load_factor(0.5f);
    m_weak.max_load_factor(0.5f);
    // Dropping weak atoms can empty most of their set: it shrinks again on
    // the next insertion.
    m_weak.min_load_factor(0.125f);
}

// Nothing in here may start a collection while a probe of the weak set runs
// (the collection drops entries): a rope key is flattened and an unloaded key
// loaded before the probes, and the stored atoms are flat strings whose
// characters are at hand. Growing a set allocates, but before it moves any
// entry.
String* AtomicStringMap::find(String* key, bool pin, bool* isPinned)
{
    StringBufferAccess held = key->bufferAccess();
    size_t hash = AtomicStringHash()(key);
    auto pinned = m_pinned.find(key, hash);
    if (pinned != m_pinned.end()) {
        held.release();
        if (isPinned)
            *isPinned = true;
        return *pinned;
    }
    auto weak = m_weak.find(entryOf(key), hash);
    held.release();
    if (weak == m_weak.end())
        return nullptr;
    String* atom = atomOf(*weak);
    if (pin) {
        m_weak.erase(weak);
        m_pinned.insert(atom);
    }
    if (isPinned)
        *isPinned = pin;
    return atom;
}

void AtomicStringMap::insert(String* atom, bool pinned)
{
    if (pinned)
        m_pinned.insert(atom);
    else
        m_weak.insert(entryOf(atom));
}

void AtomicStringMap::pin(String* atom)
{
    if (find(atom, true) != atom)
        insert(atom, true);
}

void AtomicStringMap::dropUnmarkedAtoms()
{
    for (auto it = m_weak.begin(); it != m_weak.end();) {
        if (!GC_is_marked(atomOf(*it)))
            it = m_weak.erase(it);
        else
            ++it;
    }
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

String* insertAtom(AtomicStringMap& map, String* stored, bool pinned)
{
    stored->setTag(reinterpret_cast<uintptr_t>(stored) | 1);
    map.insert(stored, pinned);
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
    if (String* found = map.find(&key, true)) {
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
    m_string = insertAtom(map, stored, true);
}

AtomicString::AtomicString(AtomicStringMap& map, String* string)
{
    if (string->hasCachedAtom()) {
        m_string = reinterpret_cast<String*>(string->tag() & ~uintptr_t(1));
        map.pin(m_string);
        return;
    }
    if (String* found = map.find(string, true)) {
        m_string = cacheAtom(string, found, true);
        return;
    }
    m_string = cacheAtom(string, insertAtom(map, flatCopy(string), true), true);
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
    bool pinned = false;
    if (String* found = map.find(string, false, &pinned)) {
        m_string = cacheAtom(string, found, pinned);
        return;
    }
    // Only flat strings are stored: their characters are at hand without
    // allocating, which the set's probes rely on.
    if (!string->isStringView() && !string->isRopeString() && !string->isReloadableString()) {
        m_string = insertAtom(map, string, false);
        return;
    }
    m_string = cacheAtom(string, insertAtom(map, flatCopy(string), false), false);
}

AtomicString AtomicString::registerStaticString(AtomicStringMap& map, String* string)
{
    KESTRONE_ASSERT(!map.contains(string));
    return AtomicString(insertAtom(map, string, true));
}

} // namespace Kestrone
