/*
 * Builds touch points, touch lists and the event that carries a list; points and lists reach their
 * script binding instance through the document they hold.
 */
#include "core/dom/TouchEvent.h"

#include "core/dom/Document.h"
#include "platform/text/String.h"

namespace Quendril {

Touch::Touch(Document* document, const TouchInit& init)
    : DocumentHoldable(document)
    , m_target(init.target)
    , m_clientX(init.clientX)
    , m_clientY(init.clientY)
    , m_screenX(init.screenX)
    , m_screenY(init.screenY)
{
}

ScriptBindingInstance* Touch::scriptBindingInstance() { return m_document->scriptBindingInstance(); }

TouchList::TouchList(Document* document)
    : DocumentHoldable(document)
{
}

ScriptBindingInstance* TouchList::scriptBindingInstance() { return m_document->scriptBindingInstance(); }

// The type starts out null, and document is dereferenced here, so it must not be null.
TouchEvent::TouchEvent(Document* document)
    : UIEvent(document->executionContext(), nullptr)
    , m_touches(new TouchList(document))
{
}

} // namespace Quendril
