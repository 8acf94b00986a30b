// A list of value pairs, the object a kValueList pair points to. The member
// pairs live in pointer-free collected memory; the list keeps the objects
// they point to in its own pointer list.
#pragma once

#include "core/css/values/CSSHeapPointerList.h"
#include "core/css/values/CSSStyleValuePair.h"

#include <cstdint>

namespace Quendril {

class CSSTime;
class String;

class CSSStyleValueList {
public:
    // How the members are written back.
    enum Separator : uint32_t {
        NoSeparator = 0,
        Space = 1,
        CommaSpace = 2,
        // Comma and space; members holding white space in double quotes.
        CommaSpaceQuoted = 3,
        SlashSpace = 4,
    };

    static CSSStyleValueList* create(Separator);

    // Copies the pair to the end and records its heap objects.
    void append(const CSSStyleValuePair&);
    // A time (kTime: the unit in the first payload word, the number in the
    // second) and a number (kNumber); neither points to a heap object.
    void appendTime(const CSSTime&);
    void appendNumber(float);
    // A member of that value kind and payload, without property.
    void appendValue(CSSStyleValuePair::ValueKind, uint64_t value, uint64_t value2);

    // The members' texts joined by the separator; with CommaSpaceQuoted a
    // member holding white space is written in double quotes.
    String* toString() const;

    uint64_t size() const { return m_count; }
    uint64_t capacity() const { return m_capacity; }
    const CSSStyleValuePair& at(uint64_t index) const { return m_members[index]; }
    Separator separator() const { return static_cast<Separator>(m_separator); }
    const CSSHeapPointerList& heapPointers() const { return m_heapPointers; }

private:
    CSSStyleValueList() = default;

    CSSStyleValuePair* m_members { nullptr };
    uint64_t m_count { 0 };
    uint64_t m_capacity { 0 };
    uint32_t m_separator { 0 };
    CSSHeapPointerList m_heapPointers;
};

} // namespace Quendril
