// The dialog element: open while it has the open attribute; show and
// showModal open it, close closes it with a return value and a "close"
// event. Open and shown modally, it makes everything outside the open modal
// dialogs of its document inert: out of the focus order and unable to take
// focus.
#pragma once

#include "core/dom/Document.h"
#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLDialogElement final : public HTMLElement {
public:
    HTMLDialogElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
        , m_returnValue(String::emptyString)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLDialogElement)

    // Modal only while open: a dialog closed by removing its attribute
    // leaves the rest of the page usable.
    bool isModalDialog() const override { return m_modal && open(); }
    bool modal() const { return m_modal; }
    // Sets or clears the modal flag; the document's cached modal dialogs
    // and focus order are dropped.
    void setModal(bool modal)
    {
        m_modal = modal;
        invalidateDocumentFocus();
    }

    bool open() const;
    void setOpen(bool);
    String* returnValue() const { return m_returnValue; }
    void setReturnValue(String* value) { m_returnValue = value ? value : String::emptyString; }

    // Opens a closed dialog (not modally).
    void show();
    // Opens a closed, connected dialog modally; InvalidStateError (11)
    // when it is open already or not connected.
    void showModal();
    // Closes an open dialog: the modal flag clears, a non-empty result
    // becomes the return value and "close" is dispatched at once.
    void close(String* result);

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

private:
    void invalidateDocumentFocus()
    {
        if (Document* owner = document()) {
            owner->invalidateModalDialogs();
            owner->invalidateFocusOrder();
        }
    }

    String* m_returnValue;
    bool m_modal { false };
};

} // namespace Quendril
