/*
 * Joins the text of an element's direct Text children, submits it to the inline style policy and,
 * once accepted, parses it and registers the sheet with the element's resolver. create() runs
 * remove() before it reads the new text, so a refusal leaves no sheet rather than the old one.
 * remove() relies on the resolver remembered by create() and does nothing when there is no sheet.
 */
#include "core/style/StyleElementSheet.h"

#include "core/css/media/MediaQuery.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Element.h"
#include "core/dom/Text.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

void StyleElementSheet::create(Element* owner, PolicyCheck policyCheck)
{
    if (owner->hasFlag(Node::ParsingChildren))
        return;
    if (m_sheet)
        remove();
    StringBuilder text;
    for (Node* child = owner->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == Node::TextNode)
            text.appendString(static_cast<Text*>(child)->data());
    }
    Document* document = owner->ownerDocument();
    String* source = text.finalize();
    if (policyCheck == CheckContentSecurityPolicy && document
        && !document->executionContext()->contentSecurityPolicy()->allowInline(
            ContentSecurityPolicy::StyleSrc, source, owner->getAttribute("nonce")))
        return;
    auto* sheet = new CSSStyleSheet(document, source);
    sheet->setOwnerNode(owner);
    sheet->parseIfNeeded();
    String* media = owner->getAttribute("media");
    // A missing or empty media attribute puts no condition on the sheet.
    if (media && media->length())
        sheet->setMedia(ParsedMediaQueryList::parse(document, media));
    m_sheet = sheet;
    m_resolver = owner->styleResolver();
    if (m_resolver) {
        m_resolver->addSheet(sheet);
        m_resolver->invalidateForSheet(sheet, StyleResolver::SheetChange::Added);
    }
}

void StyleElementSheet::remove()
{
    if (!m_sheet)
        return;
    m_sheet->dropImports();
    if (m_resolver) {
        // The sheet is still registered during this call, as it is in create(), where invalidation
        // follows addSheet().
        m_resolver->invalidateForSheet(m_sheet, StyleResolver::SheetChange::Removed);
        m_resolver->removeSheet(m_sheet);
    }
    m_sheet = nullptr;
    m_resolver = nullptr;
}

} // namespace Quendril
