/*
 * Turns the presentation attributes of SVG elements into style and marks what a change of them
 * makes stale. Two constant tables drive this: attributeChanged looks a name up in
 * invalidationRows and sets the marks, and the style pass reads the same attributes through
 * presentationRows and stores the parsed pairs in a declaration. A new attribute therefore needs a
 * row in both. The rows ask virtual queries of the element, so a subclass switches them on or off
 * by overriding. clipPathElement and maskElement start from the computed style and cache the
 * element they find, and attributeChanged clears those caches.
 */
#include "core/svg/SVGElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/StyleValueParsers.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/ShadowRoot.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleResolver.h"
#include "core/svg/SVGLength.h"
#include "core/svg/SVGNames.h"
#include "core/svg/SVGSVGElement.h"
#include "core/util/AtomicString.h"
#include "platform/logging/Logging.h"
#include "platform/memory/GCAllocator.h"
#include "platform/url/ResourceURL.h"

#include <string>
#include <vector>

namespace Quendril {

namespace {

using KeyKind = CSSStyleValuePair::KeyKind;

using Query = bool (SVGElement::*)() const;

// A group of attribute names that share a condition and an effect. Entries of names that a row
// leaves out are null, and the lookup skips them. Four names is the limit, so the six coordinates
// x to y2 take two rows. The condition points to a virtual member, so calling it reaches the
// subclass's override.
struct InvalidationRow {
    Query condition;
    const char* names[4];
    uint8_t effect;
};

constexpr uint8_t StyleRecalc = SVGElement::StyleRecalc;
constexpr uint8_t Repaint = SVGElement::Repaint;
constexpr uint8_t FrameUpdate = SVGElement::FrameUpdate;
constexpr uint8_t SubtreeFrameUpdate = SVGElement::SubtreeFrameUpdate;

// The presentation attributes a change of which invalidates; a name is in
// one row only.
const InvalidationRow invalidationRows[] = {
    { &SVGElement::mapsPositionAttributes, { "x", "y", "x1", "y1" }, StyleRecalc | Repaint },
    { &SVGElement::mapsPositionAttributes, { "x2", "y2" }, StyleRecalc | Repaint },
    { &SVGElement::mapsSizeAttributes, { "width", "height" }, StyleRecalc | Repaint },
    { &SVGElement::mapsFillAttributes, { "fill", "fill-opacity", "fill-rule" }, StyleRecalc | FrameUpdate },
    { &SVGElement::mapsStrokeAttributes, { "stroke", "stroke-opacity" }, StyleRecalc | FrameUpdate },
    // The miter limit changes the stroke's outline as the joins do.
    { &SVGElement::mapsStrokeAttributes, { "stroke-width", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit" },
        StyleRecalc | Repaint | FrameUpdate },
    { &SVGElement::mapsOpacityAttribute, { "opacity" }, StyleRecalc | FrameUpdate },
    { &SVGElement::acceptsClipPath, { "clip-path" }, StyleRecalc | FrameUpdate },
    { &SVGElement::isGraphicsElement, { "display" }, StyleRecalc | FrameUpdate },
    { &SVGElement::acceptsMask, { "mask", "mask-type" }, StyleRecalc | FrameUpdate },
    { &SVGElement::mapsTransformAttributes, { "transform", "transform-origin" },
        StyleRecalc | Repaint | SubtreeFrameUpdate },
};

enum class Parse : uint8_t {
    // One SVG length: negative, percentage and unitless values allowed.
    Length,
    // The words go to the property's own value parser.
    Property,
    // The transform list parser with plain numbers allowed.
    Transform,
    // transform-origin with plain numbers (user units) allowed.
    TransformOrigin,
    // One image, kept only when it is a url().
    MaskImage,
};

// How one attribute becomes one property. The property is the key stored in the finished pair, and
// for Parse::Property it also selects the value parser.
struct PresentationRow {
    Query condition;
    const char* attribute;
    KeyKind property;
    Parse parse;
};

// Pairs reach the declaration in the order of these rows, whatever the order in the markup. A name
// may stand in one row only, since the search stops at the first row that matches. The rows of
// width and height ask mapsPositionAttributes, while invalidationRows asks mapsSizeAttributes for
// them: a class that wants them as style and wants their changes noticed answers true to both.
const PresentationRow presentationRows[] = {
    { &SVGElement::mapsPositionAttributes, "x", KeyKind::X, Parse::Length },
    { &SVGElement::mapsPositionAttributes, "y", KeyKind::Y, Parse::Length },
    { &SVGElement::mapsPositionAttributes, "x1", KeyKind::X1, Parse::Length },
    { &SVGElement::mapsPositionAttributes, "y1", KeyKind::Y1, Parse::Length },
    { &SVGElement::mapsPositionAttributes, "x2", KeyKind::X2, Parse::Length },
    { &SVGElement::mapsPositionAttributes, "y2", KeyKind::Y2, Parse::Length },
    { &SVGElement::mapsPositionAttributes, "width", KeyKind::Width, Parse::Length },
    { &SVGElement::mapsPositionAttributes, "height", KeyKind::Height, Parse::Length },
    { &SVGElement::mapsFillAttributes, "fill", KeyKind::Fill, Parse::Property },
    { &SVGElement::mapsFillAttributes, "fill-rule", KeyKind::FillRule, Parse::Property },
    { &SVGElement::mapsFillAttributes, "fill-opacity", KeyKind::FillOpacity, Parse::Property },
    { &SVGElement::mapsStrokeAttributes, "stroke", KeyKind::Stroke, Parse::Property },
    { &SVGElement::mapsStrokeAttributes, "stroke-width", KeyKind::StrokeWidth, Parse::Property },
    { &SVGElement::mapsStrokeAttributes, "stroke-opacity", KeyKind::StrokeOpacity, Parse::Property },
    { &SVGElement::mapsStrokeAttributes, "stroke-linecap", KeyKind::StrokeLinecap, Parse::Property },
    { &SVGElement::mapsStrokeAttributes, "stroke-linejoin", KeyKind::StrokeLinejoin, Parse::Property },
    { &SVGElement::mapsStrokeAttributes, "stroke-miterlimit", KeyKind::StrokeMiterlimit, Parse::Property },
    { &SVGElement::mapsOpacityAttribute, "opacity", KeyKind::Opacity, Parse::Property },
    { &SVGElement::mapsTransformAttributes, "transform", KeyKind::Transform, Parse::Transform },
    { &SVGElement::mapsTransformAttributes, "transform-origin", KeyKind::TransformOrigin, Parse::TransformOrigin },
    { &SVGElement::acceptsClipPath, "clip-path", KeyKind::ClipPath, Parse::Property },
    { &SVGElement::isGraphicsElement, "display", KeyKind::Display, Parse::Property },
    { &SVGElement::acceptsMask, "mask", KeyKind::MaskImage, Parse::MaskImage },
    { &SVGElement::acceptsMask, "mask-type", KeyKind::MaskType, Parse::Property },
};
constexpr size_t presentationRowCount = sizeof(presentationRows) / sizeof(presentationRows[0]);

// The length is counted up to the terminating zero, so text must not be null. The lookup in the
// partly filled name lists tests for null before it calls this.
bool isNamed(const QualifiedName& name, const char* text)
{
    return isPlainAttribute(name, text, std::char_traits<char>::length(text));
}

// Reads one presentation attribute's text into pair; false when it does
// not parse.
bool parsePresentationValue(const PresentationRow& row, const std::string& text, Document* document,
    CSSStyleValuePair& pair)
{
    // A length is read from the raw text; the other kinds work on the token list built below.
    if (row.parse == Parse::Length)
        return parseLengthValue(text.data(), text.size(), kAllowNegative | kAllowPercentage | kAllowUnitless, pair);
    CSSValueTokenList words;
    bool keepCase = row.parse == Parse::Transform;
    tokenizeCSSValue(words, text.data(), text.size(), nullptr, 0, keepCase, false);
    switch (row.parse) {
    case Parse::Transform:
        return updateValueTransform(pair, words, true, CSSStyleValueList::CommaSpace);
    case Parse::TransformOrigin:
        return updateValueTransformOrigin(pair, words, true, document);
    case Parse::MaskImage: {
        if (!updateValueBackgroundImage(pair, words, false))
            return false;
        // The pair already holds the image list here, even when the answer turns out false, so a
        // caller may use the pair only after true. No list, two images, or a single image that is
        // not a url() are all refused, and the attribute then adds nothing.
        auto* images = reinterpret_cast<CSSStyleValueList*>(pair.value);
        return images && images->size() == 1 && images->at(0).valueKind == CSSStyleValuePair::kUrl;
    }
    default:
        // Parse::Length has returned above, so only Parse::Property arrives here.
        return updateValueForAttributeBasic(pair, document, row.property, words);
    }
}

// The nine align keywords, codes 1 to 9.
const char* const alignKeywords[] = { "xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid", "xMidYMid", "xMaxYMid",
    "xMinYMax", "xMidYMax", "xMaxYMax" };

// A text of bad markup can be long: the log shows its start.
constexpr size_t maxLoggedValueLength = 200;

} // namespace

SVGElement::SVGElement(Document* document, const QualifiedName& name)
    : Element(document, name)
{
    // Animation elements start when they are inserted under their target.
    setFlag(ListensToInsertions);
}

// ---- Attribute changes ---------------------------------------------------------

void SVGElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    // The base class runs first so that its bookkeeping is also done for the names that return
    // early below.
    Element::attributeChanged(name, oldValue, newValue, added, removed);
    if (isNamed(name, "onload")) {
        setInlineEventHandler(AtomicString::createAtomicString("load"), newValue);
        return;
    }
    if (isNamed(name, "onerror")) {
        setInlineEventHandler(AtomicString::createAtomicString("error"), newValue);
        return;
    }
    // Only the two codes are stored here and nothing is marked, because the branch returns before
    // the invalidation lookup.
    if (isSVGAttribute(name, SVGAttribute::PreserveAspectRatio)) {
        if (hasPreserveAspectRatio())
            parsePreserveAspectRatio(removed || !newValue ? String::emptyString : newValue,
                m_preserveAspectRatioAlign, m_preserveAspectRatioMeetOrSlice);
        return;
    }
    // The effect is a set of bits, and several marks can follow from one change. For transform it
    // is 1 + 2 + 8 = 11: style, repaint and the subtree update. The single frame update (4) is not
    // needed there, since the subtree walk begins with this element.
    uint8_t effect = invalidationForAttribute(name);
    if (effect & StyleRecalc)
        setNeedsStyleRecalc(0);
    if (effect & Repaint)
        setNeedsRepaint();
    if (effect & FrameUpdate)
        setNeedsFrameUpdate();
    // A new reference is looked up again on the next request.
    if (effect && isNamed(name, "clip-path"))
        m_clipPathTarget = nullptr;
    // With an effect of 0 the element does not accept masks and the old pointer stays, but
    // maskElement then returns null before it reads the cache. The clip-path test above works the
    // same way with clipPathElement.
    if (effect && (isNamed(name, "mask") || isNamed(name, "mask-type")))
        m_maskTarget = nullptr;
    if (effect & SubtreeFrameUpdate)
        setNeedsFrameUpdateInSubtree();
}

// The first row that holds the name decides. When its condition is false the result is 0 at once
// and no later row is tried, which is right only while each name stands in a single row.
uint8_t SVGElement::invalidationForAttribute(const QualifiedName& name) const
{
    for (const InvalidationRow& row : invalidationRows) {
        for (const char* text : row.names) {
            if (text && isNamed(name, text))
                return (this->*row.condition)() ? row.effect : 0;
        }
    }
    return 0;
}

// Example: "xMidYMid slice" has its first space at 8, so the align piece is "xMidYMid" (code 5)
// and the rest is "slice" (Slice). Both outputs are also inputs: a piece that is not recognised
// leaves the caller's value as it was, so they must be initialised before the call.
void SVGElement::parsePreserveAspectRatio(const String* text, int32_t& align, int32_t& meetOrSlice)
{
    // Only the first two pieces between single spaces count (empty pieces
    // included), so the text is not split as a whole.
    std::string value = text->toUTF8String();
    // Without a space this is npos, and substr then takes the whole text as the align piece.
    size_t alignEnd = value.find(' ');
    std::string alignText = value.substr(0, alignEnd);
    std::string meetText;
    if (alignEnd != std::string::npos) {
        size_t meetEnd = value.find(' ', alignEnd + 1);
        // The count leaves out the space at alignEnd. With two spaces after "xMidYMid", alignEnd
        // is 8 and meetEnd is 9, so the count is 9 - 8 - 1 = 0 and the empty piece reads as meet.
        meetText = value.substr(alignEnd + 1, meetEnd == std::string::npos ? std::string::npos : meetEnd - alignEnd - 1);
    }
    if (alignText == "none") {
        align = AlignNone;
    } else {
        bool known = false;
        // The keyword at index code - 1 has the code, so the order of alignKeywords must follow
        // the AspectRatioAlign enum. Code 0 is none and was handled above.
        for (int32_t code = 1; code <= 9 && !known; ++code) {
            if (alignText == alignKeywords[code - 1]) {
                align = code;
                known = true;
            }
        }
        if (!known) {
            std::string shown = alignText.substr(0, maxLoggedValueLength);
            QUENDRIL_LOG_WARN("Unsupported Unsupported svg attribute align value %s", shown.c_str());
        }
    }
    // There is no final else: another word keeps the previous meetOrSlice, without a warning.
    if (meetText.empty() || meetText == "meet")
        meetOrSlice = Meet;
    else if (meetText == "slice")
        meetOrSlice = Slice;
}

// ---- Presentation attributes -------------------------------------------------------

void SVGElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    // Without a style resolver the scope stays as constructed and the attributes are still
    // collected. Both locals live until the collection has returned.
    CustomPropertyScope scope;
    StyleResolver::AncestorCustomProperties ancestors;
    if (StyleResolver* resolver = styleResolver())
        resolver->customPropertyScope(this, scope, ancestors);
    collectPresentationAttributeStyle(declaration, scope);
}

// Works in two passes: the first notes which rows have an attribute, the second parses them in row
// order. The noted pointers refer to names held by the attributes, so the attribute list must not
// change until the second pass is done.
void SVGElement::collectPresentationAttributeStyle(CSSStyleDeclaration& declaration, const CustomPropertyScope& scope)
{
    // The attribute of each row, found in one pass over the attributes.
    const QualifiedName* found[presentationRowCount] = {};
    bool any = false;
    for (size_t i = 0; i < attributeCount(); ++i) {
        const QualifiedName& name = attributeAt(i).name();
        for (size_t row = 0; row < presentationRowCount; ++row) {
            // A row that is already filled is skipped before its name is compared, so the first
            // attribute of a name is the one used.
            if (!found[row] && isNamed(name, presentationRows[row].attribute)) {
                found[row] = &name;
                any = true;
                break;
            }
        }
    }
    // An element without presentation attributes leaves here, before any query or variable
    // substitution.
    if (!any)
        return;
    for (size_t i = 0; i < presentationRowCount; ++i) {
        const PresentationRow& row = presentationRows[i];
        // The condition is asked only for attributes that are present, and at collection time, so
        // the answer is the element's current one.
        if (!found[i] || !(this->*row.condition)())
            continue;
        String* text = getAttributeWithVariables(*found[i], scope);
        // Tested after the var() references are resolved, so a value that becomes empty through
        // them counts as absent.
        if (text->isEmpty())
            continue;
        // A new pair for each row: what a failed parse has written into it is dropped with it and
        // never reaches the declaration.
        CSSStyleValuePair pair;
        if (!parsePresentationValue(row, text->toUTF8String(), ownerDocument(), pair))
            continue;
        // Only the Parse::Property parser is told the property. The length, transform and image
        // parsers are not, so the key is written here for every row.
        pair.setKey(row.property);
        pair.important = 0;
        declaration.addOrReplacePair(pair);
    }
}

// Serves attributes that a subclass maps beyond the shared table. It follows the same steps as
// collectPresentationAttributeStyle for a single name, but asks no condition: the caller decides
// whether the attribute applies.
void SVGElement::collectPresentationAttribute(CSSStyleDeclaration& declaration, const CustomPropertyScope& scope,
    const char* attribute, uint32_t property, PresentationParse parse)
{
    long index = -1;
    for (size_t i = 0; i < attributeCount() && index < 0; ++i) {
        if (isNamed(attributeAt(i).name(), attribute))
            index = static_cast<long>(i);
    }
    if (index < 0)
        return;
    String* text = getAttributeWithVariables(attributeAt(static_cast<size_t>(index)).name(), scope);
    if (text->isEmpty())
        return;
    // A temporary row lets both paths share parsePresentationValue. That function never reads the
    // condition, so null is fine here; the row must not be used where the condition is called.
    PresentationRow row { nullptr, attribute, static_cast<KeyKind>(property),
        parse == PresentationParse::Length ? Parse::Length : Parse::Property };
    CSSStyleValuePair pair;
    if (!parsePresentationValue(row, text->toUTF8String(), ownerDocument(), pair))
        return;
    pair.setKey(row.property);
    pair.important = 0;
    declaration.addOrReplacePair(pair);
}

// ---- Children ------------------------------------------------------------------------

void SVGElement::childInserted(Node* parent, Node* child)
{
    Element::childInserted(parent, child);
    // The hook runs on every ancestor: only the animated element itself
    // starts the animation.
    if (parent == this && child->isSVGAnimateElement() && isGraphicsElement())
        static_cast<SVGElement*>(child)->beginElement();
}

void SVGElement::computeStyle(ComputedStyle* oldStyle, ComputedStyle* newStyle, void* context)
{
    // The animation children are told after the base class has finished with the new style.
    Element::computeStyle(oldStyle, newStyle, context);
    startWaitingAnimations(oldStyle, newStyle);
}

// Acts only on the step from hidden to shown. No old style or display none before, and a shown
// style now, tells the children; from block to inline the second test returns, so a mere restyle
// does not tell them again. Only direct children are asked, since an animation element's target is
// its parent.
void SVGElement::startWaitingAnimations(const ComputedStyle* oldStyle, const ComputedStyle* newStyle)
{
    if (!newStyle || newStyle->display() == ComputedStyle::DisplayNone || !isGraphicsElement())
        return;
    if (oldStyle && oldStyle->display() != ComputedStyle::DisplayNone)
        return;
    for (Node* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isSVGAnimateElement())
            static_cast<SVGElement*>(child)->targetStyled(this);
    }
}

void SVGElement::childRemoved(Node* parent, Node* child)
{
    Element::childRemoved(parent, child);
    // Outside a rendered document there are no frames to rebuild.
    if (!isInRenderedDocument())
        return;
    // Stands before the test of the parent, so an SVG ancestor further up also marks the parent,
    // which need not be an SVG element itself.
    parent->setNeedsFrameTreeRebuild();
    if (parent != this)
        return;
    // The use elements that show the removed node, or copy the element it
    // left, copy again. Their list is kept by the outermost svg.
    SVGSVGElement* root = isSVGSVGElement() ? static_cast<SVGSVGElement*>(this) : ownerSVGElement();
    while (root && root->ownerSVGElement())
        root = root->ownerSVGElement();
    if (root)
        root->useReferenceNodeRemoved(parent, child);
}

int32_t SVGElement::tabIndex() const
{
    return hasTabIndex() ? Element::tabIndex() : -1;
}

// ---- Script members ----------------------------------------------------------------------

String* SVGElement::xmlbase() const
{
    String* value = getAttribute(String::fromASCII("xml:base"));
    return value ? value : String::emptyString;
}

void SVGElement::setXmlbase(String* value)
{
    setAttributeNS(String::fromASCII("http://www.w3.org/XML/1998/namespace"), String::fromASCII("xml:base"), value);
}

// ---- Lookups -----------------------------------------------------------------------------

SVGSVGElement* SVGElement::ownerSVGElement() const
{
    if (isSVGSVGElement())
        return nullptr;
    // Climbs one parent at a time and treats a shadow host as the parent of what is in its shadow
    // tree. Elements outside the SVG namespace are passed through like others. The walk ends with
    // null at the first node that is no element, such as the document.
    const Node* node = this;
    while (true) {
        Node* next;
        if (node->isShadowRoot()) {
            next = static_cast<const ShadowRoot*>(node)->host();
        } else {
            next = node->parentNode();
            // The shadow root is replaced by its host within the same step, because the element
            // test below would otherwise end the walk at it.
            if (next && next->isShadowRoot())
                next = static_cast<ShadowRoot*>(next)->host();
        }
        if (!next || !next->isElement())
            return nullptr;
        if (next->isSVGSVGElement())
            return static_cast<SVGSVGElement*>(next);
        node = next;
    }
}

Element* SVGElement::elementForReference(String* reference) const
{
    Document* document = ownerDocument();
    if (!document || !reference)
        return nullptr;
    // A document read from a data URL resolves against its referrer.
    ExecutionContext* context = document->executionContext();
    ResourceURL* documentBase = context ? context->baseURL() : document->url();
    // A null base, be it the referrer or the base URI, becomes the empty string when the URL is
    // made.
    String* base = documentBase && documentBase->kind() == ResourceURL::Data
        ? (context ? context->referrer() : String::emptyString)
        : document->baseURI();
    auto* url = new ResourceURL(reference, base ? base : String::emptyString);
    // The fragment alone picks the element: "#clip" looks up the id "clip" in this document. A
    // reference without a fragment names nothing.
    String* id = url->fragmentIdentifier();
    if (id->isEmpty())
        return nullptr;
    return document->getElementById(id);
}

// The style and acceptsClipPath are checked before the cache, so an element whose clip-path is now
// none gets null even while a target is still cached.
Element* SVGElement::clipPathElement()
{
    ComputedStyle* style = computedStyle();
    String* reference = style ? style->clipPathURL() : nullptr;
    if (!reference || !acceptsClipPath())
        return nullptr;
    // A failed lookup leaves the cache null and is repeated on the next call, so a target inserted
    // later is still found.
    if (!m_clipPathTarget)
        m_clipPathTarget = elementForReference(reference);
    return m_clipPathTarget;
}

Element* SVGElement::maskElement()
{
    ComputedStyle* style = computedStyle();
    BackgroundLayerList* layers = style ? style->maskLayers() : nullptr;
    // Only the first mask layer can name an element; further layers are not looked at. A style
    // without layers gives null.
    StyleImageValue* image = layers && layers->layerCount() ? layers->image(0) : nullptr;
    if (!image || !acceptsMask())
        return nullptr;
    if (m_maskTarget)
        return m_maskTarget;
    // A gradient set by a style rule names no element.
    if (image->kind() != StyleImageValue::Url)
        return nullptr;
    m_maskTarget = elementForReference(image->url());
    return m_maskTarget;
}

Element* SVGElement::findSVGElementById(String* id) const
{
    // A non-SVG element is skipped itself, but the walk goes on into its children, so SVG elements
    // below it are still found.
    for (Node* node = traverseNext(this); node; node = node->traverseNext(this)) {
        if (!node->isSVGElement())
            continue;
        auto* element = static_cast<Element*>(node);
        for (size_t i = 0; i < element->attributeCount(); ++i) {
            if (isNamed(element->attributeAt(i).name(), "id")) {
                if (element->attributeValueAt(i)->equals(id))
                    return element;
                // The element's id has been compared and differs, so its remaining attributes need
                // no look.
                break;
            }
        }
    }
    return nullptr;
}

// Each root taken from the list is walked to its end in tree order, and every shadow root met on
// the way is put on the list to be walked later. The list starts with this element, which is
// therefore marked too. A shadow tree inside a shadow tree is reached the same way, when its host
// is visited.
void SVGElement::setNeedsFrameUpdateInSubtree()
{
    // Without recursion: a page can build trees deeper than the stack.
    std::vector<Node*, GCAllocator<Node*>> roots { this };
    while (!roots.empty()) {
        Node* root = roots.back();
        roots.pop_back();
        for (Node* node = root; node; node = node->traverseNext(root)) {
            node->setNeedsFrameUpdate();
            if (node->isElement()) {
                if (ShadowRoot* shadow = static_cast<Element*>(node)->shadowRoot(false))
                    roots.push_back(shadow);
            }
        }
    }
}

} // namespace Quendril
