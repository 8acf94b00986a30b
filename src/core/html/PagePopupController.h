// The globals of a select's in-page list picker frame. The frame's window
// gets "picker", the select's script object, and "pagePopupController", an
// object of three native functions the picker's own script calls:
// setValue(text) does nothing, setValueAndClosePopup(action, text) applies
// the option whose value is text as the user's choice ("input" then
// "change") and removes the frame, closePopup() removes the frame. The
// functions act only when called by a script of the frame's current window:
// a page that reads the controller through the frame's window proxy cannot
// make a choice or close the picker with it.
#pragma once

namespace Quendril {

class HTMLIFrameElement;
class Window;

class PagePopupController {
public:
    // Installs the two globals in window, the frame's new window, when the
    // frame shows a select's picker; nothing otherwise.
    static void installInto(HTMLIFrameElement* frame, Window* window);
    // Takes the picker frame out of its document (nothing when it is not
    // in one).
    static void closePopup(HTMLIFrameElement* frame);
};

} // namespace Quendril
