// The dialog element. Shown modally, it makes everything outside the open
// modal dialogs of its document inert: out of the focus order and unable to
// take focus.
#pragma once

#include "core/dom/Document.h"
#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLDialogElement final : public HTMLElement {
public:
    HTMLDialogElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLDialogElement)

    bool isModalDialog() const override { return m_modal; }
    // Sets or clears the modal flag; the document's cached modal dialogs
    // and focus order are dropped.
    void setModal(bool modal)
    {
        m_modal = modal;
        if (Document* owner = document()) {
            owner->invalidateModalDialogs();
            owner->invalidateFocusOrder();
        }
    }

private:
    bool m_modal { false };
};

} // namespace Quendril
