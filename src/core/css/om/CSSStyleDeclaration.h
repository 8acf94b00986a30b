// The container of declared CSS properties: an ordered array of value pairs
// (one per property, in pointer-free collected memory) with the list of the
// collected objects those pairs point to, and a map of custom properties.
// Style rules, style attributes and computed styles all use it; scripts
// reach it through setProperty, getPropertyValue, cssText and one named
// property per CSS property.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/css/values/CSSHeapPointerList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quendril {

template<typename T> class CollectedArray;

class CustomPropertyMap;
class Document;
struct CSSValueTokenList;
struct ShorthandRow;
class Length;
class Node;

class CSSStyleDeclaration : public ScriptWrappable {
public:
    using KeyKind = CSSStyleValuePair::KeyKind;

    // The three setter families, chosen by KeyKind range.
    enum class PropertyType {
        kAttributeBasic,
        kSticky,
        kShorthand,
    };

    // A new declaration in collected memory. Deleting one is allowed and
    // frees its storage at once; otherwise the collector takes it.
    static CSSStyleDeclaration* create(Node* owner);
    virtual ~CSSStyleDeclaration();
    void operator delete(void* object) { GC_FREE(object); }
    void* operator new(size_t, void* where) noexcept { return where; }

    QUENDRIL_WRAPPER_OF(CSSStyleDeclaration)
    // The context of the owner node, else of the document a rule block was
    // parsed for.
    ScriptBindingInstance* scriptBindingInstance() override;

    virtual void setCssText(String*) { }
    virtual bool isInlineStyleDeclaration() const { return false; }
    virtual bool isComputedStyleDeclaration() const { return false; }
    // Lets a computed declaration fill a property before it is read.
    virtual void updateValue(KeyKind, String* /* custom property name */) { }

    Node* owner() const { return m_owner; }
    // The document handed to the value parsers: the owner node's document,
    // else the one a rule block was parsed for (null for neither).
    Document* ownerDocument() const;
    // A rule block has no owner node; its parser's document stands in.
    void setOwnerDocument(Document* document) { m_ownerDocument = document; }

    // Storage.
    void clear();
    void setValuePair(KeyKind, const CSSStyleValuePair&);
    // Stores the pair under its own property: over the pair already there
    // (keeping its position, importance taken from the new pair) or at the
    // end. Presentation attributes and computed declarations store this way;
    // the owner is not told.
    void addOrReplacePair(const CSSStyleValuePair&);
    void removeValuePair(KeyKind);
    bool hasProperty(KeyKind) const;
    // The pair must exist.
    CSSStyleValuePair getCSSValuePair(KeyKind) const;
    uint32_t length() const { return static_cast<uint32_t>(m_count); }
    const CSSStyleValuePair& pairAt(uint32_t index) const { return m_pairs[index]; }
    // The property name of the pair at index; empty past the end.
    String* item(uint32_t index) const;
    const CSSHeapPointerList& heapPointers() const { return m_heapPointers; }
    CustomPropertyMap* customProperties() const { return m_customProperties; }
    // Counts the change notifications sent to the owner.
    uint64_t ownerChangeCount() const { return m_ownerChangeCount; }
    void notifyOwnerChanged();

    // A property name (any ASCII case; "--name" as written) to its number.
    static KeyKind lookupKeyKind(const char* name, size_t length);

    // Script-facing operations.
    void setProperty(String* name, String* value, String* priority = nullptr);
    String* getPropertyValue(String* name);
    String* getPropertyPriority(String* name);
    String* removeProperty(String* name);

    // The setter every path ends in: true when the value was stored (or the
    // property removed by an empty text), false when it was refused.
    bool setPropertyInternal(KeyKind, const char* value, size_t length, bool important);
    template<PropertyType> bool setPropertyInternalFor(KeyKind, const char* value, size_t length, bool important);
    String* getPropertyValueInternal(KeyKind);
    // A shorthand's text, built from its longhands (or, on an inline
    // declaration, the text of a var() value kept under the shorthand).
    String* getShorthandValue(KeyKind);
    String* removePropertyInternal(KeyKind);
    // Whether an inline declaration keeps a pair under the shorthand itself.
    bool hasInlineShorthandPair(KeyKind) const;

    void setCustomProperty(AtomicString name, String* value);
    String* getCustomProperty(String* name);
    void removeCustomProperty(String* name);

    // cssText and the named properties of scripts.
    String* cssText() const { return generateCSSText(); }
    String* generateCSSText() const;
    // Null when the name is no property.
    String* getNamedProperty(String* name);
    bool setNamedProperty(String* name, String* value);
    // A named property stays when a script deletes it; the deletion reports
    // success, as deleting an accessor's name from the declaration does.
    bool deleteNamedProperty(String*) { return true; }
    // The script-visible camel-case names, in property order.
    static void collectPropertyNames(StringVector& out);
    // The same names, for the named properties of scripts.
    void supportedPropertyNames(CollectedArray<String*>& out) const;
    // The float property under its script name.
    String* cssFloat();
    void setCssFloat(String* value);

    // A computed length as a pair without key: auto, percentage, the
    // length units, a number or a calc expression.
    static CSSStyleValuePair lengthToCSSStyleValue(const Length&);

    // Replaces the pairs and custom properties with copies of other's,
    // without telling the owner.
    void copyFrom(const CSSStyleDeclaration& other);

    // Whether the other mapping (physical or logical) of the same box side
    // is present: setting such a property moves it to the end.
    bool hasPhysicalLogicalCounterpart(KeyKind) const;

protected:
    explicit CSSStyleDeclaration(Node* owner);
    void releaseStorage();
    // Told after every change of the declaration's values (a rule's style
    // object writes the change back into its rule).
    virtual void declarationChanged() { }
    // Sets a custom property without telling the owner (a computed
    // declaration caching what it read).
    void storeCustomProperty(AtomicString name, String* value);
    // A computed declaration refuses every write: NoModificationAllowedError
    // with message; nothing for other declarations.
    void refuseIfComputed(const char* message) const;

private:
    // The shorthand members, by the families of the shorthand table.
    void setFourSideShorthand(const ShorthandRow&, KeyKind, const char* text, size_t length, bool important);
    void setSideShorthand(const ShorthandRow&, KeyKind, const char* text, size_t length, bool important);
    void setBorder(const char* text, size_t length, bool important);
    void setTwoValueShorthand(const ShorthandRow&, KeyKind, const char* text, size_t length, bool important);
    void setBorderRadius(const char* text, size_t length, bool important);
    // The first steps of every shorthand setter: an empty text removes the
    // shorthand, a value holding var() is kept whole; false when that
    // finished the call, else the words of the value.
    bool startShorthandValue(KeyKind, const char* text, size_t length, bool important, CSSValueTokenList& words,
        const char* separators = nullptr);
    // The standard steps of the composite setters: those of
    // startShorthandValue, then nothing for a value without words and a
    // CSS-wide keyword stored under every longhand; false when that
    // finished the call.
    bool startCompositeValue(const ShorthandRow&, KeyKind, const char* text, size_t length, bool important,
        CSSValueTokenList& words, const char* separators = nullptr);
    void setCompositeShorthand(const ShorthandRow&, KeyKind, const char* text, size_t length, bool important);
    String* compositeShorthandText(const ShorthandRow&, KeyKind);
    void setBackground(const ShorthandRow&, const char* text, size_t length, bool important);
    String* backgroundText();
    // The only entry of a one-entry list, else the pair itself.
    static CSSStyleValuePair firstEntry(const CSSStyleValuePair&);
    // background-position and mask-position, background-repeat and
    // mask-repeat: one item per layer.
    std::string positionPairText(KeyKind);
    std::string repeatPairText(KeyKind);
    // Areas, rows and columns of a grid-template value.
    bool parseGridTemplate(const CSSValueTokenList&, CSSStyleValuePair parts[3]);
    void setTextDecorationWords(const CSSValueTokenList&, bool important);
    // transition and animation: one group per comma-separated item.
    void setListShorthand(const ShorthandRow&, KeyKind, const char* text, size_t length, bool important);
    // The first count longhands of the row, one group per list member.
    String* listShorthandText(const ShorthandRow&, uint32_t count);
    String* fontText();
    String* listStyleText();
    // The sticky group: d, and the comma-separated lists of the transition
    // and animation longhands.
    void setD(const char* text, size_t length, bool important);
    void setListLonghand(KeyKind, const char* text, size_t length, bool important);
    // The whole text of a value holding var() under the shorthand itself.
    void storeShorthandVariablePair(KeyKind, const char* text, size_t length, bool important);
    // Stores the pairs of the row's longhands in storing order; the
    // shorthand's own var() pair is dropped.
    void storeLonghands(const ShorthandRow&, KeyKind, const CSSStyleValuePair* pairs, bool important);
    void setAllBorderSides(const CSSStyleValuePair& width, const CSSStyleValuePair& style,
        const CSSStyleValuePair& color);
    void removeShorthand(KeyKind);
    String* borderText();
    String* borderRadiusText();
    // The text of a longhand, "" when absent.
    std::string longhandText(KeyKind);

    int64_t indexOf(KeyKind) const;
    bool needsReinsertion(KeyKind) const;
    void appendPair(const CSSStyleValuePair&);
    String* generateAllExpansionText(uint64_t allIndex) const;
    AtomicStringTable& atomTable() const;

    CSSStyleValuePair* m_pairs { nullptr };
    uint64_t m_count { 0 };
    uint64_t m_capacity { 0 };
    CustomPropertyMap* m_customProperties { nullptr };
    CSSHeapPointerList m_heapPointers;
    Node* m_owner;
    Document* m_ownerDocument { nullptr };
    uint64_t m_ownerChangeCount { 0 };
};

// Puts pair into declaration so that its property occurs once: the first
// pair of the same property takes the new value in place, otherwise the
// pair is appended.
void addOrReplacePair(CSSStyleDeclaration*, const CSSStyleValuePair&);

template<>
bool CSSStyleDeclaration::setPropertyInternalFor<CSSStyleDeclaration::PropertyType::kShorthand>(
    KeyKind, const char*, size_t, bool);
template<>
bool CSSStyleDeclaration::setPropertyInternalFor<CSSStyleDeclaration::PropertyType::kSticky>(
    KeyKind, const char*, size_t, bool);

// element.style: the declaration of an element's style attribute. Its
// changes replace stored important values (a rule's do not).
class InlineCSSStyleDeclaration final : public CSSStyleDeclaration {
public:
    static InlineCSSStyleDeclaration* create(Node* owner);
    bool isInlineStyleDeclaration() const override { return true; }
    // Replaces the declarations with those of text and writes the owner
    // element's style attribute.
    void setCssText(String* text) override;
    // The attribute changed: its text replaces the declarations, without
    // writing the attribute back.
    void replaceFromAttribute(String* text);
    bool isUpdatingFromAttribute() const { return m_updatingFromAttribute; }

private:
    explicit InlineCSSStyleDeclaration(Node* owner)
        : CSSStyleDeclaration(owner)
    {
    }
    void parseText(String* text);

    bool m_updatingFromAttribute { false };
};

} // namespace Quendril
