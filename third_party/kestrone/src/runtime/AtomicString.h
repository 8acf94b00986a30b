// Interned strings: one String object per distinct text in a VM, so that two
// atoms are equal exactly when their pointers are. The set keeps every atom
// alive; a string caches its atom in its tag word (atom address | 1).
#pragma once

#include "runtime/String.h"

#include "runtime/GCAllocator.h"

#include <tsl/robin_set.h>

namespace Kestrone {

class Context;
class ExecutionState;

// The string hash both engines use: seed 0xc70f6907, h = h * 131 + unit, and
// 1 added when the low three bits end up zero.
uint64_t stringHash(const StringBufferAccess& access);

// Places atoms by seededStringHash (keyed, per process), not stringHash.
struct AtomicStringHash {
    size_t operator()(String* string) const;
};

struct AtomicStringEqual {
    bool operator()(String* a, String* b) const { return a->equals(b); }
};

typedef tsl::robin_set<String*, AtomicStringHash, AtomicStringEqual, GCAllocator<String*>, true> AtomicStringMap;

// Creates a VM's set (with the engine's maximum load factor).
void initializeAtomicStringMap(AtomicStringMap& map);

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
    // The builtins' path: always looks the content up (no cached-atom
    // shortcut); a hit is cached in `string`; on a miss `string` itself is
    // stored, or a flat copy when it only views another string's characters.
    AtomicString(ExecutionState& state, String* string);

    // Stores `string` itself as the atom of its text (used while a VM's static
    // strings are made, for texts not in the set yet).
    static AtomicString registerStaticString(AtomicStringMap& map, String* string);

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
