/*
 * Computes style values when they are read, for an element itself or for one of its
 * pseudo-elements. updateValue first brings style, and the frame tree or layout where the property
 * needs it, up to date; it then picks the style and frame of the target and stores the result as a
 * pair in the declaration. Custom properties branch off, because references in them are resolved
 * against the maps of the element and its ancestors. The target is fixed at construction, as a
 * number that targetFromPseudoName derives from a name. Setting the text throws.
 */
#include "core/css/om/ComputedStyleCSSStyleDeclaration.h"

#include "core/css/om/CustomPropertyMap.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/css/selectors/CSSPseudoNames.h"
#include "core/dom/Element.h"
#include "core/dom/PseudoElement.h"
#include "core/page/BrowsingContext.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/style/ComputedStyle.h"
#include "core/util/AtomicString.h"
#include "platform/logging/Assertions.h"
#include "platform/memory/GCAllocator.h"

#include <gc.h>

#include <new>
#include <string>
#include <vector>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;

namespace ComputedDeclarationDetail {

constexpr const char* kReadOnlyMessage = "These styles are computed, and therefore read-only.";

// Any other length type makes the helpers in valueDependency ask for layout.
bool isPx(const Length& length) { return length.type() == Length::Fixed; }

} // namespace ComputedDeclarationDetail

ComputedStyleCSSStyleDeclaration::ComputedStyleCSSStyleDeclaration(Element* element, uint32_t target)
    : CSSStyleDeclaration(element)
    , m_target(target)
{
}

ComputedStyleCSSStyleDeclaration* ComputedStyleCSSStyleDeclaration::create(Element* element, uint32_t target)
{
    // The collector owns this memory: it scans it for pointers and reclaims it once nothing refers
    // to it, so there is no matching delete. GC_MALLOC returns null when memory runs out, hence
    // the assertion before the placement new.
    void* memory = GC_MALLOC(sizeof(ComputedStyleCSSStyleDeclaration));
    RELEASE_ASSERT(memory);
    return new (memory) ComputedStyleCSSStyleDeclaration(element, target);
}

// Turns a pseudo-element name into a target. The four names in the table match with no colon, one
// or two, so "before", ":before" and "::BEFORE" all give Before. Other names need two colons:
// "hover" gives OwnStyle, ":hover" gives NoTarget, and "::" followed by a name is looked up among
// the known pseudo-elements.
uint32_t ComputedStyleCSSStyleDeclaration::targetFromPseudoName(const String* name)
{
    if (!name || name->isEmpty())
        return OwnStyle;
    std::string text = name->toUTF8String();
    size_t colons = 0;
    // At most two colons are taken off; a third stays in the name and keeps it from matching the
    // table.
    while (colons < text.size() && colons < 2 && text[colons] == ':')
        ++colons;
    std::string bare = text.substr(colons);
    // Only ASCII letters are lowered, which leaves the bytes of multi-byte UTF-8 characters intact
    // and does not depend on the locale.
    for (char& c : bare)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    static const struct {
        const char* name;
        uint32_t kind;
    } legacy[] = {
        { "first-line", ComputedStyle::FirstLine },
        { "first-letter", ComputedStyle::FirstLetter },
        { "before", ComputedStyle::Before },
        { "after", ComputedStyle::After },
    };
    for (const auto& entry : legacy) {
        if (bare == entry.name)
            return entry.kind;
    }
    if (colons < 2)
        return colons ? NoTarget : OwnStyle;
    uint32_t id = cssPseudoIdFromName(bare.data(), bare.size());
    // An id of 0 means the name is unknown. A known name that is not an element kind, such as a
    // pseudo-class, has no style to read either.
    return id && cssPseudoName(id).kind == CSSPseudoName::Element ? InheritingPseudo : NoTarget;
}

// Picks the style and frame to read for m_target; false means there is nothing to read. The out
// parameters are written even when the result is false, so callers must test the result first.
bool ComputedStyleCSSStyleDeclaration::targetStyle(Element* element, const ComputedStyle*& style, Frame*& frame) const
{
    ComputedStyle* own = element->computedStyle();
    style = own;
    frame = element->frame();
    // An element without a computed style gives false for every target, since the pseudo-element
    // styles below are derived from its own.
    if (!own || m_target == OwnStyle)
        return own;
    if (m_target == NoTarget)
        return false;
    // The element's own frame must not be used to measure a pseudo-element. From here on the frame
    // stays null unless a generated before or after box supplies one.
    frame = nullptr;
    // When the pseudo-element exists and has a style, that style and its frame are what is in use.
    // Otherwise control falls through to the style lookup further down, which has no frame.
    if (m_target == ComputedStyle::Before || m_target == ComputedStyle::After) {
        PseudoElement* pseudo = element->pseudoElement(m_target);
        if (pseudo && pseudo->computedStyle()) {
            style = pseudo->computedStyle();
            frame = pseudo->frame();
            return true;
        }
    }
    if (m_target == InheritingPseudo) {
        // These pseudo-elements are read from the element's anonymous inline style; no rules are
        // matched for them.
        style = element->anonymousInlineStyle();
        return true;
    }
    // The style the element keeps for the pseudo-element (kept only when a
    // rule gives it content, or for the first line and letter), else one
    // made for this read from the rules that match it, if any.
    style = own->pseudoStyle(element, m_target, nullptr, nullptr, nullptr);
    if (!style)
        style = element->computePseudoElementStyle(m_target, own, nullptr, nullptr);
    return style;
}

Element* ComputedStyleCSSStyleDeclaration::element() const
{
    Node* node = owner();
    return node && node->isElement() ? static_cast<Element*>(node) : nullptr;
}

void ComputedStyleCSSStyleDeclaration::setCssText(String*)
{
    Node* node = owner();
    throw new DOMException(node ? node->executionContext() : nullptr, DOMException::NoModificationAllowedError,
        ComputedDeclarationDetail::kReadOnlyMessage);
}

// Tells how much must be up to date before a property can be read: the style alone, the frame
// tree, or full layout. Lengths in px can be answered from the style, so padding-left: 10px gives
// StyleOnly while padding-left: 5% gives Layout. The style may be null; it is then treated like a
// style with no record for the property.
ComputedValueDependency ComputedStyleCSSStyleDeclaration::valueDependency(KeyKind kind, const ComputedStyle* style)
{
    // A missing record means the initial value, which for margins and padding is zero and needs no
    // layout.
    auto boxSide = [&](RareDataKind group, int side) {
        const auto* box = style ? style->rareRecord<BoxLengths>(group) : nullptr;
        return !box || ComputedDeclarationDetail::isPx(box->sides[side]) ? ComputedValueDependency::StyleOnly : ComputedValueDependency::Layout;
    };
    // The missing record is judged the other way round from boxSide: the initial inset is auto,
    // whose used value depends on the laid-out box.
    auto insetSide = [&](int side) {
        const auto* box = style ? style->rareRecord<BoxLengths>(RareDataKind::Inset) : nullptr;
        return box && ComputedDeclarationDetail::isPx(box->sides[side]) ? ComputedValueDependency::StyleOnly : ComputedValueDependency::Layout;
    };
    // Width and height keep a single length in the entry itself, not a record with four sides. A
    // missing entry means auto, so it needs layout.
    auto size = [&](RareDataKind group) {
        const ComputedStyleRareDataEntry* entry = style ? style->findRareData(group) : nullptr;
        return entry && ComputedDeclarationDetail::isPx(entry->payload) ? ComputedValueDependency::StyleOnly : ComputedValueDependency::Layout;
    };
    auto borderWidth = [&](int side) {
        const auto* border = style ? style->rareRecord<BorderData>(RareDataKind::Border) : nullptr;
        return !border || ComputedDeclarationDetail::isPx(border->sides[side].width) ? ComputedValueDependency::StyleOnly
                                                           : ComputedValueDependency::Layout;
    };
    switch (kind) {
    case KeyKind::PaddingTop:
        return boxSide(RareDataKind::Padding, BoxLengths::Top);
    case KeyKind::PaddingRight:
        return boxSide(RareDataKind::Padding, BoxLengths::Right);
    case KeyKind::PaddingBottom:
        return boxSide(RareDataKind::Padding, BoxLengths::Bottom);
    case KeyKind::PaddingLeft:
        return boxSide(RareDataKind::Padding, BoxLengths::Left);
    case KeyKind::MarginTop:
        return boxSide(RareDataKind::Margin, BoxLengths::Top);
    case KeyKind::MarginRight:
        return boxSide(RareDataKind::Margin, BoxLengths::Right);
    case KeyKind::MarginBottom:
        return boxSide(RareDataKind::Margin, BoxLengths::Bottom);
    case KeyKind::MarginLeft:
        return boxSide(RareDataKind::Margin, BoxLengths::Left);
    case KeyKind::BorderTopWidth:
        return borderWidth(BorderData::Top);
    case KeyKind::BorderRightWidth:
        return borderWidth(BorderData::Right);
    case KeyKind::BorderBottomWidth:
        return borderWidth(BorderData::Bottom);
    case KeyKind::BorderLeftWidth:
        return borderWidth(BorderData::Left);
    case KeyKind::Top:
        return insetSide(BoxLengths::Top);
    case KeyKind::Bottom:
        return insetSide(BoxLengths::Bottom);
    case KeyKind::Left:
        return insetSide(BoxLengths::Left);
    case KeyKind::Right:
        return insetSide(BoxLengths::Right);
    case KeyKind::Width:
        return size(RareDataKind::Width);
    case KeyKind::Height:
        return size(RareDataKind::Height);
    // Values of the laid-out box whatever the style says. The other
    // flow-relative lengths read the frame's current geometry; a read of
    // geometry that is out of date would be wrong, so they lay out too.
    case KeyKind::PaddingInlineEnd:
    case KeyKind::PaddingInlineStart:
    case KeyKind::MarginInlineEnd:
    case KeyKind::MarginInlineStart:
    case KeyKind::PaddingBlockStart:
    case KeyKind::PaddingBlockEnd:
    case KeyKind::MarginBlockStart:
    case KeyKind::MarginBlockEnd:
    case KeyKind::BorderBlockStartWidth:
    case KeyKind::BorderBlockEndWidth:
    case KeyKind::BorderInlineStartWidth:
    case KeyKind::BorderInlineEndWidth:
    case KeyKind::GridTemplateColumns:
    case KeyKind::GridTemplateRows:
    case KeyKind::LineHeight:
    case KeyKind::Transform:
        return ComputedValueDependency::Layout;
    // These depend on the frame tree being current but not on its geometry, so the cost of a
    // layout is avoided.
    case KeyKind::MinWidth:
    case KeyKind::MinHeight:
    case KeyKind::BorderBlockStartColor:
    case KeyKind::BorderBlockEndColor:
    case KeyKind::BorderInlineStartColor:
    case KeyKind::BorderInlineEndColor:
    case KeyKind::BorderBlockStartStyle:
    case KeyKind::BorderBlockEndStyle:
    case KeyKind::BorderInlineStartStyle:
    case KeyKind::BorderInlineEndStyle:
        return ComputedValueDependency::FrameTree;
    // A property not listed above is read from the style alone. A new one whose value depends on
    // frames or geometry must get a case of its own, or reads may return outdated values.
    default:
        return ComputedValueDependency::StyleOnly;
    }
}

void ComputedStyleCSSStyleDeclaration::updateStyleAndLayoutIfNeeded(KeyKind kind)
{
    Element* element = this->element();
    Document* document = element ? element->ownerDocument() : nullptr;
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    // Without a browsing context there is nothing to run the passes, so whatever is there is left
    // as it stands.
    if (!context)
        return;
    // Each pass checks its own request flags and returns at once when it
    // has nothing to do.
    context->resolveStyleIfNeeded();
    // Fetched only after the style pass, which may have given the element a different style; the
    // choice below has to rest on the current one.
    const ComputedStyle* style = element->computedStyle();
    if (!style)
        return;
    switch (valueDependency(kind, style)) {
    case ComputedValueDependency::StyleOnly:
        return;
    case ComputedValueDependency::FrameTree:
        context->updateFrameTreeIfNeeded();
        return;
    case ComputedValueDependency::Layout:
        context->layoutIfNeeded();
        return;
    }
}

void ComputedStyleCSSStyleDeclaration::updateValue(KeyKind kind, String* name)
{
    // This must come first: the passes may replace styles and frames, so pointers taken before it
    // could be out of date.
    updateStyleAndLayoutIfNeeded(kind);
    Element* element = this->element();
    // A detached element keeps no style worth reading.
    if (!element || !element->isConnected())
        return;
    const ComputedStyle* style = nullptr;
    Frame* frame = nullptr;
    if (!targetStyle(element, style, frame))
        return;
    // Custom is the highest kind accepted, and 0 is not a property; anything outside 1 to Custom
    // stores nothing.
    uint32_t number = static_cast<uint32_t>(kind);
    if (number < 1 || number > static_cast<uint32_t>(KeyKind::Custom))
        return;
    // Custom properties share one kind and are told apart by name, so they can't be stored under
    // the kind as the pairs below are.
    if (kind == KeyKind::Custom) {
        updateCustomProperty(*style, name);
        return;
    }
    CSSStyleValuePair pair;
    if (!computeValue(kind, element, *style, frame, pair))
        return;
    pair.setKey(kind);
    // A computed value carries no priority.
    pair.important = 0;
    // Replacing keeps one pair for each key, so repeated reads of a property overwrite the earlier
    // result and don't pile up.
    addOrReplacePair(pair);
}

void ComputedStyleCSSStyleDeclaration::updateCustomProperty(const ComputedStyle& style, String* name)
{
    if (!name)
        return;
    const ComputedStyleRareDataEntry* entry = style.findRareData(RareDataKind::CustomProperties);
    const auto* own = entry ? static_cast<const CustomPropertyMap*>(entry->record()) : nullptr;
    if (!own)
        return;
    std::string bytes = name->toUTF8String();
    // A name never interned is declared nowhere; looking it up must not
    // intern it.
    String* atom = findAtomicStringFromUTF8(AtomicStringTable::current(), bytes.data(), bytes.size());
    String* value = atom ? own->get(AtomicString(atom)) : nullptr;
    if (!value)
        return;

    // The element's own map first, then its ancestors' from the nearest.
    std::vector<const CustomPropertyMap*, GCAllocator<const CustomPropertyMap*>> ancestors;
    // Walks the parents of the frame tree, not the plain DOM parents, starting above the element
    // because its own map is passed separately.
    for (Node* node = element()->parentForFrameTree(); node; node = node->parentForFrameTree()) {
        const ComputedStyle* ancestorStyle = node->computedStyle();
        const ComputedStyleRareDataEntry* found
            = ancestorStyle ? ancestorStyle->findRareData(RareDataKind::CustomProperties) : nullptr;
        // Ancestors without a map are skipped, so the count is one of maps and not of levels: of
        // three ancestors where only the middle one has a map, ancestorCount is 1.
        if (found && found->record())
            ancestors.push_back(static_cast<const CustomPropertyMap*>(found->record()));
    }
    CustomPropertyScope scope;
    scope.own = own;
    // The scope only borrows the vector's storage, so the vector must not grow or go away before
    // the value is resolved.
    scope.ancestors = ancestors.data();
    scope.ancestorCount = ancestors.size();

    // A property in a reference cycle (or past the substitution's bound)
    // reads as the empty text.
    std::string text = value->toUTF8String();
    text = resolveCustomPropertyValue(scope, atom, text.data(), text.size());
    // Kept without telling the element: a read changes nothing on it.
    storeCustomProperty(AtomicString(atom), String::fromUTF8(text));
}

} // namespace Quendril
