/*
 * Makes listeners and yields their callback. The callback and the pending text share one union,
 * and SourceNotCompiled tells which of them is valid, so flag and union must change together.
 */
#include "core/dom/EventListener.h"

#include "binding/ScriptBindingInstance.h"
#include "core/dom/Element.h"

namespace Quendril {

EventListener* EventListener::create(Kestrone::ValueRef* callback, bool attributeHandler)
{
    EventListener* listener = new EventListener;
    listener->m_flags = attributeHandler ? AttributeHandler : 0;
    listener->m_callback = reinterpret_cast<uint64_t>(callback);
    return listener;
}

EventListener* EventListener::createFromSource(Element* owner, String* source)
{
    PendingSource* pending = new PendingSource;
    pending->owner = owner;
    pending->source = source;
    EventListener* listener = new EventListener;
    listener->m_flags = AttributeHandler | SourceNotCompiled;
    listener->m_pending = pending;
    return listener;
}

Kestrone::ValueRef* EventListener::callback()
{
    if (m_flags & SourceNotCompiled) {
        // Read m_pending before m_callback is written, since both occupy the same storage.
        PendingSource* pending = m_pending;
        ScriptBindingInstance* instance = pending->owner->scriptBindingInstance();
        Kestrone::ValueRef* compiled = instance
            ? instance->compileEventHandler(pending->owner, pending->source)
            : Kestrone::ValueRef::createNull();
        // Clearing the flag makes the result final: a null from a failed compile or a missing
        // instance is kept, and the text is not tried again.
        m_flags &= ~SourceNotCompiled;
        m_callback = reinterpret_cast<uint64_t>(compiled);
    }
    return reinterpret_cast<Kestrone::ValueRef*>(m_callback);
}

} // namespace Quendril
