// The base element: the first one with an href in tree order gives the
// document its base URL; a change of href or target recomputes it.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLBaseElement final : public HTMLElement {
public:
    HTMLBaseElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLBaseElement)

    // The href attribute, trimmed of white space, resolved against the
    // document's fallback base URL; the document's URL without the
    // attribute.
    String* href() const;

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
};

} // namespace Quendril
