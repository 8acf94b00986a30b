/*
 * Keeps the font faces a document declares and finds the one that suits a requested family, style
 * and weight. Registering a rule picks one of its sources and stores an entry for it; entries with
 * the same resolved address share one font resource. Downloads are normally put off until a match
 * needs the font, though the view can ask for them at registration. Both paths go through the same
 * request function, which sends each resource's request at most once. Text can therefore ask for a
 * match repeatedly while the font is still loading.
 */
#include "core/style/DocumentFontFaces.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/values/FontFaceSrcData.h"
#include "core/dom/Document.h"
#include "core/loader/FontResource.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/style/WebFontLoadChecker.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

using Key = CSSStyleValuePair::KeyKind;

const CSSStyleValuePair* findPair(const CSSStyleDeclaration& declaration, Key key)
{
    for (uint32_t i = 0; i < declaration.length(); ++i) {
        if (declaration.pairAt(i).key() == key)
            return &declaration.pairAt(i);
    }
    return nullptr;
}

// The pair stores its pointer as an integer, and nothing is checked here: the caller must have
// tested valueKind for the matching type first.
template<typename T> T* payload(const CSSStyleValuePair& pair)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(pair.value));
}

bool sameString(String* a, String* b)
{
    return a == b || (a && b && a->equals(b));
}

} // namespace

DocumentFontFaces::DocumentFontFaces(Document* document)
    : m_document(document)
{
}

// Keywords 4 to 12 map to classes 1 to 9, so 7 gives 4 and 10 gives 7. Unlike
// ComputedStyle::fontWeightClass, this accepts any number and treats an unknown one as normal, 4.
uint8_t DocumentFontFaces::weightClass(uint32_t keyword)
{
    switch (keyword) {
    case 0:
        return 4;
    case 1:
        return 7;
    case 2:
        return 2;
    case 3:
        return 3;
    default:
        return keyword >= 4 && keyword <= 12 ? static_cast<uint8_t>(keyword - 3) : 4;
    }
}

// A rule without a family name or without at least one source is ignored. baseURL may be null; the
// document's URL then takes its place.
void DocumentFontFaces::registerFontFace(const CSSStyleDeclaration& declaration, ResourceURL* baseURL)
{
    const CSSStyleValuePair* family = findPair(declaration, Key::FontFamily);
    const CSSStyleValuePair* sources = findPair(declaration, Key::Src);
    if (!family || family->valueKind != CSSStyleValuePair::kPlainString || !sources
        || sources->valueKind != CSSStyleValuePair::kFontFaceSources)
        return;
    String* familyName = payload<String>(*family);
    auto* list = payload<FontFaceSrcData>(*sources);
    if (!familyName || !list || !list->size())
        return;

    // The has flags record whether the rule named a style or weight at all. matchWebFont gives
    // points only for named ones, so the defaults set here never count as a match.
    FontFaceEntry key {};
    key.weightClass = 4;
    if (const CSSStyleValuePair* style = findPair(declaration, Key::FontStyle)) {
        if (style->valueKind == CSSStyleValuePair::kFontStyle) {
            key.fontStyle = static_cast<int32_t>(style->keywordValue());
            key.hasFontStyle = 1;
        }
    }
    if (const CSSStyleValuePair* weight = findPair(declaration, Key::FontWeight)) {
        if (weight->valueKind == CSSStyleValuePair::kFontWeight) {
            key.weightClass = weightClass(weight->keywordValue());
            key.hasFontWeight = 1;
        }
    }
    key.family = familyName;

    // The source used: url() before local(), among urls the higher format
    // number first (woff 7 down to svg 2), locals in list order.
    const FontFaceSrcData::Source* chosen = nullptr;
    for (uint64_t i = 0; i < list->size(); ++i) {
        const FontFaceSrcData::Source& source = list->at(i);
        if (!chosen) {
            chosen = &source;
            continue;
        }
        bool url = source.type == FontFaceSrcData::URL;
        bool chosenURL = chosen->type == FontFaceSrcData::URL;
        // A source replaces the chosen one only with a strictly higher format, so of two urls with
        // equal formats the earlier stays.
        if (url && (!chosenURL || source.format > chosen->format))
            chosen = &source;
    }
    auto sameKey = [&key](const FontFaceEntry& entry) {
        return entry.isLocal == key.isLocal && entry.hasFontStyle == key.hasFontStyle
            && entry.hasFontWeight == key.hasFontWeight && entry.fontStyle == key.fontStyle
            && entry.weightClass == key.weightClass && sameString(entry.family, key.family);
    };

    // chosen cannot be null here, since an empty list has already returned.
    if (chosen->type != FontFaceSrcData::URL) {
        key.isLocal = 1;
        for (const FontFaceEntry& entry : m_entries) {
            // The same rule can be registered again; an entry that is already there must not
            // announce a font change.
            if (sameKey(entry) && sameString(static_cast<String*>(entry.source), chosen->text))
                return;
        }
        key.source = chosen->text;
        m_entries.push_back(key);
        fontsChanged();
        return;
    }

    // Without any base the address is used as written.
    String* base = baseURL && baseURL->isValid() ? baseURL->baseURL()
        : m_document->url()                      ? m_document->url()->baseURL()
                                                 : nullptr;
    String* resolved = base ? ResourceURL::resolve(base, chosen->text) : chosen->text;
    FontResource* resource = nullptr;
    // One resource per resolved address: two rules that name the same file share one download, and
    // entries can later be compared by resource pointer.
    for (FontResource* existing : m_resources) {
        if (sameString(existing->url()->urlString(), resolved)) {
            resource = existing;
            break;
        }
    }
    if (!resource) {
        resource = m_document->resourceLoader()->createFontResource(ResourceURL::create(resolved));
        // The client is added only when the resource is created, so reusing it for another rule
        // does not add a second one.
        resource->addResourceClient(new WebFontLoadChecker(resource, familyName));
        m_resources.push_back(resource);
    }
    key.source = resource;
    bool present = false;
    for (const FontFaceEntry& entry : m_entries) {
        if (sameKey(entry) && entry.source == resource) {
            present = true;
            break;
        }
    }
    if (!present) {
        m_entries.push_back(key);
        fontsChanged();
    }
    BrowsingContext* context = m_document->browsingContext();
    WebView* view = context ? context->webView() : nullptr;
    // Done even if the entry was already present; requestFont ignores a resource that has been
    // requested before.
    if (view && view->needsDownloadWebFontsEarly())
        requestFont(resource);
}

// Sends the request only for an untouched resource. One that is loading, finished or failed is
// left alone, so a failed font is not asked for again at each match.
void DocumentFontFaces::requestFont(FontResource* resource)
{
    if (resource->state() != Resource::Created || resource->hasFlag(Resource::Requested))
        return;
    auto* data = new RequestData();
    data->url = resource->url();
    if (ResourceURL* url = m_document->url())
        data->referrer = new ReferrerURL(*url);
    data->destination = DestinationFont;
    resource->request(data, true);
}

// Chooses the best entry of the family and, for a downloadable one, starts its load. Without an
// entry of that family the default Match is returned.
WebFontSource::Match DocumentFontFaces::matchWebFont(const std::string& family, uint8_t style, uint8_t weight)
{
    Match match;
    const FontFaceEntry* best = nullptr;
    int bestScore = 0;
    for (const FontFaceEntry& entry : m_entries) {
        if (!entry.family || !entry.family->equalsWithoutCase(family.data(), family.size()))
            continue;
        // The family alone scores 1, and a named style and weight that agree add 1 each. For a
        // bold request, a rule naming bold scores 2 and one without a weight 1. A rule that
        // disagrees stays eligible, so a family with one face still serves all requests.
        int score = 1;
        if (entry.hasFontStyle && entry.fontStyle == style)
            ++score;
        if (entry.hasFontWeight && entry.weightClass == weight)
            ++score;
        // Strictly greater, so on a tie the entry registered first wins.
        if (score > bestScore) {
            best = &entry;
            bestScore = score;
        }
    }
    if (!best)
        return match;
    // isLocal tells what source points to: the String of a local name or a FontResource. The casts
    // below depend on it.
    if (best->isLocal) {
        match.kind = Match::Local;
        match.localName = FontSelector::foldFamily(static_cast<String*>(best->source));
        return match;
    }
    auto* resource = static_cast<FontResource*>(best->source);
    requestFont(resource);
    match.kind = Match::Downloaded;
    // The state is read after requestFont, so a change made by the request is already seen. A
    // failed or canceled load leaves neither a face nor the pending mark, so the caller need not
    // wait for it.
    match.face = resource->state() == Resource::Finished ? resource->fontFace() : nullptr;
    match.pending = !match.face && resource->state() != Resource::Failed && resource->state() != Resource::Canceled;
    return match;
}

} // namespace Quendril
