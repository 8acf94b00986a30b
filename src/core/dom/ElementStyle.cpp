// The element's side of styling: the style-change hook that keeps the
// before and after pseudo elements in step with the element's style, and
// the resolution of a pseudo-element style.
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/PseudoElement.h"
#include "core/dom/RareNodeMembers.h"
#include "core/page/WebView.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/style/ComputedStyle.h"
#include "core/style/LengthResolution.h"
#include "core/style/StyleResolveContext.h"

#include <gc.h>

namespace Quendril {

namespace {

// A pseudo style that shows generated content.
bool hasGeneratedContent(const ComputedStyle* style)
{
    // A missing style and a display of none both show nothing, whatever the content says.
    if (!style || style->display() == ComputedStyle::DisplayNone)
        return false;
    const ComputedStyleRareDataEntry* content = style->findRareData(RareDataKind::Content);
    return content && content->record();
}

bool sameContent(const ComputedStyle* a, const ComputedStyle* b)
{
    auto* first = a ? a->rareRecord<ContentData>(RareDataKind::Content) : nullptr;
    auto* second = b ? b->rareRecord<ContentData>(RareDataKind::Content) : nullptr;
    // Two missing contents are equal; one missing and one present differ.
    if (!first || !second)
        return first == second;
    if (first->items.size() != second->items.size())
        return false;
    for (uint64_t i = 0; i < first->items.size(); ++i) {
        const ContentItem& x = first->items[i];
        const ContentItem& y = second->items[i];
        if (x.kind != y.kind)
            return false;
        // Text is compared by characters, through the String pointer the payload points to, so
        // equal text in separate strings matches. Other kinds compare payload addresses: equal
        // values in separate payloads count as different and cost a rebuild.
        if (x.kind == ContentItem::Text) {
            if (!(*static_cast<String**>(x.payload))->equals(*static_cast<String**>(y.payload)))
                return false;
        } else if (x.payload != y.payload) {
            return false;
        }
    }
    return true;
}

// The element's block of pseudo-element slots, null while it has none.
PseudoElement** pseudoSlotsOf(RareNodeMembers* members)
{
    auto* rare = static_cast<RareElementMembers*>(members);
    return rare && rare->isElementMembers() ? rare->pseudoElements : nullptr;
}

} // namespace

PseudoElement* Element::pseudoElement(uint32_t kind) const
{
    PseudoElement** slots = pseudoSlotsOf(rareMembers());
    // Kinds 1 to 4 map to slots 0 to 3, so kind 3 reads slots[2]; any other kind gives null.
    return slots && kind >= 1 && kind <= 4 ? slots[kind - 1] : nullptr;
}

// Runs the base hook first, then flags a frame rebuild for first-line and first-letter changes,
// and last creates, updates or drops the before and after pseudo elements. oldStyle may be null; a
// null newStyle empties all four slots.
void Element::computeStyle(ComputedStyle* oldStyle, ComputedStyle* newStyle, void* context)
{
    Node::computeStyle(oldStyle, newStyle, context);
    if (!newStyle) {
        if (PseudoElement** slots = pseudoSlotsOf(rareMembers())) {
            for (int i = 0; i < 4; ++i)
                slots[i] = nullptr;
        }
        return;
    }
    if (isPseudoElement())
        return;
    auto* resolveContext = static_cast<StyleResolveContext*>(context);
    bool hadFrame = frame();

    for (uint32_t kind = ComputedStyle::FirstLine; kind <= ComputedStyle::FirstLetter; ++kind) {
        bool had = oldStyle && oldStyle->hasPseudoStyleRules(kind);
        bool has = newStyle->hasPseudoStyleRules(kind);
        if (had != has)
            setNeedsFrameTreeRebuild();
        // This comparison can only ask for a rebuild, so it is skipped when one is already flagged
        // or when there was no frame. Any difference counts here, unlike before and after below,
        // where the kind of change decides.
        if (!hasFlag(NeedsFrameRebuild) && hadFrame && had && has) {
            ComputedStyle* oldPseudo = oldStyle->pseudoStyle(this, kind, nullptr, nullptr, nullptr);
            ComputedStyle* newPseudo = newStyle->pseudoStyle(this, kind, nullptr, oldPseudo, nullptr);
            uint8_t changed[kChangedPropertyCount] = {};
            if (oldPseudo && newPseudo && oldPseudo->compare(newPseudo, changed))
                setNeedsFrameTreeRebuild();
        }
    }

    // The rare members and their block of pseudo elements are made only for
    // an element that shows generated content: most elements have neither,
    // and the two blocks would cost every styled element 320 bytes.
    for (uint32_t kind = ComputedStyle::Before; kind <= ComputedStyle::After; ++kind) {
        ComputedStyle* oldPseudo = oldStyle ? oldStyle->pseudoStyle(this, kind, nullptr, nullptr, resolveContext) : nullptr;
        bool hadContent = hasGeneratedContent(oldPseudo);
        ComputedStyle* newPseudo = nullptr;
        bool wantsContent = false;
        if (newStyle->hasPseudoStyleRules(kind)) {
            newPseudo = newStyle->pseudoStyle(this, kind, nullptr, oldPseudo, resolveContext);
            wantsContent = hasGeneratedContent(newPseudo);
        }
        if (hadContent != wantsContent)
            setNeedsFrameTreeRebuild();
        // The pseudo element that showed the old pseudo style, if any.
        PseudoElement* oldHolder = pseudoElement(kind);
        // Has to be checked before the slot takes newPseudo: afterwards the holder's style would
        // no longer match oldPseudo.
        if (oldHolder && oldHolder->computedStyle() != oldPseudo)
            oldHolder = nullptr;
        // The replaced pseudo style goes back to the pass's pool when nothing
        // holds it any more.
        auto recycleOldPseudo = [&] {
            // A style or pseudo style that carries over is still in use and must not be recycled.
            // Each way out of the loop body calls this last, since the comparison below still
            // reads oldPseudo.
            if (resolveContext && oldStyle != newStyle && oldPseudo != newPseudo)
                resolveContext->recycleReplacedPseudoStyle(oldStyle, oldPseudo, oldHolder);
        };
        if (!wantsContent) {
            if (PseudoElement** slots = pseudoSlotsOf(rareMembers()))
                slots[kind - 1] = nullptr;
            recycleOldPseudo();
            continue;
        }
        auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
        if (!rare->pseudoElements) {
            // GC_MALLOC returns cleared memory, so the four slots start null, which the slot test
            // below relies on. The block is scanned, so it keeps its pseudo elements alive.
            rare->pseudoElements = static_cast<PseudoElement**>(GC_MALLOC(4 * sizeof(PseudoElement*)));
            RELEASE_ASSERT(rare->pseudoElements);
        }
        PseudoElement*& slot = rare->pseudoElements[kind - 1];
        if (slot) {
            // The previous style is read before setComputedStyle replaces it, since computeStyle
            // takes both. The pseudo element itself is kept across style changes.
            ComputedStyle* previous = slot->computedStyle();
            slot->setComputedStyle(newPseudo);
            slot->computeStyle(previous, newPseudo, nullptr);
        } else {
            slot = new PseudoElement(this, kind);
            slot->setComputedStyle(newPseudo);
            slot->computeStyle(nullptr, newPseudo, nullptr);
        }
        // Newly shown content has already asked for a rebuild above, and oldPseudo may be null
        // here; past this point hadContent guarantees it is not.
        if (!hadContent) {
            recycleOldPseudo();
            continue;
        }
        uint8_t changed[kChangedPropertyCount] = {};
        uint32_t change = oldPseudo->compare(newPseudo, changed);
        // Differing content sets the rebuild bit whatever compare reported: going from one text
        // item to two does so even if compare returned 0.
        if (!sameContent(oldPseudo, newPseudo))
            change |= StyleDifference::NeedsFrameRebuild;
        if (change & (StyleDifference::InheritedChanged | StyleDifference::NeedsFrameRebuild))
            setNeedsFrameTreeRebuild();
        if (change & StyleDifference::NeedsLayout)
            slot->setNeedsRepaint();
        if (change & (StyleDifference::NeedsStackingContextRebuild | StyleDifference::NeedsStackingContextUpdate)) {
            // Outside a rendered document no view is looked up, and the request is dropped.
            if (WebView* view = isInRenderedDocument() ? webView() : nullptr) {
                if (change & StyleDifference::NeedsStackingContextRebuild)
                    view->setNeedsStackingContextRebuild();
                if (change & StyleDifference::NeedsStackingContextUpdate)
                    view->setNeedsStackingContextUpdate();
            }
        }
        if (change & StyleDifference::NeedsRepaint)
            slot->setNeedsFrameUpdate();
        if (change & StyleDifference::NeedsBrowsingContextUpdate)
            scheduleBrowsingContextUpdate();
        recycleOldPseudo();
    }
}

ComputedStyle* Element::computePseudoElementStyle(
    uint32_t kind, ComputedStyle* parentStyle, ComputedStyle* resourceBaseStyle, StyleResolveContext* context)
{
    // Within a style pass the record comes from the pass's pool.
    ComputedStyle* style = context ? context->takeStyle() : new ComputedStyle;
    // The order matters: inherited values come first, so that the resolver can write over them,
    // then the font size, which needs the resolver's result.
    if (parentStyle)
        style->initializeInheriting(*parentStyle);
    style->setPseudoKind(kind);
    if (PseudoElementStyleResolver resolver = pseudoElementStyleResolver())
        resolver(this, style, parentStyle, kind, context);

    // Font-relative font sizes resolve against the parent's font.
    Document* doc = document();
    Length parentFontSize = parentStyle ? parentStyle->fontSize() : documentRootFontSize(doc);
    FontRelativeConversion conversion = fontRelativeConversionFor(
        parentFontSize, documentRootFontSize(doc), parentStyle ? parentStyle->font() : nullptr, doc);
    Length fontSize = style->fontSize();
    // A font size of 1.5em under a parent of 20px becomes 30px here. The style's own size cannot
    // be the base, as it is the value being worked out; without a parent style the document root's
    // size serves.
    fontSize.convertFontRelativeToFixed(conversion);
    style->setFontSize(fontSize);

    // Set after the resolver, so a first letter is inline and static whatever its rules declared.
    if (kind == ComputedStyle::FirstLetter) {
        style->setDisplay(ComputedStyle::Inline);
        style->setPosition(ComputedStyle::Static);
    }
    style->loadResources(this, resourceBaseStyle);
    style->arrangeStyleValues(parentStyle, this);
    return style;
}

String* Element::getAttributeWithVariables(const QualifiedName& name, const CustomPropertyScope& scope) const
{
    String* value = getAttributeOrEmptyString(name);
    // Only a value that begins with var( is resolved; one with var( further in, such as
    // calc(var(--w)), comes back as it is.
    if (!value->startsWith("var(", 4))
        return value;
    std::string text = value->toUTF8String();
    return String::fromUTF8(resolveVariableReferences(scope, text.data(), text.size()));
}

} // namespace Quendril
