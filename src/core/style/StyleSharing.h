// Style sharing within one style pass: an element that needs a style takes
// the record a like sibling got earlier in the same loop (or a like cousin
// under another parent of the same shared style) when everything
// the cascade and the fix-up read of the two is the same, so that long
// runs of like elements (list items, table cells, paragraphs) hold one
// record. The check is exact: it refuses whenever a selector, a
// presentational attribute, an inline style, a dynamic state, a resource
// tied to the element or a later in-place write could tell the two apart,
// and counts why it refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendril {

class ComputedStyle;
class Element;
class StyleResolver;

class StyleSharing {
public:
    // Why an element did not take a sibling's style.
    enum Refusal : uint32_t {
        // No earlier sibling (or cousin under a parent of the same shared
        // style) of the same name was styled in this pass.
        NoLikeSibling = 0,
        // An element kind whose style reads more than its attributes
        // (form controls, replaced and embedded content, unknown names),
        // or one outside the HTML namespace.
        ElementKind,
        // An attribute differs in name or value (ids and links' addresses
        // only where no selector reads them), or a cousin's selectors
        // tested an id.
        Attributes,
        InlineStyle,
        // A focus, hover, active, target or link state differs.
        State,
        // A selector read the element's position or neighbours in a way
        // the candidate does not answer alike (sibling combinators,
        // :nth-child, a structural class answered differently, or, for a
        // cousin, any structure of its ancestors).
        Structure,
        // Generated content or first-letter/first-line rules: their styles
        // hang on the element's style.
        PseudoElements,
        // Transitions, animations or running animation tasks, which write
        // into the style.
        Animations,
        // Images requested for the element (backgrounds, borders, masks,
        // list markers): their loads report to one element.
        Images,
        // A shadow host, a slotted element, or a grid item (grid layout
        // writes into its items' styles while it lays them out).
        Layout,
        RefusalCount,
    };
    static const char* refusalName(uint32_t);

    // What sharing did since the resolver was made.
    struct Counts {
        // Elements that took a sibling's style.
        uint64_t shared { 0 };
        // Text children that took the style made for an earlier parent of
        // the same shared style.
        uint64_t sharedText { 0 };
        uint64_t refusals[RefusalCount] {};
    };

    // Why the element rules out sharing whatever its siblings are (its
    // kind, an inline style, a running animation...); RefusalCount when it
    // does not. Checked once per element.
    static uint32_t refusalForElement(StyleResolver*, Element*);

    // Why element may not take candidate's style (candidate styled
    // earlier in the same pass, element passed refusalForElement);
    // RefusalCount when it may. Both are children of one parent, or, for
    // cousins, of two parents holding one shared style record: their
    // ancestors then differ at most in ids and unread attributes, so a
    // candidate whose selectors tested an id anywhere is refused.
    static uint32_t refusalFor(StyleResolver*, Element* candidate, Element* element, bool cousin);

    // Why a style record may not be handed to a sibling: something of it
    // is written after the pass or tied to the element that made it.
    static uint32_t refusalForStyle(StyleResolver*, const ComputedStyle*);

    // Gives the element a record of its own when its style is shared,
    // before something writes into it in place (a script animation): the
    // style is resolved again, unshared, and committed.
    static ComputedStyle* unshare(Element*);

    // Process totals, printed to standard error at exit when the
    // environment variable VEXA_STYLE_SHARING_STATS is set (the page-load
    // benchmark reads them).
    static void addToProcessTotals(const Counts&);
};

} // namespace Quendril
