/*
 * Gathers names between begin() and the next invalidate(), and answers yes as soon as one tag, id
 * or class matches. A no needs a valid set without the any flag.
 */
#include "core/dom/StructureReadKeys.h"

#include "core/dom/Element.h"

namespace Quendril {

void StructureReadKeys::invalidate()
{
    // begin() leaves the set valid with no key, so both flags are set after it; set earlier, they
    // would be overwritten.
    begin();
    m_valid = false;
    m_any = true;
}

void StructureReadKeys::begin()
{
    m_valid = true;
    m_any = false;
    m_tags.clear();
    m_classes.clear();
    m_ids.clear();
}

void StructureReadKeys::add(GCVector<String*>& names, String* name)
{
    if (names.find(name) < 0)
        names.append(name);
}

bool StructureReadKeys::mayBeReadBelow(const Element& element) const
{
    if (!m_valid || m_any)
        return true;
    // Names are atoms, compared by identity as the selector matcher does.
    if (m_tags.find(element.localName()) >= 0)
        return true;
    if (!m_ids.isEmpty() && m_ids.find(element.idAtom()) >= 0)
        return true;
    if (element.hasAnyClass()) {
        for (String* name : m_classes) {
            if (element.hasClass(name))
                return true;
        }
    }
    return false;
}

} // namespace Quendril
