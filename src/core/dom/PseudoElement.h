// The element that stands for a generated box of another element, its
// host: ::before and ::after (kinds 3 and 4, kept by the host's style hook)
// and the boxes the frame tree makes on the fly (1 first-line, 2
// first-letter, 5 to 7). Its parent pointer is the host, but it is never in
// the host's child list, so scripts cannot reach it.
#pragma once

#include "core/dom/Element.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class PseudoElement final : public Element {
public:
    PseudoElement(Element* host, uint32_t kind);

    QUENDRIL_WRAPPER_OF(Element)
    bool isPseudoElement() const override { return true; }
    // "pseudo:first-letter", "pseudo:before", "pseudo:after", else "pseudo".
    String* nodeName() const override { return localName(); }
    Node* cloneNodeShallow() const override { return nullptr; }

    Element* host() const { return m_host; }
    uint32_t pseudoKind() const { return m_kind; }

    // {no prefix, the empty namespace, the interned name of the kind}.
    static QualifiedName pseudoName(Document*, uint32_t kind);

private:
    Element* m_host;
    uint32_t m_kind;
};

// The length of the text's first letter with the white space and
// punctuation before it and the punctuation right after it; 0 when the
// text has no letter before white space (or is empty).
size_t firstLetterLength(const String*);

} // namespace Quendril
