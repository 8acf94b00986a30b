// A form's listed controls in tree order, as its elements collection: an
// HTMLCollection whose named lookup answers one control.
#pragma once

#include "core/dom/HTMLCollection.h"

namespace Quendril {

class HTMLFormControlsCollection final : public HTMLCollection {
public:
    explicit HTMLFormControlsCollection(Node* form)
        : HTMLCollection(form, CollectionKind::FormElements, nullptr, false)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLFormControlsCollection)
};

} // namespace Quendril
