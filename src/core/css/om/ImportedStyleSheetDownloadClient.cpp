#include "core/css/om/ImportedStyleSheetDownloadClient.h"

#include "core/css/om/CSSStyleSheet.h"
#include "core/css/om/StyleRule.h"
#include "core/dom/Document.h"
#include "core/dom/Node.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/loader/StyleSheetResponse.h"
#include "core/loader/TextResource.h"
#include "core/page/BrowsingContext.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

ImportedStyleSheetDownloadClient::ImportedStyleSheetDownloadClient(
    TextResource* resource, StyleRuleImport* rule, Document* document)
    : m_resource(resource)
    , m_importRule(rule)
    , m_document(document)
{
    if (m_document)
        m_document->increasePendingStyleSheetCount();
}

void ImportedStyleSheetDownloadClient::didLoadFinished(Resource*)
{
    m_importRule->sheetLoaded(m_resource);
    release();
}

void ImportedStyleSheetDownloadClient::didLoadFailed(Resource*)
{
    m_importRule->sheetFailed(m_resource);
    release();
}

void ImportedStyleSheetDownloadClient::release()
{
    if (m_counted && m_document)
        m_document->decreasePendingStyleSheetCount();
    m_counted = false;
}

namespace {

// The document whose view shows the element that the sheet belongs to
// (through its chain of imports); null for any other sheet.
Node* importShownOwner(CSSStyleSheet* sheet)
{
    Node* owner = sheet ? sheet->importingOwnerNode() : nullptr;
    if (!owner || !owner->isInRenderedDocument())
        return nullptr;
    Document* document = owner->ownerDocument();
    return document && document->resourceLoader() ? owner : nullptr;
}

void importedSheetsChanged(Node* owner)
{
    if (StyleResolver* resolver = owner->styleResolver())
        resolver->setSheetsChanged();
    // The imported rules may match any element: every style is computed
    // again.
    if (BrowsingContext* context = owner->ownerDocument()->browsingContext())
        context->setNeedsFullStyleUpdate();
}

} // namespace

void StyleRuleImport::requestSheet()
{
    Node* owner = importShownOwner(m_parentStyleSheet);
    if (!owner)
        return;
    dropSheet();
    ResourceURL* base = m_parentStyleSheet->baseURL();
    auto* url = new ResourceURL(m_href, base ? base->urlString() : nullptr);
    if (!url->isValid())
        return;
    // The content security policy's style-src check joins here.
    if (!m_parentStyleSheet->mayImport(url->urlString()))
        return;
    Document* document = owner->ownerDocument();
    TextResource* resource = document->resourceLoader()->createTextResource(url, String::emptyString);
    m_resource = resource;
    resource->addResourceClient(new ImportedStyleSheetDownloadClient(resource, this, document));
    auto* data = new RequestData();
    data->url = url;
    if (document->url())
        data->referrer = new ReferrerURL(*document->url(), ReferrerPolicyNoReferrer);
    data->destination = DestinationStyle;
    resource->request(data, true);
}

void StyleRuleImport::dropSheet()
{
    if (TextResource* resource = m_resource) {
        m_resource = nullptr;
        resource->cancel();
    }
    if (!m_styleSheet)
        return;
    CSSStyleSheet* sheet = m_styleSheet;
    m_styleSheet = nullptr;
    sheet->dropImports();
    if (Node* owner = importShownOwner(m_parentStyleSheet))
        importedSheetsChanged(owner);
}

void StyleRuleImport::sheetLoaded(TextResource* resource)
{
    if (resource != m_resource)
        return;
    m_resource = nullptr;
    // A rule taken out of its sheet, or a sheet whose element left the
    // page, drops the late result.
    Node* owner = importShownOwner(m_parentStyleSheet);
    if (!owner)
        return;
    Document* document = owner->ownerDocument();
    if (!isUsableStyleSheetResponse(resource, document)) {
        owner->styleSheetImportEnded(true);
        return;
    }
    auto* sheet = new CSSStyleSheet(document, resource->text(), resource->url()->urlString());
    // Linked before parsing: nested imports find the page and their chain.
    sheet->setImportedBy(this);
    sheet->setOriginClean(resource->isCORSSameOrigin(document->executionContext()));
    m_styleSheet = sheet;
    sheet->parseIfNeeded();
    importedSheetsChanged(owner);
    // After parsing: the owner sees the imports this sheet started.
    owner->styleSheetImportEnded(false);
}

void StyleRuleImport::sheetFailed(TextResource* resource)
{
    if (resource != m_resource)
        return;
    m_resource = nullptr;
    if (Node* owner = importShownOwner(m_parentStyleSheet))
        owner->styleSheetImportEnded(true);
}

} // namespace Quendril
