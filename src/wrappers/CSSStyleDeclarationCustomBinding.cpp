// CSSStyleDeclaration's parent rule.
#include "core/css/om/CSSStyleDeclaration.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// Rules have no script objects yet: inline declarations have no rule, and
// a rule's declaration answers null as well.
Kestrone::ValueRef* parentRuleCSSStyleDeclarationGetterCustom(Kestrone::ExecutionStateRef*, CSSStyleDeclaration*)
{
    return Kestrone::ValueRef::createNull();
}

} // namespace Quendril
