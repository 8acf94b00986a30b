// The hand-written members of the rule bindings: a rule's cssText takes no
// new text (the value is converted and dropped), and the condition text of
// media and supports rules, which share no native base for it.
#include "core/css/om/CSSRule.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

void cssTextCSSRuleSetterCustom(Kestrone::ExecutionStateRef*, CSSRule*, String*) { }

Kestrone::ValueRef* conditionTextCSSConditionRuleGetterCustom(Kestrone::ExecutionStateRef*, CSSGroupingRule* rule)
{
    if (rule->isCSSMediaRule())
        return Bindings::stringResult(static_cast<CSSMediaRule*>(rule)->conditionText());
    return Bindings::stringResult(static_cast<CSSSupportsRule*>(rule)->conditionText());
}

// A supports rule takes a condition that holds; a media rule's condition
// changes through its media list, so the text is dropped.
void conditionTextCSSConditionRuleSetterCustom(Kestrone::ExecutionStateRef*, CSSGroupingRule* rule, String* text)
{
    if (rule->isCSSSupportsRule())
        static_cast<CSSSupportsRule*>(rule)->setConditionText(text);
}

} // namespace Quendril
