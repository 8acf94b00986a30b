// A list of value pairs, the object a kValueList pair points to. The member
// pairs live in pointer-free collected memory; the list keeps the objects
// they point to in its own pointer list.
#pragma once

#include "core/style/CSSHeapPointerList.h"
#include "core/style/CSSStyleValuePair.h"

#include <cstdint>

namespace Quendril {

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

    uint64_t size() const { return m_count; }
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
