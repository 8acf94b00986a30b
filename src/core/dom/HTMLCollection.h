// A live collection of elements over a filter kind: children, the tag- and
// class-name getters, table rows and the other element groups. A form's
// controls and a select's options are collections of their own kinds.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/CollectionCore.h"

namespace Quendril {

class HTMLCollection : public ScriptWrappable {
public:
    HTMLCollection(Node* root, CollectionKind, void* userData, bool cached);

    QUENDRIL_WRAPPER_OF(HTMLCollection)
    ScriptBindingInstance* scriptBindingInstance() override;

    unsigned length() { return m_core.length(); }
    Element* item(unsigned index);
    // The first element whose non-empty id or whose name attribute equals
    // the name; null for the empty name.
    Element* namedItem(String* name);
    void invalidate() { m_core.invalidate(); }
    bool isValid() const { return m_core.isValid(); }
    CollectionCore& core() { return m_core; }

private:
    CollectionCore m_core;
};

} // namespace Quendril
