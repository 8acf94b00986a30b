// The style questions the frame classes and the frame tree builder ask:
// display categories and the few rare-data values they read. Every reader
// answers the initial value when the style has no entry.
#pragma once

#include "core/style/ComputedStyle.h"

namespace Quendril {

struct CounterDirectives;
struct ContentData;

namespace LayoutStyle {

    // block, list-item, table, the table parts, flex, grid and -webkit-box.
    inline bool isBlockLevelDisplay(uint32_t display)
    {
        switch (display) {
        case ComputedStyle::Block:
        case ComputedStyle::ListItem:
        case ComputedStyle::Table:
        case ComputedStyle::Flex:
        case ComputedStyle::Grid:
        case ComputedStyle::WebkitBox:
            return true;
        default:
            return display >= ComputedStyle::TableRowGroup
                && display <= ComputedStyle::TableCaption;
        }
    }

    // inline, inline-list-item, inline-block, inline-table, inline-flex,
    // inline-grid and -webkit-inline-box.
    inline bool isInlineLevelDisplay(uint32_t display)
    {
        switch (display) {
        case ComputedStyle::Inline:
        case ComputedStyle::InlineListItem:
        case ComputedStyle::InlineBlock:
        case ComputedStyle::InlineTable:
        case ComputedStyle::InlineFlex:
        case ComputedStyle::InlineGrid:
        case ComputedStyle::WebkitInlineBox:
            return true;
        default:
            return false;
        }
    }

    // table, inline-table and the table parts.
    inline bool isTableDisplay(uint32_t display)
    {
        return display == ComputedStyle::Table || display == ComputedStyle::InlineTable
            || (display >= ComputedStyle::TableRowGroup && display <= ComputedStyle::TableCaption);
    }

    // The block-level containers of flex, grid and -webkit-box layout.
    inline bool isFlexOrGridContainerDisplay(uint32_t display)
    {
        return display == ComputedStyle::Flex || display == ComputedStyle::Grid
            || display == ComputedStyle::WebkitBox;
    }

    // White space collapses under normal and nowrap.
    inline bool collapsesWhiteSpace(const ComputedStyle& style)
    {
        return style.whiteSpace() == 5 || style.whiteSpace() == 1;
    }

    // opacity: 1 without an entry.
    float opacity(const ComputedStyle&);
    void setOpacity(ComputedStyle&, float);
    // z-index: auto without an entry.
    bool hasExplicitZIndex(const ComputedStyle&);
    void setZIndex(ComputedStyle&, int32_t);
    // box-decoration-break: slice without an entry.
    bool decorationBreakClones(const ComputedStyle&);
    bool hasTransforms(const ComputedStyle&);
    bool hasMaskLayers(const ComputedStyle&);
    const CounterDirectives* counterResets(const ComputedStyle&);
    const CounterDirectives* counterIncrements(const ComputedStyle&);
    void addCounterDirective(ComputedStyle&, bool reset, String* name, int32_t value);
    const ContentData* content(const ComputedStyle&);
    // A quote item of the content list (0 open, 1 close, 2 no-open, 3
    // no-close), stored with the item kind 4.
    constexpr int32_t kContentQuote = 4;
    void addContentQuote(ComputedStyle&, int32_t quoteKind);

} // namespace LayoutStyle

} // namespace Quendril
