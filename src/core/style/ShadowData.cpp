/*
 * Fills shadows from parsed value lists, turns their lengths into pixels for painting a box, and
 * compares border sides. A shadow keeps its lengths unresolved, so the same data can be resolved
 * again with another context. Resolving leaves the source list untouched and builds a new list.
 */
#include "core/style/ShadowData.h"

#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CalcData.h"

#include <gc.h>

namespace Quendril {

namespace {

// The pair's value word is read according to its kind: a packed length, or else the address of a
// calc expression.
Length itemLength(const CSSStyleValuePair& item)
{
    if (item.valueKind == CSSStyleValuePair::kLength)
        return CSSLength::fromPayload(item.value).toLength();
    return Length(reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(item.value)));
}

} // namespace

void ShadowData::setLengthsFromValueList(const CSSStyleValueList& list)
{
    uint64_t count = list.size();
    if (count > 0)
        offsetX = itemLength(list.at(0));
    if (count > 1)
        offsetY = itemLength(list.at(1));
    // Lengths the list does not supply keep their previous values. With five or more items blur is
    // set but spread is not.
    if (count >= 3)
        blur = itemLength(list.at(2));
    if (count == 4)
        spread = itemLength(list.at(3));
}

ResolvedShadow ShadowData::resolveForBox(const LengthResolutionContext* context) const
{
    ResolvedShadow resolved;
    resolved.offsetX = offsetX.toPixelValue(LayoutUnit(), context);
    resolved.offsetY = offsetY.toPixelValue(LayoutUnit(), context);
    resolved.blur = blur.toPixelValue(LayoutUnit(), context);
    resolved.spread = spread.toPixelValue(LayoutUnit(), context);
    resolved.color = color;
    resolved.hasColor = hasColor;
    resolved.inset = inset;
    return resolved;
}

ResolvedShadowList* resolveShadowsForBox(const ShadowList& shadows, const LengthResolutionContext* context)
{
    auto* resolved = new (GC_MALLOC(sizeof(ResolvedShadowList))) ResolvedShadowList();
    // Reserves the smallest power of two above the count, so the loop below never reallocates: 3
    // shadows reserve 4, and 4 reserve 8.
    size_t capacity = 1;
    while (capacity <= shadows.size())
        capacity <<= 1;
    resolved->reserve(capacity);
    for (const ShadowData& shadow : shadows)
        resolved->push_back(shadow.resolveForBox(context));
    return resolved;
}

BorderSideChanges compareBorderSides(const BorderSideData* a, const BorderSideData* b)
{
    BorderSideChanges changes;
    if (!a && !b)
        return changes;
    static const BorderSideData missing;
    const BorderSideData& first = a ? *a : missing;
    const BorderSideData& second = b ? *b : missing;
    changes.colorChanged = (first.styleBits & 0x10) != (second.styleBits & 0x10) || first.color.rgba() != second.color.rgba();
    // Types are compared too, so a missing side (auto) differs from a side with a fixed width of
    // 0.
    changes.widthChanged = !first.width.equals(second.width);
    changes.styleChanged = (first.styleBits & 0x0f) != (second.styleBits & 0x0f);
    return changes;
}

} // namespace Quendril
