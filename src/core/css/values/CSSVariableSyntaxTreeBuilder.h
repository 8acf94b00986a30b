// var() references in a value text: finding the top-level references,
// checking their syntax, building a small tree per reference (its name, its
// fallback items and nested references) and resolving it against custom
// properties.
#pragma once

#include "platform/memory/GCAllocator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

class AtomicStringTable;
class CustomPropertyMap;
class String;
struct CSSStyleValuePair;
struct CSSValueTokenList;

// The result of a resolution: short texts stay in place.
class ResolvedText {
public:
    static constexpr size_t inlineCapacity = 256;

    void append(const char* bytes, size_t length);
    void append(const std::string& bytes) { append(bytes.data(), bytes.size()); }
    size_t size() const { return m_length; }
    bool empty() const { return !m_length; }
    const char* data() const { return m_length <= inlineCapacity ? m_inline : m_heap.data(); }
    std::string toStdString() const { return std::string(data(), m_length); }
    // Empty because a reference named a custom property that is defined
    // nowhere and had no fallback to take instead: the declaration holding
    // it is invalid when its value is computed.
    bool namesAnUndefinedProperty() const { return m_undefinedName; }
    void setNamesAnUndefinedProperty() { m_undefinedName = true; }

private:
    size_t m_length { 0 };
    bool m_undefinedName { false };
    char m_inline[inlineCapacity];
    std::string m_heap;
};

// Substitutes the references inside a custom property's value before a
// resolution uses it (the style resolver's side, which knows which names it
// is expanding and how much text it has made). appendValue appends the
// value of the property named name, or answers false when that value is
// invalid where it is computed (the property takes part in a reference
// cycle, or names a property defined nowhere): the resolution then goes on
// as if the name were defined nowhere. Once stopped() holds, the resolution
// gives up at once: its result is thrown away.
class CustomPropertyValueExpander {
public:
    virtual bool appendValue(String* name, String* value, ResolvedText& out) = 0;
    virtual bool stopped() const = 0;

protected:
    ~CustomPropertyValueExpander() = default;
};

class CSSVariableSyntaxTreeBuilder {
public:
    class Block {
    public:
        virtual ~Block() = default;
        virtual bool isVariableBlock() const { return false; }
        virtual bool isVariable() const { return false; }
        virtual bool isOtherBlock() const { return false; }
    };
    // One item, interned after trimming.
    class Variable final : public Block {
    public:
        static Variable* create(String* text);
        bool isVariable() const override { return true; }
        String* text;
    };
    // One var( reference: the name first, then fallback items and nested
    // references.
    class VariableBlock final : public Block {
    public:
        static VariableBlock* create();
        bool isVariableBlock() const override { return true; }
        std::vector<Block*, GCAllocator<Block*>> children;
    };

    struct Reference {
        uint64_t start;
        uint64_t end;
        VariableBlock* root;
    };
    static constexpr size_t inlineReferenceCount = 12;

    // atomTable: where item texts are interned; null for a syntax check.
    explicit CSSVariableSyntaxTreeBuilder(AtomicStringTable* atomTable)
        : m_atomTable(atomTable)
    {
    }
    CSSVariableSyntaxTreeBuilder(const CSSVariableSyntaxTreeBuilder&) = delete;
    CSSVariableSyntaxTreeBuilder& operator=(const CSSVariableSyntaxTreeBuilder&) = delete;

    // Finds and parses the top-level references of a text that must begin
    // with "var(". The outcome is isValid and the references.
    void build(const char* text, size_t length);
    bool isValid() const { return m_isValid; }
    uint64_t referenceCount() const { return m_referenceCount; }
    const Reference& reference(uint64_t index) const
    {
        return m_referenceCount <= inlineReferenceCount ? m_inlineReferences[index] : m_moreReferences[index];
    }

    // The first non-empty resolution of the references, in order. A name is
    // looked up in ownProperties, then in ancestorProperties from the
    // nearest ancestor outwards (null entries are passed over). An empty
    // result tells whether a reference named an undefined property. A found
    // value goes through the expander when one is given, else it is taken
    // as written.
    ResolvedText resolve(const CustomPropertyMap* ownProperties, const CustomPropertyMap* const* ancestorProperties,
        size_t ancestorCount, CustomPropertyValueExpander* expander = nullptr) const;

private:
    void recordReference(uint64_t start, uint64_t end);
    void parseReference(const char* text, Reference&);
    // False when the reference has a name that is defined nowhere and no
    // fallback item was taken.
    bool resolveReference(const Reference&, const CustomPropertyMap* own, const CustomPropertyMap* const* ancestors,
        size_t ancestorCount, CustomPropertyValueExpander*, ResolvedText& out) const;

    uint8_t m_isValid { 1 };
    AtomicStringTable* m_atomTable;
    uint64_t m_referenceCount { 0 };
    Reference m_inlineReferences[inlineReferenceCount] {};
    std::vector<Reference, GCAllocator<Reference>> m_moreReferences;
};

// The text without leading and trailing ASCII white space (bytes of 0x80
// and above are never removed).
std::pair<const char*, size_t> trimWhitespace(const char* text, size_t length);

// Whether a word holds a well-formed var() reference.
bool hasVariableReference(const char* word, size_t length);
// Whether any word holds one; when so the pair's value kind becomes
// kVariableReference (its payload is left to the caller).
bool tokensHaveVariableReference(CSSStyleValuePair& pair, const CSSValueTokenList& words);

} // namespace Quendril
