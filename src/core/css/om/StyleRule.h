// The internal rule tree of a style sheet: what the parser builds and the
// style resolver reads. Rules carry no script identity (the CSSOM wrappers
// point into this tree); their kind is the `type` number, numbered like the
// CSSOM rule type constants, and code switches on it.
#pragma once

#include "core/css/selectors/CSSSelector.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class CSSRule;
class CSSStyleDeclaration;
class CSSStyleSheet;
class Document;
class ParsedMediaQueryList;
class String;
class StyleRuleBase;
class TextResource;
class StyleRuleKeyframe;

using StyleRuleVector = std::vector<StyleRuleBase*, GCAllocator<StyleRuleBase*>>;
using StyleRuleKeyframeVector = std::vector<StyleRuleKeyframe*, GCAllocator<StyleRuleKeyframe*>>;
// Keyframe selectors as fractions (0% is 0, 100% is 1).
using KeyframeKeyVector = std::vector<double, GCAllocator<double>>;

// Rule arrays grow to the smallest power of two strictly greater than the
// new count and shrink the same way once the count falls below half the
// capacity; an empty array frees its storage.
template<typename Vector>
void reserveForInsert(Vector& vector)
{
    if (vector.size() < vector.capacity())
        return;
    size_t capacity = 1;
    while (capacity <= vector.size() + 1)
        capacity <<= 1;
    vector.reserve(capacity);
}

template<typename Vector>
void shrinkAfterRemove(Vector& vector)
{
    if (vector.empty()) {
        Vector().swap(vector);
        return;
    }
    if (vector.size() >= vector.capacity() / 2)
        return;
    size_t capacity = 1;
    while (capacity <= vector.size())
        capacity <<= 1;
    Vector smaller;
    smaller.reserve(capacity);
    smaller.assign(vector.begin(), vector.end());
    vector.swap(smaller);
}

class StyleRuleBase : public Collected {
public:
    enum Type : uint32_t {
        kStyleRule = 1,
        kImportRule = 3,
        kMediaRule = 4,
        kFontFaceRule = 5,
        kKeyframesRule = 7,
        kKeyframeRule = 8,
        kNamespaceRule = 10,
        kCounterStyleRule = 11,
        kSupportsRule = 12,
    };

    virtual ~StyleRuleBase() = default;

    Type type() const { return static_cast<Type>(m_type); }

    // The rule's text as the object model shows it: "a { color: red; }",
    // "@media screen { \n  a { color: red; }\n }" and the like.
    String* cssText() const;

    // The script wrapper of the rule, once one was made (one per rule).
    CSSRule* cssomWrapper() const { return m_cssomWrapper; }
    void setCSSOMWrapper(CSSRule* wrapper) { m_cssomWrapper = wrapper; }

protected:
    explicit StyleRuleBase(Type type)
        : m_type(type)
    {
    }

private:
    uint32_t m_type;
    CSSRule* m_cssomWrapper { nullptr };
};

// One complex selector with its declarations. A selector list gives one
// rule per complex selector, all sharing one declaration.
class StyleRule final : public StyleRuleBase {
public:
    enum SelectorFlags : uint8_t {
        kFromUserAgentSheet = 0x01,
        kOnlyIdSelector = 0x02,
        kOnlyClassSelector = 0x04,
        kOnlyTypeSelector = 0x08,
        kOnlyHostSelector = 0x10,
        kHasHostSelector = 0x20,
    };
    static constexpr size_t identifierHashCount = 10;

    // Takes the selector over (it is left empty).
    StyleRule(CSSSelectorList&& selector, CSSStyleDeclaration* declaration);

    CSSSelectorList& selector() { return m_selector; }
    const CSSSelectorList& selector() const { return m_selector; }
    CSSStyleDeclaration* declaration() const { return m_declaration; }
    uint64_t position() const { return m_position; }
    void setPosition(uint64_t position) { m_position = position; }
    uint8_t selectorFlags() const { return m_selectorFlags; }
    bool isFromUserAgentSheet() const { return m_selectorFlags & kFromUserAgentSheet; }
    void setFromUserAgentSheet() { m_selectorFlags |= kFromUserAgentSheet; }
    // The hashes of the names the selector requires of ancestors; a 0 ends
    // the list.
    const uint32_t* identifierHashes() const { return m_identifierHashes; }

    // Replaces the selector by a copy of other.
    void setSelector(const CSSSelectorList& other);
    // Recomputes the flags and the ancestor hashes from the selector.
    void updateSelectorFlags();

    // The hash the ancestor filter keeps for an id, class or type name.
    static uint32_t identifierHash(CSSSimpleSelector::Kind, String* name);

private:
    CSSSelectorList m_selector;
    CSSStyleDeclaration* m_declaration;
    uint64_t m_position { 0 };
    uint8_t m_selectorFlags { 0 };
    uint32_t m_identifierHashes[identifierHashCount] {};
};

// A rule with child rules (@media, @supports).
class StyleRuleGroup : public StyleRuleBase {
public:
    const StyleRuleVector& childRules() const { return m_childRules; }
    // Inserts before the child at index (index == count appends); the
    // caller checks index <= count.
    void insertChildRule(uint32_t index, StyleRuleBase*);
    // The caller checks index < count.
    void removeChildRule(uint32_t index);

protected:
    StyleRuleGroup(Type, const StyleRuleVector& children);

private:
    StyleRuleVector m_childRules;
};

class StyleRuleCondition : public StyleRuleGroup {
public:
    virtual String* conditionText() const { return m_conditionText; }
    virtual void setConditionText(String* text) { m_conditionText = text; }

protected:
    StyleRuleCondition(Type, String* conditionText, const StyleRuleVector& children);

private:
    String* m_conditionText;
};

class StyleRuleMedia final : public StyleRuleCondition {
public:
    // queries is null for a rule without media text.
    StyleRuleMedia(ParsedMediaQueryList* queries, const StyleRuleVector& children);
    ParsedMediaQueryList* mediaQueries() const { return m_mediaQueries; }

private:
    ParsedMediaQueryList* m_mediaQueries;
};

class StyleRuleSupports final : public StyleRuleCondition {
public:
    StyleRuleSupports(String* conditionText, bool result, const StyleRuleVector& children);
    // Whether the condition held when the rule was read.
    bool conditionResult() const { return m_conditionResult; }
    void setConditionResult(bool result) { m_conditionResult = result; }

    // Whether text is a well-formed condition that holds, read with a
    // parser for document.
    static bool evaluateConditionText(Document*, String* text);

private:
    bool m_conditionResult;
};

class StyleRuleImport final : public StyleRuleBase {
public:
    // queries may be null.
    StyleRuleImport(String* href, ParsedMediaQueryList* queries);

    String* href() const { return m_href; }
    ParsedMediaQueryList* mediaQueries() const { return m_mediaQueries; }
    void setMediaQueries(ParsedMediaQueryList* queries) { m_mediaQueries = queries; }
    // The imported sheet, null until it is loaded.
    CSSStyleSheet* styleSheet() const { return m_styleSheet; }
    void setStyleSheet(CSSStyleSheet* sheet) { m_styleSheet = sheet; }
    // The sheet whose import list holds the rule.
    CSSStyleSheet* parentStyleSheet() const { return m_parentStyleSheet; }
    void setParentStyleSheet(CSSStyleSheet* sheet) { m_parentStyleSheet = sheet; }

    // Starts loading the imported sheet when the importing sheet belongs to
    // an element of a document shown in a view (dropping what the rule held
    // before): href resolves against the importing sheet's own address, and
    // the load counts as a pending style sheet of the page until it ends.
    void requestSheet();
    // Cancels a load in flight and takes a loaded sheet (and what it
    // imports) out of the cascade.
    void dropSheet();
    bool isLoading() const { return m_resource; }
    TextResource* resource() const { return m_resource; }
    // The ends of the load of resource; a load that is no longer the rule's
    // current one is ignored.
    void sheetLoaded(TextResource*);
    void sheetFailed(TextResource*);

private:
    String* m_href;
    ParsedMediaQueryList* m_mediaQueries;
    CSSStyleSheet* m_styleSheet { nullptr };
    CSSStyleSheet* m_parentStyleSheet { nullptr };
    TextResource* m_resource { nullptr };
};

class StyleRuleFontFace final : public StyleRuleBase {
public:
    explicit StyleRuleFontFace(CSSStyleDeclaration*);
    CSSStyleDeclaration* declaration() const { return m_declaration; }

private:
    CSSStyleDeclaration* m_declaration;
};

class StyleRuleNamespace final : public StyleRuleBase {
public:
    StyleRuleNamespace(String* namespaceURI, String* prefix);
    String* namespaceURI() const { return m_namespaceURI; }
    String* prefix() const { return m_prefix; }

private:
    String* m_namespaceURI;
    String* m_prefix;
};

class StyleRuleKeyframe final : public StyleRuleBase {
public:
    // Takes the keys over.
    StyleRuleKeyframe(KeyframeKeyVector&& keys, CSSStyleDeclaration*);

    const KeyframeKeyVector& keys() const { return m_keys; }
    CSSStyleDeclaration* declaration() const { return m_declaration; }
    // "25%, 100%"; empty without keys.
    String* keyText() const;
    // Replaces the keys with those of text; false (keys unchanged) when
    // text gives none.
    bool setKeyText(Document*, String* text);
    // keyText() + " { " + the declaration's text + " }".
    String* keyframeText() const;

    // The keys of a key text; empty when it does not parse.
    static void parseKeyText(Document*, String* text, KeyframeKeyVector& out);

private:
    KeyframeKeyVector m_keys;
    CSSStyleDeclaration* m_declaration;
};

class StyleRuleKeyframes final : public StyleRuleBase {
public:
    // Takes the keyframes over.
    StyleRuleKeyframes(String* name, StyleRuleKeyframeVector&& keyframes);

    String* name() const { return m_name; }
    void setName(String* name) { m_name = name; }
    const StyleRuleKeyframeVector& keyframes() const { return m_keyframes; }
    // A change counter: every append, deletion and key change adds one.
    uint32_t version() const { return m_version; }
    void increaseVersion() { ++m_version; }

    void appendKeyframe(StyleRuleKeyframe*);
    // Removes the keyframe at index (the only one whatever index is) and
    // returns the new version.
    uint32_t deleteKeyframe(uint32_t index);
    // The last keyframe whose keys equal those of keyText; -1 for none.
    int32_t findKeyframeIndex(Document*, String* keyText) const;

private:
    String* m_name;
    StyleRuleKeyframeVector m_keyframes;
    uint32_t m_version { 0 };
};

} // namespace Quendril
