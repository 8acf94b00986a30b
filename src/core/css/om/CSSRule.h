// The script view of a sheet's rules: one wrapper per internal rule (made on
// demand and kept by the rule, so every path hands out the same object and
// one child cache serves every reader), pointing at its parent sheet or
// rule. Edits made through a wrapper change the internal rule tree and
// restyle the sheet's tree scope. A wrapper whose rule left its sheet keeps
// answering from its last state and refuses edits (InvalidStateError).
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstdint>

namespace Quendril {

class CSSRuleList;
class CSSStyleDeclaration;
class CSSStyleSheet;
class Document;
class MediaList;
class StyleRule;
class StyleRuleBase;
class StyleRuleCSSStyleDeclaration;
class StyleRuleGroup;
class StyleRuleKeyframe;
class StyleRuleKeyframes;
class String;

class CSSRule : public ScriptWrappable {
public:
    // The rule type numbers scripts see.
    enum Type : uint16_t {
        StyleRuleType = 1,
        ImportRuleType = 3,
        MediaRuleType = 4,
        FontFaceRuleType = 5,
        KeyframesRuleType = 7,
        KeyframeRuleType = 8,
        NamespaceRuleType = 10,
        CounterStyleRuleType = 11,
        SupportsRuleType = 12,
    };

    // The wrapper of rule: the one it already has, else a new one under
    // the parent sheet or rule.
    static CSSRule* wrapperFor(StyleRuleBase*, CSSStyleSheet* parentSheet);
    static CSSRule* wrapperFor(StyleRuleBase*, CSSRule* parentRule);

    QUENDRIL_WRAPPER_OF(CSSRule)
    // The binding instance of the sheet the rule belongs to.
    ScriptBindingInstance* scriptBindingInstance() override;

    uint16_t type() const;
    // The rule's text as it stands.
    String* cssText() const;
    // The live list of child rules of grouping and keyframes rules; null
    // for the others.
    virtual CSSRuleList* cssRules() { return nullptr; }

    StyleRuleBase* internalRule() const { return m_rule; }
    CSSRule* parentRule() const { return m_parentIsRule ? m_parentRule : nullptr; }
    CSSStyleSheet* parentStyleSheet() const;
    // The rule was taken out of its sheet or parent rule.
    bool isDetached() const { return m_detached; }
    void detach();

    // Rebuilds the rule sets of the sheet's scope and restyles the
    // document (nothing for a detached rule).
    void markSheetStyleDirty();
    // The document edits parse for: the sheet's owner document.
    Document* document() const;

protected:
    CSSRule(StyleRuleBase*, CSSStyleSheet* parentSheet, CSSRule* parentRule);
    // InvalidStateError for a detached rule.
    void checkAttached() const;

private:
    StyleRuleBase* m_rule;
    CSSStyleSheet* m_parentSheet;
    CSSRule* m_parentRule;
    bool m_parentIsRule;
    bool m_detached { false };
};

class CSSStyleRule final : public CSSRule {
public:
    CSSStyleRule(StyleRule*, CSSStyleSheet*, CSSRule*);
    QUENDRIL_WRAPPER_OF(CSSStyleRule)

    String* selectorText() const;
    // Re-parses the selector; an invalid text changes nothing.
    void setSelectorText(String*);
    CSSStyleDeclaration* style();

private:
    StyleRuleCSSStyleDeclaration* m_style { nullptr };
};

// Media and supports rules: child rules edited by index.
class CSSGroupingRule : public CSSRule {
public:
    // Both kinds are grouping and condition rules to scripts.
    bool isCSSGroupingRule() const override { return true; }
    bool isCSSConditionRule() const override { return true; }
    CSSRuleList* cssRules() override;
    uint32_t length() const;
    // The child's wrapper; null past the end.
    CSSRule* item(uint32_t index);
    // IndexSizeError past the end, HierarchyRequestError for an import,
    // SyntaxError unless the text is exactly one rule.
    uint32_t insertRule(String* text, uint32_t index);
    // IndexSizeError unless index names a child.
    void deleteRule(uint32_t index);

protected:
    CSSGroupingRule(StyleRuleGroup*, CSSStyleSheet*, CSSRule*);
    StyleRuleGroup* group() const;

private:
    CSSRuleList* m_list { nullptr };
};

class CSSMediaRule final : public CSSGroupingRule {
public:
    CSSMediaRule(StyleRuleGroup*, CSSStyleSheet*, CSSRule*);
    QUENDRIL_WRAPPER_OF(CSSMediaRule)

    // Null when the rule has no media queries.
    MediaList* media();
    String* conditionText() const;

private:
    MediaList* m_media { nullptr };
};

class CSSSupportsRule final : public CSSGroupingRule {
public:
    CSSSupportsRule(StyleRuleGroup*, CSSStyleSheet*, CSSRule*);
    QUENDRIL_WRAPPER_OF(CSSSupportsRule)

    String* conditionText() const;
    // Only a condition that holds replaces the text.
    void setConditionText(String*);
};

class CSSImportRule final : public CSSRule {
public:
    CSSImportRule(StyleRuleBase*, CSSStyleSheet*, CSSRule*);
    QUENDRIL_WRAPPER_OF(CSSImportRule)

    String* href() const;
    // An import without media gets an empty list on first read.
    MediaList* media();
    // The imported sheet, null while it is not loaded; the sheet learns
    // this wrapper as its owner rule.
    CSSStyleSheet* styleSheet();

private:
    MediaList* m_media { nullptr };
};

class CSSFontFaceRule final : public CSSRule {
public:
    CSSFontFaceRule(StyleRuleBase*, CSSStyleSheet*, CSSRule*);
    QUENDRIL_WRAPPER_OF(CSSFontFaceRule)
    CSSStyleDeclaration* style();

private:
    StyleRuleCSSStyleDeclaration* m_style { nullptr };
};

class CSSNamespaceRule final : public CSSRule {
public:
    CSSNamespaceRule(StyleRuleBase*, CSSStyleSheet*, CSSRule*);
    QUENDRIL_WRAPPER_OF(CSSNamespaceRule)
    String* namespaceURI() const;
    String* prefix() const;
};

class CSSKeyframeRule final : public CSSRule {
public:
    CSSKeyframeRule(StyleRuleKeyframe*, CSSStyleSheet*, CSSRule*);
    QUENDRIL_WRAPPER_OF(CSSKeyframeRule)

    String* keyText() const;
    // IndexSizeError (the key list is out of range of what parses) for a
    // text that gives no keys.
    void setKeyText(String*);
    CSSStyleDeclaration* style();

private:
    StyleRuleCSSStyleDeclaration* m_style { nullptr };
};

class CSSKeyframesRule final : public CSSRule {
public:
    CSSKeyframesRule(StyleRuleKeyframes*, CSSStyleSheet*, CSSRule*);
    QUENDRIL_WRAPPER_OF(CSSKeyframesRule)

    String* name() const;
    void setName(String*);
    CSSRuleList* cssRules() override;
    uint32_t length() const;
    CSSRule* item(uint32_t index);
    // Nothing unless the text is exactly one keyframe.
    void appendRule(String* text);
    // The last keyframe with these keys; nothing when there is none.
    void deleteRule(String* keyText);
    CSSKeyframeRule* findRule(String* keyText);

private:
    StyleRuleKeyframes* keyframes() const;
    CSSRuleList* m_list { nullptr };
};

class CSSCounterStyleRule final : public CSSRule {
public:
    CSSCounterStyleRule(StyleRuleBase*, CSSStyleSheet*, CSSRule*);
    QUENDRIL_WRAPPER_OF(CSSCounterStyleRule)
};

} // namespace Quendril
