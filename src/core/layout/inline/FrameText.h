// The frame of a run of text: a DOM text node's, or generated content's
// (markers, counters, quotes, content strings). The text shown is the
// node's data unless the frame's node slot holds a generated-text record,
// which generated content and text-transform use.
#pragma once

#include "core/layout/Frame.h"

namespace Quendril {

class FrameText : public Frame {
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
        : Frame(frameClass, node, style)
    {
        setFlag(IsFrameText);
    }
    // Puts an empty generated-text record for the node into the node slot.
    void makeGeneratedText();

private:
    // Text holds no children.
    QUENDRIL_FRAME_LINKS(FrameText, LeafLinks, Frame)
};

// Title-cases the first letter of every word of text; previous is the
// character before it. The other letters keep their case.
String* capitalize(String* text, char32_t previous);

} // namespace Quendril
