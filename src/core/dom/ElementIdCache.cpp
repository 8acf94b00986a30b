#include "core/dom/ElementIdCache.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "platform/text/String.h"

namespace Quendril {

Element* ElementIdCache::find(const Document* document, String* atom)
{
    auto found = m_entries.find(atom);
    if (found != m_entries.end()) {
        Element* element = found->second;
        // A kept answer is still one the walk would give: the changes that
        // could make it another forget it.
        if (!element || (element->idAtom() == atom && element->isConnected() && element->document() == document
                            && !element->hasFlag(Node::InShadowTree)))
            return element;
    }
    Element* element = findElementById(document, atom);
    m_entries[atom] = element;
    return element;
}

void ElementIdCache::forget(String* atom)
{
    if (atom && !m_entries.empty())
        m_entries.erase(atom);
}

} // namespace Quendril
