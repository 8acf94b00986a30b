// document.styleSheets: the sheets of the document's style and link
// elements in tree order, read live from the document's style resolver
// (the user-agent sheet is not shown).
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstdint>

namespace Quendril {

class CSSStyleSheet;
class Document;

class StyleSheetList final : public ScriptWrappable {
public:
    explicit StyleSheetList(Document* document)
        : m_document(document)
    {
    }
    QUENDRIL_WRAPPER_OF(StyleSheetList)
    ScriptBindingInstance* scriptBindingInstance() override;

    uint32_t length() const;
    // Null past the end.
    CSSStyleSheet* item(uint32_t index) const;

private:
    Document* m_document;
};

} // namespace Quendril
