// The stored form of selectors. A complex selector (CSSSelectorList) is one
// flat array of items, the rightmost compound first, each item holding one
// simple selector and the relation to the item after it, so that matching
// walks from the subject outwards without recursion. Simple selectors
// without arguments (type, universal, id, class) are interned per parser.
#pragma once

#include "core/dom/QualifiedName.h"
#include "core/util/AtomicString.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class CSSSelectorList;
class String;

class CSSSimpleSelector : public Collected {
public:
    enum Kind : uint8_t {
        kNone = 0,
        kUniversal = 1,
        kTag = 2,
        kId = 3,
        kClass = 4,
        kPseudoElement = 5,
        kPseudoClass = 6,
        kAttributeExact = 7,
        kAttributeSet = 8,
        kAttributeHyphen = 9,
        kAttributeList = 10,
        kAttributeContain = 11,
        kAttributeBegin = 12,
        kAttributeEnd = 13,
    };

    // Pseudo ids the grammar treats specially.
    enum PseudoId : uint8_t {
        kPseudoAfter = 2,
        kPseudoBefore = 4,
        kPseudoDir = 10,
        kPseudoFirstLetter = 16,
        kPseudoFirstLine = 17,
        kPseudoHost = 23,
        kPseudoHostFunction = 24,
        kPseudoLang = 29,
        kPseudoNot = 34,
        kPseudoNthChild = 35,
        kPseudoNthOfType = 38,
    };

    // Header: bits 0-3 kind, 4-10 pseudo id, 11 case-sensitive.
    static constexpr uint16_t headerFor(Kind kind) { return kind; }

    Kind kind() const { return static_cast<Kind>(m_header & 0xf); }
    uint32_t pseudoType() const { return (m_header >> 4) & 0x7f; }
    bool caseSensitive() const { return m_header & 0x800; }
    uint16_t header() const { return m_header; }
    const AtomicString& name() const { return m_name; }

    bool isPseudo() const { return kind() == kPseudoElement || kind() == kPseudoClass; }
    bool isAttribute() const { return kind() >= kAttributeExact && kind() <= kAttributeEnd; }
    // A pseudo-class :host or :host(...).
    bool isHostPseudoClass() const
    {
        return kind() == kPseudoClass && (pseudoType() == kPseudoHost || pseudoType() == kPseudoHostFunction);
    }
    // A pseudo-class that carries a selector argument (:not(, :host().
    bool hasSelectorArgument() const
    {
        return kind() == kPseudoClass && (pseudoType() == kPseudoNot || pseudoType() == kPseudoHostFunction);
    }

    // The weight this selector adds to a specificity: 0x10000 an id;
    // 0x100 a class, an attribute test or a pseudo-class (0 for :host);
    // 1 a type or a pseudo-element; 0 the universal selector.
    uint32_t specificity() const;

    // Kinds 1 to 4 (the parser interns them: use CSSParser::internSimpleSelector).
    static CSSSimpleSelector* create(Kind, AtomicString name);

protected:
    CSSSimpleSelector(uint16_t header, AtomicString name)
        : m_header(header)
        , m_name(name)
    {
    }
    void setKind(Kind kind) { m_header = static_cast<uint16_t>((m_header & ~0xf) | kind); }
    void setPseudoType(uint32_t id) { m_header = static_cast<uint16_t>((m_header & ~0x7f0) | ((id & 0x7f) << 4)); }
    void setCaseSensitive(bool value) { m_header = static_cast<uint16_t>(value ? m_header | 0x800 : m_header & ~0x800); }

    uint16_t m_header;
    AtomicString m_name;
};

struct CSSSelectorListItem {
    enum RelationType : uint8_t {
        kEnd = 0,
        kSubSelector = 1,
        kDescendant = 2,
        kChild = 3,
        kDirectAdjacent = 4,
        kIndirectAdjacent = 5,
    };

    // A whole word, so that the item has no padding: an item copied from
    // one built on the stack would bring the stack's stale words into the
    // collected vector, where the collector takes them for pointers.
    uintptr_t bits { 0 };
    CSSSimpleSelector* selector { nullptr };

    RelationType relation() const { return static_cast<RelationType>((bits >> 1) & 7); }
    void setRelation(RelationType relation) { bits = static_cast<uint8_t>((relation & 7) << 1); }
};

using CSSSelectorItemVector = std::vector<CSSSelectorListItem, GCAllocator<CSSSelectorListItem>>;

// One complex selector.
class CSSSelectorList : public Collected {
public:
    CSSSelectorList() = default;
    CSSSelectorList(const CSSSelectorList&) = default;
    CSSSelectorList& operator=(const CSSSelectorList&) = default;
    CSSSelectorList(CSSSelectorList&& other) noexcept
        : m_items(std::move(other.m_items))
        , m_specificity(other.m_specificity)
    {
        other.m_items.clear();
    }
    CSSSelectorList& operator=(CSSSelectorList&& other) noexcept
    {
        m_items = std::move(other.m_items);
        other.m_items.clear();
        m_specificity = other.m_specificity;
        return *this;
    }

    size_t size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    const CSSSelectorListItem& at(size_t index) const { return m_items[index]; }
    CSSSelectorListItem& at(size_t index) { return m_items[index]; }
    CSSSelectorItemVector& items() { return m_items; }
    const CSSSelectorItemVector& items() const { return m_items; }
    void append(CSSSimpleSelector*, CSSSelectorListItem::RelationType);
    void clear()
    {
        CSSSelectorItemVector().swap(m_items);
        m_specificity = 0;
    }

    // The specificity packed as 0xIICCTT (ids, classes, types), each byte
    // clamped at 255; computed once and cached (0 is recomputed).
    uint32_t specificity();
    uint32_t cachedSpecificity() const { return m_specificity; }

    // The canonical text, left to right ("a > b.c:nth-child(2n-1)").
    String* selectorText() const;
    // The text from item start on, followed by suffix (the text already
    // built for the part to the right of that item).
    String* toString(size_t start, String* suffix) const;

private:
    CSSSelectorItemVector m_items;
    uint32_t m_specificity { 0 };
};

// A comma-separated selector list: its complex selectors in source order.
using CSSSelectorVector = std::vector<CSSSelectorList*, GCAllocator<CSSSelectorList*>>;

// :name or ::name, with the argument of the functional forms.
class CSSPseudoSelector final : public CSSSimpleSelector {
public:
    // kind is the written form: kPseudoElement (two colons) or kPseudoClass.
    explicit CSSPseudoSelector(Kind written);

    // Stores the name (lower-case, functional names with their "("), looks
    // it up among the pseudo names and reconciles the kind: after, before,
    // first-letter and first-line become pseudo-elements after one colon;
    // any other name written in the wrong form gets pseudo id 0. Returns
    // the kind as it was.
    Kind setPseudoName(AtomicString name);

    // The compound of :not( and :host( (one item), otherwise empty.
    const CSSSelectorList& argument() const { return m_argument; }
    CSSSelectorList& argument() { return m_argument; }
    // The identifier of :lang( and :dir(, otherwise the empty string.
    String* argumentText() const { return m_argumentText; }
    void setArgumentText(String* text) { m_argumentText = text; }
    // The An+B of the nth- pseudo-classes.
    int32_t a() const { return m_a; }
    int32_t b() const { return m_b; }
    void setAnPlusB(int32_t a, int32_t b)
    {
        m_a = a;
        m_b = b;
    }

private:
    CSSSelectorList m_argument;
    String* m_argumentText;
    int32_t m_a { 0 };
    int32_t m_b { 0 };
};

// [name], [name=value] and the other operators.
class CSSAttributeSelector final : public CSSSimpleSelector {
public:
    // attributeName is the lower-cased local name (interned).
    CSSAttributeSelector(Kind, String* attributeName, String* value, bool caseSensitive);

    String* value() const { return m_value; }
    const QualifiedName& attribute() const { return m_attribute; }

private:
    String* m_value;
    QualifiedName m_attribute;
};

inline const CSSPseudoSelector& asPseudo(const CSSSimpleSelector& selector)
{
    return static_cast<const CSSPseudoSelector&>(selector);
}
inline const CSSAttributeSelector& asAttribute(const CSSSimpleSelector& selector)
{
    return static_cast<const CSSAttributeSelector&>(selector);
}

} // namespace Quendril
