#include "core/html/HTMLStyleElement.h"

#include "core/css/media/MediaQuery.h"
#include "core/css/media/MediaQueryEvaluator.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Text.h"
#include "core/page/BrowsingContext.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

HTMLStyleElement::HTMLStyleElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
    setFlag(ListensToInsertions);
}

bool HTMLStyleElement::disabled() const
{
    return m_sheet && m_sheet->isDisabled();
}

void HTMLStyleElement::setDisabled(bool disabled)
{
    if (!m_sheet || m_sheet->isDisabled() == disabled)
        return;
    m_sheet->setDisabled(disabled);
    if (m_sheetResolver)
        m_sheetResolver->setSheetsChanged();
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
        createSheet();
}

void HTMLStyleElement::willBeRemovedFromDocument()
{
    HTMLElement::willBeRemovedFromDocument();
    removeSheet();
}

void HTMLStyleElement::rebuildSheetIfShown()
{
    if (!isInShownDocument())
        return;
    removeSheet();
    createSheet();
}

void HTMLStyleElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // A new media condition makes a new sheet.
    if (!name.prefix() && !name.namespaceURI() && name.localName()->equals("media") && m_sheet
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

void HTMLStyleElement::createSheet()
{
    if (hasFlag(ParsingChildren))
        return;
    if (m_sheet)
        removeSheet();
    StringBuilder text;
    for (Node* child = firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == TextNode)
            text.appendString(static_cast<Text*>(child)->data());
    }
    Document* document = ownerDocument();
    String* source = text.finalize();
    // A refused style element keeps no sheet.
    if (document && !document->executionContext()->contentSecurityPolicy()->allowInline(
            ContentSecurityPolicy::StyleSrc, source, getAttribute("nonce")))
        return;
    auto* sheet = new CSSStyleSheet(document, source);
    sheet->setOwnerNode(this);
    sheet->parseIfNeeded();
    String* media = getAttribute("media");
    if (media && media->length())
        sheet->setMedia(ParsedMediaQueryList::parse(document, media));
    m_sheet = sheet;
    m_sheetResolver = styleResolver();
    if (m_sheetResolver) {
        m_sheetResolver->addSheet(sheet);
        m_sheetResolver->invalidateForSheet(sheet, StyleResolver::SheetChange::Added);
    }
}

void HTMLStyleElement::removeSheet()
{
    if (!m_sheet)
        return;
    m_sheet->dropImports();
    if (m_sheetResolver) {
        m_sheetResolver->invalidateForSheet(m_sheet, StyleResolver::SheetChange::Removed);
        m_sheetResolver->removeSheet(m_sheet);
    }
    m_sheet = nullptr;
    m_sheetResolver = nullptr;
}

} // namespace Quendril
