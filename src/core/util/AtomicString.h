// An interned string: one pointer to the only string in an atomic-string
// table with its content. Two atomic strings are equal exactly when their
// pointers are equal.
//
// Every interning operation takes the table first (the engine instance's);
// the forms without a table use AtomicStringTable::current(). A lookup that
// finds the text already interned allocates nothing.
#pragma once

#include "core/util/AtomicStringTable.h"
#include "platform/text/String.h"

#include <cstddef>
#include <functional>

namespace Quendril {

class AtomicString {
public:
    // The shared empty string; needs no table.
    AtomicString()
        : m_string(String::emptyString)
    {
    }
    // Wraps a pointer that is already interned.
    explicit AtomicString(String* interned)
        : m_string(interned)
    {
    }

    String* string() const { return m_string; }
    String* operator->() const { return m_string; }
    uint64_t hash() const { return m_string->hash(); }
    bool operator==(const AtomicString& other) const { return m_string == other.m_string; }
    bool operator!=(const AtomicString& other) const { return m_string != other.m_string; }

    // A heap string: on a miss that very object is stored (a view is first
    // copied into an owning string). Never pass an on-stack string.
    static String* createAtomicString(AtomicStringTable&, String*);
    // Raw units: probed through an on-stack key; on a miss a new owning copy
    // of the same width is stored (bytes are taken as ASCII, UTF-16 units are
    // kept 16-bit even when all are ASCII).
    static String* createAtomicString(AtomicStringTable&, const char* nulTerminated);
    static String* createAtomicString(AtomicStringTable&, const char* bytes, size_t length);
    static String* createAtomicString(AtomicStringTable&, const char16_t* units, size_t count);
    static String* createAtomicString(AtomicStringTable&, const char32_t* codePoints, size_t count);

    // The same after mapping A-Z to a-z (every other unit unchanged). The
    // text is lowered into a scratch buffer of the input's width, on the
    // stack up to 4095 bytes; a string argument is never itself stored.
    static String* createLowerCaseAtomicString(AtomicStringTable&, const String*);
    static String* createLowerCaseAtomicString(AtomicStringTable&, const char* nulTerminated);
    static String* createLowerCaseAtomicString(AtomicStringTable&, const char* bytes, size_t length);
    static String* createLowerCaseAtomicString(AtomicStringTable&, const char16_t* units, size_t count);
    static String* createLowerCaseAtomicString(AtomicStringTable&, const char32_t* codePoints, size_t count);

    // The same operations on AtomicStringTable::current().
    static String* createAtomicString(String* string) { return createAtomicString(AtomicStringTable::current(), string); }
    static String* createAtomicString(const char* text) { return createAtomicString(AtomicStringTable::current(), text); }
    static String* createAtomicString(const char* bytes, size_t length) { return createAtomicString(AtomicStringTable::current(), bytes, length); }
    static String* createAtomicString(const char16_t* units, size_t count) { return createAtomicString(AtomicStringTable::current(), units, count); }
    static String* createAtomicString(const char32_t* units, size_t count) { return createAtomicString(AtomicStringTable::current(), units, count); }
    static String* createLowerCaseAtomicString(const String* string) { return createLowerCaseAtomicString(AtomicStringTable::current(), string); }
    static String* createLowerCaseAtomicString(const char* text) { return createLowerCaseAtomicString(AtomicStringTable::current(), text); }
    static String* createLowerCaseAtomicString(const char* bytes, size_t length) { return createLowerCaseAtomicString(AtomicStringTable::current(), bytes, length); }
    static String* createLowerCaseAtomicString(const char16_t* units, size_t count) { return createLowerCaseAtomicString(AtomicStringTable::current(), units, count); }
    static String* createLowerCaseAtomicString(const char32_t* units, size_t count) { return createLowerCaseAtomicString(AtomicStringTable::current(), units, count); }

private:
    String* m_string;
};

} // namespace Quendril

template<>
struct std::hash<::Quendril::AtomicString> {
    size_t operator()(const ::Quendril::AtomicString& atom) const { return static_cast<size_t>(atom.hash()); }
};
