/*
 * Turns the markup of an animate element into one checked definition and runs it on the parent
 * element. beginElementAt reads the attributes in turn and gives up with a warning at the first
 * bad one; m_definition is assigned only after the last check, so a rejected start leaves the
 * earlier definition in place. When the target has a style, start hands the definition to the
 * applier at once; otherwise m_waitsForStyle holds it until targetStyled is called for that
 * target.
 */
#include "core/svg/SVGAnimateElement.h"

#include "core/animation/AnimationApplier.h"
#include "core/animation/AnimationController.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/StyleLengthParsers.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/WebView.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleUtil.h"
#include "core/style/TimingFunction.h"
#include "core/svg/SVGNames.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

namespace {

// A keyword of bad markup can be long: the log shows its start.
constexpr size_t maxShownLength = 200;

// The cut counts UTF-8 bytes, not characters: a keyword of 250 bytes is logged as its first 200, a
// shorter one whole.
std::string shown(String* text)
{
    std::string bytes = text->toUTF8String();
    return bytes.substr(0, maxShownLength);
}

// An attribute of the name table, as the HTML parser (lower case) or
// createElementNS (either case) left it.
String* tableAttribute(const Element* element, SVGAttribute attribute)
{
    // The first match in attribute order wins, should both spellings be present.
    for (size_t i = 0; i < element->attributeCount(); ++i) {
        if (isSVGAttribute(element->attributeAt(i).name(), attribute))
            return element->attributeValueAt(i);
    }
    return nullptr;
}

} // namespace

void SVGAnimationElement::beginElement()
{
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
}

void SVGAnimationElement::beginElementAt(float)
{
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
}

SVGAnimateElement::SVGAnimateElement(Document* document, const QualifiedName& name)
    : SVGAnimationElement(document, name)
{
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
}

uint32_t SVGAnimateElement::svgAnimationFillToAnimationFillModeValue(String* fill)
{
    if (!fill)
        return SVGAnimationDefinition::FillNone;
    if (fill->equals("freeze"))
        return SVGAnimationDefinition::FillForwards;
    if (!fill->equals("remove"))
        QUENDRIL_LOG_WARN("Unknown fill value: %s", shown(fill).c_str());
    return SVGAnimationDefinition::FillNone;
}

int SVGAnimateElement::svgAnimationCalcModeToCubicBezierEaseType(String* calcMode)
{
    if (!calcMode || calcMode->equals("linear"))
        return 0;
    if (calcMode->equals("discrete") || calcMode->equals("paced") || calcMode->equals("spline"))
        QUENDRIL_LOG_WARN("UNIMPLEMENTED! Unimplemented calcMode value");
    else
        QUENDRIL_LOG_WARN("Unknown calcMode value: %s", shown(calcMode).c_str());
    return 0;
}

// The key is set only once the text has parsed as one length. A false result covers a missing
// attribute as well as a bad one, and the caller treats both alike.
bool SVGAnimateElement::readLengthAttribute(
    const char* name, CSSStyleValuePair::KeyKind property, CSSStyleValuePair& pair) const
{
    String* text = getAttribute(name);
    if (!text)
        return false;
    std::string bytes = text->toUTF8String();
    CSSValueTokenList words;
    tokenizeCSSValue(words, bytes.data(), bytes.size(), nullptr, 0, false, false);
    if (!updateValueSingleLength(pair, words, kAllowPercentage | kAllowUnitless))
        return false;
    pair.setKey(property);
    return true;
}

void SVGAnimateElement::beginElementAt(float)
{
    Document* document = ownerDocument();
    // Document, context and view can each be null; the layout is then skipped and the attributes
    // are still read.
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    // Lengths resolve against the current geometry.
    if (WebView* view = context ? context->webView() : nullptr)
        view->layoutIfNeeded(false);

    String* attributeName = tableAttribute(this, SVGAttribute::AttributeName);
    // Stays None without an attribute name, so the test below also catches a missing attribute.
    CSSStyleValuePair::KeyKind property = CSSStyleValuePair::KeyKind::None;
    if (attributeName) {
        std::string bytes = attributeName->toUTF8String();
        property = keyKindFromPropertyName(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    if (property == CSSStyleValuePair::KeyKind::None || property == CSSStyleValuePair::KeyKind::Custom) {
        QUENDRIL_LOG_WARN("Invalid attribute name.");
        return;
    }

    auto* definition = new SVGAnimationDefinition;
    definition->property = property;
    definition->timingFunction = defaultTimingFunction();
    if (!readLengthAttribute("from", property, definition->from)
        || !readLengthAttribute("to", property, definition->to)) {
        QUENDRIL_LOG_WARN("Invalid from, to attributes.");
        return;
    }

    String* dur = getAttribute("dur");
    CSSStyleValuePair time;
    bool validDuration = false;
    if (dur) {
        std::string bytes = dur->toUTF8String();
        CSSValueTokenList words;
        tokenizeCSSValue(words, bytes.data(), bytes.size(), nullptr, 0, false, false);
        // The count is tested first, so words[0] is read only when it exists; a text of two times
        // such as "1s 2s" fails here.
        validDuration = words.size() == 1 && updateValueTime(time, words[0], 0)
            && time.valueKind == CSSStyleValuePair::kTime;
        if (validDuration) {
            definition->duration = CSSTime::fromPayload(time.value, time.value2);
            // A duration of 0 passes; a negative one is refused like unreadable text.
            validDuration = definition->duration.number() >= 0;
        }
    }
    if (!validDuration) {
        QUENDRIL_LOG_WARN("Invalid dur attribute.");
        return;
    }

    definition->fillMode = svgAnimationFillToAnimationFillModeValue(getAttribute("fill"));
    // The ease type is 0 for every calcmode, so this replaces the default curve set above with the
    // linear one.
    definition->timingFunction
        = createCubicBezier(svgAnimationCalcModeToCubicBezierEaseType(tableAttribute(this, SVGAttribute::CalcMode)));

    Node* parent = parentNode();
    // The order matters: the cast to SVGElement holds only after isSVGElement said yes, and the
    // null test must come before both.
    if (!parent || !parent->isSVGElement() || !static_cast<SVGElement*>(parent)->isGraphicsElement()) {
        QUENDRIL_LOG_WARN("Invalid animation target element.");
        return;
    }
    // A target that has no style yet (markup still being parsed) starts
    // the definition when it gets its first one.
    Element* target = static_cast<Element*>(parent);
    // A repeated call while still waiting replaces the definition, so only the newest one starts.
    m_definition = definition;
    m_waitsForStyle = !target->computedStyle();
    if (!m_waitsForStyle)
        start(target, target->computedStyle());
}

void SVGAnimateElement::start(Element* target, ComputedStyle* style)
{
    // The target animates with the definition: the applier registers its
    // task under the empty name, and beginEvent is queued here.
    LengthResolveContext lengths;
    lengths.init(target, style, false);
    // A refused definition is dropped, so definition() returns null and no beginEvent is queued.
    if (!style || !AnimationApplier::applySVGAnimation(lengths, *m_definition)) {
        m_definition = nullptr;
        QUENDRIL_LOG_WARN("Failed to apply animation.");
        return;
    }
    if (WebView* view = webView())
        view->removeAnimationControllerIfIdle(lengths.controller);
    setNeedsStyleRecalc(0);
    target->setNeedsStyleRecalc(0);
    lengths.controller->fireBeginEvent(this);
}

void SVGAnimateElement::targetStyled(Element* target)
{
    if (!m_waitsForStyle || !m_definition || parentNode() != target)
        return;
    ComputedStyle* style = target->computedStyle();
    // With display none the waiting flag stays set, so a later call can still start the
    // definition.
    if (!style || style->display() == ComputedStyle::DisplayNone)
        return;
    // Cleared before start, so later calls return at the first test even when the applier refused
    // the definition.
    m_waitsForStyle = false;
    start(target, style);
}

} // namespace Quendril
