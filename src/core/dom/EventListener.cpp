#include "core/dom/EventListener.h"

#include "binding/ScriptBindingInstance.h"
#include "core/dom/Element.h"

namespace Quendril {

EventListener* EventListener::create(Kestrone::Value callback, bool attributeHandler)
{
    EventListener* listener = new EventListener;
    listener->m_flags = attributeHandler ? AttributeHandler : 0;
    listener->m_callback = callback.word();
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

Kestrone::Value EventListener::callback()
{
    if (m_flags & SourceNotCompiled) {
        PendingSource* pending = m_pending;
        ScriptBindingInstance* instance = pending->owner->scriptBindingInstance();
        Kestrone::Value compiled = instance
            ? instance->compileEventHandler(pending->owner, pending->source)
            : Kestrone::Value(Kestrone::Value::Null);
        m_flags &= ~SourceNotCompiled;
        m_callback = compiled.word();
    }
    return Kestrone::Value::fromWord(m_callback);
}

} // namespace Quendril
