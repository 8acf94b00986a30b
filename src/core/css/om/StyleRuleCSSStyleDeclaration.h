// The style object of a style, font-face or keyframe rule wrapper: a copy of
// the rule's declaration that writes every change back into the rule (the
// one the cascade reads) and restyles the sheet's tree scope.
#pragma once

#include "core/css/om/CSSStyleDeclaration.h"

namespace Quendril {

class CSSRule;

class StyleRuleCSSStyleDeclaration final : public CSSStyleDeclaration {
public:
    // internal: the rule's own declaration; rule: the wrapper holding it.
    static StyleRuleCSSStyleDeclaration* create(CSSStyleDeclaration* internal, CSSRule* rule);

    CSSRule* parentRule() const { return m_rule; }
    // Replaces the rule's declarations with those of text.
    void setCssText(String*) override;

protected:
    void declarationChanged() override;

private:
    StyleRuleCSSStyleDeclaration(CSSStyleDeclaration* internal, CSSRule* rule);

    CSSStyleDeclaration* m_internal;
    CSSRule* m_rule;
    bool m_writingBack { false };
};

} // namespace Quendril
