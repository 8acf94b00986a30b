/*
 * Tells a node's cached collections to drop their items while the cache entries stay, so a later
 * lookup can find the same collection object.
 */
#include "core/dom/RareNodeMembers.h"

#include "core/dom/HTMLCollection.h"
#include "core/dom/NodeList.h"

namespace Quendril {

// The two single collections may be null; the caches' entries are invalidated without a null
// check.
void RareNodeMembers::invalidateCollections()
{
    if (children)
        children->invalidate();
    if (childNodes)
        childNodes->invalidate();
    for (const NamespacedEntry& entry : namespacedTagNameCache)
        entry.collection->invalidate();
    invalidateClassNameCollections();
    invalidateNameLists();
}

void RareNodeMembers::invalidateNameLists()
{
    for (const ListEntry& entry : nameListCache)
        entry.list->invalidate();
}

void RareNodeMembers::invalidateClassNameCollections()
{
    for (const NameEntry& entry : classNameCache)
        entry.collection->invalidate();
}

} // namespace Quendril
