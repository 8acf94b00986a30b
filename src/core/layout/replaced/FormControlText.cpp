/*
 * Builds, finds, swaps and removes the text frame that a form control's box shows, and centres the
 * box's lines. No pointer to the text is kept: append hangs a text node under a pseudo element of
 * one fixed kind, and find recognises the frame among the box's children by that parent. replace
 * and remove both rely on find, so a change to how append links the nodes must be matched in
 * isFormControlTextFrame. Centring is a separate step that needs lines whose heights are already
 * known.
 */
#include "core/layout/replaced/FormControlText.h"

#include "core/dom/Document.h"
#include "core/dom/PseudoElement.h"
#include "core/dom/Text.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/style/ComputedStyle.h"
#include "platform/text/String.h"

namespace Quendril {

namespace FormControlText {

namespace {

constexpr uint32_t kFormControlTextPseudoKind = 6;

bool isFormControlTextFrame(const Frame* frame)
{
    if (!frame->isFrameText() || frame->isFrameCounterText() || frame->isFrameQuoteText())
        return false;
    Node* node = frame->node();
    Node* parent = node ? node->parentNode() : nullptr;
    return parent && parent->isPseudoElement()
        && static_cast<PseudoElement*>(parent)->pseudoKind() == kFormControlTextPseudoKind;
}

// A placeholder is drawn in this grey, whatever the control's colour.
const Color kPlaceholderColor(117, 117, 117, 255);

// Whether the text frame is drawn in the colour it should have: the grey of
// a placeholder, else the control's own colour.
bool hasTextColour(const FrameText* frame, bool placeholder)
{
    Node* node = frame->node();
    Node* pseudo = node ? node->parentNode() : nullptr;
    const ComputedStyle* own = node ? node->computedStyle() : nullptr;
    const ComputedStyle* host = pseudo ? pseudo->computedStyle() : nullptr;
    // With a style missing the colours can't be compared: ordinary text then passes as right,
    // while a placeholder is rebuilt.
    if (!own || !host)
        return !placeholder;
    return own->color() == (placeholder ? kPlaceholderColor : host->color());
}

} // namespace

FrameText* append(FrameBlockBox* box, Element* owner, String* text, bool placeholder)
{
    Document* document = owner->ownerDocument();
    auto* pseudo = new PseudoElement(owner, kFormControlTextPseudoKind);
    ComputedStyle* pseudoStyle = owner->anonymousInlineStyle();
    // Must come before the text node's style is made, since that one is derived from the pseudo
    // element.
    pseudoStyle->setWhiteSpace(2);
    pseudo->setComputedStyle(pseudoStyle);
    pseudo->computeStyle(nullptr, pseudoStyle, nullptr);
    pseudo->clearFlag(Node::NeedsFrameRebuild | Node::DescendantNeedsFrameRebuild);

    Text* node = document->createTextNode(text);
    ComputedStyle* textStyle = pseudo->anonymousInlineStyle();
    if (placeholder)
        textStyle->setColor(kPlaceholderColor);
    node->setComputedStyle(textStyle);
    node->computeStyle(nullptr, textStyle, nullptr);
    node->setGeneratedContentParent(pseudo);
    node->clearFlag(Node::NeedsFrameRebuild | Node::DescendantNeedsFrameRebuild);

    auto* frame = new FrameText(node, nullptr);
    node->setFrame(frame);
    box->appendChild(frame);
    box->setFlag(Frame::NeedsLayout);
    return frame;
}

FrameText* find(const FrameBlockBox* box)
{
    for (Frame* child = box->firstChild(); child; child = child->nextSibling()) {
        if (isFormControlTextFrame(child))
            return static_cast<FrameText*>(child);
    }
    return nullptr;
}

void replace(FrameBlockBox* box, Element* owner, String* text, bool placeholder)
{
    if (FrameText* current = find(box)) {
        // The text alone is not enough: a typed value may equal the placeholder it replaces, and
        // then only the colour differs.
        if (current->text()->equals(text) && hasTextColour(current, placeholder))
            return;
        box->removeChild(current);
    }
    append(box, owner, text, placeholder);
}

void remove(FrameBlockBox* box)
{
    if (FrameText* current = find(box)) {
        box->removeChild(current);
        // replace leaves this flag to append; here nothing is appended, so it has to be set.
        box->setFlag(Frame::NeedsLayout);
    }
}

// The first loop only measures, so a float on a later line still leaves the earlier lines unmoved.
void centreLinesVertically(FrameBlockBox& box)
{
    LayoutUnit linesHeight;
    for (uint64_t i = 0; i < box.lineBoxCount(); ++i) {
        LineBox* line = box.lineBoxAt(i);
        linesHeight += line->height();
        for (uint64_t item = 0; item < line->itemCount(); ++item) {
            if (line->itemAt(item)->isFloating())
                return;
        }
    }
    LayoutUnit free = box.contentHeight() - linesHeight;
    if (free.raw() <= 0)
        return;
    // Lines are placed from the border-box top, hence the padding and border. A content height of
    // 40 with two 15 px lines leaves 10 free; with 2 px of padding and a 1 px border the lines go
    // to 8 and 23.
    LayoutUnit y = LayoutUnit::fromRaw(free.raw() >> 1) + box.padding().top + box.border().top;
    for (uint64_t i = 0; i < box.lineBoxCount(); ++i) {
        LineBox* line = box.lineBoxAt(i);
        line->setY(y);
        y += line->height();
    }
}

} // namespace FormControlText

} // namespace Quendril
