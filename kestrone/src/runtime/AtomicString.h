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

#include "runtime/String.h"

#include "kestrone/GCAllocator.h"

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

class AtomicStringMap {
public:
    AtomicStringMap();

    // The atom with `key`'s text, or null. With `pin` a weak atom found
    // becomes pinned. `isPinned` (optional) tells whether the atom found is
    // pinned.
    String* find(String* key, bool pin = false, bool* isPinned = nullptr);
    bool contains(String* key) { return find(key); }
    // Adds `atom`, whose text must not be in the set yet.
    void insert(String* atom, bool pinned);
    // Makes `atom` (an atom of this set) pinned, adding it back when the set
    // has lost it (only clear() does that).
    void pin(String* atom);

    size_t size() const { return m_pinned.size() + m_weak.size(); }
    // Makes room for `count` more pinned atoms, so that adding them does not
    // grow the set step by step.
    void reservePinned(size_t count) { m_pinned.reserve(m_pinned.size() + count); }
    size_t weakCount() const { return m_weak.size(); }
    size_t bucket_count() const { return m_pinned.bucket_count() + m_weak.bucket_count(); }
    void clear()
    {
        m_pinned.clear();
        m_weak.clear();
    }

    // Runs when the collector has marked everything live, with the world
    // stopped: drops the weak atoms left unmarked. Visits only the weak ones.
    void dropUnmarkedAtoms();

private:
    typedef tsl::robin_set<String*, AtomicStringHash, AtomicStringEqual, GCAllocator<String*>, true> PinnedSet;
    // A weak atom is stored complemented, which the collector does not take
    // for a reference.
    static String* atomOf(uintptr_t entry) { return reinterpret_cast<String*>(~entry); }
    static uintptr_t entryOf(String* atom) { return ~reinterpret_cast<uintptr_t>(atom); }
    struct WeakHash {
        size_t operator()(uintptr_t entry) const { return AtomicStringHash()(atomOf(entry)); }
    };
    struct WeakEqual {
        bool operator()(uintptr_t a, uintptr_t b) const { return a == b || atomOf(a)->equals(atomOf(b)); }
    };
    typedef tsl::robin_set<uintptr_t, WeakHash, WeakEqual, GCAllocator<uintptr_t>, true> WeakSet;

    PinnedSet m_pinned;
    WeakSet m_weak;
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
