/*
 * Keeps the interfaces in a singly linked list that add extends at its tail, so that installInto,
 * which walks from the head, replays them in the order they were added.
 */
#include "binding/JavaScriptInterfaceRegistry.h"

#include "binding/KestroneBindingInstance.h"
#include "platform/text/String.h"

namespace Quendril {

void JavaScriptInterfaceRegistry::add(String* objectName, String* methodName, JavaScriptNativeHandler* handler)
{
    // Removing first keeps each name pair single: adding a, b and then a again leaves b, a.
    remove(objectName, methodName);
    Entry* entry = new Entry { {}, objectName, methodName, handler, nullptr };
    Entry** last = &m_first;
    while (*last)
        last = &(*last)->next;
    *last = entry;
}

void JavaScriptInterfaceRegistry::remove(String* objectName, String* methodName)
{
    // The link itself is rewritten, so the head needs no case of its own.
    for (Entry** link = &m_first; *link;) {
        if ((*link)->objectName->equals(objectName) && (*link)->methodName->equals(methodName))
            *link = (*link)->next;
        else
            link = &(*link)->next;
    }
}

void JavaScriptInterfaceRegistry::installInto(KestroneBindingInstance* instance) const
{
    for (Entry* entry = m_first; entry; entry = entry->next)
        instance->addJavaScriptInterface(entry->objectName, entry->methodName, entry->handler, invokeJavaScriptNativeHandler);
}

size_t JavaScriptInterfaceRegistry::size() const
{
    size_t count = 0;
    for (Entry* entry = m_first; entry; entry = entry->next)
        ++count;
    return count;
}

} // namespace Quendril
