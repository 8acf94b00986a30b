// The resources of a computed style: the images its backgrounds, border,
// list marker and masks name, and the Font of its font description.
#include "core/style/ComputedStyle.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/PseudoElement.h"
#include "core/dom/RareNodeMembers.h"
#include "core/loader/ImageResource.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/style/BackgroundImageResourceClient.h"
#include "core/style/BackgroundLayerList.h"
#include "platform/canvas/font/Font.h"
#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <cstdlib>

namespace Quendril {

// A null slot and a slot without a resource both give null, so loadResources can pass the image of
// a previous border here without testing it first.
NativeImageData* BorderData::decodedImage(const BorderImageData* slot)
{
    if (!slot || !slot->imageResource)
        return nullptr;
    return StyleImageValue::imageData(slot->imageResource);
}

// Marks for a new frame everything that the finished image can show on: the element, its pseudo
// elements and, for html and body, the root. A client whose element is null does nothing.
void BackgroundImageResourceClient::didLoadFinished(Resource*)
{
    if (!m_element)
        return;
    m_element->setNeedsFrameUpdate();
    // A background on html or body can be painted on the canvas of the whole page, so the update
    // must also reach the html element, or the document itself when it has no html element.
    if (m_element->isHTMLHtmlElement() || m_element->isHTMLBodyElement()) {
        Document* document = m_element->document();
        if (Element* html = document ? document->htmlElement() : nullptr)
            html->setNeedsFrameUpdate();
        else if (document)
            document->setNeedsFrameUpdate();
    }
    // The loop relies on the pseudo kinds from FirstLine to After having consecutive values; a
    // kind added outside that range would not be updated here.
    for (uint32_t kind = ComputedStyle::FirstLine; kind <= ComputedStyle::After; ++kind) {
        if (PseudoElement* pseudo = m_element->pseudoElement(kind))
            pseudo->setNeedsFrameUpdate();
    }
}

namespace {

// One image place of the style: the resource of the previous style's same
// place is taken when its address is the same; otherwise a new request.
ImageResource* loadImage(Element* element, String* address, ImageResource* previous, bool previousUsable)
{
    Document* document = element ? element->document() : nullptr;
    // With no address, document or loader the result is null, and the callers then leave the
    // resource already in the style as it is.
    if (!address || address->isEmpty() || !document || !document->resourceLoader())
        return nullptr;
    ExecutionContext* context = document->executionContext();
    // The base URL of the context comes first; the document's own URL is used only when there is
    // no context.
    ResourceURL* base = context ? context->baseURL() : document->url();
    auto* url = new ResourceURL(address, base ? base->urlString() : nullptr);
    ResourceLoader* loader = document->resourceLoader();
    // The comparison is made on resolved addresses, so the same relative address under a changed
    // base is not mistaken for the same image. A resource that is taken over gets no new client
    // and no new request.
    if (previous && previousUsable && previous->url() && previous->url()->urlString()->equals(url->urlString())) {
        loader->touchCachedResource(previous);
        return previous;
    }
    ImageResource* resource = loader->createImageResource(url);
    resource->setFlags(static_cast<uint8_t>(resource->flags() & ~1u));
    // The client is added before the request goes out, so that a load which finishes early still
    // reaches the element.
    resource->addResourceClient(new BackgroundImageResourceClient(resource, element));
    auto* request = new RequestData();
    request->url = url;
    if (document->url())
        request->referrer = new ReferrerURL(*document->url());
    request->destination = DestinationImage;
    resource->request(request, true);
    return resource;
}

// Loads the url images of the background layers and, in a second call, of the mask layers. Images
// of another kind, and those that loadImage gives null for, keep their slot unchanged.
void loadLayerImages(Element* element, BackgroundLayerList* layers, const BackgroundLayerList* previous)
{
    if (!layers)
        return;
    // Both counts bound the loop, since the list can hold more images than layers or the other way
    // round: with three images and two layers, only images 0 and 1 are loaded.
    for (size_t i = 0; i < layers->imageCount() && i < layers->layerCount(); ++i) {
        StyleImageValue* image = layers->image(i);
        if (!image || image->kind() != StyleImageValue::Url)
            continue;
        // Old and new images are paired by index, so an image that moved from layer 0 to layer 1
        // is not taken from the previous style but goes through the loader.
        ImageResource* candidate = previous ? previous->imageResource(i) : nullptr;
        if (ImageResource* resource = loadImage(element, image->url(), candidate, true))
            layers->setImageResource(resource, i);
    }
}

} // namespace

// Fills in the resources that this style names, taking them over from previousStyle where the
// address is unchanged. previousStyle may be null, and then each image goes through the loader.
void ComputedStyle::loadResources(Element* element, ComputedStyle* previousStyle)
{
    loadLayerImages(element, backgroundData(), previousStyle ? previousStyle->backgroundData() : nullptr);

    // The border image is reused only once its previous resource decoded.
    if (auto* border = rareRecord<BorderData>(RareDataKind::Border)) {
        if (border->image && border->image->source && !border->image->source->isEmpty()) {
            auto* previousBorder = previousStyle ? previousStyle->rareRecord<BorderData>(RareDataKind::Border) : nullptr;
            ImageResource* candidate = previousBorder && previousBorder->image ? previousBorder->image->imageResource : nullptr;
            bool decoded = previousBorder && BorderData::decodedImage(previousBorder->image);
            // ensureBorder and ensureImage are called only once there is a resource to store, so a
            // failed load does not touch the border record.
            if (ImageResource* resource = loadImage(element, border->image->source, candidate, decoded))
                BorderData::ensureImage(ensureBorder()->image)->imageResource = resource;
        }
    }

    if (m_sharedData && !m_sharedData->m_listStyleImageURL->isEmpty()) {
        ImageResource* candidate = previousStyle ? previousStyle->listStyleImage() : nullptr;
        ImageResource* resource = loadImage(element, m_sharedData->m_listStyleImageURL, candidate, true);
        // A unique copy of the shared data is asked for only when the resource really changes;
        // writing without it would change the image for other users of that data.
        if (resource && resource != m_sharedData->m_listStyleImage)
            ensureUniqueSharedData()->m_listStyleImage = resource;
    }

    loadLayerImages(element, maskLayers(), previousStyle ? previousStyle->maskLayers() : nullptr);

    loadFont(element, false);
}

// Maps the stored weight keyword to a class from 1 to 9, a hundredth of the CSS weight: 4 gives 1,
// 9 gives 6 and 12 gives 9.
uint8_t ComputedStyle::fontWeightClass(uint32_t fontWeight)
{
    switch (fontWeight) {
    case 0:
        return 4;
    case 1:
        return 7;
    case 4:
    case 5:
    case 6:
        return static_cast<uint8_t>(fontWeight - 3);
    case 8:
    case 9:
        return static_cast<uint8_t>(fontWeight - 3);
    case 11:
    case 12:
        return static_cast<uint8_t>(fontWeight - 3);
    default:
        // 400 and 700 are stored as normal and bold; bolder and lighter are
        // resolved before they are stored.
        QUENDRIL_LOG_ERROR("RELEASE_ASSERT_NOT_REACHED");
        std::abort();
    }
}

namespace {

// Families are compared by pointer and in order. Equal names held in different String objects
// count as different, which costs a font lookup but never shares a wrong font.
bool sameFamilies(const FontFamilyList* a, const FontFamilyList* b)
{
    if (a == b)
        return true;
    if (!a || !b || a->count != b->count)
        return false;
    for (uint64_t i = 0; i < a->count; ++i) {
        if (a->families[i] != b->families[i])
            return false;
    }
    return true;
}

} // namespace

void ComputedStyle::loadFont(Element* element, bool widenLetterSpacing)
{
    // The used size: every length in ems, line heights and text overflow
    // follow the size the text is measured and drawn at.
    float size = clampedFontSize(m_fontSize.toPixelValueForFontSize(element));
    // The computed pixel size replaces the specified one, so the parent test below can compare
    // plain numbers, and children see a fixed size.
    m_fontSize = Length(size, Length::Fixed);
    uint8_t weight = fontWeightClass(fontWeight());

    Node* parent = element ? element->parentNode() : nullptr;
    if (const ComputedStyle* parentStyle = parent ? parent->computedStyle() : nullptr) {
        // The parent's font is shared only when each input listed here agrees, which saves a
        // lookup for the many elements that just inherit their font. A new input to the font
        // selection must be added to this test.
        if (parentStyle->m_font && parentStyle->m_fontSize.isFixed() && parentStyle->m_fontSize.value() == size
            && parentStyle->fontStyle() == fontStyle() && parentStyle->fontWeight() == fontWeight()
            && parentStyle->letterSpacing() == letterSpacing() && sameFamilies(parentStyle->m_fontFamily, m_fontFamily)) {
            m_font = parentStyle->m_font;
            return;
        }
    }

    Document* document = element ? element->document() : nullptr;
    FontSelector* selector = document ? document->fontSelector() : nullptr;
    if (!selector)
        return;
    float spacing = 0;
    if (m_sharedData) {
        const Length& letterSpacing = m_sharedData->m_letterSpacing;
        // A letter spacing that is not fixed counts as 0 unless the caller sets
        // widenLetterSpacing.
        if (widenLetterSpacing || letterSpacing.isFixed())
            spacing = letterSpacing.value();
    }
    static String* const noFamilies[1] = { nullptr };
    m_font = static_cast<Font*>(selector->loadFont(m_fontFamily ? m_fontFamily->families : noFamilies,
        m_fontFamily ? m_fontFamily->count : 0, static_cast<uint8_t>(fontStyle()), weight, 0, size, spacing));
}

} // namespace Quendril
