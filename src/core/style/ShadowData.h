// Box and text shadows as computed styles keep them, and their resolution
// to pixels for one box; also the comparison of border sides.
#pragma once

#include "core/style/Length.h"
#include "platform/canvas/Color.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class CSSStyleValueList;

struct ResolvedShadow {
    float offsetX { 0 };
    float offsetY { 0 };
    float blur { 0 };
    float spread { 0 };
    Color color;
    // False: the element's current colour is used.
    bool hasColor { false };
    bool inset { false };
};

struct ShadowData {
    Length offsetX;
    Length offsetY;
    Length blur;
    Length spread;
    Color color;
    bool hasColor { false };
    bool inset { false };

    // Two to four lengths: offsets, then blur (from three items), then
    // spread (with exactly four). Items that are not lengths are calc
    // expressions.
    void setLengthsFromValueList(const CSSStyleValueList&);
    // Percentages resolve against 0; other lengths through the context.
    ResolvedShadow resolveForBox(const LengthResolutionContext* = nullptr) const;
};

using ShadowList = std::vector<ShadowData, GCAllocator<ShadowData>>;
using ResolvedShadowList = std::vector<ResolvedShadow, GCAllocator<ResolvedShadow>>;

// Every shadow of a list, in order.
ResolvedShadowList* resolveShadowsForBox(const ShadowList&, const LengthResolutionContext* = nullptr);

// One side of a border: the style in the low four bits of styleBits and a
// colour flag in bit 4, the width and the colour.
struct BorderSideData {
    uint8_t styleBits { 0 };
    Length width;
    Color color { 0, 0, 0, 255 };
};

struct BorderSideChanges {
    bool colorChanged { false };
    bool widthChanged { false };
    bool styleChanged { false };
};

// A missing side counts as style 0, width auto and opaque black; the hsl
// flag of the colours is not compared.
BorderSideChanges compareBorderSides(const BorderSideData* a, const BorderSideData* b);

} // namespace Quendril
