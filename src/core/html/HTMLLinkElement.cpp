/*
 * Turns a link element's attributes into one applied style sheet. Connection and attribute changes
 * lead to updateLink, which either drops the current sheet or starts a load through
 * loadStyleSheet; the load's client then reports to styleSheetLoaded or styleSheetFailed. Two
 * fields carry the state: m_resource is the load in flight and m_sheet the sheet in force, and a
 * new load clears both first. Because a report can arrive for a load that has since been replaced,
 * both report methods compare its resource with m_resource before they change anything.
 */
#include "core/html/HTMLLinkElement.h"

#include "core/css/media/MediaQuery.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/DOMTokenList.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/loader/CrossOriginAttribute.h"
#include "core/loader/ElementResourceClient.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/loader/StyleSheetResponse.h"
#include "core/loader/TextResource.h"
#include "core/page/BrowsingContext.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

// Hears the end of one sheet load: hands it to the element, fires the
// element's "load" or "error" on a later turn of the loop, and gives back
// the pending-sheet count it took from the element's document exactly once,
// also when the load is canceled.
class StyleSheetDownloadClient final : public ResourceClient {
public:
    StyleSheetDownloadClient(TextResource* resource, HTMLLinkElement* element, Document* document)
        : m_resource(resource)
        , m_element(element)
        , m_document(document)
        , m_events(new ElementResourceClient(resource, element, element->ownerDocument(), false))
    {
        // The count is taken from the document passed in and given back through the same pointer,
        // so the two stay paired even if the element's ownerDocument() changes during the load.
        if (m_document)
            m_document->increasePendingStyleSheetCount();
    }

    void didLoadFinished(Resource* resource) override
    {
        // A load that finished can still be unusable as a style sheet; it then takes the failure
        // path, and the page sees an "error" event.
        bool usable = isUsableStyleSheetResponse(resource, m_element->ownerDocument());
        if (usable)
            m_element->styleSheetLoaded(m_resource);
        else
            m_element->styleSheetFailed(m_resource);
        // The count drops only after the element has taken over the sheet; the other way round,
        // painting could resume without the new rules.
        release();
        if (usable)
            m_events->didLoadFinished(resource);
        else
            m_events->didLoadFailed(resource);
    }
    void didLoadFailed(Resource* resource) override
    {
        m_element->styleSheetFailed(m_resource);
        release();
        m_events->didLoadFailed(resource);
    }
    void didLoadCanceled(Resource*) override { release(); }

private:
    void release()
    {
        if (m_counted && m_document)
            m_document->decreasePendingStyleSheetCount();
        m_counted = false;
    }

    TextResource* m_resource;
    HTMLLinkElement* m_element;
    Document* m_document;
    ElementResourceClient* m_events;
    bool m_counted { true };
};

// Matches only plain attributes: a prefixed or namespaced one such as xlink:href isn't taken for
// href.
bool isLinkAttribute(const QualifiedName& name, const char* localName)
{
    return !name.prefix() && !name.namespaceURI() && name.localName()->equals(localName);
}

// The document's own URL is used only when there is no execution context. With a context whose
// base URL is null, the result is null too.
String* linkDocumentBase(Document* document)
{
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    ResourceURL* base = context ? context->baseURL() : (document ? document->url() : nullptr);
    return base ? base->urlString() : nullptr;
}

} // namespace

HTMLLinkElement::HTMLLinkElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

String* HTMLLinkElement::href() const
{
    String* base = linkDocumentBase(ownerDocument());
    String* value = getAttribute("href");
    if (!value)
        return base ? base : String::emptyString;
    return (new ResourceURL(value, base))->urlString();
}

DOMTokenList* HTMLLinkElement::relList()
{
    if (!m_relList)
        m_relList = new DOMTokenList(this, plainName("rel"));
    return m_relList;
}

ResourceURL* HTMLLinkElement::hrefURL() const
{
    String* value = getAttribute("href");
    if (!value)
        return nullptr;
    return new ResourceURL(value, linkDocumentBase(ownerDocument()));
}

bool HTMLLinkElement::disabled() const { return m_sheet && m_sheet->isDisabled(); }

void HTMLLinkElement::setDisabled(bool disabled)
{
    // Skipping an unchanged state avoids a full restyle. While the sheet is still loading there is
    // nothing to switch; styleSheetLoaded looks at the disabled attribute when the sheet arrives.
    if (!m_sheet || m_sheet->isDisabled() == disabled)
        return;
    m_sheet->setDisabled(disabled);
    if (m_sheetResolver)
        m_sheetResolver->setSheetsChanged();
    restyleDocument();
}

void HTMLLinkElement::didConnect()
{
    HTMLElement::didConnect();
    updateLink();
}

void HTMLLinkElement::willBeRemovedFromDocument()
{
    HTMLElement::willBeRemovedFromDocument();
    removeStyleSheet();
}

void HTMLLinkElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (isLinkAttribute(name, "type") || isLinkAttribute(name, "rel")) {
        updateLink();
    } else if (isLinkAttribute(name, "href") || isLinkAttribute(name, "media")) {
        // Writing the same href or media again keeps the sheet: "a.css" replaced by "a.css" leaves
        // changed false and starts no load. A real media change loads again, since media is read
        // only in styleSheetLoaded.
        bool changed = attributeAdded || attributeRemoved || !oldValue || !newValue || !oldValue->equals(newValue);
        if (changed)
            updateLink();
    } else if (isLinkAttribute(name, "crossorigin")) {
        normalizeCrossOriginAttribute(this, oldValue, newValue, attributeAdded, attributeRemoved);
    } else if (isLinkAttribute(name, "disabled")) {
        // The attribute disables the sheet: pages switch themes by setting
        // the links' disabled property, which reflects it.
        setDisabled(!attributeRemoved && newValue);
    }
}

void HTMLLinkElement::updateLink()
{
    if (!isConnected() || !isInRenderedDocument()) {
        removeStyleSheet();
        return;
    }
    String* type = getAttribute("type");
    // A missing or empty type counts as CSS, and lower-casing lets "Text/CSS" pass.
    if (type && !type->isEmpty() && !type->toLowerCaseASCII()->equals("text/css")) {
        removeStyleSheet();
        return;
    }
    String* href = getAttribute("href");
    String* rel = getAttribute("rel");
    if (!href || href->isEmpty() || !rel) {
        removeStyleSheet();
        return;
    }
    StringVector tokens;
    rel->splitBySpace(tokens);
    // A rel of "icon stylesheet" matches on its second token. The return at the first match keeps
    // a repeated token from starting a second load.
    for (String* token : tokens) {
        if (token->equals("stylesheet")) {
            loadStyleSheet(href);
            return;
        }
    }
    removeStyleSheet();
}

void HTMLLinkElement::removeStyleSheet()
{
    if (TextResource* resource = m_resource) {
        // Cleared before the cancel, so a report made from within cancel() no longer matches
        // m_resource and is ignored.
        m_resource = nullptr;
        resource->cancel();
    }
    if (!m_sheet)
        return;
    CSSStyleSheet* sheet = m_sheet;
    m_sheet = nullptr;
    sheet->dropImports();
    if (m_sheetResolver) {
        // Invalidation runs while the sheet is still registered with the resolver, just as
        // styleSheetLoaded invalidates only after addSheet.
        m_sheetResolver->invalidateForSheet(sheet, StyleResolver::SheetChange::Removed);
        m_sheetResolver->removeSheet(sheet);
    }
    m_sheetResolver = nullptr;
}

void HTMLLinkElement::loadStyleSheet(String* href)
{
    // The old sheet goes first, so each early return below leaves the element without a sheet
    // rather than with one from the former href.
    removeStyleSheet();
    Document* document = ownerDocument();
    ResourceLoader* loader = document ? document->resourceLoader() : nullptr;
    if (!loader)
        return;
    auto* url = new ResourceURL(href, linkDocumentBase(document));

    int32_t policy = document->referrerPolicy() < 0 ? ReferrerPolicyEmpty : document->referrerPolicy();
    if (String* attribute = getAttribute("referrerpolicy"))
        policy = parseReferrerPolicy(attribute);
    String* rel = getAttribute("rel");
    if (rel && rel->equalsWithoutCase("noreferrer"))
        policy = ReferrerPolicyNoReferrer;
    // Checked before the client exists: a refused URL takes no pending count and fires no event
    // from here.
    if (!document->executionContext()->contentSecurityPolicy()->allowNonceOrSource(
            ContentSecurityPolicy::StyleSrc, getAttribute("nonce"), url))
        return;

    TextResource* resource = loader->createTextResource(url, String::emptyString);
    // The field and the client are both in place before request() below, so a load that ends at
    // once still finds its match in styleSheetLoaded.
    m_resource = resource;
    resource->addResourceClient(new StyleSheetDownloadClient(resource, this, document));

    auto* data = new RequestData();
    data->url = url;
    if (document->url())
        data->referrer = new ReferrerURL(*document->url(), static_cast<ReferrerPolicy>(policy));
    data->destination = DestinationStyle;
    data->syncMode = RequestSyncModeAsynchronous;
    applyCrossOriginAttribute(this, data);
    resource->request(data, true);
}

void HTMLLinkElement::styleSheetLoaded(TextResource* resource)
{
    if (resource != m_resource)
        return;
    m_resource = nullptr;
    Document* document = ownerDocument();
    auto* sheet = new CSSStyleSheet(document, resource->text(), resource->url()->urlString());
    // The owner comes first: imports load for sheets of shown elements.
    sheet->setOwnerNode(this);
    // Another origin's sheet applies, but its rules stay its own.
    sheet->setOriginClean(document && resource->isCORSSameOrigin(document->executionContext()));
    String* media = getAttribute("media");
    if (media && media->length())
        sheet->setMedia(ParsedMediaQueryList::parse(document, media));
    sheet->parseIfNeeded();
    if (getAttribute("disabled"))
        sheet->setDisabled(true);
    m_sheet = sheet;
    // Without a resolver the sheet is still kept in m_sheet, and removeStyleSheet later skips the
    // resolver steps.
    m_sheetResolver = styleResolver();
    if (m_sheetResolver) {
        m_sheetResolver->addSheet(sheet);
        m_sheetResolver->invalidateForSheet(sheet, StyleResolver::SheetChange::Added);
    }
}

void HTMLLinkElement::restyleDocument()
{
    // A sheet's rules may match any element: every style is computed again.
    if (BrowsingContext* context = ownerDocument() ? ownerDocument()->browsingContext() : nullptr)
        context->setNeedsFullStyleUpdate();
}

void HTMLLinkElement::styleSheetFailed(TextResource* resource)
{
    // A failed older load must not clear a newer one. m_sheet needs no reset, because
    // loadStyleSheet removed the previous sheet before this load began.
    if (resource == m_resource)
        m_resource = nullptr;
}

} // namespace Quendril
