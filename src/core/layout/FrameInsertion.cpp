// How the frame tree builder links a new frame into the tree: inline
// content next to block-level boxes goes into anonymous blocks; table parts
// outside their proper parent get anonymous table parents; children of flex
// and grid containers become items, inline content sharing one anonymous
// item; white-space-only text is dropped where it cannot show; inline
// content inside an inline element goes into that element's frame.
#include "core/layout/FrameTreeBuilder.h"

#include "core/dom/Element.h"
#include "core/dom/Text.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableCaptionBox.h"
#include "core/layout/table/FrameTableColBox.h"
#include "core/layout/table/FrameTableRowBox.h"
#include "core/layout/table/FrameTableSectionBox.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    // Columns and column groups share one box class, so only the display value tells them apart.
    bool isTableColumnGroupFrame(const Frame* frame)
    {
        return frame->isFrameTableColBox() && frame->display() == ComputedStyle::TableColumnGroup;
    }

    bool isTableColumnFrame(const Frame* frame)
    {
        return frame->isFrameTableColBox() && frame->display() == ComputedStyle::TableColumn;
    }

    // The node goes only into the style; the box itself is constructed with null in its place.
    // Without an owner the style has no parent style to start from.
    template <typename Box>
    FrameBlockBox* makeAnonymousBox(Frame* owner, Node* node, uint32_t display)
    {
        ComputedStyle* style
            = Frame::createAnonymousStyle(owner ? owner->style() : nullptr, node, display);
        return new Box(nullptr, style);
    }

} // namespace

// This factory and the five after it differ only in the box class. The new box is not linked to
// the owner; the caller must insert it.
FrameBlockBox* FrameTreeBuilder::createAnonymousBlockBox(Frame* owner, Node* node, uint32_t display)
{
    return makeAnonymousBox<FrameBlockBox>(owner, node, display);
}

FrameBlockBox* FrameTreeBuilder::createAnonymousTableBox(Frame* owner, Node* node, uint32_t display)
{
    return makeAnonymousBox<FrameTableBox>(owner, node, display);
}

FrameBlockBox* FrameTreeBuilder::createAnonymousTableColBox(
    Frame* owner, Node* node, uint32_t display)
{
    return makeAnonymousBox<FrameTableColBox>(owner, node, display);
}

FrameBlockBox* FrameTreeBuilder::createAnonymousTableSectionBox(
    Frame* owner, Node* node, uint32_t display)
{
    return makeAnonymousBox<FrameTableSectionBox>(owner, node, display);
}

FrameBlockBox* FrameTreeBuilder::createAnonymousTableRowBox(
    Frame* owner, Node* node, uint32_t display)
{
    return makeAnonymousBox<FrameTableRowBox>(owner, node, display);
}

FrameBlockBox* FrameTreeBuilder::createAnonymousTableCellBox(
    Frame* owner, Node* node, uint32_t display)
{
    return makeAnonymousBox<FrameTableCellBox>(owner, node, display);
}

// The child goes in before the block is returned, because flex and grid callers mark the block as
// an item next, and that test looks at what the block holds.
FrameBlockBox* FrameTreeBuilder::wrapInAnonymousBlock(
    Frame* parent, Node* node, uint32_t display, Frame* child)
{
    FrameBlockBox* anonymous = createAnonymousBlockBox(parent, node, display);
    anonymous->appendChild(child);
    parent->appendChild(anonymous);
    return anonymous;
}

// Tables, sections, rows and columns drop white space whatever its style. Elsewhere it goes only
// when it would come first in the container and its style collapses it: a space after a word
// stays, and so does leading space that is preserved. A null container leaves just the style test.
bool FrameTreeBuilder::isIgnorableWhitespace(Frame* container, Frame* child)
{
    if (!child->isFrameText() || !static_cast<FrameText*>(child)->text()->isAllSpaceOrNewline())
        return false;
    if (container && (container->isFrameTableBox() || container->isTablePart())
        && !container->isFrameTableCellBox() && !container->isFrameTableCaptionBox())
        return true;
    if (container && container->firstChild())
        return false;
    ComputedStyle* style = child->style();
    return !style || LayoutStyle::collapsesWhiteSpace(*style);
}

// Looks along the DOM siblings, not the frames, for the nearest one that counts; white-space text,
// nodes that are neither text nor elements, and elements without a style or with display none are
// passed over. exists stays false when none is left, which callers must tell apart from a
// neighbour that is no table part.
bool FrameTreeBuilder::whitespaceNeighbourIsTablePart(Node* node, bool following, bool& exists)
{
    exists = false;
    for (Node* sibling = following ? node->nextSibling() : node->previousSibling(); sibling;
         sibling = following ? sibling->nextSibling() : sibling->previousSibling()) {
        if (sibling->isText()) {
            String* text = static_cast<Text*>(sibling)->data();
            if (text && text->isAllSpaceOrNewline())
                continue;
            exists = true;
            return false;
        }
        if (!sibling->isElement())
            continue;
        ComputedStyle* style = sibling->computedStyle();
        if (!style || style->display() == ComputedStyle::DisplayNone)
            continue;
        exists = true;
        // Relies on the table part values lying together in the display enumeration, from
        // TableRowGroup to TableCaption.
        return style->display() >= ComputedStyle::TableRowGroup && style->display() <= ComputedStyle::TableCaption;
    }
    return false;
}

// With no text node there are no siblings to weigh, so the answer is true and insertFrame drops
// the white space.
bool FrameTreeBuilder::isWhitespaceBetweenTableParts(Node* node, bool inTablePart)
{
    if (!node || !node->isText())
        return true;
    // Inside a table or a table part, white space goes when each neighbour
    // it has is a table part; beside table parts that have no table
    // (wrapped in anonymous ones), only when it has a table part on both
    // sides: otherwise it stays with the content beside it.
    bool before = false;
    bool after = false;
    bool beforeIsPart = whitespaceNeighbourIsTablePart(node, false, before);
    bool afterIsPart = whitespaceNeighbourIsTablePart(node, true, after);
    // Space between a table's start and its first row goes, as the missing neighbour does not
    // count against it. After the last of some stray cells with nothing following, it stays.
    if (inTablePart)
        return (!before || beforeIsPart) && (!after || afterIsPart);
    return before && after && beforeIsPart && afterIsPart;
}

// The order of the tests decides the route: white space around table parts, content of inline
// elements, flex and grid items, table parts, and last plain block or inline content. A child may
// also be dropped, in which case it is left unlinked. The table helpers call back into this method
// for the anonymous tables and the cell content they place.
void FrameTreeBuilder::insertFrame(Frame* parent, Frame* child, Node* node)
{
    if ((m_parentBox && (m_parentBox->isTablePart() || m_parentBox->isFrameTableBox()))
        || m_anonymousTableContext) {
        // Inside a table the parent judges the white space, elsewhere the current anonymous table
        // context does. Clearing that context makes a later table part start a new anonymous table
        // instead of joining the earlier one.
        bool inTablePart = parent->isTablePart() || parent->isFrameTableBox();
        Frame* container = inTablePart ? parent : m_anonymousTableContext;
        if (isIgnorableWhitespace(container, child)) {
            if (isWhitespaceBetweenTableParts(node, inTablePart))
                return;
            // It stays outside the anonymous table before it.
            if (!inTablePart)
                m_anonymousTableContext = nullptr;
        }
    }
    // Floats and absolutely positioned boxes do not count as in-flow blocks even with a
    // block-level display, so below they are placed like inline content.
    bool inFlowBlock = LayoutStyle::isBlockLevelDisplay(child->display())
        && !child->isFrameLineBreak() && child->isInFlow();

    // The child belongs in the frame recorded for its DOM parent, not in the parent passed in;
    // with no frame recorded it is dropped. An in-flow block inside an inline element goes on to
    // the tests below.
    if (!inFlowBlock && m_inInline) {
        Node* parentNode = node->parentForFrameTree();
        auto entry = parentNode && parentNode->isElement()
            ? m_inlineFrames.find(static_cast<Element*>(parentNode))
            : m_inlineFrames.end();
        if (entry == m_inlineFrames.end())
            return;
        entry->second->appendChild(child);
        return;
    }
    // Tested ahead of table parts, so a table part in a flex or grid container is handled as an
    // item and gets no anonymous table.
    if (m_parentIsFlex) {
        insertFlexItem(parent, child, node);
        return;
    }
    if (m_parentIsGrid) {
        insertGridItem(parent, child, node);
        return;
    }
    if (child->isTablePart()) {
        insertTablePart(parent, m_anonymousTableContext, child, node);
        return;
    }
    if ((parent->isFrameTableBox() || parent->isTablePart()) && !parent->isFrameTableCellBox()
        && !parent->isFrameTableCaptionBox()) {
        // Under a column box only a column in a column group is linked here; other children that
        // get this far are dropped.
        if (parent->isFrameTableColBox()) {
            if (isTableColumnGroupFrame(parent) && isTableColumnFrame(child))
                insertTablePart(parent, m_anonymousTableContext, child, node);
            return;
        }
        // Other content straight inside a table, section or row needs a cell. A block in a table
        // ends up in an anonymous section, row and cell.
        insertTablePart(parent, m_anonymousTableContext, child, node);
        return;
    }
    if (isIgnorableWhitespace(parent, child))
        return;
    auto* block = static_cast<FrameBlockBox*>(parent);
    if (parent->isFrameBlockBox() && block->childrenAreBlockLevel()) {
        if (inFlowBlock) {
            parent->appendChild(child);
            return;
        }
        Frame* last = parent->lastChild();
        // Inline content joins the anonymous block that ends the parent, so one run shares one
        // block. An anonymous table is passed over, since it takes only table parts.
        if (last && last->isAnonymous() && !last->isFrameTableBox()) {
            last->appendChild(child);
            return;
        }
        // The null container skips the first-child rule, so collapsible space right after a block
        // is dropped instead of getting a block of its own.
        if (isIgnorableWhitespace(nullptr, child))
            return;
        wrapInAnonymousBlock(parent, node, ComputedStyle::Block, child);
        return;
    }
    // The first in-flow block after inline content: all earlier children move into one anonymous
    // block, so that the parent does not mix the two kinds. Text followed by a block becomes an
    // anonymous block holding the text, then the block.
    if (parent->firstChild() && inFlowBlock) {
        FrameBlockBox* anonymous = createAnonymousBlockBox(parent, node, ComputedStyle::Block);
        while (Frame* moved = parent->firstChild()) {
            parent->removeChild(moved);
            anonymous->appendChild(moved);
        }
        parent->appendChild(anonymous);
    }
    parent->appendChild(child);
}

// Absolutely positioned children take the anonymous route, unlike in insertGridItem. A block that
// holds only such children or white space does not qualify as an item.
void FrameTreeBuilder::insertFlexItem(Frame* parent, Frame* child, Node* node)
{
    if (LayoutStyle::isBlockLevelDisplay(child->display())
        && !child->isFrameLineBreak() && !child->isAbsolutelyPositioned()) {
        parent->appendChild(child);
        if (child->isFrameBox())
            static_cast<FrameBox*>(child)->markAsFlexItem();
        return;
    }
    Frame* last = parent->lastChild();
    if (last && last->isAnonymous()) {
        last->appendChild(child);
        // Asked again after each addition, since this child may be the first that makes the block
        // qualify; a block that is an item already is left as it is.
        static_cast<FrameBox*>(last)->markAsFlexItem();
        return;
    }
    wrapInAnonymousBlock(parent, node, ComputedStyle::Block, child)->markAsFlexItem();
}

// Any block-level child except a line break is linked directly and marked, absolutely positioned
// ones included.
void FrameTreeBuilder::insertGridItem(Frame* parent, Frame* child, Node* node)
{
    if (LayoutStyle::isBlockLevelDisplay(child->display())
        && !child->isFrameLineBreak()) {
        parent->appendChild(child);
        if (child->isFrameBox())
            static_cast<FrameBox*>(child)->markAsGridItem();
        return;
    }
    Frame* last = parent->lastChild();
    if (last && last->isAnonymous()) {
        last->appendChild(child);
        // White space that began the run did not make it an item; the
        // text that follows may.
        if (last->isFrameBox())
            static_cast<FrameBox*>(last)->markAsGridItem();
        return;
    }
    wrapInAnonymousBlock(parent, node, ComputedStyle::Block, child)->markAsGridItem();
}

// Only direct nesting counts: a row is not proper in a table, as a section must come between, nor
// is a column outside a group. Cells and captions take whatever is no table part. Any other
// parent, a plain block for instance, takes nothing, which is what gets stray parts wrapped.
bool FrameTreeBuilder::isProperTableChild(Frame* child, Frame* parent)
{
    if (parent->isFrameTableBox())
        return isTableColumnGroupFrame(child) || child->isFrameTableCaptionBox()
            || child->isFrameTableSectionBox();
    if (isTableColumnGroupFrame(parent))
        return isTableColumnFrame(child);
    if (parent->isFrameTableSectionBox())
        return child->isFrameTableRowBox();
    if (parent->isFrameTableRowBox())
        return child->isFrameTableCellBox();
    if (parent->isFrameTableCellBox() || parent->isFrameTableCaptionBox())
        return !child->isTablePart();
    return false;
}

// Climbs only through anonymous frames and no further than the first table, so a stray part never
// lands in a table that an element made. After a stray cell was wrapped, a second cell finds the
// same anonymous row, and a stray row finds the section above it.
Frame* FrameTreeBuilder::findProperTableAncestor(Frame* child, Frame* start)
{
    for (Frame* frame = start; frame; frame = frame->parent()) {
        if (frame->isFrameTableBox())
            return frame->isAnonymous() && isProperTableChild(child, frame) ? frame : nullptr;
        if (!frame->isAnonymous())
            return nullptr;
        if (isProperTableChild(child, frame))
            return frame;
    }
    return nullptr;
}

// Makes one missing level and links it before returning it. The levels above come from the mutual
// recursion with insertTablePart: a cell in a plain block gets a row, the row a section, the
// section a table.
Frame* FrameTreeBuilder::createAnonymousTableParent(
    Frame* parent, Frame* tableContext, Frame* child, Node* node)
{
    FrameBlockBox* table;
    if (isTableColumnGroupFrame(child) || child->isFrameTableCaptionBox()
        || child->isFrameTableSectionBox()) {
        // The table goes in through insertFrame like ordinary content. Its inline display inside
        // an inline element lets it land in that element's frame.
        table = createAnonymousTableBox(
            parent, node, m_inInline ? ComputedStyle::InlineTable : ComputedStyle::Table);
        insertFrame(parent, table, node);
        return table;
    }
    // Each part gets the parent one level up; content that is no table part gets a cell.
    if (isTableColumnFrame(child))
        table = createAnonymousTableColBox(parent, node, ComputedStyle::TableColumnGroup);
    else if (child->isFrameTableRowBox())
        table = createAnonymousTableSectionBox(parent, node, ComputedStyle::TableRowGroup);
    else if (child->isFrameTableCellBox())
        table = createAnonymousTableRowBox(parent, node, ComputedStyle::TableRow);
    else
        table = createAnonymousTableCellBox(parent, node, ComputedStyle::TableCell);
    insertTablePart(parent, tableContext, table, node);
    return table;
}

// Tries the parent itself, then the anonymous boxes already there, and makes new ones only when
// both fail, so neighbouring stray parts share one table.
void FrameTreeBuilder::insertTablePart(Frame* parent, Frame* tableContext, Frame* child, Node* node)
{
    Frame* target = nullptr;
    if (isProperTableChild(child, parent))
        target = parent;
    else if (tableContext)
        target = findProperTableAncestor(child, tableContext);
    if (!target)
        target = createAnonymousTableParent(parent, tableContext, child, node);
    // Content of a cell needs the white-space and anonymous-block handling of insertFrame. That
    // call does not come back here, because a cell is a target only for children that are no table
    // parts.
    if (target->isFrameTableCellBox())
        insertFrame(target, child, node);
    else
        target->appendChild(child);
}

} // namespace Quendril
