// The frame of a run of text: a DOM text node's, or generated content's
// (markers, counters, quotes, content strings). The text shown is the
// node's data unless the frame's node slot holds a generated-text record,
// which generated content and text-transform use.
//
// A text frame whose whole text is one run on one line needs no text box:
// line finishing puts the frame itself in the box's item slot, with the
// box's geometry (a frame and its box took 48 + 48 bytes, the frame alone
// takes 64). While placed, its parent is the line box or inline fragment
// it sits in, as for an atomic inline, and treeParent() is its parent in
// the frame tree; discarding the lines gives that parent back. It is not
// a box of the frame tree (isFrameBox() is false): the tree's box walks
// pass over it as before.
#pragma once

#include "core/layout/inline/InlineLayoutBoxes.h"

namespace Quendril {

class FrameText : public InlineTextItem {
public:
    FrameText(Node* node, ComputedStyle* style)
        : FrameText(FrameClass::FrameText, node, style)
    {
    }

    // The record's text when the frame has one, else the node's data.
    String* text() const;
    // White space only (an empty text included).
    bool isSelfCollapsing(LayoutContext&) override;
    void computePreferredWidth(ComputePreferredWidthContext&) override;
    bool hasGeneratedText() const;
    // Replaces the text of a frame with a record; nothing without one.
    void setText(String*);
    // Stores text transformed by the frame's text-transform in a record
    // (made on first need).
    void applyTextTransform(String* text);
    // The character before this frame's text in its block, for capitalize;
    // a space at the block's start or after a box.
    char32_t previousCharacterForCapitalize() const;

protected:
    FrameText(FrameClass frameClass, Node* node, ComputedStyle* style)
        : InlineTextItem(frameClass, node, style)
    {
        setFlag(IsFrameText);
    }
    // Puts an empty generated-text record for the node into the node slot.
    void makeGeneratedText();

private:
    // Text holds no children.
    QUENDRIL_FRAME_LINKS(FrameText, LeafLinks, InlineTextItem)
};

// Title-cases the first letter of every word of text; previous is the
// character before it. The other letters keep their case.
String* capitalize(String* text, char32_t previous);

} // namespace Quendril
