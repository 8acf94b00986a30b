/*
 * Holds the base of the frame tree: what a frame stands for, its links to parent and siblings, and
 * the flags derived from its style. Two slots in a frame are overloaded: the node slot may hold a
 * node, an anonymous style or a record, and the parent slot a parent or a record that holds it.
 * Code should therefore go through the accessors here, which tell the cases apart. Changes to the
 * children, the slot or the style also make the container forget what it worked out about its
 * child level.
 */
#include "core/layout/Frame.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

namespace Quendril {

namespace {

    // The first two words of a box's BoxModelData record, which the parent slot
    // of a box may point at instead of the parent.
    struct ParentRecordHead {
        uint64_t kind;
        Frame* parent;
    };
    constexpr uint64_t kBoxModelDataKind = 3;
    constexpr uint64_t kMarginRecordKind = 4;
    constexpr uint64_t kGeneratedTextRecordKind = 1;

    // Tells a record from a frame by the first word alone, so a Frame must not begin with a word
    // equal to either of these kinds. Null gives null, which parent() then returns as no parent.
    ParentRecordHead* parentRecordOf(void* slot)
    {
        auto* head = static_cast<ParentRecordHead*>(slot);
        return head && (head->kind == kBoxModelDataKind || head->kind == kMarginRecordKind) ? head : nullptr;
    }

    Element* frameElementOf(Node* node)
    {
        return node && node->isElement() ? static_cast<Element*>(node) : nullptr;
    }

    bool isDocumentRootElement(Node* node)
    {
        return node && node->isHTMLHtmlElement() && node->parentNode()
            && node->parentNode()->isDocument();
    }

} // namespace

GeneratedTextRecord* GeneratedTextRecord::create(Node* owner, String* text)
{
    // The collector scans memory from GC_MALLOC for pointers, so the record keeps its owner and
    // text alive.
    auto* record = static_cast<GeneratedTextRecord*>(GC_MALLOC(sizeof(GeneratedTextRecord)));
    RELEASE_ASSERT(record);
    record->kind = kGeneratedTextRecordKind;
    record->owner = owner;
    record->text = text;
    return record;
}

Frame::Frame(FrameClass frameClass, Node* node, ComputedStyle* style)
    : m_class(frameClass)
    , m_node(node)
{
    // Without a node the slot holds the style itself. The flag must be set before the style is
    // first read below, because style() uses it to decide what the slot contains.
    if (!node) {
        m_node = style;
        m_flags |= IsAnonymous;
    }
    Frame::updateFlagsFromStyle();
    ComputedStyle* own = this->style();
    if (hasFlag(EstablishesBlockFormattingContext)
        || (own && LayoutStyle::isFlexOrGridContainerDisplay(own->display())))
        setFlag(NeedsLayout);
    setFlag(NeedsRepaint);
}

const char* Frame::name() const
{
    const char* text = kFrameClasses[static_cast<unsigned>(m_class)].name;
    if (!text)
        RELEASE_ASSERT_NOT_REACHED();
    return text;
}

// A text box with its bit set keeps a pointer to a record in m_node, and the first word of that
// record is the real slot value. This takes one more read than for other frames.
void* Frame::slotValue() const
{
    // The class byte and the bits share a word: no class table read.
    if (m_class == FrameClass::InlineTextBox && (m_classBits & kTextBoxSlotInRecord))
        return *static_cast<void* const*>(m_node);
    return m_node;
}

// The node of a frame with a node: a generated-text record's owner for a
// text frame holding one. Shared by node() and style(), which is called on
// every step of layout and painting and keeps it inline.
static inline Node* nodeOfSlot(void* slot, bool frameText)
{
    if (frameText && slot && *static_cast<const uint64_t*>(slot) == kGeneratedTextRecordKind)
        return static_cast<const GeneratedTextRecord*>(slot)->owner;
    return static_cast<Node*>(slot);
}

Node* Frame::node() const
{
    // The slot of an anonymous frame holds a style, which must not be handed out as a node.
    if (hasFlag(IsAnonymous))
        return nullptr;
    return nodeOfSlot(slotValue(), hasFlag(IsFrameText));
}

// Only an anonymous frame owns a style. Others ask their node each time, so a new style on the
// element is seen without touching the frame.
ComputedStyle* Frame::style() const
{
    void* slot = slotValue();
    if (hasFlag(IsAnonymous))
        return static_cast<ComputedStyle*>(slot);
    Node* owner = nodeOfSlot(slot, hasFlag(IsFrameText));
    return owner ? owner->computedStyle() : nullptr;
}

// The parent whose child level a change of frame's slot may change: a text
// frame standing on a line answers for its tree parent.
static Frame* containerForChildLevel(const Frame& frame)
{
    return frame.isFrameText() ? frame.treeParent() : frame.parent();
}

void Frame::setAnonymousStyle(ComputedStyle* style)
{
    if (hasFlag(IsAnonymous)) {
        // Mirrors slotValue: when the slot lives in the record, the style is written there and
        // m_node keeps pointing at the record.
        if (m_class == FrameClass::InlineTextBox && (m_classBits & kTextBoxSlotInRecord))
            *static_cast<void**>(m_node) = style;
        else
            m_node = style;
        if (Frame* container = containerForChildLevel(*this))
            container->forgetChildLevel();
    }
}

void Frame::setNodeSlot(void* slot)
{
    m_node = slot;
    if (Frame* container = containerForChildLevel(*this))
        container->forgetChildLevel();
}

Document* Frame::document() const
{
    const Frame* frame = this;
    // Anonymous frames have no node to ask, so the nearest ancestor with one answers. A tree made
    // only of anonymous frames has no document.
    while (frame && frame->isAnonymous())
        frame = frame->parent();
    Node* owner = frame ? frame->node() : nullptr;
    if (!owner)
        return nullptr;
    return owner->isDocument() ? static_cast<Document*>(owner) : owner->ownerDocument();
}

bool Frame::isRootElementFrame() const { return isDocumentRootElement(node()); }

// ---- Tree links ----------------------------------------------------------------------------

Frame* Frame::parent() const
{
    if (ParentRecordHead* record = parentRecordOf(m_parent))
        return record->parent;
    return static_cast<Frame*>(m_parent);
}

// When the slot points at a record, the parent is written into the record. Overwriting the slot
// instead would cut the box off from its record.
void Frame::setParent(Frame* parent)
{
    if (ParentRecordHead* record = parentRecordOf(m_parent))
        record->parent = parent;
    else
        m_parent = parent;
}

void Frame::appendChild(Frame* child) { insertChildBefore(child, nullptr); }

Frame* Frame::previousSibling() const
{
    SiblingLinks* links = siblingLinks();
    if (!links || !links->previous)
        return nullptr;
    // The first child's back link leads to the last child, whose forward
    // link does not lead here.
    return links->previous->siblingLinks()->next == this ? links->previous : nullptr;
}

// The first child's back link always leads to the last child, which avoids a walk. For children A,
// B, C the back links are A to C, B to A and C to B, while C's forward link stays null.
Frame* Frame::lastChild() const
{
    Frame* first = firstChild();
    return first ? first->siblingLinks()->previous : nullptr;
}

// Inserts before next, or at the end when next is null. The child must be out of any other list,
// because its old siblings are not updated here, and next must be a child of this frame.
void Frame::insertChildBefore(Frame* child, Frame* next)
{
    ChildLinks* children = childLinks();
    SiblingLinks* links = child->siblingLinks();
    RELEASE_ASSERT(children && links);
    forgetChildLevel();
    child->setParent(this);
    Frame* first = children->first;
    // Read before any link changes, since the first child's back link is about to be rewritten in
    // some of the cases.
    Frame* last = first ? first->siblingLinks()->previous : nullptr;
    Frame* previous = next ? next->previousSibling() : last;
    // A new first child takes over the link to the last child, and a child put into an empty list
    // points at itself. Inserting X before A in the list A, B gives X a back link to B and A one
    // to X.
    links->previous = previous ? previous : (last ? last : child);
    links->next = next;
    if (previous)
        previous->siblingLinks()->next = child;
    else
        children->first = child;
    // After an append the first child's back link must move to the new last child, or lastChild()
    // would return the old one.
    if (next)
        next->siblingLinks()->previous = child;
    else if (first)
        children->first->siblingLinks()->previous = child;
}

void Frame::removeChild(Frame* child)
{
    ChildLinks* children = childLinks();
    SiblingLinks* links = child->siblingLinks();
    RELEASE_ASSERT(children && links);
    forgetChildLevel();
    Frame* first = children->first;
    // The first child has to be told apart, because its back link names the last child and not a
    // predecessor.
    Frame* previous = child == first ? nullptr : links->previous;
    // The back link the next child (or, for the last child, the first
    // child) takes: the child's own, unless the first child leaves, whose
    // back link is the last child.
    if (previous)
        previous->siblingLinks()->next = links->next;
    else
        children->first = links->next;
    // Removing A from A, B, C gives B the link to C as the new first child. Removing C instead
    // makes A's back link lead to B.
    if (links->next)
        links->next->siblingLinks()->previous = links->previous;
    else if (children->first)
        children->first->siblingLinks()->previous = previous;
    // Cleared links let previousSibling() answer null for a detached frame and leave it ready to
    // be inserted again.
    links->previous = nullptr;
    links->next = nullptr;
    child->setParent(nullptr);
}

// Steps in tree order: children first, then the next sibling of the nearest frame that has one.
// The climb stops at stayWithin before looking at its siblings, so the walk stays in that subtree;
// null lets it run on to the top.
Frame* Frame::traverseNext(const Frame* stayWithin) const
{
    if (Frame* child = firstChild())
        return child;
    // Climbs by treeParent, so a frame placed on a line continues in the block or inline element
    // it belongs to, not in its line box.
    for (const Frame* frame = this; frame && frame != stayWithin; frame = frame->treeParent()) {
        if (Frame* next = frame->nextSibling())
            return next;
    }
    return nullptr;
}

Frame* Frame::treeParent() const
{
    // A box placed on a line has a line box or an inline fragment as its
    // parent; the tree continues at the block or the inline element.
    Frame* parent = this->parent();
    // A fragment leads to the inline frame it came from, a line box to its own parent. The depth
    // limit makes the loop end even if the links form a ring.
    for (int depth = 0; parent && parent->isInlineBoxLayoutParentBox() && depth < 100000; ++depth) {
        parent = parent->isInlineNonReplacedBox() ? static_cast<InlineNonReplacedBox*>(parent)->origin()
                                                  : parent->parent();
    }
    return parent;
}

Frame* Frame::ancestorBox() const
{
    for (Frame* frame = parent(); frame; frame = frame->parent()) {
        if (frame->isFrameBox())
            return frame;
    }
    return nullptr;
}

// ---- Style tests ---------------------------------------------------------------------------

bool Frame::isPositioned() const
{
    ComputedStyle* own = style();
    return own && own->position() != ComputedStyle::Static;
}

bool Frame::isAbsolutelyPositioned() const
{
    ComputedStyle* own = style();
    return own
        && (own->position() == ComputedStyle::Absolute || own->position() == ComputedStyle::Fixed);
}

bool Frame::isFloating() const
{
    // Flex items do not float.
    ComputedStyle* own = style();
    return own && own->floating() != ComputedStyle::FloatNone && !hasFlag(IsFlexItem);
}

bool Frame::hasExplicitZIndex() const
{
    ComputedStyle* own = style();
    return own && LayoutStyle::hasExplicitZIndex(*own);
}

uint32_t Frame::display() const
{
    ComputedStyle* own = style();
    return own ? own->display() : ComputedStyle::DisplayNone;
}

uint32_t Frame::overflowX() const
{
    ComputedStyle* own = style();
    return own ? own->overflowX() : ComputedStyle::OverflowVisible;
}

uint32_t Frame::overflowY() const
{
    ComputedStyle* own = style();
    return own ? own->overflowY() : ComputedStyle::OverflowVisible;
}

// ---- Flags from style ------------------------------------------------------------------------

void Frame::updateClipsOverflow()
{
    // Cleared first, so that each early return below leaves the frame without clipping.
    clearFlag(ClipsOverflow);
    Node* owner = node();
    if (isDocumentRootElement(owner))
        return;
    if (owner && owner->isHTMLBodyElement()) {
        // The body's overflow belongs to the viewport unless the root
        // element has an overflow of its own.
        Document* document = owner->ownerDocument();
        Element* root = document ? document->documentElement() : nullptr;
        ComputedStyle* rootStyle = root ? root->computedStyle() : nullptr;
        if (!rootStyle
            || (rootStyle->overflowX() == ComputedStyle::OverflowVisible
                && rootStyle->overflowY() == ComputedStyle::OverflowVisible))
            return;
    }
    ComputedStyle* own = style();
    if (!own)
        return;
    if (own->overflowX() != ComputedStyle::OverflowVisible
        || own->overflowY() != ComputedStyle::OverflowVisible)
        setFlag(ClipsOverflow);
    // Overflow does not apply to inline boxes, so the flag is taken back for them.
    if (own->display() == ComputedStyle::Inline)
        clearFlag(ClipsOverflow);
}

// Derives the flags anew from node and style, and must run again when either changes. Flags are
// set to true or false, not just added, so a property that is gone also loses its effect.
void Frame::updateFlagsFromStyle()
{
    // The parent's answer for its children may read this frame's style.
    if (Frame* container = parent())
        container->forgetChildLevel();
    Node* owner = node();
    bool root = isDocumentRootElement(owner);
    // Set before the style check, so a frame without a style still gets a definite answer, true
    // only for the root element.
    setFlag(EstablishesBlockFormattingContext, root);
    setFlag(EstablishesStackingContext, root);
    // Must come before the formatting context test, which reads ClipsOverflow.
    updateClipsOverflow();
    ComputedStyle* own = style();
    if (!own)
        return;

    // Uses the display value as originally specified, whereas updateClipsOverflow tests the
    // current one.
    uint32_t original = own->originalDisplay();
    bool formattingContext = own->position() == ComputedStyle::Absolute
        || own->position() == ComputedStyle::Fixed || original == ComputedStyle::InlineBlock
        || original == ComputedStyle::TableCell || original == ComputedStyle::TableCaption
        || original == ComputedStyle::Flex || original == ComputedStyle::InlineFlex
        || original == ComputedStyle::WebkitBox || original == ComputedStyle::WebkitInlineBox
        || own->floating() != ComputedStyle::FloatNone || root || hasFlag(ClipsOverflow)
        || hasFlag(IsFlexItem) || hasFlag(IsGridItem) || (owner && owner->isHTMLFieldSetElement())
        || original == ComputedStyle::Table || original == ComputedStyle::InlineTable;
    setFlag(EstablishesBlockFormattingContext, formattingContext);

    // Transforms do not apply to inline frames and their fragments, so a transform on them neither
    // creates a stacking context nor asks for a layer.
    bool transformable = !isFrameInline() && !isInlineNonReplacedBox();
    // will-change: transform or opacity prepares the box for that change:
    // a stacking context and a compositing layer from the start.
    bool willChangeLayer = own->willChangeRequestsLayer();
    // One condition is enough: an opacity of 0.5 on an otherwise plain block makes it a stacking
    // context. An explicit z-index counts by itself only on flex and grid items.
    bool stacking = root || own->position() != ComputedStyle::Static
        || LayoutStyle::opacity(*own) != 1
        || ((hasFlag(IsFlexItem) || hasFlag(IsGridItem)) && LayoutStyle::hasExplicitZIndex(*own))
        || (transformable && LayoutStyle::hasTransforms(*own)) || own->hasEffectiveFilter()
        || willChangeLayer || LayoutStyle::hasMaskLayers(*own);
    setFlag(EstablishesStackingContext, stacking);
    setFlag(NeedsCompositingLayer, (transformable && own->transformHas3DFunction(this)) || willChangeLayer);
}

// Builds a style for a box without an element of its own: inherited values and the font come from
// the parent style, the display from the caller. Without a parent style it starts from the initial
// one.
ComputedStyle* Frame::createAnonymousStyle(ComputedStyle* parentStyle, Node* node, uint32_t display)
{
    ComputedStyle* style
        = parentStyle ? ComputedStyle::createInheriting(*parentStyle) : new ComputedStyle;
    if (parentStyle)
        style->setFont(parentStyle->font());
    style->setDisplay(display);
    // A node that is not an element, such as text, is represented by its parent element; a null
    // node leaves the element null.
    Element* element = frameElementOf(node);
    if (!element && node)
        element = node->parentElement();
    style->arrangeStyleValues(parentStyle, element);
    return style;
}

// Replaces the style after the element's style has changed, keeping the old display because that
// was chosen for the box and is not inherited. Frames with a node are left alone, as they read
// their node's style directly.
void Frame::updateAnonymousStyle(ComputedStyle* elementStyle, Node* element)
{
    if (!isAnonymous())
        return;
    ComputedStyle* previous = style();
    uint32_t display = previous ? previous->display() : ComputedStyle::Block;
    setAnonymousStyle(createAnonymousStyle(elementStyle, element, display));
}

} // namespace Quendril
