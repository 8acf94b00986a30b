// The cache of pseudo-element styles of a computed style (rare kind 46).
#include "core/dom/Element.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

// Searches the list in order and returns the first style of the kind. The entries can be
// dereferenced unchecked because addPseudoStyle keeps null out.
ComputedStyle* ComputedStyle::cachedPseudoStyle(uint32_t kind) const
{
    auto* list = rareRecord<PseudoStyleList>(RareDataKind::PseudoStyles);
    if (!list)
        return nullptr;
    for (ComputedStyle* style : list->styles) {
        if (style->pseudoKind() == kind)
            return style;
    }
    return nullptr;
}

// Does not look for a style of the same kind; pseudoStyle searches the cache before it adds one.
void ComputedStyle::addPseudoStyle(ComputedStyle* style)
{
    if (style)
        ensureRecord<PseudoStyleList>(RareDataKind::PseudoStyles)->styles.append(style);
}

// Matches the block's style by pointer, not by content. The two vectors run in parallel, so an
// index found in one is used in the other.
ComputedStyle* ComputedStyle::cachedFirstLineStyleUnder(const ComputedStyle* lineBlockStyle) const
{
    auto* list = rareRecord<PseudoStyleList>(RareDataKind::PseudoStyles);
    for (size_t i = 0; list && i < list->lineBlockStyles.size(); ++i) {
        if (list->lineBlockStyles[i] == lineBlockStyle)
            return list->lineStyles[i];
    }
    return nullptr;
}

// Both appends belong together: the vectors must stay equally long for the lookup by index to
// hold.
void ComputedStyle::addFirstLineStyleUnder(ComputedStyle* lineBlockStyle, ComputedStyle* style)
{
    auto* list = ensureRecord<PseudoStyleList>(RareDataKind::PseudoStyles);
    list->lineBlockStyles.append(lineBlockStyle);
    list->lineStyles.append(style);
}

// Affects only the styles list; the first-line pairs remain.
void ComputedStyle::removePseudoStyle(ComputedStyle* style)
{
    if (auto* list = rareRecord<PseudoStyleList>(RareDataKind::PseudoStyles))
        list->styles.removeFirst(style);
}

// The kind is checked against its range before the rules are asked for it. A cached style is
// returned whatever parent, base or context this call brings.
ComputedStyle* ComputedStyle::pseudoStyle(Element* element, uint32_t kind, ComputedStyle* parentStyle,
    ComputedStyle* resourceBaseStyle, StyleResolveContext* context)
{
    if (kind < FirstLine || kind > FirstLineInherited || !hasPseudoStyleRules(kind) || !element)
        return nullptr;
    if (ComputedStyle* cached = cachedPseudoStyle(kind))
        return cached;
    ComputedStyle* style
        = element->computePseudoElementStyle(kind, parentStyle ? parentStyle : this, resourceBaseStyle, context);
    addPseudoStyle(style);
    setSelectorDependencies(selectorDependencies() | style->selectorDependencies());
    return style;
}

} // namespace Quendril
