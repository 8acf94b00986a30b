// The frame of an input (every type but hidden) or a text area: a block box
// whose one child is the control's shown text (its value, placeholder,
// password mask or check mark; U+202F when a single-line control would
// show nothing, so its line keeps the font's height). Its layout sizes a
// checkbox's mark, centres single-line text vertically, places the caret
// and scrolls the control so the caret stays in view; its painting adds
// the caret. With appearance none the control keeps its CSS box (background,
// borders, text and caret) and drops only its own parts: the check mark, a
// radio button's dot, a range's track and thumb.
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

    // The text the control shows, as its text frame holds it; whether it is
    // the placeholder.
    static String* shownText(const Element*, bool* placeholderShown = nullptr);
    // Makes the text frame, or gives it the control's current text.
    void updateShownText();

    void layout(LayoutContext&, LayoutWantToResolve) override;
    // The box, then the control's own parts unless its appearance is none.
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
    // Whether the control keeps its own look (appearance is not none).
    static bool hasOwnLook(const Element*);
    // A radio button's dot, a range's track and thumb.
    void paintOwnParts(Canvas&, Element*);
};

} // namespace Quendril
