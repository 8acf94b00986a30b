/*
 * Ties a style element's sheet to its DOM notifications. Connection and the end of parsing go
 * straight to createSheet, while child, text and media changes drop the old sheet first through
 * rebuildSheetIfShown. Making a sheet resets the two per-sheet flags, m_settled and
 * m_importFailed; settleIfDone then queues the event at once, or waits for styleSheetImportEnded
 * to call it again. Removal from the document drops the sheet and queues nothing.
 */
#include "core/html/HTMLStyleElement.h"

#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/page/BrowsingContext.h"
#include "core/style/StyleResolver.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

namespace Quendril {

HTMLStyleElement::HTMLStyleElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
    // childInserted is called only on nodes with this flag; without it, text added after parsing
    // would not rebuild the sheet.
    setFlag(ListensToInsertions);
}

bool HTMLStyleElement::disabled() const
{
    return m_sheet.sheet() && m_sheet.sheet()->isDisabled();
}

void HTMLStyleElement::setDisabled(bool disabled)
{
    CSSStyleSheet* sheet = m_sheet.sheet();
    // Setting the value it already has ends here, which spares the full style update below.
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

void HTMLStyleElement::createSheet()
{
    // While the parser is still adding children no sheet is made from half the text;
    // finishParsingChildren calls again for the whole.
    if (hasFlag(ParsingChildren))
        return;
    m_sheet.create(this, StyleElementSheet::CheckContentSecurityPolicy);
    // These two belong to the new sheet. m_loadEventFired is left alone, so a rebuilt sheet does
    // not queue a second "load".
    m_settled = false;
    m_importFailed = false;
    if (!m_sheet.sheet()) {
        // Refused by the security policy.
        m_settled = true;
        queueEvent("error");
        return;
    }
    settleIfDone();
}

void HTMLStyleElement::settleIfDone()
{
    CSSStyleSheet* sheet = m_sheet.sheet();
    if (m_settled || !sheet || sheet->hasLoadingImports())
        return;
    m_settled = true;
    // One failed import decides the event. Unlike "load", "error" can be queued again for each
    // sheet made later.
    if (m_importFailed) {
        queueEvent("error");
    } else if (!m_loadEventFired) {
        m_loadEventFired = true;
        queueEvent("load");
    }
}

void HTMLStyleElement::queueEvent(const char* type)
{
    enqueueEvent(new Event(executionContext(), AtomicString::createAtomicString(type)));
}

void HTMLStyleElement::styleSheetImportEnded(bool failed)
{
    // The failure is only noted here: if the first of two imports fails, "error" waits until the
    // second has ended.
    if (failed)
        m_importFailed = true;
    settleIfDone();
}

void HTMLStyleElement::didConnect()
{
    HTMLElement::didConnect();
    if (isInShownDocument())
        createSheet();
}

void HTMLStyleElement::willBeRemovedFromDocument()
{
    HTMLElement::willBeRemovedFromDocument();
    m_sheet.remove();
}

void HTMLStyleElement::rebuildSheetIfShown()
{
    // Changes made out of view need no work, as didConnect builds the sheet from the text present
    // then.
    if (!isInShownDocument())
        return;
    m_sheet.remove();
    createSheet();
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
        createSheet();
}

} // namespace Quendril
