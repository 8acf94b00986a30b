// Live lists of rule wrappers: a sheet's top-level rules (cssRules of a
// style sheet) and the children of a grouping or keyframes rule. Both read
// their owner on every call, so they always show the current rules.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstdint>

namespace Quendril {

class CSSRule;
class CSSStyleSheet;

class CSSRuleList : public ScriptWrappable {
public:
    QUENDRIL_WRAPPER_OF(CSSRuleList)
    ScriptBindingInstance* scriptBindingInstance() override;

    virtual uint32_t length() const = 0;
    // Null past the end.
    virtual CSSRule* item(uint32_t index) = 0;
    // The sheet the rules belong to (null for a detached rule's list).
    virtual CSSStyleSheet* styleSheet() const = 0;
};

class StyleSheetCSSRuleList final : public CSSRuleList {
public:
    explicit StyleSheetCSSRuleList(CSSStyleSheet* sheet)
        : m_sheet(sheet)
    {
    }
    uint32_t length() const override;
    CSSRule* item(uint32_t index) override;
    CSSStyleSheet* styleSheet() const override { return m_sheet; }

private:
    CSSStyleSheet* m_sheet;
};

// The children of a grouping rule or a keyframes rule.
class LiveCSSRuleList final : public CSSRuleList {
public:
    explicit LiveCSSRuleList(CSSRule* owner)
        : m_owner(owner)
    {
    }
    uint32_t length() const override;
    CSSRule* item(uint32_t index) override;
    CSSStyleSheet* styleSheet() const override;

private:
    CSSRule* m_owner;
};

} // namespace Quendril
