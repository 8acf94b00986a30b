// The frame of an input (every type but hidden) or a text area: a block box
// whose one child is the control's shown text (its value, placeholder,
// password mask or check mark; U+202F when a single-line control would
// show nothing, so its line keeps the font's height). Its layout sizes a
// checkbox's mark, centres single-line text vertically, places the caret
// and scrolls the control so the caret stays in view; its painting adds
// the caret.
#pragma once

#include "core/layout/block/FrameBlockBox.h"

namespace Quendril {

class Element;

class FrameInputBox final : public FrameBlockBox {
public:
    FrameInputBox(Node* node, ComputedStyle* style)
        : FrameBlockBox(FrameClass::FrameInputBox, node, style)
    {
    }

    // The text the control shows, as its text frame holds it.
    static String* shownText(const Element*);
    // Makes the text frame, or gives it the control's current text.
    void updateShownText();

    void layout(LayoutContext&, LayoutWantToResolve) override;
    // With appearance none the control paints nothing: no background, no
    // borders, no text, no caret.
    void paintContent(PaintingContext&) override;
    void paintBackgroundAndBorders(Canvas&) override;
    // The lines, then the caret when it shows.
    void paintLineBoxes(Canvas&) override;

private:
    Element* control() const;
    // A checkbox's mark is as large as the box: the smaller of its width
    // and height, else the view's default font size.
    void sizeCheckMark(Element*);
    // Writes the caret position and the scroll offsets that keep the caret
    // in view into the element.
    void placeCaret(Element*);
    LayoutUnit fontLineHeight() const;
    bool drawsNothing() const;
};

} // namespace Quendril
