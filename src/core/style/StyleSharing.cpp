/*
 * Decides whether one element may take the style record made for another, and gives an element a
 * record of its own again when one is needed. refusalForElement screens the element by itself and
 * has to pass first; refusalFor then compares it with a candidate and calls refusalForStyle on the
 * candidate's record. All three stop at the first reason found and answer RefusalCount when there
 * is none. unshare works the other way, resolving a shared style again for one element. Counts
 * handed to addToProcessTotals gather in one static record, which an exit handler prints.
 */
#include "core/style/StyleSharing.h"

#include "core/dom/Element.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/RuleSet.h"
#include "core/style/StructureFacts.h"
#include "core/style/StyleResolveContext.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Quendril {

namespace {

// HTML elements whose style is the cascade of their name, attributes and
// ancestors and nothing else: no form state, no intrinsic content, no
// element-specific fix-up beyond attributes.
const char* const kPlainNames[] = { "a", "abbr", "address", "article", "aside", "b", "bdi", "blockquote", "br",
    "caption", "center", "cite", "code", "col", "colgroup", "dd", "del", "dfn", "div", "dl", "dt", "em",
    "figcaption", "figure", "font", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "i", "ins",
    "kbd", "li", "main", "mark", "nav", "ol", "p", "pre", "q", "s", "samp", "section", "small", "span", "strike",
    "strong", "sub", "sup", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "tt", "u", "ul", "var", "wbr" };

// The plain names by first letter, so that a name is compared with the few
// that start as it does (every element is asked).
struct PlainNamesByLetter {
    std::vector<const char*> names[26];
    PlainNamesByLetter()
    {
        // The first byte less 'a' is the index, so "h1" lands in slot 7. A name added to the table
        // must therefore begin with a lowercase ASCII letter.
        for (const char* name : kPlainNames)
            names[name[0] - 'a'].push_back(name);
    }
};

bool isPlainName(String* localName)
{
    if (!localName || !localName->length())
        return false;
    // Built at the first call and kept for the life of the process.
    static const PlainNamesByLetter byLetter;
    char32_t first = localName->charAt(0);
    // Keeps the index below within 0 to 25. A name that starts with a capital or a non-ASCII
    // character is not plain, so its element ends up refused as ElementKind.
    if (first < 'a' || first > 'z')
        return false;
    for (const char* name : byLetter.names[first - 'a']) {
        if (localName->equals(name))
            return true;
    }
    return false;
}

bool sameName(const Element* a, const Element* b)
{
    // The same name object on both sides settles the matter without comparing contents.
    if (&a->tagQName() == &b->tagQName())
        return true;
    return a->tagQName() == b->tagQName();
}

bool isStyleAttribute(const ElementAttribute& attribute)
{
    return !attribute.name().prefix() && attribute.name().localName()->equals("style");
}

// Attributes no presentational hint and no element of the plain kinds
// reads: they may differ between sharers while no selector tests them.
bool isInertAttribute(String* localName)
{
    return localName->equals("href") || localName->equals("title") || localName->equals("name")
        || localName->equals("target") || localName->equals("rel");
}

bool selectorsRead(StyleResolver* resolver, String* localName)
{
    // The pointer test is a shortcut for the same string object. Ignoring case can only find more
    // matches, so it errs towards refusing.
    for (String* name : resolver->selectorAttributeNames()) {
        if (name == localName || name->equalsWithoutCase(localName))
            return true;
    }
    return false;
}

bool hasIdRules(StyleResolver* resolver, const Element* element)
{
    String* id = element->idAtom();
    if (!id->length())
        return false;
    RuleSet* rules = resolver->ruleSet();
    return rules && rules->find(rules->idRules(), id);
}

bool loadsImages(const BackgroundLayerList* layers)
{
    if (!layers)
        return false;
    // Goes through all layers, because a Url image may lie behind layers of another kind or
    // without an image.
    for (size_t i = 0; i < layers->imageCount(); ++i) {
        StyleImageValue* image = layers->image(i);
        if (image && image->kind() == StyleImageValue::Url)
            return true;
    }
    return false;
}

StyleSharing::Counts& processTotals()
{
    // Counts holds nothing but integers and has no destructor to run, so the exit handler can
    // still read it while statics are being torn down.
    static StyleSharing::Counts totals;
    return totals;
}

void printProcessTotals()
{
    const StyleSharing::Counts& totals = processTotals();
    // The casts make the arguments fit %llu on platforms where uint64_t is a different type, such
    // as unsigned long.
    std::fprintf(stderr, "style sharing: shared=%llu text=%llu", static_cast<unsigned long long>(totals.shared),
        static_cast<unsigned long long>(totals.sharedText));
    for (uint32_t i = 0; i < StyleSharing::RefusalCount; ++i)
        std::fprintf(stderr, " %s=%llu", StyleSharing::refusalName(i), static_cast<unsigned long long>(totals.refusals[i]));
    std::fprintf(stderr, "\n");
}

} // namespace

const char* StyleSharing::refusalName(uint32_t refusal)
{
    // The names stand in the order of the Refusal enum. The assertion below checks how many there
    // are, not their order, so a new reason needs its name at the same place in both.
    static const char* const names[] = { "no-like-sibling", "element-kind", "attributes", "inline-style", "state",
        "structure", "pseudo-elements", "animations", "images", "layout" };
    static_assert(sizeof(names) / sizeof(*names) == RefusalCount, "one name per refusal");
    // RefusalCount means that nothing was refused, hence "shared" for it.
    return refusal < RefusalCount ? names[refusal] : "shared";
}

uint32_t StyleSharing::refusalForElement(StyleResolver* resolver, Element* element)
{
    if (!element->isHTMLElement() || !isPlainName(element->localName()))
        return ElementKind;
    if (element->inlineStyle())
        return InlineStyle;
    if (element->shadowRoot() || element->hasFlag(Node::AssignedToSlot))
        return Layout;
    // This asks about the resolver and not the element: while it answers yes, no element passes.
    if (resolver->usesFirstLineRules())
        return PseudoElements;
    if (StyleResolveContext::hasAnimationTasks(element))
        return Animations;
    // Catches a style attribute on an element for which inlineStyle() gave nothing above.
    for (size_t i = 0; i < element->attributeCount(); ++i) {
        if (isStyleAttribute(element->attributeAt(i)))
            return InlineStyle;
    }
    return RefusalCount;
}

uint32_t StyleSharing::refusalForStyle(StyleResolver*, const ComputedStyle* style)
{
    if (!style || style->pseudoKind())
        return PseudoElements;
    // Relies on FirstLine to After being consecutive values with the kinds to be tested between
    // them.
    for (uint32_t kind = ComputedStyle::FirstLine; kind <= ComputedStyle::After; ++kind) {
        if (style->hasPseudoStyleRules(kind))
            return PseudoElements;
    }
    // A selector read the element's position beyond what a sibling's
    // answers to the same tests can stand for.
    if (style->structureFacts() & StructureFacts::kReadOwnPosition)
        return Structure;
    if (style->transitions() || style->animations())
        return Animations;
    if (loadsImages(style->backgroundData()) || loadsImages(style->maskLayers()))
        return Images;
    if (auto* border = style->rareRecord<BorderData>(RareDataKind::Border)) {
        if (border->image && border->image->source && !border->image->source->isEmpty())
            return Images;
    }
    if (String* url = style->listStyleImageURL()) {
        if (!url->isEmpty())
            return Images;
    }
    return RefusalCount;
}

uint32_t StyleSharing::refusalFor(StyleResolver* resolver, Element* candidate, Element* element, bool cousin)
{
    if (!sameName(candidate, element))
        return NoLikeSibling;
    // The candidate's own refusals (its name is the element's, which passed).
    if (candidate->inlineStyle())
        return InlineStyle;
    if (candidate->shadowRoot() || candidate->hasFlag(Node::AssignedToSlot))
        return Layout;
    if (StyleResolveContext::hasAnimationTasks(candidate))
        return Animations;
    // A candidate without a style is refused here, which is why the lines below can read through
    // computedStyle() without a null test.
    uint32_t styleRefusal = refusalForStyle(resolver, candidate->computedStyle());
    if (styleRefusal != RefusalCount)
        return styleRefusal;
    // The whole state is compared, so a differing bit refuses even if no selector asks for it.
    if (candidate->pseudoClassState() != element->pseudoClassState())
        return State;
    // The structural tests the candidate's selectors made on the candidate:
    // with the same answers the element's selectors take the same path and
    // match the same rules. Siblings have the same ancestors; cousins' may
    // differ in their places.
    uint32_t facts = candidate->computedStyle()->structureFacts();
    if (cousin && (facts & StructureFacts::kReadOtherElements))
        return Structure;
    if (!StructureFacts::sameAnswers(facts, candidate, element))
        return Structure;
    // Looking at the element's parent covers the candidate too: it has the same parent or, as a
    // cousin, one that holds the same style record.
    if (Node* parent = element->parentForFrameTree()) {
        ComputedStyle* parentStyle = parent->computedStyle();
        if (parentStyle
            && (parentStyle->display() == ComputedStyle::Grid || parentStyle->display() == ComputedStyle::InlineGrid))
            return Layout;
    }
    size_t count = element->attributeCount();
    if (candidate->attributeCount() != count)
        return Attributes;
    // Bit 0 records that a selector tried an id. A cousin is refused on it even when its own
    // attributes match, because the ids of the two parents may differ.
    uint32_t dependencies = candidate->computedStyle()->selectorDependencies();
    if (cousin && (dependencies & 0x1))
        return Attributes;
    // Attributes are compared place by place, so two elements with the same attributes in a
    // different order are refused. Two links that differ in href alone pass, unless a selector
    // reads href; a differing class is refused, as it is not on the inert list.
    for (size_t i = 0; i < count; ++i) {
        const ElementAttribute& mine = element->attributeAt(i);
        const ElementAttribute& theirs = candidate->attributeAt(i);
        if (!(mine.name() == theirs.name()))
            return Attributes;
        String* value = element->attributeValueAt(i);
        String* other = candidate->attributeValueAt(i);
        // Pointer equality also covers two null values. A null against a string goes on to the
        // tests below as a difference.
        if (value == other || (value && other && value->equals(other)))
            continue;
        // The exceptions below go by local name alone, so a differing attribute with a prefix or
        // namespace must be refused before them; otherwise xlink:href would pass for href.
        String* namespaceURI = mine.name().namespaceURI();
        if (mine.name().prefix() || (namespaceURI && !namespaceURI->isEmpty()))
            return Attributes;
        String* localName = mine.name().localName();
        if (localName->equals("id")) {
            // Ids may differ when no selector tried one on the candidate,
            // neither id keys a rule and no attribute selector reads ids.
            if ((dependencies & 0x1) || hasIdRules(resolver, element) || hasIdRules(resolver, candidate)
                || selectorsRead(resolver, localName))
                return Attributes;
            continue;
        }
        if (!isInertAttribute(localName) || selectorsRead(resolver, localName))
            return Attributes;
    }
    return RefusalCount;
}

// Returns the style the element holds afterwards. That can be null if it had none, and it is still
// the shared record when there is no resolver or no parent style to resolve against.
ComputedStyle* StyleSharing::unshare(Element* element)
{
    ComputedStyle* style = element->computedStyle();
    if (!style || !style->isShared())
        return style;
    StyleResolver* resolver = element->styleResolver();
    Node* parent = element->parentForFrameTree();
    ComputedStyle* parentStyle = parent ? parent->computedStyle() : nullptr;
    if (!resolver || !parentStyle)
        return style;
    resolver->collectSheetsAndFonts();
    StyleResolveContext context(element);
    context.commitElementStyle(element, resolver->resolveStyleForElement(context, element, parentStyle));
    // Read from the element again, since the local variable still points to the shared record.
    return element->computedStyle();
}

void StyleSharing::addToProcessTotals(const Counts& counts)
{
    // The lambda runs once, so the environment is read at the first call and the handler is
    // registered at most once. Unset, empty and "0" mean off; any other value means on.
    static const bool wanted = [] {
        const char* value = std::getenv("VEXA_STYLE_SHARING_STATS");
        if (!value || !*value || std::strcmp(value, "0") == 0)
            return false;
        std::atexit(printProcessTotals);
        return true;
    }();
    if (!wanted)
        return;
    // Counts are added, so a caller that passed the same running counts twice would have them
    // counted twice.
    Counts& totals = processTotals();
    totals.shared += counts.shared;
    totals.sharedText += counts.sharedText;
    for (uint32_t i = 0; i < RefusalCount; ++i)
        totals.refusals[i] += counts.refusals[i];
}

} // namespace Quendril
