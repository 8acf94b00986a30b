/*
 * Keeps a dialog's open state in its open attribute, so markup, script and the methods here share
 * one record of it. The show and close methods write the attribute through setOpen, and
 * attributeChanged drops the document's cached modal dialogs and focus order when that attribute
 * changes.
 */
#include "core/html/HTMLDialogElement.h"

#include "core/dom/DOMException.h"
#include "core/dom/Event.h"
#include "core/html/PresentationalStyle.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

namespace Quendril {

bool HTMLDialogElement::open() const { return getAttribute("open"); }

void HTMLDialogElement::setOpen(bool open)
{
    if (open)
        setAttribute(plainName("open"), String::emptyString);
    else
        removeAttribute(plainName("open"));
}

void HTMLDialogElement::show()
{
    if (!open())
        setOpen(true);
}

void HTMLDialogElement::showModal()
{
    if (open() || !isConnected())
        throw new DOMException(executionContext(), DOMException::InvalidStateError, "InvalidStateError");
    // The flag is set before the attribute because isModalDialog needs both: whatever reacts to
    // the new attribute already sees a modal dialog.
    m_modal = true;
    setOpen(true);
}

void HTMLDialogElement::close(String* result)
{
    if (!open())
        return;
    m_modal = false;
    setOpen(false);
    if (result && !result->isEmpty())
        m_returnValue = result;
    // Dispatched last, so listeners find the dialog closed and the return value in place.
    dispatchEventByUA(new Event(executionContext(), AtomicString::createAtomicString("close")));
}

void HTMLDialogElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (!name.prefix() && !name.namespaceURI() && PresentationalStyle::isAttribute(name, "open"))
        invalidateDocumentFocus();
}

} // namespace Quendril
