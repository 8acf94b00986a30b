/*
 * Interns strings: the constructors look a text up in a VM's atom set and take the String stored
 * there, or store one on a miss, so equal texts end in one pointer. Those that receive a Context
 * or an ExecutionState reach the set through the VM. The tag word links the pieces: an atom's tag
 * holds its own address, a source string's tag the address of its atom, both with the low bit set.
 */
#include "runtime/AtomicString.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/SeededStringHash.h"
#include "runtime/VMInstance.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"

#include <cstring>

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
    // The result never has its low three bits all zero. For the text "c" the start value ends in
    // 7, and 7 * 131 + 99 = 1016 is a multiple of 8, so 1 is added.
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
    // Released only once the hash has read the characters through it.
    access.release();
    return static_cast<size_t>(hash);
}

void initializeAtomicStringMap(AtomicStringMap& map)
{
    // At most half of the slots fill up before the set grows, which trades memory for short probe
    // runs.
    map.max_load_factor(0.5f);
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

// Remembers the atom in the source string, so that interning it again through the map form needs
// no hashing. The low bit is free for the mark because String objects sit at even addresses.
String* cacheAtom(String* source, String* atom)
{
    source->setTag(reinterpret_cast<uintptr_t>(atom) | 1);
    return atom;
}

// The stored string becomes its own atom. Callers must have missed a lookup first: for a text
// already in the set, insert would keep the older entry while this returned a second String, and
// equal atoms would no longer share a pointer.
String* insertAtom(AtomicStringMap& map, String* stored)
{
    stored->setTag(reinterpret_cast<uintptr_t>(stored) | 1);
    map.insert(stored);
    return stored;
}

} // namespace

AtomicString::AtomicString(AtomicStringMap& map, const char* characters, size_t length, bool isStatic)
{
    LookupKey key(characters, length);
    auto found = map.find(&key);
    if (found != map.end()) {
        m_string = *found;
        return;
    }
    String* stored;
    if (isStatic && isAllASCIIBytes(characters, length))
        stored = ExternalASCIIString::create(characters, length);
    else if (isStatic)
        stored = ExternalLatin1String::create(reinterpret_cast<const LChar*>(characters), length);
    else
        stored = String::fromLatin1(characters, length);
    m_string = insertAtom(map, stored);
}

AtomicString::AtomicString(AtomicStringMap& map, String* string)
{
    // Tags 0 and 1 carry no atom address. From 2 up the tag is an address with the low bit set,
    // which the mask clears: 0x1001 gives the String at 0x1000.
    if (string->tag() >= 2) {
        m_string = reinterpret_cast<String*>(string->tag() & ~uintptr_t(1));
        return;
    }
    auto found = map.find(string);
    if (found != map.end()) {
        m_string = cacheAtom(string, *found);
        return;
    }
    StringBufferAccess access = string->bufferAccess();
    String* copy;
    if (access.has8BitContent)
        copy = String::fromLatin1(access.latin1(), access.length);
    else
        copy = UTF16String::create(access.utf16(), access.length);
    // The copy is finished by now, so the source's characters are no longer needed.
    access.release();
    m_string = cacheAtom(string, insertAtom(map, copy));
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
    auto found = map.find(string);
    if (found != map.end()) {
        m_string = cacheAtom(string, *found);
        return;
    }
    // A flat string can be the atom itself and gets its own address as its tag. A view or a rope
    // is copied flat instead, and only its tag refers to the copy.
    if (!string->isStringView() && !string->isRopeString()) {
        m_string = insertAtom(map, string);
        return;
    }
    StringBufferAccess access = string->bufferAccess();
    String* copy;
    if (access.has8BitContent)
        copy = String::fromLatin1(access.latin1(), access.length);
    else
        copy = UTF16String::create(access.utf16(), access.length);
    access.release();
    m_string = cacheAtom(string, insertAtom(map, copy));
}

AtomicString AtomicString::registerStaticString(AtomicStringMap& map, String* string)
{
    KESTRONE_ASSERT(map.find(string) == map.end());
    return AtomicString(insertAtom(map, string));
}

} // namespace Kestrone
