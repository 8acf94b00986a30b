// The text the frame tree makes inside form controls: the shown text of an
// input or text area and an option's label. It hangs off a pseudo element
// of the plain kind (6) that the control owns but that is not among its
// children: the pseudo element has the control's anonymous inline style set
// to white-space pre, the text node an anonymous inline style of the pseudo
// element.
#pragma once

namespace Quendril {

class Element;
class FrameBlockBox;
class FrameText;
class String;

namespace FormControlText {

// Builds the text for owner and appends its frame as box's last child; a
// placeholder is grey.
FrameText* append(FrameBlockBox* box, Element* owner, String* text, bool placeholder = false);
// The control text among box's children, or null.
FrameText* find(const FrameBlockBox* box);
// Puts text in place of the control text of box (appending it when box
// has none); nothing when the text shown is the same.
void replace(FrameBlockBox* box, Element* owner, String* text, bool placeholder = false);
// Takes box's control text out of the frame tree.
void remove(FrameBlockBox* box);

// Centres the line boxes of box in its content box: the free height (the
// content height less the lines' heights) is split evenly above and below.
// Nothing moves when a line holds a float or the lines fill the box.
void centreLinesVertically(FrameBlockBox& box);

} // namespace FormControlText

} // namespace Quendril
