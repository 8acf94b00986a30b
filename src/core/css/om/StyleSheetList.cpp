/*
 * Answers length and index queries by walking the resolver's current sheets through one shared
 * filter, so both agree on numbering; nothing is cached, and each call costs a walk.
 */
#include "core/css/om/StyleSheetList.h"

#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/Document.h"
#include "core/style/StyleResolver.h"

namespace Quendril {

namespace StyleSheetListDetail {

// The sheets scripts see: those of an owner node (the user-agent sheet has
// none), in the resolver's tree order.
template<typename Visit> void forEachShownSheet(Document* document, Visit visit)
{
    // Without a document or resolver nothing is visited, so length() gives 0 and item() null.
    StyleResolver* resolver = document ? document->styleResolver() : nullptr;
    if (!resolver)
        return;
    for (CSSStyleSheet* sheet : resolver->sheets()) {
        // A sheet without an owner is passed over before visit runs, so it takes no index; false
        // from visit ends the walk.
        if (sheet->ownerNode() && !visit(sheet))
            return;
    }
}

} // namespace StyleSheetListDetail

ScriptBindingInstance* StyleSheetList::scriptBindingInstance()
{
    return m_document ? m_document->scriptBindingInstance() : nullptr;
}

uint32_t StyleSheetList::length() const
{
    uint32_t count = 0;
    StyleSheetListDetail::forEachShownSheet(m_document, [&](CSSStyleSheet*) {
        ++count;
        return true;
    });
    return count;
}

CSSStyleSheet* StyleSheetList::item(uint32_t index) const
{
    CSSStyleSheet* found = nullptr;
    uint32_t position = 0;
    StyleSheetListDetail::forEachShownSheet(m_document, [&](CSSStyleSheet* sheet) {
        // For an ownerless sheet, A, B and index 1: A compares 0, B compares 1 and is found.
        if (position++ == index) {
            found = sheet;
            return false;
        }
        return true;
    });
    return found;
}

} // namespace Quendril
