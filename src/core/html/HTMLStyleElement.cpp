#include "core/html/HTMLStyleElement.h"

#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"

namespace Quendril {

HTMLStyleElement::HTMLStyleElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
    setFlag(ListensToInsertions);
}

bool HTMLStyleElement::disabled() const
{
    return m_sheet.sheet() && m_sheet.sheet()->isDisabled();
}

void HTMLStyleElement::setDisabled(bool disabled)
{
    CSSStyleSheet* sheet = m_sheet.sheet();
    if (!sheet || sheet->isDisabled() == disabled)
        return;
    sheet->setDisabled(disabled);
    if (StyleResolver* resolver = m_sheet.resolver())
        resolver->setSheetsChanged();
    // The sheet's rules join or leave the cascade of every element.
    if (BrowsingContext* context = ownerDocument() ? ownerDocument()->browsingContext() : nullptr)
        context->setNeedsFullStyleUpdate();
}

bool HTMLStyleElement::isInShownDocument() const
{
    Document* document = ownerDocument();
    return document && document->isRenderedInView() && isConnected();
}

void HTMLStyleElement::didConnect()
{
    HTMLElement::didConnect();
    if (isInShownDocument())
        m_sheet.create(this, StyleElementSheet::CheckContentSecurityPolicy);
}

void HTMLStyleElement::willBeRemovedFromDocument()
{
    HTMLElement::willBeRemovedFromDocument();
    m_sheet.remove();
}

void HTMLStyleElement::rebuildSheetIfShown()
{
    if (!isInShownDocument())
        return;
    m_sheet.remove();
    m_sheet.create(this, StyleElementSheet::CheckContentSecurityPolicy);
}

void HTMLStyleElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // A new media condition makes a new sheet.
    if (!name.prefix() && !name.namespaceURI() && name.localName()->equals("media") && m_sheet.sheet()
        && (attributeAdded || attributeRemoved || !oldValue || !newValue || !oldValue->equals(newValue)))
        rebuildSheetIfShown();
}

void HTMLStyleElement::childInserted(Node* parent, Node* child)
{
    HTMLElement::childInserted(parent, child);
    if (parent == this)
        rebuildSheetIfShown();
}

void HTMLStyleElement::childRemoved(Node* parent, Node* child)
{
    HTMLElement::childRemoved(parent, child);
    if (parent == this)
        rebuildSheetIfShown();
}

void HTMLStyleElement::childTextChanged(String* oldData, String* newData)
{
    HTMLElement::childTextChanged(oldData, newData);
    rebuildSheetIfShown();
}

void HTMLStyleElement::finishParsingChildren()
{
    HTMLElement::finishParsingChildren();
    if (isInShownDocument())
        m_sheet.create(this, StyleElementSheet::CheckContentSecurityPolicy);
}

} // namespace Quendril
