/*
 * Installs the script globals of a select's picker frame and runs the native functions behind
 * them. installInto hands the frame to addJavaScriptInterface as handler, and callingPickerFrame
 * reads a handler back from the called function's extra data, so the functions find their frame
 * without taking it from script arguments. The frame's popup owner is the shared state: while it
 * is set, the frame counts as showing a picker. closePopup clears it, and later calls through the
 * same functions then return undefined without effect.
 */
#include "core/html/PagePopupController.h"

#include "binding/ScriptStringConversion.h"
#include "binding/ScriptWrappable.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/HTMLOptionElement.h"
#include "core/html/HTMLSelectElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Window.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/text/String.h"

#include <vector>

namespace Quendril {

namespace {

// The picker frame whose controller function runs, when the script that
// called it belongs to that frame's current window and the frame still
// shows a select's picker; null otherwise.
HTMLIFrameElement* callingPickerFrame(Kestrone::ExecutionStateRef* state)
{
    Kestrone::FunctionObjectRef* callee = state->resolveCallee();
    auto* handler = callee ? static_cast<ScriptWrappable*>(callee->extraData()) : nullptr;
    if (!handler || !handler->isHTMLIFrameElement())
        return nullptr;
    auto* frame = static_cast<HTMLIFrameElement*>(handler);
    BrowsingContext* child = frame->childContext();
    Window* window = child ? child->window() : nullptr;
    Kestrone::GlobalObjectRef* caller = state->callerGlobalObject();
    // The caller's global must wrap the very window the frame has now. A function kept by a script
    // of an earlier window of the frame, or reached from another page, fails this comparison.
    if (!frame->popupOwner() || !window || !caller || nativeObjectFromObject(caller) != window)
        return nullptr;
    return frame;
}

Kestrone::ValueRef* controllerSetValue(
    Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, size_t, Kestrone::ValueRef**, bool)
{
    return Kestrone::ValueRef::createUndefined();
}

// The option of that value (the first one in list order) becomes the
// select's choice as the user's; the picker closes whether or not one
// matched.
Kestrone::ValueRef* controllerSetValueAndClosePopup(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef*, size_t argc, Kestrone::ValueRef** argv, bool)
{
    HTMLIFrameElement* frame = callingPickerFrame(state);
    if (!frame)
        return Kestrone::ValueRef::createUndefined();
    HTMLSelectElement* select = frame->popupOwner();
    // argv[0], the action, is not read. With fewer than two arguments or a second one that is not
    // a string, text stays null and the picker closes without a choice.
    String* text = argc > 1 && argv[1]->isString() ? stringFromScriptString(argv[1]->asString()) : nullptr;
    if (text) {
        std::vector<HTMLOptionElement*> options = select->optionList();
        // applyDropdownChoice takes the position in optionList, hence the counting loop: for
        // values "a", "b", "b" and the text "b" it gets 1.
        for (size_t i = 0; i < options.size(); ++i) {
            if (options[i]->value()->equals(text)) {
                select->applyDropdownChoice(static_cast<int32_t>(i));
                break;
            }
        }
    }
    // The select was read before this point because closing clears the popup owner. If script run
    // by the choice already removed the frame, closePopup finds no parent and removes nothing.
    PagePopupController::closePopup(frame);
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* controllerClosePopup(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef*, size_t, Kestrone::ValueRef**, bool)
{
    if (HTMLIFrameElement* frame = callingPickerFrame(state))
        PagePopupController::closePopup(frame);
    return Kestrone::ValueRef::createUndefined();
}

} // namespace

void PagePopupController::installInto(HTMLIFrameElement* frame, Window* window)
{
    HTMLSelectElement* select = frame ? frame->popupOwner() : nullptr;
    ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr;
    Kestrone::ObjectRef* picker = select ? select->scriptObject() : nullptr;
    // One test covers all the missing pieces, since a null frame, owner or window leaves one of
    // these two pointers null.
    if (!instance || !picker)
        return;
    instance->defineGlobalIfAbsent(String::fromASCII("picker"), picker);
    String* controller = String::fromASCII("pagePopupController");
    instance->addJavaScriptInterface(controller, String::fromASCII("setValue"), frame, controllerSetValue);
    instance->addJavaScriptInterface(
        controller, String::fromASCII("setValueAndClosePopup"), frame, controllerSetValueAndClosePopup);
    instance->addJavaScriptInterface(controller, String::fromASCII("closePopup"), frame, controllerClosePopup);
}

void PagePopupController::closePopup(HTMLIFrameElement* frame)
{
    // Cleared before the removal, so whatever runs during removeChild already sees a frame without
    // a picker. The frame itself must not be null.
    frame->setPopupOwner(nullptr);
    if (Node* parent = frame->parentNode())
        parent->removeChild(frame);
}

} // namespace Quendril
