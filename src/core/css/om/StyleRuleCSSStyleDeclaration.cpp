#include "core/css/om/StyleRuleCSSStyleDeclaration.h"

#include "core/css/om/CSSRule.h"
#include "core/css/parser/CSSParser.h"
#include "platform/logging/Assertions.h"

#include <gc.h>

#include <new>

namespace Quendril {

StyleRuleCSSStyleDeclaration::StyleRuleCSSStyleDeclaration(CSSStyleDeclaration* internal, CSSRule* rule)
    : CSSStyleDeclaration(nullptr)
    , m_internal(internal)
    , m_rule(rule)
{
    setOwnerDocument(rule->document());
    copyFrom(*internal);
}

StyleRuleCSSStyleDeclaration* StyleRuleCSSStyleDeclaration::create(CSSStyleDeclaration* internal, CSSRule* rule)
{
    void* memory = GC_MALLOC(sizeof(StyleRuleCSSStyleDeclaration));
    RELEASE_ASSERT(memory);
    return new (memory) StyleRuleCSSStyleDeclaration(internal, rule);
}

void StyleRuleCSSStyleDeclaration::setCssText(String* text)
{
    m_internal->clear();
    if (text && text->length()) {
        CSSParser parser(ownerDocument());
        parser.parseDeclarationList(text, m_internal);
    }
    m_writingBack = true;
    copyFrom(*m_internal);
    m_writingBack = false;
    m_rule->markSheetStyleDirty();
}

void StyleRuleCSSStyleDeclaration::declarationChanged()
{
    if (m_writingBack)
        return;
    // The rule's own declaration (shared by the rules of one selector list)
    // takes the new values; the cascade reads it at the next style pass.
    m_writingBack = true;
    m_internal->copyFrom(*this);
    m_writingBack = false;
    m_rule->markSheetStyleDirty();
}

} // namespace Quendril
