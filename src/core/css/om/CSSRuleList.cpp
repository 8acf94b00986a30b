/*
 * Answers length and item by asking the sheet or owner rule on every call; a live list casts its
 * owner by rule type.
 */
#include "core/css/om/CSSRuleList.h"

#include "core/css/om/CSSRule.h"
#include "core/css/om/CSSStyleSheet.h"

namespace Quendril {

ScriptBindingInstance* CSSRuleList::scriptBindingInstance()
{
    CSSStyleSheet* sheet = styleSheet();
    return sheet ? sheet->scriptBindingInstance() : nullptr;
}

uint32_t StyleSheetCSSRuleList::length() const
{
    // The count comes from the parsed rules, so a pending parse has to run first.
    m_sheet->parseIfNeeded();
    return m_sheet->ruleCount();
}

CSSRule* StyleSheetCSSRuleList::item(uint32_t index) { return m_sheet->ruleWrapperAt(index); }

uint32_t LiveCSSRuleList::length() const
{
    // CSSRule itself has no length, hence the cast; an owner must be a keyframes or grouping rule.
    if (m_owner->type() == CSSRule::KeyframesRuleType)
        return static_cast<CSSKeyframesRule*>(m_owner)->length();
    return static_cast<CSSGroupingRule*>(m_owner)->length();
}

CSSRule* LiveCSSRuleList::item(uint32_t index)
{
    if (m_owner->type() == CSSRule::KeyframesRuleType)
        return static_cast<CSSKeyframesRule*>(m_owner)->item(index);
    return static_cast<CSSGroupingRule*>(m_owner)->item(index);
}

CSSStyleSheet* LiveCSSRuleList::styleSheet() const { return m_owner->parentStyleSheet(); }

} // namespace Quendril
